#include "oracle/drivers/sandbox/plsql/parser.h"

#include <algorithm>
#include <set>

#include "oracle/drivers/sandbox/plsql/conditional_compilation.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

constexpr int kMaxOperatorChain = 500;

const std::set<std::string> kStatementEnds = {"END", "EXCEPTION", "ELSE", "ELSIF", "WHEN"};

class Parser : public TokenCursor {
public:
    explicit Parser(Unit& u) : u_(u) { setTokens(u.tokens); }

    void unit();
    ExprPtr expressionAt(size_t begin, size_t end)
    {
        setIndex(begin);
        ExprPtr e = expression();
        if (index() != end) fail(")");
        return e;
    }

private:
    struct Nest {
        Parser& p;
        explicit Nest(Parser& parser) : p(parser)
        {
            if (++p.depth_ > kMaxNesting) throw ParseError{p.peek().begin, "PLS-00123: program too large (Diana nodes)"};
        }
        ~Nest() { --p.depth_; }
    };

    [[noreturn]] void fail(const std::string& expected)
    {
        const Token& t = peek();
        std::string found = t.kind == TokenKind::End ? "end-of-file" : t.kind == TokenKind::String ? "'" + t.text + "'" : t.text;
        throw ParseError{t.kind == TokenKind::End && i_ > 0 ? u_.tokens[i_ - 1].end : t.begin,
                         "PLS-00103: Encountered the symbol \"" + found + "\" when expecting one of the following:\n\n   " + expected};
    }
    [[noreturn]] void restriction(const std::string& what)
    {
        throw ParseError{peek().begin, "PLS-00999: implementation restriction (may be temporary): " + what +
                                           " is not supported by the sandbox database"};
    }
    void expect(const char* w)
    {
        if (!accept(w)) fail(w);
    }
    void expectSym(const char* s)
    {
        if (!acceptSym(s)) fail(s);
    }
    bool isName(const Token& t) const { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName; }
    std::string name()
    {
        if (!isName(peek())) fail("an identifier");
        return next().text;
    }
    // [owner.]name
    void qualifiedName(std::string& owner, std::string& n)
    {
        n = name();
        if (acceptSym(".")) {
            owner = n;
            n = name();
        }
    }
    void endName()
    {
        expect("END");
        if (isName(peek()) && !peek().is("IF") && !peek().is("LOOP") && !peek().is("CASE")) next();
        expectSym(";");
    }

    // ---- types ----
    TypePtr type();
    void skipParenthesized();
    double signedNumber()
    {
        bool minus = acceptSym("-");
        if (peek().kind != TokenKind::Number) fail("an integer");
        return std::stod(next().text) * (minus ? -1 : 1);
    }
    void baseOf(TypeSpec& t, const std::string& n);

    // ---- declarations ----
    void declarations(std::vector<Declaration>& out, bool packageLevel);
    void declaration(std::vector<Declaration>& out);
    void typeDeclaration(Declaration& d);
    TypePtr typeBody(bool stored);
    void objectSpec(TypeSpec& t, bool listRequired);
    std::vector<Param> params();
    std::shared_ptr<Subprogram> subprogram(bool allowBody);
    std::unique_ptr<Block> block(bool declareSection);
    void handlers(Block& b);

    // ---- statements ----
    StmtList statements(const std::set<std::string>& ends);
    std::unique_ptr<Stmt> statement();
    void ifStatement(Stmt& s);
    void caseStatement(Stmt& s);
    void loopBody(Stmt& s);
    void forStatement(Stmt& s);
    void sqlStatement(Stmt& s);
    void intoList(std::vector<ExprPtr>& into);
    void openStatement(Stmt& s);
    void fetchStatement(Stmt& s);
    void executeImmediate(Stmt& s);
    void usingList(Stmt& s);
    SqlText subquery();

    // ---- expressions ----
    ExprPtr expression() { return orExpr(); }
    ExprPtr orExpr();
    ExprPtr andExpr();
    ExprPtr notExpr();
    ExprPtr comparison();
    ExprPtr additive();
    ExprPtr multiplicative();
    ExprPtr unary();
    ExprPtr power();
    ExprPtr primary();
    ExprPtr nameExpr();
    void typeAndPath(Expr& e);
    NamePart namePart();
    ExprPtr caseExpr();
    ExprPtr sqlFragment(size_t begin);
    std::vector<Arg> arguments();
    ExprPtr binary(std::string op, ExprPtr a, ExprPtr b, size_t at)
    {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Binary;
        e->op = std::move(op);
        e->at = at;
        // a long chain of operators is a deep tree: evaluating it must not exhaust the stack
        e->depth = 1 + std::max(a->depth, b->depth);
        if (e->depth > kMaxOperatorChain) throw ParseError{at, "PLS-00123: program too large (Diana nodes)"};
        e->kids.push_back(std::move(a));
        e->kids.push_back(std::move(b));
        return e;
    }

    void trigger();
    void systemTriggerTarget();
    void compoundTrigger();
    std::string timingPoint();
    void objectTypeBody();

    Unit& u_;
    int depth_ = 0;
};

// ---------------------------------------------------------------- types

void Parser::baseOf(TypeSpec& t, const std::string& n)
{
    static const std::set<std::string> numbers = {"NUMBER", "NUMERIC", "DECIMAL", "DEC", "FLOAT", "REAL", "DOUBLE",
                                                  "BINARY_DOUBLE", "BINARY_FLOAT", "SIMPLE_DOUBLE", "SIMPLE_FLOAT"};
    static const std::set<std::string> integers = {"INTEGER", "INT", "SMALLINT", "PLS_INTEGER", "BINARY_INTEGER", "NATURAL",
                                                   "NATURALN", "POSITIVE", "POSITIVEN", "SIGNTYPE", "SIMPLE_INTEGER"};
    static const std::set<std::string> texts = {"VARCHAR2", "VARCHAR", "CHAR", "NCHAR", "NVARCHAR2", "STRING", "LONG",
                                                "RAW", "ROWID", "UROWID", "CHARACTER"};
    if (numbers.count(n)) t.base = TypeSpec::Base::Number;
    else if (integers.count(n)) t.base = TypeSpec::Base::Integer;
    else if (texts.count(n)) t.base = TypeSpec::Base::Text;
    else if (n == "DATE" || n == "TIMESTAMP" || n == "TIMESTAMP_UNCONSTRAINED" || n == "TIMESTAMP_TZ_UNCONSTRAINED" ||
             n == "TIMESTAMP_LTZ_UNCONSTRAINED")
        t.base = TypeSpec::Base::Date;
    else if (n == "DSINTERVAL_UNCONSTRAINED" || n == "YMINTERVAL_UNCONSTRAINED") {
        // STANDARD's intervals of the widest precisions
        t.base = TypeSpec::Base::Text;
        t.interval = n[0] == 'D' ? 'D' : 'Y';
        t.leading = 9;
        t.fraction = 9;
    }
    else if (n == "BOOLEAN") t.base = TypeSpec::Base::Boolean;
    else if (n == "CLOB" || n == "NCLOB" || n == "BLOB" || n == "BFILE") t.base = TypeSpec::Base::Lob;
    else if (n == "SYS_REFCURSOR") t.base = TypeSpec::Base::RefCursor;
    else t.base = TypeSpec::Base::Named;
    if (n == "NATURALN" || n == "POSITIVEN" || n == "SIMPLE_INTEGER") t.notNull = true;
}

