// The session's engine: entry points, calls with IN / OUT parameters, stored units and packages.
#include <sqlite3.h>

#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/checker.h"
#include "oracle/drivers/sandbox/plsql/conditional_compilation.h"
#include "oracle/drivers/sandbox/plsql/parser.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

namespace {

constexpr size_t kMaxCallDepth = 1000;
// The machine stack PL/SQL may use below its first frame; deeper recursion is an error.
#ifdef __SANITIZE_ADDRESS__
constexpr long kStackBudget = 6L * 1024 * 1024;
#else
constexpr long kStackBudget = 3L * 1024 * 1024;
#endif

}  // namespace

Engine::Engine(SandboxConnection& c) : c_(c) {}
Engine::~Engine() = default;

void Engine::enterFrame(Frame& f)
{
    char probe = 0;
    if (frames_.empty()) stackBase_ = &probe;
    if (frames_.size() >= kMaxCallDepth || (stackBase_ && stackBase_ - &probe > kStackBudget)) {
        PlError e;
        e.code = 4030;
        e.message = "ORA-04030: out of process memory when trying to allocate the PL/SQL call stack (more than " +
                    std::to_string(frames_.size()) + " nested calls)";
        throw e;
    }
    // a stored unit runs with its owner's rights unless it says AUTHID CURRENT_USER
    std::string owner;
    if (f.package) owner = f.package->spec && f.package->spec->invokerRights ? "" : f.package->owner;
    else if (f.unit && f.unit->type != "BLOCK" && !f.label.empty() && !f.unit->invokerRights) owner = f.unit->owner;
    if (!owner.empty() && owner != c_.context().user) {
        c_.pushIdentity(owner);
        f.ownerRights = true;
    }
    frames_.push_back(&f);
}

void Engine::leaveFrame()
{
    if (frames_.back()->ownerRights) c_.popIdentity();
    frames_.pop_back();
    if (frames_.empty()) retiredPackages_.clear();
}

void Engine::retirePackage(std::map<std::string, std::unique_ptr<PackageState>>::iterator it)
{
    if (!frames_.empty()) retiredPackages_.push_back(std::move(it->second));
    packages_.erase(it);
}

void Engine::forgetUnits()
{
    units_.clear();
    while (!packages_.empty()) retirePackage(packages_.begin());
}

std::string oracleMessage(int code, const std::string& text)
{
    static const std::map<int, std::string> known = {
        {1, "unique constraint violated"}, {1001, "invalid cursor"}, {1403, "no data found"},
        {1422, "exact fetch returns more than requested number of rows"}, {1476, "divisor is equal to zero"},
        {1722, "invalid number"}, {6502, "PL/SQL: numeric or value error"}, {6511, "PL/SQL: cursor already open"},
        {6592, "CASE not found while executing CASE statement"}, {6531, "Reference to uninitialized collection"},
        {6533, "Subscript beyond count"}, {6532, "Subscript outside of limit"}, {6510, "PL/SQL: unhandled user-defined exception"},
        {6503, "PL/SQL: Function returned without value"}, {1017, "invalid username/password; logon denied"},
        {6500, "PL/SQL: storage error"}, {6501, "PL/SQL: program error"}, {6504, "PL/SQL: Return types of Result Set variables or query do not match"},
        {51, "timeout occurred while waiting for a resource"}, {6530, "Reference to uninitialized composite"},
        // the message an exception tied to the number by EXCEPTION_INIT shows when raised
        {54, "resource busy and acquire with NOWAIT specified or timeout expired"}, {60, "deadlock detected while waiting for resource"},
        {942, "table or view does not exist"}, {1002, "fetch out of sequence"}, {1031, "insufficient privileges"},
        {1400, "cannot insert NULL into ()"}, {1410, "invalid ROWID"}, {1426, "numeric overflow"},
        {1427, "single-row subquery returns more than one row"}, {1438, "value larger than specified precision allowed for this column"},
        {1830, "date format picture ends before converting entire input string"}, {1843, "not a valid month"},
        {1847, "day of month must be between 1 and last day of month"}, {1858, "a non-numeric character was found where a numeric was expected"},
        {1861, "literal does not match format string"}, {6508, "PL/SQL: could not find program unit being called"},
        {6519, "active autonomous transaction detected and rolled back"}, {6548, "no more rows needed"},
        {24381, "error(s) in array DML"}, {30625, "method dispatch on NULL SELF argument is disallowed"},
        {44001, "invalid schema"}, {44002, "invalid object name"}, {44003, "invalid SQL name"}, {44004, "invalid qualified SQL name"}};
    char num[16];
    std::snprintf(num, sizeof num, "ORA-%05d: ", code);
    if (!text.empty()) return num + text;
    auto it = known.find(code);
    return num + (it == known.end() ? std::string() : it->second);
}

