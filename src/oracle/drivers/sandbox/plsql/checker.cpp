// The semantic pass: walks the unit with its scopes and reports, at their places, names declared
// nowhere (PLS-00201), unknown members of packages (PLS-00302), assignments to constants and IN
// parameters (PLS-00363), and what the embedded SQL statements do not find.
#include <algorithm>
#include <set>

#include "oracle/drivers/sandbox/plsql/checker_state.h"

namespace tvx::oracle::sandbox::plsql {

namespace {

std::set<std::string> namesOf(const std::map<std::string, int>& constants)
{
    std::set<std::string> names;
    for (const auto& c : constants) names.insert(c.first);
    return names;
}

// DBMS_SQL's members with its type codes (NUMBER_TYPE ...).
std::map<std::string, std::set<std::string>> withTypeCodes(std::map<std::string, std::set<std::string>> m)
{
    m["DBMS_SQL"].merge(namesOf(dbmsSqlTypeConstants()));
    return m;
}

// The members of the supplied packages the interpreter runs.
const std::map<std::string, std::set<std::string>>& suppliedMembers()
{
    static const std::map<std::string, std::set<std::string>> m = withTypeCodes({
        {"DBMS_OUTPUT", {"PUT_LINE", "PUT", "NEW_LINE", "ENABLE", "DISABLE", "GET_LINE"}},
        {"DBMS_LOB",
         {"GETLENGTH", "SUBSTR", "INSTR", "APPEND", "WRITEAPPEND", "WRITE", "TRIM", "READ", "CREATETEMPORARY", "FREETEMPORARY",
          "OPEN", "CLOSE", "COMPARE", "ISOPEN", "ISTEMPORARY", "COPY", "ERASE", "CALL", "SESSION", "LOB_READONLY",
          "LOB_READWRITE", "LOBMAXSIZE", "CONVERTTOBLOB", "CONVERTTOCLOB", "DEFAULT_CSID", "DEFAULT_LANG_CTX",
          "NO_WARNING", "WARN_INCONVERTIBLE_CHAR"}},
        {"DBMS_STATS",
         {"GATHER_TABLE_STATS", "GATHER_SCHEMA_STATS", "GATHER_INDEX_STATS", "GATHER_DATABASE_STATS", "DELETE_TABLE_STATS",
          "DELETE_SCHEMA_STATS", "AUTO_SAMPLE_SIZE", "AUTO_CASCADE", "AUTO_DEGREE"}},
        {"DBMS_APPLICATION_INFO",
         {"SET_CLIENT_INFO", "SET_MODULE", "SET_ACTION", "READ_CLIENT_INFO", "READ_MODULE", "SET_SESSION_LONGOPS"}},
        {"DBMS_LOCK", {"SLEEP"}},
        {"DBMS_SQL",
         {"NATIVE", "V6", "V7", "OPEN_CURSOR", "IS_OPEN", "CLOSE_CURSOR", "PARSE", "BIND_VARIABLE", "BIND_VARIABLE_CHAR",
          "BIND_VARIABLE_RAW", "DEFINE_COLUMN", "DEFINE_COLUMN_CHAR", "DEFINE_COLUMN_RAW", "EXECUTE", "FETCH_ROWS",
          "EXECUTE_AND_FETCH", "COLUMN_VALUE", "COLUMN_VALUE_CHAR", "COLUMN_VALUE_RAW", "DESCRIBE_COLUMNS", "DESCRIBE_COLUMNS2",
          "DESCRIBE_COLUMNS3", "LAST_ROW_COUNT", "DESC_TAB", "DESC_REC", "DESC_TAB2", "DESC_REC2", "DESC_TAB3", "DESC_REC3",
          "VARCHAR2_TABLE", "VARCHAR2A", "VARCHAR2S", "NUMBER_TABLE", "DATE_TABLE", "BIND_ARRAY", "DEFINE_ARRAY",
          "VARIABLE_VALUE", "VARIABLE_VALUE_CHAR", "VARIABLE_VALUE_RAW", "TO_REFCURSOR", "TO_CURSOR_NUMBER"}},
        {"DBMS_SESSION", {"SLEEP", "SET_CONTEXT", "CLEAR_CONTEXT", "CLEAR_ALL_CONTEXT", "SET_IDENTIFIER", "CLEAR_IDENTIFIER"}},
        {"UTL_RAW",
         {"CAST_TO_RAW", "CAST_TO_VARCHAR2", "CAST_TO_NVARCHAR2", "LENGTH", "CONCAT", "SUBSTR", "CAST_FROM_BINARY_INTEGER",
          "CAST_TO_BINARY_INTEGER", "BIT_AND", "BIT_OR", "BIT_XOR", "BIT_COMPLEMENT", "COMPARE", "REVERSE", "COPIES", "XRANGE",
          "BIG_ENDIAN", "LITTLE_ENDIAN", "MACHINE_ENDIAN"}},
        {"UTL_ENCODE", {"BASE64_ENCODE", "BASE64_DECODE", "TEXT_ENCODE", "TEXT_DECODE", "BASE64", "QUOTED_PRINTABLE"}},
        {"UTL_I18N", {"STRING_TO_RAW", "RAW_TO_CHAR", "RAW_TO_NCHAR"}},
        {"DBMS_UTILITY",
         {"GET_TIME", "GET_CPU_TIME", "IS_CLUSTER_DATABASE", "DB_VERSION", "FORMAT_ERROR_STACK", "FORMAT_ERROR_BACKTRACE", "FORMAT_CALL_STACK", "COMMA_TO_TABLE",
          "TABLE_TO_COMMA", "UNCL_ARRAY", "LNAME_ARRAY", "NAME_ARRAY", "GET_HASH_VALUE"}},
        {"DBMS_TYPES", namesOf(dbmsTypesConstants())},
        {"UTL_CALL_STACK",
         {"DYNAMIC_DEPTH", "LEXICAL_DEPTH", "UNIT_LINE", "OWNER", "SUBPROGRAM", "CONCATENATE_SUBPROGRAM", "CURRENT_EDITION",
          "ERROR_DEPTH", "ERROR_NUMBER", "ERROR_MSG", "BACKTRACE_DEPTH", "BACKTRACE_UNIT", "BACKTRACE_LINE", "UNIT_QUALIFIED_NAME"}},
        {"DBMS_RANDOM", {"VALUE", "STRING", "NORMAL", "RANDOM", "SEED", "INITIALIZE", "TERMINATE"}},
        {"DBMS_ERRLOG", {"CREATE_ERROR_LOG"}},
        {"DBMS_ASSERT",
         {"NOOP", "SIMPLE_SQL_NAME", "QUALIFIED_SQL_NAME", "SQL_OBJECT_NAME", "SCHEMA_NAME", "ENQUOTE_NAME", "ENQUOTE_LITERAL"}},
        {"DBMS_DB_VERSION",
         {"VERSION", "RELEASE", "VER_LE_9", "VER_LE_9_1", "VER_LE_9_2", "VER_LE_10", "VER_LE_10_1", "VER_LE_10_2", "VER_LE_11",
          "VER_LE_11_1", "VER_LE_11_2"}},
        {"DBMS_CRYPTO", {"HASH", "HASH_MD4", "HASH_MD5", "HASH_SH1", "HASH_SH256", "HASH_SH384", "HASH_SH512", "MAC",
                         "HMAC_MD5", "HMAC_SH1", "HMAC_SH256", "HMAC_SH384", "HMAC_SH512", "ENCRYPT", "DECRYPT",
                         "ENCRYPT_DES", "ENCRYPT_3DES_2KEY", "ENCRYPT_3DES", "ENCRYPT_AES128", "ENCRYPT_AES192",
                         "ENCRYPT_AES256", "ENCRYPT_RC4", "CHAIN_CBC", "CHAIN_CFB", "CHAIN_ECB", "CHAIN_OFB", "PAD_PKCS5",
                         "PAD_NONE", "PAD_ZERO", "DES_CBC_PKCS5", "DES3_CBC_PKCS5", "RANDOMBYTES", "RANDOMINTEGER",
                         "RANDOMNUMBER"}},
        // reaching the operating system: they compile, and a call says the sandbox does not offer them
        {"UTL_FILE", {}}, {"UTL_HTTP", {}}, {"UTL_TCP", {}}, {"UTL_SMTP", {}}, {"UTL_MAIL", {}},
        {"DBMS_SCHEDULER", {}}, {"DBMS_JOB", {}}, {"DBMS_PIPE", {}},
        // the web toolkit: it answers web requests, which never come to the sandbox
        {"OWA", {}}, {"HTP", {}}, {"HTF", {}}, {"OWA_UTIL", {}},
    });
    return m;
}

bool declaresName(const std::vector<Declaration>& decls, const std::string& n)
{
    return std::any_of(decls.begin(), decls.end(), [&](const Declaration& d) { return d.name == n; });
}

}  // namespace

bool isSuppliedPackage(const std::string& name) { return suppliedMembers().count(name) > 0; }

std::vector<CompileError> checkUnit(Engine& engine, const std::string& owner, const Unit& u)
{
    // the unit's SQL names its owner's objects, whoever compiles it
    SandboxConnection& c = engine.connection();
    bool asOwner = !owner.empty() && owner != c.context().user;
    if (asOwner) c.pushIdentity(owner);
    try {
        std::vector<CompileError> errors = Checker(engine, owner, u).run();
        if (asOwner) c.popIdentity();
        return errors;
    } catch (const PlError& e) {
        // a unit it names could not be loaded (PLS-00905 ...): a compile error of this unit
        if (asOwner) c.popIdentity();
        size_t pls = e.message.find("PLS-");
        return {CompileError{0, pls == std::string::npos ? e.message : e.message.substr(pls)}};
    } catch (...) {
        if (asOwner) c.popIdentity();
        throw;
    }
}

std::vector<CompileError> Checker::run()
{
    scopes_.emplace_back();
    if (u_.type == "PACKAGE BODY") {
        const StoredUnit* spec = stored(owner_, u_.name);
        if (!spec || spec->type != "PACKAGE" || !spec->parsed) {
            error(u_.tokens.size() > 2 ? u_.tokens[2].begin : 0, "PLS-00304: cannot compile body of '" + u_.name +
                                                                      "' without its specification");
            return errors_;
        }
        ownSpec_ = spec->parsed;
        declareAll(ownSpec_->decls);
    }
    // FALSE outside a trigger, but known everywhere: a procedure a trigger calls may ask
    for (const char* flag : {"INSERTING", "UPDATING", "DELETING"})
        scopes_.back().names[flag] = CheckSym{CheckSym::Kind::Constant, nullptr, false};
    // the DDL event attribute functions, NULL outside a DDL trigger
    for (const std::string& f : ddlEventFunctions()) scopes_.back().names[f] = CheckSym{CheckSym::Kind::Sub, nullptr, false};
    if (u_.sub) {
        scopes_.back().names[u_.sub->name] = CheckSym{CheckSym::Kind::Sub, nullptr, false};
        subprogram(*u_.sub, true);
    }
    if (u_.type == "PACKAGE" || u_.type == "PACKAGE BODY" || u_.type == "TYPE") {
        declareAll(u_.decls);
        checkDeclarations(u_.decls);
    }
    if (u_.block && !terminated_) block(*u_.block);
    for (const auto& [label, at] : strayGotos_)
        error(at, allLabels_.count(label) ? "PLS-00375: illegal GOTO statement; this GOTO cannot transfer control to label '" + label + "'"
                                          : "PLS-00201: identifier '" + label + "' must be declared");
    std::stable_sort(errors_.begin(), errors_.end(), [](const CompileError& a, const CompileError& b) { return a.offset < b.offset; });
    return errors_;
}

const CheckSym* Checker::lookup(const std::string& n) const
{
    for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s) {
        auto it = s->names.find(n);
        if (it != s->names.end()) return &it->second;
    }
    return nullptr;
}