// From "(" to its ")", whatever lies between.
void Parser::skipParenthesized()
{
    expectSym("(");
    for (int depth = 1; depth > 0 && !atEnd(); next()) {
        if (peek().sym("(")) ++depth;
        if (peek().sym(")")) --depth;
    }
}

TypePtr Parser::type()
{
    auto t = std::make_shared<TypeSpec>();
    t->at = peek().begin;
    std::string n = name();
    if (n == "DOUBLE") accept("PRECISION");
    if (n == "LONG") accept("RAW");
    while (acceptSym(".")) n += "." + name();  // pkg.t, table.column%TYPE, schema.table.column%TYPE
    if (acceptSym("%")) {
        std::string a = name();
        if (a != "TYPE" && a != "ROWTYPE") fail("TYPE ROWTYPE");
        t->attribute = a;
        t->name = n;
        t->base = TypeSpec::Base::Named;
        return t;
    }
    if (n == "INTERVAL" && (peek().is("DAY") || peek().is("YEAR"))) {
        // its values travel as the text Oracle shows for them
        bool days = next().is("DAY");
        if (acceptSym("(")) { t->leading = static_cast<int>(signedNumber()); expectSym(")"); }
        expect("TO");
        expect(days ? "SECOND" : "MONTH");
        if (days && acceptSym("(")) { t->fraction = static_cast<int>(signedNumber()); expectSym(")"); }
        t->base = TypeSpec::Base::Text;
        t->interval = days ? 'D' : 'Y';
        return t;
    }
    baseOf(*t, n);
    // a LOB keeps which one it is: a BLOB's value is hexadecimal text, a CLOB's its characters;
    // RAW(n) holds n bytes, written as 2n hexadecimal digits
    if (t->base == TypeSpec::Base::Named || t->base == TypeSpec::Base::Lob || n == "RAW") t->name = n;
    if (acceptSym("(")) {
        if (peek().kind != TokenKind::Number) fail("an integer");
        int first = std::stoi(next().text);
        if (!accept("CHAR")) accept("BYTE");
        if (acceptSym(",")) {
            acceptSym("-");
            if (peek().kind != TokenKind::Number) fail("an integer");
            if (std::stoi(next().text) != 0 && t->base == TypeSpec::Base::Integer) t->base = TypeSpec::Base::Number;
        } else if ((n == "NUMBER" || n == "NUMERIC" || n == "DECIMAL") && t->base == TypeSpec::Base::Number) {
            t->base = TypeSpec::Base::Integer;  // NUMBER(p): no decimals
        }
        if (t->base == TypeSpec::Base::Text) t->length = first;
        expectSym(")");
    }
    if (n == "TIMESTAMP" && accept("WITH")) {
        accept("LOCAL");
        expect("TIME");
        expect("ZONE");
    }
    return t;
}

// ---------------------------------------------------------------- declarations

std::vector<Param> Parser::params()
{
    std::vector<Param> out;
    if (!acceptSym("(")) return out;
    do {
        Param p;
        p.at = peek().begin;
        p.name = name();
        if (accept("IN")) p.in = true;
        if (accept("OUT")) {
            p.out = true;
            p.in = u_.tokens[i_ - 2].is("IN");
        }
        accept("NOCOPY");
        p.type = type();
        if (acceptSym(":=") || accept("DEFAULT")) p.defaultValue = expression();
        out.push_back(std::move(p));
    } while (acceptSym(","));
    expectSym(")");
    return out;
}

std::shared_ptr<Subprogram> Parser::subprogram(bool allowBody)
{
    auto s = std::make_shared<Subprogram>();
    s->at = peek().begin;
    s->function = next().is("FUNCTION");
    std::string owner;
    qualifiedName(owner, s->name);
    s->params = params();
    if (s->function) {
        expect("RETURN");
        if (accept("SELF")) {
            // a constructor: RETURN SELF AS RESULT
            expect("AS");
            expect("RESULT");
            s->returnType = std::make_shared<TypeSpec>();
            s->returnType->base = TypeSpec::Base::Named;
            s->returnType->name = u_.name;
        } else {
            s->returnType = type();
        }
    }
    static const std::set<std::string> modifiers = {"DETERMINISTIC", "PIPELINED", "PARALLEL_ENABLE", "RESULT_CACHE"};
    for (bool hint = false;;) {
        if (peek().kind == TokenKind::Word && modifiers.count(peek().text)) {
            hint = peek().is("PARALLEL_ENABLE");
            s->pipelined |= next().is("PIPELINED");
        } else if (accept("RELIES_ON") || (hint && peek().sym("("))) {
            // RESULT_CACHE RELIES_ON (tables), PARALLEL_ENABLE (PARTITION ...): hints, passed over
            hint = false;
            expectSym("(");
            for (int depth = 1; depth > 0 && !atEnd();) {
                const Token& k = next();
                depth += k.sym("(") ? 1 : k.sym(")") ? -1 : 0;
            }
        } else if (accept("AUTHID")) u_.invokerRights = name() == "CURRENT_USER";
        else break;
    }
    if (peek().sym(";") && allowBody) {
        next();
        return s;  // a declaration: the body comes later (package spec, forward declaration)
    }
    if (!accept("IS") && !accept("AS")) fail("IS AS");
    if (peek().is("LANGUAGE") || peek().is("EXTERNAL")) restriction("an external subprogram");
    s->block = block(true);
    return s;
}

void Parser::typeDeclaration(Declaration& d)
{
    expect("IS");
    d.type = typeBody(false);
}

// An object type's ( attributes and method specifications ) and its [NOT] FINAL / [NOT]
// INSTANTIABLE; the list may be left out after UNDER.
void Parser::objectSpec(TypeSpec& t, bool listRequired)
{
    t.base = TypeSpec::Base::Record;
    if (listRequired || peek().sym("(")) {
        expectSym("(");
        do {
            static const std::set<std::string> methods = {"MEMBER", "STATIC", "MAP", "ORDER", "CONSTRUCTOR", "NOT",
                                                          "FINAL", "INSTANTIABLE", "OVERRIDING"};
            if (peek().kind == TokenKind::Word && methods.count(peek().text)) {
                // methods belong to a TYPE BODY: their names are kept, the rest passed over
                int depth = 0;
                bool isStatic = false, constructor = false;
                while (!atEnd() && !(depth == 0 && (peek().sym(",") || peek().sym(")")))) {
                    if (peek().sym("(")) ++depth;
                    if (peek().sym(")")) --depth;
                    isStatic = isStatic || peek().is("STATIC");
                    constructor = constructor || peek().is("CONSTRUCTOR");
                    bool named = depth == 0 && (peek().is("FUNCTION") || peek().is("PROCEDURE"));
                    next();
                    if (named && !constructor && isName(peek())) (isStatic ? t.staticMethods : t.memberMethods).push_back(peek().text);
                }
                continue;
            }
            std::string f = name();
            t.fields.emplace_back(f, type());
        } while (acceptSym(","));
        expectSym(")");
    }
    for (;;) {
        bool negated = accept("NOT");
        if (accept("INSTANTIABLE")) t.notInstantiable = negated;
        else if (accept("FINAL")) t.notFinal = negated;
        else {
            if (negated) fail("FINAL INSTANTIABLE");
            break;
        }
    }
}