int predefinedException(const std::string& name)
{
    static const std::map<std::string, int> codes = {
        {"NO_DATA_FOUND", 1403}, {"TOO_MANY_ROWS", 1422}, {"ZERO_DIVIDE", 1476}, {"DUP_VAL_ON_INDEX", 1},
        {"VALUE_ERROR", 6502}, {"INVALID_NUMBER", 1722}, {"INVALID_CURSOR", 1001}, {"CURSOR_ALREADY_OPEN", 6511},
        {"CASE_NOT_FOUND", 6592}, {"LOGIN_DENIED", 1017}, {"PROGRAM_ERROR", 6501}, {"STORAGE_ERROR", 6500},
        {"SUBSCRIPT_BEYOND_COUNT", 6533}, {"SUBSCRIPT_OUTSIDE_LIMIT", 6532}, {"COLLECTION_IS_NULL", 6531},
        {"TIMEOUT_ON_RESOURCE", 51}, {"ROWTYPE_MISMATCH", 6504}, {"ACCESS_INTO_NULL", 6530},
        // the supplied packages' own
        {"DBMS_ASSERT.INVALID_SCHEMA_NAME", 44001}, {"DBMS_ASSERT.INVALID_OBJECT_NAME", 44002},
        {"DBMS_ASSERT.INVALID_SQL_NAME", 44003}, {"DBMS_ASSERT.INVALID_QUALIFIED_SQL_NAME", 44004}};
    std::string bare = name.rfind("SYS.", 0) == 0 ? name.substr(4) : name;
    auto it = codes.find(bare.rfind("STANDARD.", 0) == 0 ? bare.substr(9) : bare);
    return it == codes.end() ? 0 : it->second;
}

std::pair<int, int> lineAndColumn(const std::string& text, size_t offset)
{
    int line = 1;
    size_t lineStart = 0;
    for (size_t k = 0; k < offset && k < text.size(); ++k)
        if (text[k] == '\n') {
            ++line;
            lineStart = k + 1;
        }
    return {line, charOffset(std::string_view(text).substr(lineStart), std::min(offset, text.size()) - lineStart) + 1};
}

void Engine::runBlock(const std::string& text, std::vector<BindVariable>& binds)
{
    std::shared_ptr<Unit> unit;
    try {
        unit = parseUnit("BLOCK", text);
    } catch (const ParseError& pe) {
        auto [line, col] = lineAndColumn(text, pe.offset);
        throw OracleError::ora(6550, "line " + std::to_string(line) + ", column " + std::to_string(col) + ":\n" + pe.text,
                               charOffset(text, pe.offset));
    }
    // compiled as a whole before it runs: a name declared nowhere stops it before its first statement
    if (auto errors = checkUnit(*this, c_.user(), *unit); !errors.empty()) {
        std::string message;
        for (const CompileError& e : errors) {
            auto [line, col] = lineAndColumn(text, e.offset);
            message += (message.empty() ? "" : "\nORA-06550: ") + std::string("line ") + std::to_string(line) + ", column " +
                       std::to_string(col) + ":\n" + e.text;
        }
        throw OracleError::ora(6550, message, charOffset(text, errors[0].offset));
    }
    Frame f;
    f.unit = unit;
    f.binds = &binds;
    try {
        FrameGuard g(*this, f);
        runBlockNode(*unit->block, nullptr);
    } catch (PlError& e) {
        std::string message = e.message + e.stack;
        if (e.userId && e.code == 1) {
            message = "ORA-06510: PL/SQL: unhandled user-defined exception" + e.stack;
            e.code = 6510;
        }
        throw OracleError(e.code, message, e.offset < 0 ? 0 : e.offset);
    }
}