bool Checker::isLabel(const std::string& n) const
{
    return std::any_of(scopes_.begin(), scopes_.end(), [&](const CheckScope& s) { return s.label == n; });
}

// Every name of a declarative part is known before any of its parts is checked: subprograms may
// call each other whatever their order.
void Checker::declareAll(const std::vector<Declaration>& decls)
{
    auto& names = scopes_.back().names;
    for (const Declaration& d : decls) {
        using K = Declaration::Kind;
        CheckSym sym;
        sym.type = d.type;
        switch (d.kind) {
        case K::Variable: sym.kind = CheckSym::Kind::Var; break;
        case K::Constant: sym.kind = CheckSym::Kind::Constant; break;
        case K::Exception: sym.kind = CheckSym::Kind::Exception; break;
        case K::Cursor:
            sym.kind = CheckSym::Kind::Cursor;
            for (size_t k = d.query.begin; k + 1 < d.query.end; ++k)
                sym.forUpdate |= u_.tokens[k].is("FOR") && u_.tokens[k + 1].is("UPDATE");
            break;
        case K::Type:
        case K::Subtype: sym.kind = CheckSym::Kind::Type; break;
        case K::Subprogram: sym.kind = CheckSym::Kind::Sub; break;
        case K::Pragma: continue;
        }
        if (sym.kind == CheckSym::Kind::Var && d.type && d.type->attribute == "ROWTYPE") sym.record = true;
        names[d.name] = sym;
    }
}