// After TYPE name IS: RECORD (...), TABLE OF, VARRAY (n) OF, REF CURSOR; a stored type: OBJECT (...).
TypePtr Parser::typeBody(bool stored)
{
    auto t = std::make_shared<TypeSpec>();
    t->at = peek().begin;
    if (stored && accept("OBJECT")) {
        objectSpec(*t, true);
        return t;
    }
    if (!stored && accept("RECORD")) {
        t->base = TypeSpec::Base::Record;
        expectSym("(");
        do {
            std::string f = name();
            TypePtr ft = type();
            if (accept("NOT")) { expect("NULL"); ft->notNull = true; }
            std::shared_ptr<const Expr> init;
            if (acceptSym(":=") || accept("DEFAULT")) init = expression();
            t->fields.emplace_back(f, ft);
            t->fieldDefaults.push_back(std::move(init));
        } while (acceptSym(","));
        expectSym(")");
    } else if (accept("TABLE")) {
        t->base = TypeSpec::Base::Table;
        expect("OF");
        t->element = type();
        if (accept("NOT")) expect("NULL");
        if (accept("INDEX")) {
            expect("BY");
            TypePtr k = type();
            t->indexByText = k->base == TypeSpec::Base::Text;
            if (k->base == TypeSpec::Base::Named) t->indexKey = k;
        } else {
            t->dense = true;
        }
    } else if (accept("VARRAY") || (accept("VARYING") && accept("ARRAY"))) {
        t->base = TypeSpec::Base::Table;
        t->dense = true;
        expectSym("(");
        next();
        expectSym(")");
        expect("OF");
        t->element = type();
        if (accept("NOT")) expect("NULL");
    } else if (accept("REF")) {
        expect("CURSOR");
        t->base = TypeSpec::Base::RefCursor;
        if (accept("RETURN")) type();
    } else {
        fail(stored ? "OBJECT TABLE VARRAY" : "RECORD TABLE VARRAY REF");
    }
    return t;
}

void Parser::declaration(std::vector<Declaration>& out)
{
    Declaration d;
    d.at = peek().begin;
    if (peek().is("PROCEDURE") || peek().is("FUNCTION")) {
        d.kind = Declaration::Kind::Subprogram;
        d.sub = subprogram(true);
        d.name = d.sub->name;
        out.push_back(std::move(d));
        return;
    }
    if (accept("PRAGMA")) {
        d.kind = Declaration::Kind::Pragma;
        d.pragma = name();
        if (d.pragma == "EXCEPTION_INIT") {
            expectSym("(");
            d.name = name();
            expectSym(",");
            bool minus = acceptSym("-");
            if (peek().kind != TokenKind::Number) fail("an integer");
            d.errorCode = std::stoi(next().text) * (minus ? -1 : 1);
            expectSym(")");
        } else if (peek().sym("(")) {
            skipParenthesized();
        }
        expectSym(";");
        out.push_back(std::move(d));
        return;
    }
    if (accept("CURSOR")) {
        d.kind = Declaration::Kind::Cursor;
        d.name = name();
        d.params = params();
        if (accept("RETURN")) type();
        if (accept("IS")) {
            d.query = subquery();
        }
        expectSym(";");
        out.push_back(std::move(d));
        return;
    }
    if (accept("TYPE")) {
        d.kind = Declaration::Kind::Type;
        d.name = name();
        typeDeclaration(d);
        expectSym(";");
        out.push_back(std::move(d));
        return;
    }
    if (accept("SUBTYPE")) {
        d.kind = Declaration::Kind::Subtype;
        d.name = name();
        expect("IS");
        d.type = type();
        if (accept("RANGE")) {
            d.type->rangeLow = signedNumber();
            expectSym("..");
            d.type->rangeHigh = signedNumber();
            d.type->ranged = true;
        }
        if (accept("NOT")) { expect("NULL"); d.type->notNull = true; }
        expectSym(";");
        out.push_back(std::move(d));
        return;
    }
    d.name = name();
    if (accept("EXCEPTION")) {
        d.kind = Declaration::Kind::Exception;
        expectSym(";");
        out.push_back(std::move(d));
        return;
    }
    if (accept("CONSTANT")) d.kind = Declaration::Kind::Constant;
    d.type = type();
    if (accept("NOT")) {
        expect("NULL");
        d.type->notNull = true;
    }
    if (acceptSym(":=") || accept("DEFAULT")) d.init = expression();
    else if (d.kind == Declaration::Kind::Constant || d.type->notNull) fail(":=");
    expectSym(";");
    out.push_back(std::move(d));
}

void Parser::declarations(std::vector<Declaration>& out, bool packageLevel)
{
    while (!atEnd() && !peek().is("BEGIN") && !(packageLevel && peek().is("END"))) {
        Nest n(*this);
        declaration(out);
    }
}

std::unique_ptr<Block> Parser::block(bool declareSection)
{
    Nest n(*this);
    auto b = std::make_unique<Block>();
    b->at = peek().begin;
    if (accept("DECLARE") || declareSection) declarations(b->decls, false);
    for (const Declaration& d : b->decls)
        b->autonomous |= d.kind == Declaration::Kind::Pragma && d.pragma == "AUTONOMOUS_TRANSACTION";
    expect("BEGIN");
    b->body = statements({"EXCEPTION", "END"});
    handlers(*b);
    expect("END");
    if (isName(peek())) next();
    expectSym(";");
    return b;
}

void Parser::handlers(Block& b)
{
    if (accept("EXCEPTION")) {
        b.hasHandlers = true;
        while (accept("WHEN")) {
            Handler h;
            h.at.push_back(peek().begin);
            h.names.push_back(name());
            while (acceptSym(".")) h.names.back() += "." + name();
            while (accept("OR")) {
                h.at.push_back(peek().begin);
                h.names.push_back(name());
                while (acceptSym(".")) h.names.back() += "." + name();
            }
            expect("THEN");
            h.body = statements({"WHEN", "END"});
            b.handlers.push_back(std::move(h));
        }
        if (b.handlers.empty()) fail("WHEN");
    }
}

// ---------------------------------------------------------------- statements

StmtList Parser::statements(const std::set<std::string>& ends)
{
    StmtList out;
    while (!(peek().kind == TokenKind::Word && ends.count(peek().text))) {
        if (atEnd()) fail(*ends.begin());
        out.push_back(statement());
    }
    if (out.empty()) fail("begin case declare exit for goto if loop mod null raise return select update while with <an identifier>");
    return out;
}