std::shared_ptr<const Unit> Engine::loadUnit(const std::string& owner, const std::string& name, const std::string& type)
{
    long long version = 0;
    sqlite3_file_control(c_.db(), "main", SQLITE_FCNTL_DATA_VERSION, &version);
    if (version != sourceVersion_) {
        forgetUnits();
        sourceVersion_ = version;
    }
    std::string key = type + " " + owner + "." + name;
    auto it = units_.find(key);
    if (it != units_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c_.db(),
                       "SELECT s.text, o.status FROM main.sbx_source s JOIN main.sbx_objects o ON o.owner = s.owner AND "
                       "o.object_name = s.name AND o.object_type = s.type WHERE s.owner = ?1 AND s.name = ?2 AND s.type = ?3 "
                       "ORDER BY s.line",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, type.c_str(), -1, SQLITE_TRANSIENT);
    std::string source, status;
    while (sqlite3_step(st) == SQLITE_ROW) {
        source += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        status = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    }
    sqlite3_finalize(st);
    if (source.empty()) {
        units_[key] = nullptr;  // names that are no unit are asked for often (MOD, NVL ...)
        return nullptr;
    }
    if (status != "VALID" && !revalidate(owner, name, type)) raise(6550, "PLS-00905: object " + owner + "." + name + " is invalid");
    std::shared_ptr<Unit> u;
    try {
        CcflagsScope flags(storedCcflags(c_.db(), owner, name, type));
        u = parseUnit(type, source);
    } catch (const ParseError&) {
        raise(6550, "PLS-00905: object " + owner + "." + name + " is invalid");
    }
    u->owner = owner;
    u->name = name;
    units_[key] = u;
    if (type == "TYPE BODY") prepareTypeBody(*this, *u);
    return u;
}

// An invalid unit is compiled again on its first use; units that need each other while being
// compiled again stay invalid.
bool Engine::revalidate(const std::string& owner, const std::string& name, const std::string& type)
{
    std::string key = type + " " + owner + "." + name;
    if (!revalidating_.insert(key).second) return false;
    bool valid = false;
    try {
        valid = c_.recompileUnit(owner, name, type);
    } catch (...) {
        revalidating_.erase(key);
        throw;
    }
    revalidating_.erase(key);
    return valid;
}

void Engine::forgetUnit(const std::string& owner, const std::string& name)
{
    for (auto it = units_.begin(); it != units_.end();)
        it = it->first.size() > owner.size() + name.size() && it->first.ends_with(" " + owner + "." + name) ? units_.erase(it) : std::next(it);
    if (auto it = packages_.find(owner + "." + name); it != packages_.end()) retirePackage(it);
}

std::optional<SubRef> Engine::findStored(const std::string& owner, const std::string& name)
{
    for (const char* type : {"PROCEDURE", "FUNCTION"}) {
        auto u = loadUnit(owner, name, type);
        if (u) return SubRef{u->sub.get(), nullptr, u, nullptr};
    }
    return std::nullopt;
}