// Object types are FINAL unless declared NOT FINAL: no subtype may be made under them.
void Checker::finalSupertype(const Declaration& d)
{
    const std::string& parent = d.type->supertype;
    TypePtr t = e_.storedType(parent.find('.') == std::string::npos ? u_.owner + "." + parent : parent);
    if (t && t->base == TypeSpec::Base::Record && !t->notFinal)
        error(d.at, "PLS-00590: attempting to create a subtype UNDER a FINAL type");
}

void Checker::checkDeclarations(const std::vector<Declaration>& decls)
{
    for (const Declaration& d : decls) {
        size_t before = errors_.size();
        using K = Declaration::Kind;
        switch (d.kind) {
        case K::Variable:
        case K::Constant:
        case K::Subtype:
            if (typeOk(d.type) && d.init) expr(*d.init);
            break;
        case K::Type:
            if (d.type) {
                if (d.type->element) typeOk(d.type->element);
                for (const auto& f : d.type->fields) typeOk(f.second);
                if (!d.type->supertype.empty()) finalSupertype(d);
            }
            break;
        case K::Pragma:
            if (d.pragma == "EXCEPTION_INIT") {
                const CheckSym* s = lookup(d.name);
                if (!s || s->kind != CheckSym::Kind::Exception)
                    error(d.at, "PLS-00109: unknown exception name '" + d.name + "' in PRAGMA EXCEPTION_INIT");
                // 100 or a negative number above -10,000,000; -1403 is NO_DATA_FOUND's other number
                else if ((d.errorCode >= 0 && d.errorCode != 100) || d.errorCode == -1403 || d.errorCode <= -10000000)
                    error(d.at, "PLS-00701: illegal ORACLE error number " + std::to_string(d.errorCode) + " for PRAGMA EXCEPTION_INIT");
            }
            break;
        case K::Cursor:
            if (d.query.end > d.query.begin) {
                scopes_.emplace_back();
                for (const Param& p : d.params) {
                    typeOk(p.type);
                    scopes_.back().names[p.name] = CheckSym{CheckSym::Kind::InParam, p.type, false};
                }
                embeddedSql(d.query, d.at);
                scopes_.pop_back();
                continue;  // the SQL check says what it ignored
            }
            break;
        case K::Subprogram: subprogram(*d.sub, false); continue;
        case K::Exception: break;
        }
        if (errors_.size() > before) error(d.at, "PL/SQL: Item ignored");
    }
}