std::unique_ptr<Stmt> Parser::statement()
{
    Nest n(*this);
    auto s = std::make_unique<Stmt>();
    std::string label;
    while (peek().sym("<") && peek(1).sym("<")) {
        skip(2);
        label = name();
        s->labels.push_back(label);
        expectSym(">");
        expectSym(">");
    }
    s->at = peek().begin;
    s->label = label;
    const Token& t = peek();
    if (t.is("NULL") && peek(1).sym(";")) {
        skip(2);
        return s;
    }
    if (t.is("PRAGMA") && peek(1).is("INLINE")) {
        // a hint to the optimizer: nothing to run
        while (!peek().sym(";") && !atEnd()) next();
        expectSym(";");
        return s;
    }
    if (t.is("BEGIN") || t.is("DECLARE")) {
        s->kind = Stmt::Kind::Block;
        s->block = block(false);
        s->block->label = label;
        return s;
    }
    if (t.is("IF")) { ifStatement(*s); return s; }
    if (t.is("CASE")) { caseStatement(*s); return s; }
    if (t.is("LOOP")) {
        s->kind = Stmt::Kind::Loop;
        loopBody(*s);
        return s;
    }
    if (t.is("WHILE")) {
        next();
        s->kind = Stmt::Kind::While;
        s->value = expression();
        loopBody(*s);
        return s;
    }
    if (t.is("FOR") || t.is("FORALL")) { forStatement(*s); return s; }
    if (t.is("EXIT") || t.is("CONTINUE")) {
        s->kind = next().is("EXIT") ? Stmt::Kind::Exit : Stmt::Kind::Continue;
        if (isName(peek()) && !peek().is("WHEN")) s->var = next().text;
        if (accept("WHEN")) s->value = expression();
        expectSym(";");
        return s;
    }
    if (t.is("RETURN")) {
        next();
        s->kind = Stmt::Kind::Return;
        if (!peek().sym(";")) s->value = expression();
        expectSym(";");
        return s;
    }
    if (t.is("RAISE")) {
        next();
        s->kind = Stmt::Kind::Raise;
        if (!peek().sym(";")) {
            s->varAt = peek().begin;
            s->var = name();
            while (acceptSym(".")) s->var += "." + name();
        }
        expectSym(";");
        return s;
    }
    if (t.is("GOTO")) {
        next();
        s->kind = Stmt::Kind::Goto;
        s->varAt = peek().begin;
        s->var = name();
        expectSym(";");
        return s;
    }
    if (t.is("PIPE")) {
        next();
        expect("ROW");
        s->kind = Stmt::Kind::PipeRow;
        expectSym("(");
        s->value = expression();
        expectSym(")");
        expectSym(";");
        return s;
    }
    if (t.is("COMMIT") || (t.is("ROLLBACK") && !peek(1).is("TO") && !peek(2).is("TO"))) {
        s->kind = next().is("COMMIT") ? Stmt::Kind::Commit : Stmt::Kind::Rollback;
        accept("WORK");
        expectSym(";");
        return s;
    }
    if (t.is("OPEN")) { openStatement(*s); return s; }
    if (t.is("FETCH")) { fetchStatement(*s); return s; }
    if (t.is("CLOSE")) {
        next();
        s->kind = Stmt::Kind::Close;
        s->target = nameExpr();
        expectSym(";");
        return s;
    }
    if (t.is("EXECUTE") && peek(1).is("IMMEDIATE")) { executeImmediate(*s); return s; }
    static const std::set<std::string> sqlWords = {"SELECT", "INSERT", "UPDATE", "DELETE", "MERGE", "WITH", "LOCK",
                                                   "SAVEPOINT", "ROLLBACK", "SET"};
    if (t.kind == TokenKind::Word && sqlWords.count(t.text) && !peek(1).sym(":=") && !peek(1).sym(".")) {
        sqlStatement(*s);
        return s;
    }
    if (t.is("TREAT") && peek(1).sym("(")) {
        // TREAT(x AS t).procedure[(...)]: the procedure of the instance, which must be a t
        s->target = primary();
        if (s->target->op != "TREAT" || s->target->parts.size() < 2) fail(":=");
        s->kind = Stmt::Kind::Call;
        expectSym(";");
        return s;
    }
    if (t.sym("(") && isName(peek(1)) && peek(2).is("AS")) {
        // (SELF AS supertype).procedure(...): the supertype's procedure on this instance
        s->target = primary();
        if (s->target->op != "AS" || s->target->parts.size() != 2) fail(":=");
        s->kind = Stmt::Kind::Call;
        expectSym(";");
        return s;
    }
    if (t.kind == TokenKind::Bind || isName(t)) {
        s->target = t.kind == TokenKind::Bind ? primary() : nameExpr();
        if (acceptSym(":=")) {
            s->kind = Stmt::Kind::Assign;
            s->value = expression();
        } else {
            if (s->target->kind != Expr::Kind::Name || !s->target->attribute.empty()) fail(":=");
            s->kind = Stmt::Kind::Call;
        }
        expectSym(";");
        return s;
    }
    fail("begin case declare exit for goto if loop mod null raise return select update while with <an identifier>");
}

void Parser::ifStatement(Stmt& s)
{
    s.kind = Stmt::Kind::If;
    expect("IF");
    s.conditions.push_back(expression());
    expect("THEN");
    s.branches.push_back(statements({"ELSIF", "ELSE", "END"}));
    while (accept("ELSIF")) {
        s.conditions.push_back(expression());
        expect("THEN");
        s.branches.push_back(statements({"ELSIF", "ELSE", "END"}));
    }
    if (accept("ELSE")) {
        s.hasElse = true;
        s.branches.push_back(statements({"END"}));
    }
    expect("END");
    expect("IF");
    expectSym(";");
}

void Parser::caseStatement(Stmt& s)
{
    s.kind = Stmt::Kind::Case;
    expect("CASE");
    if (!peek().is("WHEN")) s.value = expression();
    while (accept("WHEN")) {
        s.conditions.push_back(expression());
        expect("THEN");
        s.branches.push_back(statements({"WHEN", "ELSE", "END"}));
    }
    if (s.conditions.empty()) fail("WHEN");
    if (accept("ELSE")) {
        s.hasElse = true;
        s.branches.push_back(statements({"END"}));
    }
    expect("END");
    expect("CASE");
    if (isName(peek())) next();
    expectSym(";");
}

void Parser::loopBody(Stmt& s)
{
    expect("LOOP");
    s.body = statements({"END"});
    expect("END");
    expect("LOOP");
    if (isName(peek())) next();
    expectSym(";");
}