PackageState* Engine::package(const std::string& owner, const std::string& name, bool mustExist)
{
    std::string key = owner + "." + name;
    auto spec = loadUnit(owner, name, "PACKAGE");
    auto it = packages_.find(key);
    if (it != packages_.end()) return it->second.get();
    if (!spec) {
        if (mustExist) raise(6550, "PLS-00201: identifier '" + name + "' must be declared");
        return nullptr;
    }
    auto body = loadUnit(owner, name, "PACKAGE BODY");
    auto state = std::make_unique<PackageState>();
    PackageState* p = state.get();
    p->owner = owner;
    p->name = name;
    p->spec = spec;
    p->body = body;
    p->scope.package = p;
    p->privateScope.parent = &p->scope;
    p->privateScope.package = p;
    packages_[key] = std::move(state);
    try {
        Frame f;
        f.unit = spec;
        f.label = key;
        f.package = p;
        f.scope = &p->scope;
        FrameGuard g(*this, f);
        declare(spec->decls, p->scope, p);
        if (body) {
            f.unit = body;
            f.scope = &p->privateScope;
            declare(body->decls, p->privateScope, p);
            if (body->block) runBlockNode(*body->block, &p->privateScope);
        }
    } catch (...) {
        packages_.erase(key);
        throw;
    }
    p->initialized = true;
    return p;
}

PlValue Engine::invoke(const SubRef& ref, const std::vector<Arg>& args, size_t at, bool wantValue, PlValue* self)
{
    const Subprogram& sub = *ref.sub;
    std::vector<PlValue> values(sub.params.size());
    std::vector<const Expr*> targets(sub.params.size(), nullptr);
    std::vector<bool> given(sub.params.size(), false);
    size_t position = 0;
    if (self) {
        values.at(0) = *self;
        given[0] = true;
        position = 1;
    }
    for (const Arg& a : args) {
        size_t k = position;
        if (!a.name.empty()) {
            k = sub.params.size();
            for (size_t j = 0; j < sub.params.size(); ++j)
                if (sub.params[j].name == a.name) k = j;
        } else {
            ++position;
        }
        if (k >= sub.params.size()) {
            frame().statementAt = at;
            raise(6550, "PLS-00306: wrong number or types of arguments in call to '" + sub.name + "'");
        }
        given[k] = true;
        if (sub.params[k].out) targets[k] = a.value.get();
        if (sub.params[k].in) values[k] = eval(*a.value);
    }
    for (size_t k = 0; k < sub.params.size(); ++k)
        if (!given[k]) {
            if (!sub.params[k].defaultValue) {
                frame().statementAt = at;
                raise(6550, "PLS-00306: wrong number or types of arguments in call to '" + sub.name + "'");
            }
            // a default names what the declaring unit sees, not the caller
            Frame declaring;
            declaring.unit = ref.unit;
            declaring.package = ref.package;
            declaring.scope = ref.scope;
            declaring.label = ref.unit->type != "BLOCK" ? ref.unit->owner + "." + ref.unit->name : std::string();
            if (ref.unit->type == "BLOCK") declaring.binds = frame().binds;
            FrameGuard g(*this, declaring);
            values[k] = eval(*sub.params[k].defaultValue);
        }
    std::vector<PlValue> outs;
    PlValue result = invokeValues(ref, std::move(values), wantValue, &outs);
    for (size_t k = 0; k < sub.params.size(); ++k)
        if (targets[k]) assign(*targets[k], outs[k]);
    if (self && sub.params[0].out) *self = outs[0];
    return result;
}