void Checker::subprogram(const Subprogram& s, bool topLevel)
{
    size_t before = errors_.size();
    for (const Param& p : s.params) typeOk(p.type);
    if (s.returnType) typeOk(s.returnType);
    if (errors_.size() > before) {
        // Oracle stops at a unit whose signature it cannot resolve
        if (topLevel) {
            error(0, "PL/SQL: Compilation unit analysis terminated");
            terminated_ = true;
        } else {
            error(s.at, "PL/SQL: Item ignored");
        }
        return;
    }
    scopes_.push_back(CheckScope{s.name, {}});
    std::vector<const StmtList*> outer;
    outer.swap(sequences_);
    const Subprogram* outerSub = sub_;
    sub_ = &s;
    for (const Param& p : s.params) {
        scopes_.back().names[p.name] = CheckSym{p.out ? CheckSym::Kind::Var : CheckSym::Kind::InParam, p.type,
                                                p.type && p.type->attribute == "ROWTYPE"};
        if (p.defaultValue) expr(*p.defaultValue);
    }
    if (s.block) block(*s.block);
    scopes_.pop_back();
    sequences_.swap(outer);
    sub_ = outerSub;
}

void Checker::block(const Block& b)
{
    scopes_.push_back(CheckScope{b.label, {}});
    declareAll(b.decls);
    checkDeclarations(b.decls);
    statements(b.body);
    for (const Handler& h : b.handlers) {
        for (size_t k = 0; k < h.names.size(); ++k)
            if (h.names[k] != "OTHERS") exceptionName(h.names[k], k < h.at.size() ? h.at[k] : b.at);
        statements(h.body);
    }
    scopes_.pop_back();
}