void Parser::forStatement(Stmt& s)
{
    bool forall = next().is("FORALL");
    s.var = name();
    expect("IN");
    if (!forall && peek().sym("(") && (peek(1).is("SELECT") || peek(1).is("WITH"))) {
        s.kind = Stmt::Kind::ForCursor;
        next();
        s.sql = subquery();
        s.hasSql = true;
        expectSym(")");
        loopBody(s);
        return;
    }
    if (forall && (peek().is("INDICES") || peek().is("VALUES")) && peek(1).is("OF")) {
        s.kind = Stmt::Kind::ForRange;
        s.forall = true;
        s.bounds = next().is("INDICES") ? Stmt::Bounds::IndicesOf : Stmt::Bounds::ValuesOf;
        next();
        s.collection = nameExpr();
        if (s.bounds == Stmt::Bounds::IndicesOf && accept("BETWEEN")) {
            s.low = additive();
            expect("AND");
            s.high = additive();
        }
        s.saveExceptions = accept("SAVE") && accept("EXCEPTIONS");
        s.body.push_back(statement());
        return;
    }
    s.reverse = accept("REVERSE");
    ExprPtr first = additive();
    if (acceptSym("..")) {
        s.kind = Stmt::Kind::ForRange;
        s.low = std::move(first);
        s.high = additive();
        if (forall) {
            s.forall = true;
            s.saveExceptions = accept("SAVE") && accept("EXCEPTIONS");
            s.body.push_back(statement());
            return;
        }
        loopBody(s);
        return;
    }
    if (forall || first->kind != Expr::Kind::Name) fail("..");
    s.kind = Stmt::Kind::ForCursor;
    s.low = std::move(first);
    loopBody(s);
}

SqlText Parser::subquery()
{
    SqlText q;
    q.begin = i_;
    int depth = 0;
    while (!atEnd()) {
        if (peek().sym("(")) ++depth;
        if (peek().sym(")")) {
            if (depth == 0) break;
            --depth;
        }
        if (depth == 0 && peek().sym(";")) break;
        next();
    }
    q.end = i_;
    if (q.end == q.begin) fail("SELECT");
    q.intoBegin = q.intoEnd = q.end;
    return q;
}

void Parser::intoList(std::vector<ExprPtr>& into)
{
    do {
        into.push_back(peek().kind == TokenKind::Bind ? primary() : nameExpr());
    } while (acceptSym(","));
}

void Parser::sqlStatement(Stmt& s)
{
    s.kind = Stmt::Kind::Sql;
    s.hasSql = true;
    SqlText& q = s.sql;
    q.begin = i_;
    q.intoBegin = q.intoEnd = 0;
    int depth = 0;
    bool select = peek().is("SELECT") || peek().is("WITH");
    while (!atEnd() && !(depth == 0 && peek().sym(";"))) {
        if (peek().sym("(")) ++depth;
        if (peek().sym(")")) --depth;
        if (!select && depth == 0 && peek().is("RETURN")) restriction("RETURN INTO (write RETURNING)");
        if (!select && depth == 0 && peek().is("RETURNING")) q.returning = true;
        // DML keeps its RETURNING list for SQLite; the INTO part goes to PL/SQL
        bool into = depth == 0 && q.intoBegin == 0 && (select || q.returning) &&
                    (peek().is("INTO") || (peek().is("BULK") && peek(1).is("COLLECT")));
        if (into) {
            q.intoBegin = i_;
            if (accept("BULK")) {
                expect("COLLECT");
                q.bulk = true;
            }
            expect("INTO");
            intoList(q.into);
            q.intoEnd = i_;
            continue;
        }
        next();
    }
    q.end = i_;
    if (q.intoBegin == 0) q.intoBegin = q.intoEnd = q.end;
    if (select && q.into.empty()) throw ParseError{u_.tokens[q.begin].begin, "PLS-00428: an INTO clause is expected in this SELECT statement"};
    expectSym(";");
}

void Parser::openStatement(Stmt& s)
{
    expect("OPEN");
    s.kind = Stmt::Kind::Open;
    s.target = nameExpr();
    if (accept("FOR")) {
        if (peek().is("SELECT") || peek().is("WITH")) {
            s.sql = subquery();
            s.hasSql = true;
        } else {
            s.value = expression();
        }
        usingList(s);
    }
    expectSym(";");
}

void Parser::fetchStatement(Stmt& s)
{
    expect("FETCH");
    s.kind = Stmt::Kind::Fetch;
    s.target = nameExpr();
    if (accept("BULK")) {
        expect("COLLECT");
        s.sql.bulk = true;
    }
    expect("INTO");
    intoList(s.fetchInto);
    if (accept("LIMIT")) s.value = expression();
    expectSym(";");
}

void Parser::usingList(Stmt& s)
{
    if (!accept("USING")) return;
    do {
        std::string mode = "IN";
        if (accept("IN")) mode = "IN";
        if (accept("OUT")) mode = mode == "IN" && u_.tokens[i_ - 2].is("IN") ? "IN OUT" : "OUT";
        s.usingModes.push_back(mode);
        s.usingArgs.push_back(expression());
    } while (acceptSym(","));
}

void Parser::executeImmediate(Stmt& s)
{
    skip(2);
    s.kind = Stmt::Kind::ExecImmediate;
    s.value = expression();
    if (accept("BULK")) {
        expect("COLLECT");
        s.sql.bulk = true;
    }
    if (accept("INTO")) intoList(s.fetchInto);
    usingList(s);
    if (accept("RETURNING") || accept("RETURN")) {
        expect("INTO");
        intoList(s.fetchInto);
    }
    expectSym(";");
}

// ---------------------------------------------------------------- expressions

ExprPtr Parser::orExpr()
{
    Nest n(*this);
    ExprPtr e = andExpr();
    while (peek().is("OR")) {
        size_t at = next().begin;
        e = binary("OR", std::move(e), andExpr(), at);
    }
    return e;
}

ExprPtr Parser::andExpr()
{
    ExprPtr e = notExpr();
    while (peek().is("AND")) {
        size_t at = next().begin;
        e = binary("AND", std::move(e), notExpr(), at);
    }
    return e;
}

ExprPtr Parser::notExpr()
{
    Nest n(*this);
    if (peek().is("NOT")) {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Unary;
        e->op = "NOT";
        e->at = next().begin;
        e->kids.push_back(notExpr());
        return e;
    }
    return comparison();
}