PlValue Engine::invokeValues(const SubRef& ref, std::vector<PlValue> values, bool wantValue, std::vector<PlValue>* outs)
{
    const Subprogram& sub = *ref.sub;
    if (!sub.block) raise(6508, "PL/SQL: could not find program unit being called: \"" + sub.name + "\"");
    if (wantValue && !sub.function) raise(6550, "PLS-00222: no function with name '" + sub.name + "' exists in this scope");
    Scope params;
    params.label = sub.name;
    params.parameters = true;
    params.parent = ref.scope;
    params.package = ref.package;
    // the parameters' types name what the subprogram sees (its package's variables and types),
    // also when SQL calls it with no frame of its own
    std::vector<TypePtr> types;
    {
        Frame declaring;
        declaring.unit = ref.unit;
        declaring.package = ref.package;
        declaring.scope = ref.scope;
        FrameGuard g(*this, declaring);
        for (const Param& p : sub.params) types.push_back(resolveType(p.type));
    }
    for (size_t k = 0; k < sub.params.size(); ++k) {
        Entry en;
        en.var.type = types[k];
        en.var.value = k < values.size() ? values[k] : PlValue();
        if (!en.var.value.isNull() && en.var.type) en.var.value = coerce(en.var.value, en.var.type.get(), sub.params[k].at);
        else if (en.var.value.isNull() && en.var.type &&
                 (en.var.type->base == TypeSpec::Base::Record || en.var.type->base == TypeSpec::Base::Table))
            en.var.value = initialValue(en.var.type);
        en.var.constant = !sub.params[k].out;
        params.names[sub.params[k].name] = std::move(en);
    }
    Frame f;
    f.unit = ref.unit;
    f.package = ref.package;
    f.scope = &params;
    if (ref.unit->type != "BLOCK") f.label = ref.unit->owner + "." + ref.unit->name;
    else f.binds = frame().binds;
    TypePtr returnType;
    {
        FrameGuard g(*this, f);
        if (sub.function) returnType = resolveType(sub.returnType);
        if (sub.pipelined) {
            const TypePtr& rt = returnType;
            if (!rt || rt->base != TypeSpec::Base::Table) raise(6550, "PLS-00630: pipelined functions must have a supported collection return type");
            f.piped = initialValue(rt).collPtr();
            f.piped->initialized = true;
        }
        // defaults of parameters a SQL caller left out
        for (size_t k = values.size(); k < sub.params.size(); ++k)
            if (sub.params[k].defaultValue) {
                Var& v = params.names[sub.params[k].name].var;
                v.value = coerce(eval(*sub.params[k].defaultValue), v.type.get(), sub.params[k].at);
            }
        try {
            runBlockNode(*sub.block, &params);
        } catch (PlError& e) {
            e.located = false;
            throw;
        }
        if (f.piped) f.returned = PlValue::collection(f.piped);
        if (sub.function && !f.returned) raise(6503, "PL/SQL: Function returned without value");
    }
    if (outs)
        for (const Param& p : sub.params) outs->push_back(params.names[p.name].var.value);
    if (!sub.function) return {};
    return coerce(*f.returned, returnType.get(), 0);
}

bool Engine::mayExecute(const std::string& owner, const std::string& name) { return c_.mayExecute(owner, name); }

namespace {

bool specHasFunction(const Unit& spec, const std::string& name)
{
    for (const Declaration& d : spec.decls)
        if (d.kind == Declaration::Kind::Subprogram && d.name == name && d.sub->function) return true;
    return false;
}

std::vector<std::string> splitDots(const std::string& s)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t dot; (dot = s.find('.', start)) != std::string::npos; start = dot + 1) parts.push_back(s.substr(start, dot - start));
    parts.push_back(s.substr(start));
    return parts;
}

}  // namespace

