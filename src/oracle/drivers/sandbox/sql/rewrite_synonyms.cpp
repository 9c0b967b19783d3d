// Names that are synonyms become the objects they stand for, where a statement names a table or
// view (FROM, JOIN, INTO, UPDATE, DELETE, MERGE ... USING) or a sequence (syn.NEXTVAL). Oracle's
// order: the user's own object or private synonym, then a public synonym. A table keeps the
// synonym's name as its alias, so syn.column still means what it said.
#include <set>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"
#include "oracle/drivers/sandbox/sql/translation_rules.h"

namespace tvx::oracle::sandbox {
namespace {

// A clause word ends the FROM list, except the joins and the table operators, which go on with it.
bool endsFromList(const Rewrite& r, size_t i)
{
    static const std::set<std::string> joins = {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "OUTER", "ON",
                                                "USING", "PIVOT", "UNPIVOT", "MODEL", "MATCH_RECOGNIZE"};
    return r.toks[i].kind == TokenKind::Word && clauseWords().count(r.toks[i].key) && !joins.count(r.toks[i].key);
}

bool isAlias(const Rewrite& r, size_t i)
{
    static const std::set<std::string> notAliases = {"PARTITION", "WHEN", "LIMIT", "SAMPLE", "LOG", "DEFAULT", "AS"};
    if (r.isWord(i, "AS")) return true;
    return r.isName(i) && !(r.toks[i].kind == TokenKind::Word && (notAliases.count(r.toks[i].key) || clauseWords().count(r.toks[i].key)));
}

class SynonymRewrite {
public:
    SynonymRewrite(Rewrite& r, const SynonymMap& map, const std::function<bool(const std::string&)>& ownObject)
        : r_(r), map_(map), ownObject_(ownObject)
    {
    }

    void run()
    {
        std::vector<bool> inFrom = {false};
        for (size_t i = 0; i < r_.toks.size(); ++i) {
            if (r_.isSym(i, "(")) { inFrom.push_back(false); continue; }
            if (r_.isSym(i, ")")) { if (inFrom.size() > 1) inFrom.pop_back(); continue; }
            if (r_.isWord(i, "FROM")) inFrom.back() = true;
            else if (endsFromList(r_, i)) inFrom.back() = false;
            if (!r_.isName(i) || (i > 0 && r_.isSym(i - 1, "."))) continue;
            bool qualified = r_.isSym(i + 1, ".") && r_.isName(i + 2) && !r_.isWord(i + 2, "NEXTVAL") && !r_.isWord(i + 2, "CURRVAL");
            size_t span = qualified ? 3 : 1;
            bool sequence = r_.isSym(i + span, ".") && (r_.isWord(i + span + 1, "NEXTVAL") || r_.isWord(i + span + 1, "CURRVAL"));
            if (!sequence && !tablePosition(i, inFrom.back())) continue;
            const SynonymTarget* t = find(i, span);
            if (!t) continue;
            if (t->looping) failAt(r_, i, 1775, "looping chain of synonyms");
            TokenBuilder out(r_.toks[i].origin);
            out.toks.push_back(name(t->owner, i));
            out.sql(".");
            out.toks.push_back(name(t->object, i));
            if (!sequence && !isAlias(r_, i + span)) out.sql("AS").copy(r_, i + span - 1, i + span);
            replaceTokens(r_, i, i + span, out.toks);
            i += out.toks.size() - 1;
        }
    }

private:
    bool tablePosition(size_t i, bool inFromList) const
    {
        if (i == 0) return false;
        size_t p = i - 1;
        bool into = r_.isWord(p, "INTO");
        if (r_.isSym(i + 1, "(") && !into) return false;  // a call
        return into || r_.isWord(p, "FROM") || r_.isWord(p, "JOIN") || r_.isWord(p, "UPDATE") || r_.isWord(p, "USING") ||
               (r_.isWord(p, "DELETE") && p == 0) || (r_.isSym(p, ",") && inFromList);
    }

    const SynonymTarget* find(size_t i, size_t span) const
    {
        std::string key = r_.nameAt(i);
        if (span == 3) key += "." + r_.nameAt(i + 2);
        auto it = map_.find(key);
        if (it == map_.end()) return nullptr;
        if (it->second.isPublic && ownObject_ && ownObject_(key)) return nullptr;
        return &it->second;
    }

    WTok name(const std::string& n, size_t i) const
    {
        std::string q = "\"";
        for (char c : n) q += c == '"' ? std::string("\"\"") : std::string(1, c);
        return WTok{TokenKind::Word, n, q + "\"", r_.toks[i].origin, r_.toks[i].originEnd};
    }

    Rewrite& r_;
    const SynonymMap& map_;
    const std::function<bool(const std::string&)>& ownObject_;
};

}  // namespace

void rewriteSynonyms(Rewrite& r, const SynonymMap& synonyms, const std::function<bool(const std::string&)>& ownObject)
{
    if (!synonyms.empty()) SynonymRewrite(r, synonyms, ownObject).run();
}

}  // namespace tvx::oracle::sandbox