ExprPtr Parser::comparison()
{
    ExprPtr e = additive();
    for (;;) {
        const Token& t = peek();
        size_t at = t.begin;
        if (t.kind == TokenKind::Symbol && (t.text == "=" || t.text == "<>" || t.text == "!=" || t.text == "^=" || t.text == "<" ||
                                            t.text == ">" || t.text == "<=" || t.text == ">=")) {
            std::string op = next().text;
            if (op == "!=" || op == "^=") op = "<>";
            e = binary(op, std::move(e), additive(), at);
            continue;
        }
        if (t.is("IS") && (peek(1).is("EMPTY") || peek(1).is("A") || (peek(1).is("NOT") && (peek(2).is("EMPTY") || peek(2).is("A"))))) {
            // c IS [NOT] EMPTY, c IS [NOT] A SET
            next();
            auto n = std::make_unique<Expr>();
            n->kind = Expr::Kind::Unary;
            n->at = at;
            bool negated = accept("NOT");
            if (accept("A")) expect("SET"), n->op = negated ? "IS NOT A SET" : "IS A SET";
            else expect("EMPTY"), n->op = negated ? "IS NOT EMPTY" : "IS EMPTY";
            n->kids.push_back(std::move(e));
            e = std::move(n);
            continue;
        }
        if (t.is("MEMBER") || t.is("SUBMULTISET") || (t.is("NOT") && (peek(1).is("MEMBER") || peek(1).is("SUBMULTISET")))) {
            // x [NOT] MEMBER [OF] c, a [NOT] SUBMULTISET [OF] b
            std::string op = accept("NOT") ? "NOT " : "";
            op += next().text;
            accept("OF");
            e = binary(op, std::move(e), additive(), at);
            continue;
        }
        if (t.is("IS") && (peek(1).is("OF") || (peek(1).is("NOT") && peek(2).is("OF")))) {
            // x IS [NOT] OF [TYPE] ([ONLY] t, ...): the types as parts, `call` marking ONLY
            next();
            auto n = std::make_unique<Expr>();
            n->kind = Expr::Kind::Unary;
            n->at = at;
            n->op = accept("NOT") ? "IS NOT OF" : "IS OF";
            expect("OF");
            accept("TYPE");
            expectSym("(");
            do {
                NamePart p;
                p.call = accept("ONLY");
                p.at = peek().begin;
                p.name = name();
                if (acceptSym(".")) p.name += "." + name();
                n->parts.push_back(std::move(p));
            } while (acceptSym(","));
            expectSym(")");
            n->kids.push_back(std::move(e));
            e = std::move(n);
            continue;
        }
        if (t.is("IS")) {
            next();
            auto n = std::make_unique<Expr>();
            n->kind = Expr::Kind::IsNull;
            n->at = at;
            n->negated = accept("NOT");
            expect("NULL");
            n->kids.push_back(std::move(e));
            e = std::move(n);
            continue;
        }
        bool negated = t.is("NOT") && (peek(1).is("BETWEEN") || peek(1).is("IN") || peek(1).is("LIKE"));
        if (negated) next();
        if (peek().is("BETWEEN") || peek().is("IN") || peek().is("LIKE")) {
            auto n = std::make_unique<Expr>();
            n->at = at;
            n->negated = negated;
            n->kids.push_back(std::move(e));
            std::string w = next().text;
            if (w == "BETWEEN") {
                n->kind = Expr::Kind::Between;
                n->kids.push_back(additive());
                expect("AND");
                n->kids.push_back(additive());
            } else if (w == "LIKE") {
                n->kind = Expr::Kind::Like;
                n->kids.push_back(additive());
                if (accept("ESCAPE")) n->kids.push_back(additive());
            } else {
                n->kind = Expr::Kind::In;
                expectSym("(");
                do n->kids.push_back(expression());
                while (acceptSym(","));
                expectSym(")");
            }
            e = std::move(n);
            continue;
        }
        return e;
    }
}

ExprPtr Parser::additive()
{
    ExprPtr e = multiplicative();
    while (peek().is("MULTISET") && (peek(1).is("UNION") || peek(1).is("INTERSECT") || peek(1).is("EXCEPT"))) {
        size_t at = next().begin;
        std::string op = "MULTISET " + next().text;
        if (accept("DISTINCT")) op += " DISTINCT";
        else accept("ALL");
        e = binary(op, std::move(e), multiplicative(), at);
    }
    while (peek().sym("+") || peek().sym("-") || peek().sym("||")) {
        const Token& t = next();
        e = binary(t.text, std::move(e), multiplicative(), t.begin);
    }
    return e;
}

ExprPtr Parser::multiplicative()
{
    ExprPtr e = unary();
    while (peek().sym("*") || peek().sym("/") || peek().is("MOD")) {
        const Token& t = next();
        e = binary(t.text, std::move(e), unary(), t.begin);
    }
    return e;
}

ExprPtr Parser::unary()
{
    Nest n(*this);
    if (peek().sym("-") || peek().sym("+")) {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Unary;
        e->at = peek().begin;
        e->op = next().text;
        e->kids.push_back(unary());
        return e;
    }
    return power();
}

ExprPtr Parser::power()
{
    ExprPtr e = primary();
    if (peek().sym("**")) {
        size_t at = next().begin;
        e = binary("**", std::move(e), unary(), at);
    }
    return e;
}

std::vector<Arg> Parser::arguments()
{
    std::vector<Arg> args;
    if (acceptSym(")")) return args;
    do {
        Arg a;
        if (isName(peek()) && peek(1).sym("=>")) {
            a.name = next().text;
            next();
        }
        a.value = expression();
        if (a.name.empty() && acceptSym("=>")) {
            a.key = std::move(a.value);
            a.value = expression();
        }
        args.push_back(std::move(a));
    } while (acceptSym(","));
    expectSym(")");
    return args;
}

// Calls whose arguments are not plain expressions (CAST(x AS t), EXTRACT(y FROM d), TRIM(LEADING ...)):
// kept as tokens and run by SQL.
ExprPtr Parser::sqlFragment(size_t begin)
{
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Kind::SqlFragment;
    e->tokBegin = begin;
    e->at = u_.tokens[begin].begin;
    int depth = 0;
    next();  // the function's name; its arguments follow
    do {
        if (peek().sym("(")) ++depth;
        if (peek().sym(")")) --depth;
        if (atEnd()) fail(")");
        next();
    } while (depth > 0);
    e->tokEnd = i_;
    return e;
}

// After AS: type ) [.attribute | .method(...)]..., as the parts of `e`.
void Parser::typeAndPath(Expr& e)
{
    NamePart type;
    type.at = peek().begin;
    type.name = name();
    if (acceptSym(".")) type.name += "." + name();
    e.parts.push_back(std::move(type));
    expectSym(")");
    while (acceptSym(".")) e.parts.push_back(namePart());
    e.end = u_.tokens[i_ - 1].end;
}

// One link of a dotted name: name [(arguments)].
NamePart Parser::namePart()
{
    NamePart p;
    p.at = peek().begin;
    p.name = name();
    if (acceptSym("(")) {
        p.call = true;
        p.args = arguments();
    }
    return p;
}