std::optional<SqlCallable> Engine::sqlFunction(const std::string& dotted)
{
    std::vector<std::string> p = splitDots(dotted);
    const std::string& user = c_.user();
    auto standalone = [&](const std::string& owner, const std::string& name) -> std::optional<SqlCallable> {
        auto u = loadUnit(owner, name, "FUNCTION");
        if (!u || !mayExecute(owner, name)) return std::nullopt;
        return SqlCallable{owner, "", name};
    };
    auto packaged = [&](const std::string& owner, const std::string& pkg, const std::string& name) -> std::optional<SqlCallable> {
        auto spec = loadUnit(owner, pkg, "PACKAGE");
        if (!spec || !specHasFunction(*spec, name) || !mayExecute(owner, pkg)) return std::nullopt;
        return SqlCallable{owner, pkg, name};
    };
    // a synonym stands for a function (f) or a package (pkg.f); the user's own unit comes first
    auto synonym = [&](const std::string& name) -> const SynonymTarget* {
        auto it = c_.synonymMap().find(name);
        if (it == c_.synonymMap().end() || it->second.looping) return nullptr;
        return &it->second;
    };
    if (p.size() == 1) {
        if (auto own = standalone(user, p[0])) return own;
        if (loadUnit(user, p[0], "FUNCTION")) return std::nullopt;
        if (const SynonymTarget* s = synonym(p[0])) return standalone(s->owner, s->object);
        return std::nullopt;
    }
    if (p.size() == 2) {
        if (loadUnit(user, p[0], "PACKAGE")) return packaged(user, p[0], p[1]);
        if (auto owned = standalone(p[0], p[1])) return owned;
        if (const SynonymTarget* s = synonym(p[0])) return packaged(s->owner, s->object, p[1]);
        return std::nullopt;
    }
    if (p.size() == 3) return packaged(p[0], p[1], p[2]);
    return std::nullopt;
}

PlValue Engine::callFromSql(const std::string& dotted, std::vector<PlValue> args)
{
    auto f = sqlFunction(dotted);
    if (!f) raise(904, "\"" + dotted + "\": invalid identifier");
    if (f->package.empty()) {
        auto ref = findStored(f->owner, f->name);
        if (!ref || !ref->sub->function) raise(904, "\"" + dotted + "\": invalid identifier");
        return invokeValues(*ref, std::move(args), true, nullptr);
    }
    PackageState* pkg = package(f->owner, f->package, true);
    auto it = pkg->scope.names.find(f->name);
    if (it == pkg->scope.names.end() || it->second.kind != Entry::Kind::Subs) raise(904, "\"" + dotted + "\": invalid identifier");
    std::vector<CallArg> kinds;
    for (const PlValue& v : args) kinds.push_back(CallArg{"", argKindOf(v)});
    const SubRef* ref = pickOverload(it->second.subs, kinds, true);
    if (!ref) raise(6553, "PLS-306: wrong number or types of arguments in call to '" + f->name + "'");
    return invokeValues(*ref, std::move(args), true, nullptr);
}

// The variable a %TYPE names: var, pkg.var, owner.pkg.var (a record's field takes its value's kind).
const Var* Engine::anchorVariable(const std::string& name)
{
    std::vector<std::string> p = splitDots(name);
    if (Entry* en = lookup(p[0]); en && p.size() == 1) return en->kind == Entry::Kind::Var ? &en->var : nullptr;
    auto member = [](PackageState* pkg, const std::string& n) -> const Var* {
        if (!pkg) return nullptr;
        auto it = pkg->scope.names.find(n);
        return it != pkg->scope.names.end() && it->second.kind == Entry::Kind::Var ? &it->second.var : nullptr;
    };
    if (p.size() == 2 && !lookup(p[0])) return member(package(c_.user(), p[0], false), p[1]);
    if (p.size() == 3 && loadUnit(p[0], p[1], "PACKAGE") && mayExecute(p[0], p[1])) return member(package(p[0], p[1], false), p[2]);
    return nullptr;
}

// A collection's element and key and a record's fields resolved where the type is declared: a
// package's collection of its own subtype, used from outside the package.
TypePtr Engine::withComponentsResolved(const TypePtr& t)
{
    if (!t || (t->base != TypeSpec::Base::Table && t->base != TypeSpec::Base::Record)) return t;
    auto copy = std::make_shared<TypeSpec>(*t);
    if (copy->element) copy->element = withComponentsResolved(resolveType(copy->element));
    if (copy->indexKey) {
        TypePtr key = resolveType(copy->indexKey);
        copy->indexByText = key && key->base == TypeSpec::Base::Text;
        copy->indexKey = nullptr;
    }
    for (auto& field : copy->fields) field.second = withComponentsResolved(resolveType(field.second));
    return copy;
}