void Checker::statements(const StmtList& list)
{
    sequences_.push_back(&list);
    for (const auto& s : list) {
        allLabels_.insert(s->labels.begin(), s->labels.end());
        statement(*s);
    }
    sequences_.pop_back();
}

void Checker::statement(const Stmt& s)
{
    using K = Stmt::Kind;
    size_t before = errors_.size();
    bool sql = false;
    statementParts(s);
    if (s.hasSql && (s.kind == K::Sql || s.kind == K::Open || s.kind == K::ForCursor)) {
        if (errors_.size() > before) error(s.at, "PL/SQL: Statement ignored");
        before = errors_.size();
        embeddedSql(s.sql, s.at);
        sql = true;
    }
    if (errors_.size() > before && !sql) error(s.at, "PL/SQL: Statement ignored");
    // the bodies' statements answer for themselves
    switch (s.kind) {
    case K::If:
    case K::Case:
        for (const auto& b : s.branches) statements(b);
        break;
    case K::Loop:
    case K::While:
        scopes_.push_back(CheckScope{s.label, {}});
        statements(s.body);
        scopes_.pop_back();
        break;
    case K::ForRange:
    case K::ForCursor:
        scopes_.push_back(CheckScope{s.label, {}});
        scopes_.back().names[s.var] = CheckSym{s.kind == K::ForRange ? CheckSym::Kind::Constant : CheckSym::Kind::Var, nullptr,
                                               s.kind == K::ForCursor};
        statements(s.body);
        scopes_.pop_back();
        break;
    case K::Block: block(*s.block); break;
    default: break;
    }
}