ExprPtr Parser::nameExpr()
{
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Kind::Name;
    e->at = peek().begin;
    static const std::set<std::string> sqlSyntax = {"CAST", "EXTRACT", "TRIM", "XMLELEMENT", "MULTISET"};
    if (peek().kind == TokenKind::Word && sqlSyntax.count(peek().text) && peek(1).sym("(")) return sqlFragment(i_);
    if (peek().is("TREAT") && peek(1).sym("(")) {
        // TREAT(x AS [REF] type)[.attribute | .method(...)]...: the type, then the path, as parts
        e->kind = Expr::Kind::Unary;
        e->op = "TREAT";
        skip(2);
        e->kids.push_back(expression());
        expect("AS");
        accept("REF");
        typeAndPath(*e);
        return e;
    }
    do {
        e->parts.push_back(namePart());
        // a(i)(j): an element of an element, a part without a name
        while (peek().sym("(") && e->parts.back().call) {
            NamePart sub;
            sub.at = next().begin;
            sub.call = true;
            sub.args = arguments();
            e->parts.push_back(std::move(sub));
        }
    } while (acceptSym("."));
    if (acceptSym("%")) {
        e->attribute = name();
        // SQL%BULK_ROWCOUNT(i), SQL%BULK_EXCEPTIONS(i).ERROR_CODE, SQL%BULK_EXCEPTIONS.COUNT
        if ((e->attribute == "BULK_ROWCOUNT" || e->attribute == "BULK_EXCEPTIONS") && acceptSym("(")) {
            e->kids.push_back(expression());
            expectSym(")");
        }
        if (e->attribute == "BULK_EXCEPTIONS" && acceptSym(".")) e->op = name();
    }
    e->end = u_.tokens[i_ - 1].end;
    return e;
}

ExprPtr Parser::caseExpr()
{
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Kind::Case;
    e->at = next().begin;
    if (!peek().is("WHEN")) {
        e->hasSelector = true;
        e->kids.push_back(expression());
    }
    while (accept("WHEN")) {
        e->kids.push_back(expression());
        expect("THEN");
        e->kids.push_back(expression());
    }
    if (accept("ELSE")) {
        e->hasElse = true;
        e->kids.push_back(expression());
    }
    expect("END");
    return e;
}

ExprPtr Parser::primary()
{
    // NEW t(...): the constructor, the word adding nothing
    if (peek().is("NEW") && isName(peek(1)) && (peek(2).sym("(") || (peek(2).sym(".") && peek(4).sym("(")))) next();
    const Token& t = peek();
    auto e = std::make_unique<Expr>();
    e->at = t.begin;
    if (t.kind == TokenKind::Number) {
        next();
        const std::string& s = t.text;
        if (s.find_first_of(".eE") == std::string::npos && s.size() < 18) e->literal = PlValue::integer(std::stoll(s));
        else e->literal = PlValue::number(std::stod(s[0] == '.' ? "0" + s : s));
        return e;
    }
    if (t.kind == TokenKind::String) {
        e->literal = PlValue::text(next().text);
        return e;
    }
    if (t.is("NULL")) { next(); return e; }
    if (t.is("TRUE") || t.is("FALSE")) {
        e->literal = PlValue::boolean(next().is("TRUE"));
        return e;
    }
    if (t.is("INTERVAL") && peek(1).kind == TokenKind::String) {
        // INTERVAL 'text' field[(p)] [TO field[(s)]]: run by SQL
        e->kind = Expr::Kind::SqlFragment;
        e->tokBegin = i_;
        skip(3);
        if (acceptSym("(")) { while (!acceptSym(")") && !atEnd()) next(); }
        if (accept("TO")) {
            next();
            if (acceptSym("(")) { while (!acceptSym(")") && !atEnd()) next(); }
        }
        e->tokEnd = i_;
        return e;
    }
    if ((t.is("DATE") || t.is("TIMESTAMP")) && peek(1).kind == TokenKind::String) {
        e->kind = Expr::Kind::SqlFragment;
        e->tokBegin = i_;
        skip(2);
        e->tokEnd = i_;
        return e;
    }
    if (t.is("CASE")) return caseExpr();
    if (t.sym("(")) {
        next();
        if (peek().is("SELECT") || peek().is("WITH")) restriction("a subquery in a PL/SQL expression");
        ExprPtr inner = expression();
        if (accept("AS")) {
            // (SELF AS supertype).method(...): the supertype's method on this instance
            e->kind = Expr::Kind::Unary;
            e->op = "AS";
            e->kids.push_back(std::move(inner));
            typeAndPath(*e);
            return e;
        }
        expectSym(")");
        return inner;
    }
    if (t.kind == TokenKind::Bind) {
        e->kind = Expr::Kind::Bind;
        e->op = next().text;
        while (acceptSym(".")) {
            NamePart p;
            p.at = peek().begin;
            p.name = name();
            e->parts.push_back(std::move(p));
        }
        return e;
    }
    if (isName(t) && !kStatementEnds.count(t.text) && !t.is("THEN") && !t.is("LOOP") && !t.is("AND") && !t.is("OR"))
        return nameExpr();
    fail("( - + case mod new not null <an identifier> <a double-quoted delimited-identifier> <a bind variable> "
         "<a number> <a single-quoted SQL string>");
}

// ---------------------------------------------------------------- units

void Parser::trigger()
{
    TriggerInfo& tr = u_.trigger;
    if (accept("BEFORE")) tr.timing = "BEFORE";
    else if (accept("AFTER")) tr.timing = "AFTER";
    else if (accept("INSTEAD")) {
        expect("OF");
        tr.timing = "INSTEAD OF";
    } else if (accept("FOR")) {
        tr.timing = "FOR";
        tr.compound = true;
    } else {
        fail("BEFORE AFTER INSTEAD FOR");
    }
    static const std::set<std::string> systemEvents = {"CREATE", "ALTER", "DROP",  "DDL",   "TRUNCATE", "RENAME",
                                                       "COMMENT", "GRANT", "REVOKE", "ANALYZE", "AUDIT",  "NOAUDIT"};
    do {
        if (peek().kind == TokenKind::Word && systemEvents.count(peek().text)) {
            tr.events.push_back(next().text);
            tr.baseObject = "EVENT";
            continue;
        }
        if (!peek().is("INSERT") && !peek().is("UPDATE") && !peek().is("DELETE")) fail("INSERT UPDATE DELETE");
        std::string ev = next().text;
        tr.events.push_back(ev);
        if (ev == "UPDATE" && accept("OF")) {
            do tr.updateColumns.push_back(name());
            while (acceptSym(","));
        }
    } while (accept("OR"));
    expect("ON");
    if (!tr.baseObject.empty()) systemTriggerTarget();
    else qualifiedName(tr.tableOwner, tr.table);
    if (accept("REFERENCING")) {
        while (peek().is("NEW") || peek().is("OLD") || peek().is("PARENT")) {
            std::string which = next().text;
            accept("AS");
            std::string alias = name();
            if (which == "NEW") tr.newName = alias;
            if (which == "OLD") tr.oldName = alias;
        }
    }
    if (!tr.compound && accept("FOR")) {
        expect("EACH");
        expect("ROW");
        tr.forEachRow = true;
    }
    if (accept("FOLLOWS")) {
        do {
            std::string owner, name;
            qualifiedName(owner, name);
            tr.follows.push_back(name);
        } while (acceptSym(","));
    }
    if (!accept("ENABLE")) tr.disabled = accept("DISABLE");
    if (accept("WHEN")) {
        expectSym("(");
        tr.whenBegin = peek().begin;
        tr.when = expression();
        tr.whenEnd = u_.tokens[i_ - 1].end;
        expectSym(")");
    }
    if (tr.compound) {
        compoundTrigger();
        return;
    }
    if (accept("CALL")) {
        // CALL proc(args): a block of that one call
        auto b = std::make_unique<Block>();
        b->at = peek().begin;
        auto s = std::make_unique<Stmt>();
        s->at = peek().begin;
        s->kind = Stmt::Kind::Call;
        s->target = nameExpr();
        b->body.push_back(std::move(s));
        acceptSym(";");
        u_.block = std::move(b);
        return;
    }
    u_.block = block(false);
}

