/*
 * Preprocesses PL/SQL source for conditional compilation: $IF/$ELSIF/$ELSE/$END choose which text
 * survives, $ERROR aborts, and $$ inquiries become literals. Scanner splits the source into pieces
 * with byte offsets; Condition evaluates a directive's condition as a static three-valued
 * expression; preprocessPlsql keeps a stack of Frames and blanks directives and inactive text with
 * spaces. Blanking keeps every length and line break, so offsets and line numbers reported later
 * still match the original; only the inquiry replacements change lengths, and they run last.
 * PLSQL_CCFLAGS come from a thread-local string that CcflagsScope sets for the duration of a call.
 */
#include "oracle/drivers/sandbox/plsql/conditional_compilation.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <vector>

#include "oracle/drivers/sandbox/plsql/parser.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

std::string upper(std::string s)
{
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Including '$' and '#' makes a name such as A$B a single word, so a '$' inside a name never
// starts a directive.
bool wordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'; }

// Each thread has its own copy. It is written only by CcflagsScope and read by ccflag.
thread_local std::string currentCcflags;

std::string trimmedText(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    // A string of nothing but whitespace trims to empty.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The value PLSQL_CCFLAGS gives $$name, as a literal of the source ("" when it gives none).
std::string ccflag(const std::string& name)
{
    // Items are "name:value" pairs separated by commas. Names are compared trimmed and
    // upper-cased, and values are returned the same way. Example: with "debug:true, Level : 3",
    // ccflag("LEVEL") gives "3" and ccflag("DEBUG") gives "TRUE".
    std::string value;
    size_t pos = 0;
    while (pos <= currentCcflags.size()) {
        size_t comma = currentCcflags.find(',', pos);
        std::string item = currentCcflags.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t colon = item.find(':');
        if (colon != std::string::npos && upper(trimmedText(item.substr(0, colon))) == name)
            value = upper(trimmedText(item.substr(colon + 1)));  // the last one counts
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return value;
}

// One lexical piece of the source as the preprocessor sees it.
struct Piece {
    // Skip marks a comment. begin and end are byte offsets into the scanned text, and blank() and
    // the inquiry replacements use them directly.
    enum Kind { Word, Directive, Inquiry, Number, Literal, Symbol, Skip } kind;
    size_t begin, end;
    std::string text;  // upper-cased for words and directives
};

class Scanner {
public:
    // Only a reference is kept, so the text must outlive the Scanner.
    explicit Scanner(const std::string& s) : s_(s) {}

    std::optional<Piece> next()
    {
        while (pos_ < s_.size()) {
            const size_t b = pos_;
            const char c = s_[pos_];
            if (std::isspace(static_cast<unsigned char>(c))) { ++pos_; continue; }
            // A line comment stops before its newline, so the newline is still seen as whitespace.
            if (startsWith("--")) { skipTo("\n", false); return Piece{Piece::Skip, b, pos_, {}}; }
            if (startsWith("/*")) { skipTo("*/", true); return Piece{Piece::Skip, b, pos_, {}}; }
            if (c == '$' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '$') {
                pos_ += 2;
                while (pos_ < s_.size() && wordChar(s_[pos_])) ++pos_;
                // An inquiry's text omits the leading "$$". A directive's text keeps its '$', for
                // example "$IF".
                return Piece{Piece::Inquiry, b, pos_, upper(s_.substr(b + 2, pos_ - b - 2))};
            }
            if (c == '$') {
                ++pos_;
                while (pos_ < s_.size() && wordChar(s_[pos_])) ++pos_;
                return Piece{Piece::Directive, b, pos_, upper(s_.substr(b, pos_ - b))};
            }
            if (c == '\'' || ((c == 'q' || c == 'Q' || c == 'n' || c == 'N') && quoteStart())) return literal(b);
            // A quoted identifier keeps its case and drops its quotes. The search starts one
            // character in so the opening quote is not taken as the closing one.
            if (c == '"') { skipTo("\"", true, 1); return Piece{Piece::Word, b, pos_, s_.substr(b + 1, pos_ - b - 2)}; }
            if (std::isdigit(static_cast<unsigned char>(c))) {
                while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) ++pos_;
                return Piece{Piece::Number, b, pos_, s_.substr(b, pos_ - b)};
            }
            if (wordChar(c)) {
                while (pos_ < s_.size() && wordChar(s_[pos_])) ++pos_;
                return Piece{Piece::Word, b, pos_, upper(s_.substr(b, pos_ - b))};
            }
            // Two-character operators are tried before the single-character fallback, so ">="
            // comes out as one symbol.
            for (const char* two : {">=", "<=", "<>", "!=", "^=", "~="})
                if (startsWith(two)) { pos_ += 2; return Piece{Piece::Symbol, b, pos_, two}; }
            ++pos_;
            return Piece{Piece::Symbol, b, pos_, std::string(1, c)};
        }
        return std::nullopt;
    }

private:
    bool startsWith(const char* t) const { return s_.compare(pos_, std::char_traits<char>::length(t), t) == 0; }
    void skipTo(const char* end, bool past, size_t from = 2)
    {
        // from skips the opening marker so it cannot close itself. An unclosed comment or
        // identifier runs to the end of the text.
        const size_t at = s_.find(end, pos_ + from);
        pos_ = at == std::string::npos ? s_.size() : at + (past ? std::char_traits<char>::length(end) : 0);
    }
    // q'x...x' / nq'x...x' / n'...'
    bool quoteStart() const
    {
        // Accepts n'…', q'…' and nq'…', but only when the letter does not continue an earlier
        // word.
        size_t p = pos_;
        if (s_[p] == 'n' || s_[p] == 'N') ++p;
        if (p < s_.size() && (s_[p] == 'q' || s_[p] == 'Q')) ++p;
        if (p == pos_ || p >= s_.size() || s_[p] != '\'') return false;
        return pos_ == 0 || !wordChar(s_[pos_ - 1]);
    }
    Piece literal(size_t b)
    {
        while (s_[pos_] != '\'') ++pos_;
        // q is true when the letter just before the opening quote is q or Q.
        const bool q = pos_ > b && (s_[pos_ - 1] == 'q' || s_[pos_ - 1] == 'Q');
        ++pos_;
        if (q && pos_ < s_.size()) {
            // An opening bracket closes with its partner and any other delimiter closes with
            // itself. Example: q'[it's]' ends at "]'". The text of a q-literal is not kept.
            char close = s_[pos_];
            if (close == '[') close = ']';
            else if (close == '{') close = '}';
            else if (close == '(') close = ')';
            else if (close == '<') close = '>';
            const std::string end = std::string(1, close) + "'";
            const size_t at = s_.find(end, pos_ + 1);
            pos_ = at == std::string::npos ? s_.size() : at + 2;
            return Piece{Piece::Literal, b, pos_, {}};
        }
        for (; pos_ < s_.size(); ++pos_) {
            if (s_[pos_] != '\'') continue;
            // A doubled quote stands for one quote and does not end the literal.
            if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') { ++pos_; continue; }
            ++pos_;
            break;
        }
        const std::string raw = s_.substr(b, pos_ - b);
        const size_t open = raw.find('\'');
        std::string value;
        // Starts after the first quote, so an n prefix is dropped, and collapses doubled quotes:
        // 'it''s' gives it's.
        for (size_t i = open + 1; i + 1 < raw.size(); ++i) {
            value += raw[i];
            if (raw[i] == '\'') ++i;
        }
        return Piece{Piece::Literal, b, pos_, value};
    }

    const std::string& s_;
    size_t pos_ = 0;
};

// A static value of a condition: a number, text, a boolean, or NULL.
struct Static {
    enum Kind { Null, Bool, Num, Text } kind = Null;
    bool b = false;
    double n = 0;
    std::string t;
};

[[noreturn]] void fail(size_t offset, const std::string& what)
{
    // offset is the byte position reported with the error.
    throw ParseError{offset, "PLS-00174: a static boolean expression must be used: " + what};
}

// Evaluates the condition of $IF / $ELSIF over the pieces between the directive and $THEN.
class Condition {
public:
    // Recursive descent with the precedence OR, then AND, then NOT, then one comparison, then a
    // primary. NULL propagates as unknown.
    Condition(const std::vector<Piece>& p, const std::string& unit, const std::string& type)
        : p_(p), unit_(unit), type_(type) {}

    bool holds()
    {
        // The check for an empty condition also guarantees that p_.back() in primary() is valid.
        if (p_.empty()) fail(0, "an empty condition");
        const Static v = disjunction();
        if (i_ != p_.size()) fail(p_[i_].begin, "unexpected '" + p_[i_].text + "'");
        // Every piece must be consumed. A NULL result counts as false, and a number or text result
        // is an error.
        if (v.kind != Static::Bool && v.kind != Static::Null) fail(p_[0].begin, "the condition is not boolean");
        return v.kind == Static::Bool && v.b;
    }

private:
    bool accept(const char* word)
    {
        // Only words and symbols match, so the literal 'OR' is never taken as the operator.
        if (i_ < p_.size() && (p_[i_].kind == Piece::Word || p_[i_].kind == Piece::Symbol) && p_[i_].text == word) {
            ++i_;
            return true;
        }
        return false;
    }
    static Static boolean(std::optional<bool> b)
    {
        Static s;
        if (b) { s.kind = Static::Bool; s.b = *b; }
        return s;
    }
    static std::optional<bool> asBool(const Static& s)
    {
        if (s.kind == Static::Bool) return s.b;
        return std::nullopt;
    }
    Static disjunction()
    {
        Static l = conjunction();
        while (accept("OR")) {
            // Both sides are always evaluated, so an error on the right is raised even when the
            // left side already decides the result. TRUE OR NULL gives TRUE, FALSE OR NULL gives
            // NULL, and a non-boolean side counts as unknown.
            const auto a = asBool(l), b = asBool(conjunction());
            if ((a && *a) || (b && *b)) l = boolean(true);
            else if (a && b) l = boolean(false);
            else l = boolean(std::nullopt);
        }
        return l;
    }
    Static conjunction()
    {
        Static l = negation();
        while (accept("AND")) {
            const auto a = asBool(l), b = asBool(negation());
            // FALSE AND NULL gives FALSE and TRUE AND NULL gives NULL.
            if ((a && !*a) || (b && !*b)) l = boolean(false);
            else if (a && b) l = boolean(true);
            else l = boolean(std::nullopt);
        }
        return l;
    }
    Static negation()
    {
        if (accept("NOT")) {
            const auto a = asBool(negation());
            return boolean(a ? std::optional<bool>(!*a) : std::nullopt);
        }
        return comparison();
    }
    Static comparison()
    {
        Static l = primary();
        if (accept("IS")) {
            const bool negated = accept("NOT");
            if (!accept("NULL")) fail(i_ < p_.size() ? p_[i_].begin : 0, "IS [NOT] NULL expected");
            // IS [NOT] NULL applies to a value of any kind and never yields NULL.
            return boolean((l.kind == Static::Null) != negated);
        }
        for (const char* op : {"=", "<>", "!=", "^=", "~=", "<=", ">=", "<", ">"}) {
            if (!accept(op)) continue;
            const Static r = primary();
            // A comparison with a NULL side is unknown. Two numbers compare numerically, two
            // booleans with FALSE below TRUE, and anything else by its text. Every operator not
            // tested below means not equal.
            if (l.kind == Static::Null || r.kind == Static::Null) return boolean(std::nullopt);
            int cmp;
            if (l.kind == Static::Num && r.kind == Static::Num) cmp = l.n < r.n ? -1 : l.n > r.n ? 1 : 0;
            else if (l.kind == Static::Bool && r.kind == Static::Bool) cmp = static_cast<int>(l.b) - static_cast<int>(r.b);
            else cmp = l.t.compare(r.t);
            const std::string o = op;
            if (o == "=") return boolean(cmp == 0);
            if (o == "<") return boolean(cmp < 0);
            if (o == ">") return boolean(cmp > 0);
            if (o == "<=") return boolean(cmp <= 0);
            if (o == ">=") return boolean(cmp >= 0);
            return boolean(cmp != 0);
        }
        return l;
    }
    Static primary()
    {
        if (i_ >= p_.size()) fail(p_.back().end, "the condition ends too soon");
        const Piece& x = p_[i_++];
        Static v;
        switch (x.kind) {
        case Piece::Number: v.kind = Static::Num; v.n = std::stod(x.text); return v;
        // An empty literal '' is NULL rather than empty text.
        case Piece::Literal: if (!x.text.empty()) { v.kind = Static::Text; v.t = x.text; } return v;
        case Piece::Inquiry: return inquiry(x.text);
        case Piece::Symbol:
            if (x.text == "(") {
                v = disjunction();
                if (!accept(")")) fail(x.begin, "')' expected");
                return v;
            }
            // Unary minus flips only the numeric field, whatever the operand's kind.
            if (x.text == "-" ) { v = primary(); v.n = -v.n; return v; }
            break;
        case Piece::Word:
            if (x.text == "TRUE" || x.text == "FALSE") return boolean(x.text == "TRUE");
            if (x.text == "NULL") return v;
            // DBMS_DB_VERSION.member: the member word comes after the dot.
            if (x.text == "DBMS_DB_VERSION" && accept(".") && i_ < p_.size()) return dbVersion(p_[i_++].text);
            break;
        default: break;
        }
        fail(x.begin, "'" + x.text + "' is no static value");
    }
    Static inquiry(const std::string& name)
    {
        Static v;
        // The built-in values are set first, and a PLSQL_CCFLAGS entry with the same name replaces
        // them.
        if (name == "PLSQL_UNIT" && !unit_.empty()) { v.kind = Static::Text; v.t = unit_; }
        if (name == "PLSQL_UNIT_TYPE" && type_ != "BLOCK") { v.kind = Static::Text; v.t = type_; }
        if (name == "PLSQL_OPTIMIZE_LEVEL") { v.kind = Static::Num; v.n = 2; }
        const std::string flag = ccflag(name);
        if (flag == "TRUE" || flag == "FALSE") return boolean(flag == "TRUE");
        // Any other flag text is read as a number by strtod. Example: "3" gives the number 3.
        if (!flag.empty() && flag != "NULL") { v.kind = Static::Num; v.n = std::strtod(flag.c_str(), nullptr); }
        return v;  // a flag nobody set is NULL
    }
    static Static dbVersion(const std::string& member)
    {
        Static v;
        if (member == "VERSION" || member == "RELEASE") {
            v.kind = Static::Num;
            v.n = member == "VERSION" ? kDbVersion : kDbRelease;
            return v;
        }
        // An unknown member evaluates to NULL.
        if (std::optional<bool> atMost = dbVersionAtMost(member)) return boolean(*atMost);
        return v;
    }

    const std::vector<Piece>& p_;
    const std::string& unit_;
    const std::string& type_;
    size_t i_ = 0;
};

// The unit's name as $$PLSQL_UNIT gives it: the name after the kind's words.
std::string unitName(const std::string& type, const std::string& text)
{
    // Anonymous blocks have no name.
    if (type == "BLOCK") return {};
    Scanner s(text);
    bool afterKind = false;
    std::string name;
    for (auto p = s.next(); p; p = s.next()) {
        if (p->kind == Piece::Skip) continue;
        if (!afterKind) {
            afterKind = p->kind == Piece::Word && (p->text == "PROCEDURE" || p->text == "FUNCTION" || p->text == "PACKAGE" ||
                                                   p->text == "TRIGGER" || p->text == "TYPE");
            continue;
        }
        // Words joined by dots are followed and the last one is kept. Example: "CREATE PACKAGE
        // BODY scott.pkg IS" gives PKG.
        if (p->kind == Piece::Word && p->text == "BODY" && name.empty()) continue;
        if (p->kind != Piece::Word) break;
        name = p->text;  // a quoted name keeps its case
        auto dot = s.next();
        if (!dot || dot->text != ".") break;
    }
    return name;
}

int lineAt(const std::string& text, size_t offset)
{
    // Line numbers start at 1: each newline before offset adds one.
    int line = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') ++line;
    return line;
}

// Blanks [begin, end) of `out`, keeping line breaks.
void blank(std::string& out, size_t begin, size_t end)
{
    // Replacing characters with spaces instead of erasing them keeps offsets and line numbers
    // unchanged. Carriage returns are kept too.
    for (size_t i = begin; i < end && i < out.size(); ++i)
        if (out[i] != '\n' && out[i] != '\r') out[i] = ' ';
}

struct Frame {
    // Whether the text around this $IF was active; a frame can never become active without it.
    bool outerActive;
    bool taken;  // a branch was chosen already
    bool active;
    // Set by $ELSE, after which another $ELSIF or $ELSE is rejected.
    bool sawElse = false;
};

}  // namespace

std::optional<bool> dbVersionAtMost(const std::string& member)
{
    // VER_LE_19 means version 19 with any release, because release defaults to 99. VER_LE_19_3
    // means version 19 up to release 3. Any other form gives nullopt.
    if (member.rfind("VER_LE_", 0) != 0) return std::nullopt;
    const char* p = member.data() + 7;
    const char* end = member.data() + member.size();
    int version = 0, release = 99;
    auto v = std::from_chars(p, end, version);
    if (v.ec != std::errc() || v.ptr == p) return std::nullopt;
    if (v.ptr != end) {
        if (*v.ptr != '_') return std::nullopt;
        auto r = std::from_chars(v.ptr + 1, end, release);
        if (r.ec != std::errc() || r.ptr != end || r.ptr == v.ptr + 1) return std::nullopt;
    }
    return kDbVersion < version || (kDbVersion == version && kDbRelease <= release);
}

// The previous flags are saved and restored on destruction, so scopes can nest.
CcflagsScope::CcflagsScope(std::string flags) : saved_(std::move(currentCcflags)) { currentCcflags = std::move(flags); }
CcflagsScope::~CcflagsScope() { currentCcflags = std::move(saved_); }

std::string preprocessPlsql(const std::string& type, const std::string& text)
{
    // Source without any '$' cannot hold a directive or an inquiry, so it is returned as it is.
    if (text.find('$') == std::string::npos) return text;
    const std::string unit = unitName(type, text);
    std::string out = text;
    // Inquiry directives become literals; they are replaced last, from the end, so that the
    // offsets of what comes before stay right.
    std::vector<std::pair<Piece, std::string>> inquiries;
    std::vector<Frame> frames;
    const auto active = [&] { return frames.empty() || frames.back().active; };
    Scanner s(text);
    size_t inactiveFrom = std::string::npos;  // where the text being left out began
    // Pulls pieces from the shared scanner up to $THEN, so the main loop resumes after it, and
    // blanks the whole directive. Conditions are evaluated even inside inactive text, so their
    // errors are still raised there.
    const auto condition = [&](const Piece& directive) {
        std::vector<Piece> pieces;
        for (auto p = s.next(); p; p = s.next()) {
            if (p->kind == Piece::Directive && p->text == "$THEN") {
                blank(out, directive.begin, p->end);
                return Condition(pieces, unit, type).holds();
            }
            if (p->kind != Piece::Skip) pieces.push_back(*p);
        }
        throw ParseError{directive.begin, "PLS-00103: Encountered the symbol \"end-of-file\" when expecting $THEN"};
    };
    for (auto p = s.next(); p; p = s.next()) {
        // Inquiries in inactive text are left alone, because that text is blanked. Unknown names
        // and unset flags become NULL.
        if (p->kind == Piece::Inquiry && active()) {
            std::string value = "NULL";
            if (p->text == "PLSQL_LINE") value = std::to_string(lineAt(text, p->begin));
            else if (p->text == "PLSQL_UNIT") value = unit.empty() ? "NULL" : "'" + unit + "'";
            else if (p->text == "PLSQL_UNIT_TYPE") value = type == "BLOCK" ? "'ANONYMOUS BLOCK'" : "'" + type + "'";
            else if (!ccflag(p->text).empty()) value = ccflag(p->text);
            inquiries.emplace_back(*p, value);
            continue;
        }
        if (p->kind != Piece::Directive) continue;
        const bool wasActive = active();
        if (p->text == "$IF") {
            // An $IF nested in inactive text never activates, whatever its condition.
            const bool holds = condition(*p) && wasActive;
            frames.push_back({wasActive, holds, holds});
        } else if (p->text == "$ELSIF" || p->text == "$ELSE") {
            if (frames.empty() || frames.back().sawElse)
                throw ParseError{p->begin, "PLS-00103: Encountered the symbol \"" + p->text + "\""};
            Frame& f = frames.back();
            bool holds = p->text == "$ELSE" ? true : condition(*p);
            if (p->text == "$ELSE") { f.sawElse = true; blank(out, p->begin, p->end); }
            // A branch is active only if the enclosing text is, no earlier branch was taken, and
            // its own condition holds. Example: $IF FALSE $THEN a $ELSIF TRUE $THEN b $ELSE c $END
            // keeps only b.
            f.active = f.outerActive && !f.taken && holds;
            f.taken = f.taken || f.active;
        } else if (p->text == "$END") {
            if (frames.empty()) throw ParseError{p->begin, "PLS-00103: Encountered the symbol \"$END\""};
            blank(out, p->begin, p->end);
            frames.pop_back();
        } else if (p->text == "$ERROR") {
            std::string message;
            size_t end = p->end;
            // Collects literals, the unit name and line numbers into the message, up to and
            // including the matching $END, which does not pop a frame.
            for (auto q = s.next(); q; q = s.next()) {
                if (q->kind == Piece::Directive && q->text == "$END") { end = q->end; break; }
                if (q->kind == Piece::Literal) message += q->text;
                else if (q->kind == Piece::Inquiry && q->text == "PLSQL_UNIT") message += unit;
                else if (q->kind == Piece::Inquiry && q->text == "PLSQL_LINE") message += std::to_string(lineAt(text, q->begin));
            }
            // Only an $ERROR in active text aborts. In inactive text it is blanked like everything
            // else.
            if (wasActive) throw ParseError{p->begin, "PLS-00179: $ERROR: " + message};
            blank(out, p->begin, end);
            continue;
        } else {
            continue;  // a "$" word of another meaning ($ in a name is a word character)
        }
        // Text from here to the next directive is in or out as the innermost branch says.
        if (inactiveFrom != std::string::npos) blank(out, inactiveFrom, p->begin);
        inactiveFrom = active() ? std::string::npos : p->end;
    }
    // An $IF left open at the end of the text is an error.
    if (!frames.empty()) throw ParseError{text.size(), "PLS-00103: Encountered the symbol \"end-of-file\" when expecting $END"};
    // Replacing from the last inquiry to the first keeps the recorded offsets of the earlier ones
    // valid.
    for (auto it = inquiries.rbegin(); it != inquiries.rend(); ++it)
        out.replace(it->first.begin, it->first.end - it->first.begin, it->second);
    return out;
}

}  // namespace tvx::oracle::sandbox::plsql