// What a statement itself names, its bodies aside.
void Checker::statementParts(const Stmt& s)
{
    using K = Stmt::Kind;
    switch (s.kind) {
    case K::Assign:
        name(*s.target, true);
        expr(*s.value);
        break;
    case K::Call: expr(*s.target); break;
    case K::If:
    case K::Case:
        if (s.value) expr(*s.value);
        for (const auto& c : s.conditions) expr(*c);
        break;
    case K::PipeRow:
        if (!sub_ || !sub_->pipelined) error(s.at, "PLS-00629: PIPE statement cannot be used in non-pipelined functions");
        expr(*s.value);
        break;
    case K::Return:
        if (s.value && sub_ && sub_->pipelined)
            error(s.at, "PLS-00633: RETURN statement in a pipelined function cannot contain an expression");
        if (s.value) expr(*s.value);
        break;
    case K::While:
    case K::Exit:
    case K::Continue:
        if (s.value) expr(*s.value);
        break;
    case K::ForRange:
        if (s.collection) expr(*s.collection);  // FORALL INDICES OF / VALUES OF
        if (s.low) expr(*s.low);
        if (s.high) expr(*s.high);
        break;
    case K::ForCursor:
        if (!s.hasSql && s.low) {
            name(*s.low, false);
            const CheckSym* c = lookup(s.low->parts[0].name);
            if (c && c->kind != CheckSym::Kind::Cursor) error(s.low->at, "PLS-00456: item '" + s.low->parts[0].name + "' is not a cursor");
        }
        break;
    case K::Raise:
        if (!s.var.empty()) exceptionName(s.var, s.varAt);
        break;
    case K::Goto: {
        // a label of this sequence or of one around it; never into an IF, a loop or a block
        bool seen = std::any_of(sequences_.begin(), sequences_.end(), [&](const StmtList* list) {
            return std::any_of(list->begin(), list->end(), [&](const auto& st) {
                return std::find(st->labels.begin(), st->labels.end(), s.var) != st->labels.end();
            });
        });
        if (!seen) strayGotos_.emplace_back(s.var, s.varAt);
        break;
    }
    case K::Sql:
        for (const auto& t : s.sql.into) name(*t, true);
        break;
    case K::Open:
    case K::Fetch:
    case K::Close:
    case K::ExecImmediate:
        if (s.target) name(*s.target, false);
        if (s.value) expr(*s.value);
        for (const auto& t : s.fetchInto) name(*t, true);
        for (const auto& a : s.usingArgs) expr(*a);
        break;
    default: break;
    }
}

void Checker::expr(const Expr& e)
{
    switch (e.kind) {
    case Expr::Kind::Name: name(e, false); break;
    case Expr::Kind::Literal:
    case Expr::Kind::Bind:
    case Expr::Kind::SqlFragment: break;
    default:
        for (const auto& k : e.kids)
            if (k) expr(*k);
    }
}

void Checker::member(const std::string& n, size_t at, const Unit& spec)
{
    bool own = ownSpec_.get() == &spec || &u_ == &spec;
    if (declaresName(spec.decls, n) || (own && declaresName(u_.decls, n))) return;
    error(at, "PLS-00302: component '" + n + "' must be declared");
}

void Checker::name(const Expr& e, bool target)
{
    if (e.kind != Expr::Kind::Name || e.parts.empty()) return;
    const auto& parts = e.parts;
    for (const NamePart& p : parts)
        for (const Arg& a : p.args) {
            if (a.key) expr(*a.key);
            expr(*a.value);
        }
    const NamePart& first = parts[0];
    if (const CheckSym* s = lookup(first.name)) {
        if (target && (s->kind == CheckSym::Kind::Constant || s->kind == CheckSym::Kind::InParam))
            error(e.at, "PLS-00363: expression '" + first.name + "' cannot be used as an assignment target");
        return;
    }
    if (parts.size() == 1 && !e.attribute.empty() && first.name == "SQL") return;
    if (parts.size() > 1 && !first.call && isLabel(first.name)) return;
    if (parts.size() == 1 && (first.name == "SQLCODE" || first.name == "SQLERRM")) return;
    if (first.name == "RAISE_APPLICATION_ERROR") return;
    auto supplied = suppliedMembers().find(first.name);
    if (supplied != suppliedMembers().end()) {
        if (parts.size() > 1 && !supplied->second.empty() && !supplied->second.count(parts[1].name))
            error(parts[1].at, "PLS-00302: component '" + parts[1].name + "' must be declared");
        return;
    }
    if (first.name == "SYS" || first.name == "PUBLIC" || first.name == "STANDARD") return;
    if (first.call && suppliedType(first.name)) return;  // a constructor of SYS's public types
    if (ownPackage() && first.name == u_.name) {
        if (parts.size() > 1) member(parts[1].name, parts[1].at, *ownPackage());
        return;
    }
    if (const StoredUnit* su = stored(owner_, first.name)) {
        if (su->status != "VALID") {
            error(first.at, "PLS-00905: object " + owner_ + "." + first.name + " is invalid");
            return;
        }
        if (su->type == "PACKAGE" && su->parsed && parts.size() > 1) member(parts[1].name, parts[1].at, *su->parsed);
        return;
    }
    if (parts.size() > 1 && !first.call && isUser(first.name)) {
        if (const StoredUnit* su = stored(first.name, parts[1].name)) {
            if (su->type == "PACKAGE" && su->parsed && parts.size() > 2) member(parts[2].name, parts[2].at, *su->parsed);
            return;
        }
    }
    // PL/SQL's own functions of collections
    if (parts.size() == 1 && first.call && first.args.size() == 1 && (first.name == "CARDINALITY" || first.name == "SET")) return;
    // what is left must be SQL's: SYSDATE, USER, seq.NEXTVAL, TO_CHAR(d, fmt) ...
    std::string text, shown;
    for (size_t k = 0; k < parts.size(); ++k) {
        text += (k ? "." : "") + parts[k].name;
        if (!parts[k].call) continue;
        text += "(";
        for (size_t a = 0; a < parts[k].args.size(); ++a) text += (a ? ", :P" : ":P") + std::to_string(a + 1);
        text += ")";
    }
    for (size_t k = 0; k < parts.size() && (k == 0 || !parts[k - 1].call); ++k) shown += (k ? "." : "") + parts[k].name;
    if (!sqlKnows(text)) undeclared(first.at, shown);
}