TypePtr Engine::resolveType(const TypePtr& t)
{
    if (!t || t->base != TypeSpec::Base::Named) return t;
    if (t->attribute == "TYPE") {
        if (const Var* v = anchorVariable(t->name)) return v->type ? v->type : t;
        // table.column%TYPE: the column's kind
        size_t dot = t->name.rfind('.');
        if (dot == std::string::npos) raise(6550, "PLS-00201: identifier '" + t->name + "' must be declared");
        std::vector<BindVariable> none;
        CursorState cs;
        try {
            openCursor(cs, "SELECT " + t->name.substr(dot + 1) + " FROM " + t->name.substr(0, dot) + " WHERE 1 = 0", none);
        } catch (const OracleError&) {
            raise(6550, "PLS-00201: identifier '" + t->name + "' must be declared");
        }
        DataKind k = cs.kinds.empty() ? DataKind::String : cs.kinds[0];
        closeCursor(cs);
        auto r = std::make_shared<TypeSpec>();
        r->base = k == DataKind::Number ? TypeSpec::Base::Number : k == DataKind::Date ? TypeSpec::Base::Date : TypeSpec::Base::Text;
        return r;
    }
    if (t->attribute == "ROWTYPE") {
        Entry* en = lookup(t->name);
        auto r = std::make_shared<TypeSpec>();
        r->base = TypeSpec::Base::Record;
        if (en && en->kind == Entry::Kind::Cursor) return r;  // fields come with the first row
        std::vector<BindVariable> none;
        CursorState cs;
        try {
            openCursor(cs, "SELECT * FROM " + t->name + " WHERE 1 = 0", none);
        } catch (const OracleError&) {
            raise(6550, "PLS-00201: identifier '" + t->name + "' must be declared");
        }
        for (size_t k = 0; k < cs.columns.size(); ++k) {
            auto ft = std::make_shared<TypeSpec>();
            DataKind dk = cs.kinds[k];
            ft->base = dk == DataKind::Number ? TypeSpec::Base::Number : dk == DataKind::Date ? TypeSpec::Base::Date : TypeSpec::Base::Text;
            r->fields.emplace_back(cs.columns[k], ft);
        }
        closeCursor(cs);
        return r;
    }
    size_t dot = t->name.find('.');
    Entry* en = nullptr;
    PackageState* owner = nullptr;
    if (dot == std::string::npos) en = lookup(t->name);
    else if (PackageState* p = package(c_.user(), t->name.substr(0, dot), false)) {
        auto it = p->scope.names.find(t->name.substr(dot + 1));
        if (it != p->scope.names.end()) en = &it->second;
        owner = p;
    }
    TypePtr r;
    if (en && en->kind == Entry::Kind::Type && owner && owner != frame().package) {
        // another package's type names what that package sees (its own %TYPE anchors, subtypes)
        Frame declaring;
        declaring.unit = owner->spec;
        declaring.package = owner;
        declaring.scope = &owner->scope;
        declaring.label = owner->owner + "." + owner->name;
        FrameGuard g(*this, declaring);
        r = withComponentsResolved(resolveType(en->type));
    } else if (en && en->kind == Entry::Kind::Type) r = resolveType(en->type);
    else if (TypePtr st = en ? nullptr : storedType(t->name)) r = resolveType(st);
    else raise(6550, "PLS-00201: identifier '" + t->name + "' must be declared");
    if (t->notNull && r && !r->notNull) {
        auto copy = std::make_shared<TypeSpec>(*r);
        copy->notNull = true;
        return copy;
    }
    return r;
}

}  // namespace tvx::oracle::sandbox::plsql