// ON [schema.]SCHEMA | DATABASE of a trigger on DDL events
void Parser::systemTriggerTarget()
{
    TriggerInfo& tr = u_.trigger;
    if (accept("DATABASE")) {
        tr.baseObject = "DATABASE";
        return;
    }
    std::string owner, target;
    qualifiedName(owner, target);
    if (upperAscii(target) != "SCHEMA") fail("SCHEMA DATABASE");
    tr.baseObject = "SCHEMA";
    tr.tableOwner = owner;
}

// BEFORE STATEMENT, BEFORE EACH ROW, AFTER EACH ROW, AFTER STATEMENT, INSTEAD OF EACH ROW
std::string Parser::timingPoint()
{
    std::string point = accept("BEFORE") ? "BEFORE" : accept("AFTER") ? "AFTER" : "";
    if (point.empty()) {
        expect("INSTEAD");
        expect("OF");
        point = "INSTEAD OF";
    }
    if (accept("STATEMENT")) return point + " STATEMENT";
    expect("EACH");
    expect("ROW");
    return point + " EACH ROW";
}

// COMPOUND TRIGGER declarations, then each timing point's IS BEGIN ... END <timing point>;
void Parser::compoundTrigger()
{
    TriggerInfo& tr = u_.trigger;
    expect("COMPOUND");
    expect("TRIGGER");
    auto timing = [&] { return peek().is("BEFORE") || peek().is("AFTER") || peek().is("INSTEAD"); };
    while (!atEnd() && !timing() && !peek().is("END")) {
        Nest n(*this);
        declaration(u_.decls);
    }
    while (timing()) {
        Nest n(*this);
        size_t at = peek().begin;
        std::string point = timingPoint();
        if (tr.sections.count(point)) fail("a timing point not written before");
        expect("IS");
        auto b = std::make_shared<Block>();
        b->at = at;
        expect("BEGIN");
        b->body = statements({"EXCEPTION", "END"});
        handlers(*b);
        expect("END");
        size_t closing = i_;
        if (timingPoint() != point) {
            i_ = closing;  // the error names the words that do not match
            fail(point);
        }
        expectSym(";");
        tr.sections[point] = std::move(b);
    }
    if (tr.sections.empty()) fail("BEFORE AFTER");
    expect("END");
    if (isName(peek())) next();
    acceptSym(";");
    u_.block = std::make_unique<Block>();  // what walks a trigger's block finds nothing to do
}

// TYPE BODY name IS: the methods, each [MAP | ORDER] MEMBER, STATIC or CONSTRUCTOR, then END.
void Parser::objectTypeBody()
{
    expect("TYPE");
    expect("BODY");
    qualifiedName(u_.owner, u_.name);
    if (!accept("IS") && !accept("AS")) fail("IS AS");
    using M = Subprogram::Method;
    while (!atEnd() && !peek().is("END")) {
        while (accept("OVERRIDING") || accept("FINAL") || accept("INSTANTIABLE")) {
        }
        M m = accept("MAP") ? M::Map : accept("ORDER") ? M::Order : M::Member;
        if (accept("STATIC")) m = M::Static;
        else if (accept("CONSTRUCTOR")) m = M::Constructor;
        else if (!accept("MEMBER")) fail("MEMBER STATIC CONSTRUCTOR MAP ORDER");
        if (!peek().is("FUNCTION") && !peek().is("PROCEDURE")) fail("FUNCTION PROCEDURE");
        Declaration d;
        d.kind = Declaration::Kind::Subprogram;
        d.at = peek().begin;
        d.sub = subprogram(false);
        d.sub->method = m;
        d.name = d.sub->name;
        u_.decls.push_back(std::move(d));
    }
    endName();
}

void Parser::unit()
{
    const std::string& type = u_.type;
    if (type == "BLOCK") {
        u_.block = block(false);
    } else if (type == "PROCEDURE" || type == "FUNCTION") {
        if (!peek().is(type)) fail(type);
        u_.sub = subprogram(false);
        u_.name = u_.sub->name;
    } else if (type == "PACKAGE" || type == "PACKAGE BODY") {
        expect("PACKAGE");
        if (type == "PACKAGE BODY") expect("BODY");
        qualifiedName(u_.owner, u_.name);
        if (accept("AUTHID")) u_.invokerRights = name() == "CURRENT_USER";
        if (!accept("IS") && !accept("AS")) fail("IS AS");
        declarations(u_.decls, true);
        if (type == "PACKAGE BODY" && peek().is("BEGIN")) {
            auto b = std::make_unique<Block>();
            b->at = next().begin;
            b->body = statements({"EXCEPTION", "END"});
            handlers(*b);
            u_.block = std::move(b);
        } else if (type == "PACKAGE" && peek().is("BEGIN")) {
            fail("END");
        }
        endName();
    } else if (type == "TYPE") {
        expect("TYPE");
        qualifiedName(u_.owner, u_.name);
        accept("FORCE");
        if (accept("AUTHID")) u_.invokerRights = name() == "CURRENT_USER";
        Declaration d;
        d.kind = Declaration::Kind::Type;
        d.name = u_.name;
        d.at = peek().begin;
        if (accept("AS") || accept("IS")) d.type = typeBody(true);
        else if (accept("UNDER")) {
            std::string parent = name();
            if (acceptSym(".")) parent += "." + name();
            d.type = std::make_shared<TypeSpec>();
            d.type->at = d.at;
            objectSpec(*d.type, false);
            d.type->supertype = parent;
        }
        if (d.type) u_.decls.push_back(std::move(d));  // else an incomplete type: declared, no body yet
        acceptSym(";");
    } else if (type == "TYPE BODY") {
        objectTypeBody();
    } else if (type == "TRIGGER") {
        expect("TRIGGER");
        qualifiedName(u_.owner, u_.name);
        trigger();
    }
    if (!atEnd()) fail("end-of-file");
}

}  // namespace

ExprPtr parseExpression(const Unit& u, size_t begin, size_t end)
{
    // the parser only reads the unit's tokens while it parses an expression
    return Parser(const_cast<Unit&>(u)).expressionAt(begin, end);
}

std::unique_ptr<Unit> parseUnit(const std::string& type, const std::string& text)
{
    auto u = std::make_unique<Unit>();
    u->type = type;
    u->text = preprocessPlsql(type, text);
    TokenList list = tokenize(u->text);
    if (list.unterminated >= 0)
        throw ParseError{static_cast<size_t>(list.unterminated), "PLS-00103: Encountered the symbol \"end-of-file\" when expecting a closing quote"};
    u->tokens = std::move(list.tokens);
    Parser p(*u);
    p.unit();
    return u;
}

}  // namespace tvx::oracle::sandbox::plsql