void Checker::exceptionName(const std::string& n, size_t at)
{
    if (predefinedException(n)) return;
    size_t dot = n.find('.');
    if (dot == std::string::npos) {
        const CheckSym* s = lookup(n);
        if (!s) undeclared(at, n);
        return;
    }
    std::string pkg = n.substr(0, dot), m = n.substr(dot + 1);
    if (ownPackage() && pkg == u_.name) return member(m, at + dot + 1, *ownPackage());
    const StoredUnit* su = stored(owner_, pkg);
    if (su && su->type == "PACKAGE" && su->parsed) return member(m, at + dot + 1, *su->parsed);
    if (!su) undeclared(at, n);
}

// A declared type: built-in, declared in the unit, a package's, a stored TYPE, or anchored.
bool Checker::typeOk(const TypePtr& t)
{
    if (!t || t->base != TypeSpec::Base::Named) {
        if (t && t->element) return typeOk(t->element);
        return true;
    }
    size_t before = errors_.size();
    const std::string& n = t->name;
    size_t dot = n.find('.');
    std::string head = n.substr(0, dot);
    if (t->attribute.empty()) {
        const CheckSym* s = lookup(head);
        if (s && dot == std::string::npos) return true;
        if (suppliedMembers().count(head) || head.rfind("DBMS_", 0) == 0 || head.rfind("UTL_", 0) == 0 || head == "SYS") return true;
        if (suppliedType(n)) return true;  // SYS's public types (ODCIVARCHAR2LIST ...)
        if (dot != std::string::npos && ownPackage() && head == u_.name) return true;
        const StoredUnit* su = stored(owner_, head);
        if (su && dot == std::string::npos && su->type == "TYPE") return true;
        if (su && dot != std::string::npos && su->type == "PACKAGE" && su->parsed) {
            member(n.substr(dot + 1), t->at + dot + 1, *su->parsed);
            return errors_.size() == before;
        }
        if (dot != std::string::npos && isUser(head)) {
            const StoredUnit* other = stored(head, n.substr(dot + 1));
            if (other && other->type == "TYPE") return true;
        }
        undeclared(t->at, n);
        return false;
    }
    // %TYPE and %ROWTYPE: a variable or cursor in scope, a package's variable, a table's column or row
    if (const CheckSym* s = lookup(head)) {
        (void)s;
        return true;
    }
    if (isLabel(head) && dot != std::string::npos) return true;
    if (ownPackage() && head == u_.name) return true;
    const StoredUnit* su = stored(owner_, head);
    if (su && su->type == "PACKAGE" && su->parsed && dot != std::string::npos) {
        member(n.substr(dot + 1, n.find('.', dot + 1) - dot - 1), t->at + dot + 1, *su->parsed);
        return errors_.size() == before;
    }
    if (sqlType(n, t->attribute)) return true;
    undeclared(t->at, n);
    return false;
}

}  // namespace tvx::oracle::sandbox::plsql
