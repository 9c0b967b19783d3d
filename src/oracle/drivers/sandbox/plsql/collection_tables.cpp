// TABLE(collection variable) in the SQL of a PL/SQL unit: the collection's elements travel to
// SQLite as one JSON array bound to the statement and come back as rows through json_each, so a
// collection of any size is one bind and the rows keep the collection's order.
#include <algorithm>
#include <cstdio>

#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

bool isName(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName; }

void appendJsonString(std::string& out, const std::string& s)
{
    out += '"';
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", ch);
            out += esc;
        } else {
            out += static_cast<char>(ch);
        }
    }
    out += '"';
}

void appendJsonScalar(std::string& out, const PlValue& v)
{
    switch (v.kind()) {
    case PlValue::Kind::Integer: out += std::to_string(v.asInteger()); break;
    case PlValue::Kind::Number: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", v.asDouble());
        out += buf;
        break;
    }
    case PlValue::Kind::Text:
    case PlValue::Kind::Date: appendJsonString(out, v.rawText()); break;
    case PlValue::Kind::Boolean: out += v.asBool() ? "true" : "false"; break;
    default: out += "null"; break;  // NULL; nested records and collections are not rows' values
    }
}

}  // namespace

bool Engine::collectionTableAt(const Unit& u, size_t k, size_t end, std::string& variable, size_t& last)
{
    const auto& t = u.tokens;
    if (!t[k].is("TABLE") || k + 3 >= end || !t[k + 1].sym("(")) return false;
    size_t at = k + 2, close = 0;
    if (isName(t[at]) && t[at + 1].sym(")")) {
        close = at + 1;
    } else if (t[at].is("CAST") && k + 6 < end && t[at + 1].sym("(") && isName(t[at + 2]) && t[at + 3].is("AS")) {
        // TABLE(CAST(var AS [schema.]type)): the type adds nothing the variable does not know
        size_t i = at + 4;
        while (i < end && !t[i].sym(")")) ++i;
        if (i + 1 >= end || !t[i + 1].sym(")")) return false;
        at += 2;
        close = i + 1;
    } else {
        // TABLE(a MULTISET UNION b): a collection the statement computes; `variable` stays empty
        size_t depth = 0, k2 = k + 2;
        bool multiset = false;
        for (; k2 < end && !(depth == 0 && t[k2].sym(")")); ++k2) {
            if (t[k2].sym("(")) ++depth;
            else if (t[k2].sym(")")) --depth;
            else if (depth == 0 && t[k2].is("MULTISET")) multiset = true;
        }
        if (!multiset || k2 >= end) return false;
        variable.clear();
        last = k2;
        return true;
    }
    Entry* en = lookup(t[at].text);
    if (!en || en->kind != Entry::Kind::Var || en->var.value.kind() != PlValue::Kind::Collection) return false;
    variable = t[at].text;
    last = close;
    return true;
}

std::string Engine::collectionTableSql(const std::string& variable, const std::string& bind)
{
    Entry* en = lookup(variable);
    return collectionTableSql(en ? en->var.value.coll() : nullptr, bind);
}

std::string Engine::collectionTableSql(const Collection* c, const std::string& bind)
{
    TypePtr element;
    if (c && c->element) element = resolveType(std::const_pointer_cast<TypeSpec>(c->element));
    if (!element || element->base != TypeSpec::Base::Record)
        return "(SELECT value AS COLUMN_VALUE FROM json_each(" + bind + ") ORDER BY CAST(key AS INTEGER))";
    std::string columns;
    for (size_t i = 0; i < element->fields.size(); ++i) {
        const std::string& f = element->fields[i].first;
        columns += (i ? ", " : "") + std::string("json_extract(value, '$[") + std::to_string(i) + "]') AS \"" + f + "\"";
    }
    return "(SELECT " + columns + " FROM json_each(" + bind + ") ORDER BY CAST(key AS INTEGER))";
}

PlValue Engine::collectionAsJson(const std::string& variable)
{
    Entry* en = lookup(variable);
    return collectionAsJson(en ? en->var.value.coll() : nullptr);
}

PlValue Engine::collectionAsJson(const Collection* c)
{
    if (!c || !c->initialized) raise(6531, "Reference to uninitialized collection");
    std::string json = "[";
    bool first = true;
    c->forEach([&](const CollectionKey&, const PlValue& item) {
        if (!first) json += ',';
        first = false;
        if (Record* r = item.rec()) {
            json += '[';
            for (size_t i = 0; i < r->values.size(); ++i) {
                if (i) json += ',';
                appendJsonScalar(json, r->values[i]);
            }
            json += ']';
        } else {
            appendJsonScalar(json, item);
        }
    });
    json += ']';
    return PlValue::text(json);
}

std::string Engine::bindDynamicCollections(const std::string& sql, std::vector<PlValue>& values)
{
    // placeholders take the USING values by position, each distinct name once
    const std::vector<Token> t = tokenize(sql).tokens;
    std::vector<std::string> names;
    for (const Token& tk : t)
        if (tk.kind == TokenKind::Bind && std::find(names.begin(), names.end(), tk.text) == names.end()) names.push_back(tk.text);
    std::string out;
    size_t pos = 0;
    for (size_t k = 0; k + 3 < t.size(); ++k) {
        if (!t[k].is("TABLE") || !t[k + 1].sym("(") || t[k + 2].kind != TokenKind::Bind || !t[k + 3].sym(")")) continue;
        size_t at = std::find(names.begin(), names.end(), t[k + 2].text) - names.begin();
        if (at >= values.size() || !values[at].coll()) continue;
        out += sql.substr(pos, t[k].begin - pos);
        out += collectionTableSql(values[at].coll(), sql.substr(t[k + 2].begin, t[k + 2].end - t[k + 2].begin));
        pos = t[k + 3].end;
        k += 3;
    }
    for (PlValue& v : values)
        if (v.coll()) v = collectionAsJson(v.coll());
    return out + sql.substr(pos);
}

}  // namespace tvx::oracle::sandbox::plsql
