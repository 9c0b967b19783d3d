// SQLite keeps any value in any column; Oracle refuses text in a NUMBER column (ORA-01722), a
// number with too many digits before the point (ORA-01438) and a value longer than a VARCHAR2
// column (ORA-12899). Each such column of CREATE TABLE or ALTER TABLE ADD gets a CHECK in plain SQL, so other
// programs can still write the file, named for the error it stands for.
#include <cstdlib>
#include <set>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

long numberAt(const Rewrite& r, size_t i) { return std::strtol(r.toks[i].out.c_str(), nullptr, 10); }

// NUMBER(p, s): at most p - s digits before the point (after rounding to s)
std::string precisionCheck(const Rewrite& r, size_t type, const std::string& col)
{
    const std::string& key = r.toks[type].key;
    bool decimal = key == "NUMBER" || key == "NUMERIC" || key == "DECIMAL";
    if (!decimal || !r.isSym(type + 1, "(") || r.toks[type + 2].kind != TokenKind::Number) return {};
    long p = numberAt(r, type + 2), sc = 0;
    if (r.isSym(type + 3, ",") && r.toks[type + 4].kind == TokenKind::Number) sc = numberAt(r, type + 4);
    else if (r.isSym(type + 3, ",") && r.isSym(type + 4, "-")) sc = -numberAt(r, type + 5);
    return " CONSTRAINT \"" + std::string(kPrecisionCheck) + "\" CHECK(" + col + " IS NULL OR abs(" + col + ") < 1e" +
           std::to_string(p - sc) + ")";
}

// The checks for the column defined by tokens [def, end), none when it needs none.
std::string columnCheck(const Rewrite& r, size_t def, size_t end, const std::string& owner, const std::string& table)
{
    static const std::set<std::string> numberTypes = {"NUMBER", "INTEGER", "INT", "SMALLINT", "DECIMAL", "NUMERIC",
                                                      "FLOAT", "REAL", "BINARY_FLOAT", "BINARY_DOUBLE"};
    static const std::set<std::string> textTypes = {"VARCHAR2", "VARCHAR", "NVARCHAR2", "CHAR", "NCHAR"};
    const WTok& type = r.toks[def + 1];
    std::string col = quoteName(r.nameAt(def));
    if (type.kind == TokenKind::Word && numberTypes.count(type.key))
        return "CONSTRAINT \"" + std::string(kNumberCheck) + "\" CHECK(typeof(" + col + ") <> 'text')" + precisionCheck(r, def + 1, col);
    if (type.kind == TokenKind::Word && textTypes.count(type.key) && r.isSym(def + 2, "(") && def + 3 < end &&
        r.toks[def + 3].kind == TokenKind::Number) {
        std::string target = "\"" + owner + "\".\"" + table + "\".\"" + r.nameAt(def) + "\" " + r.toks[def + 3].out;
        return "CONSTRAINT " + quoteName(kLengthCheck + target) + " CHECK(length(" + col + ") <= " + r.toks[def + 3].out + ")";
    }
    return {};
}

bool definesColumn(const Rewrite& r, size_t def)
{
    static const std::set<std::string> constraintWords = {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK"};
    return (r.toks[def].kind == TokenKind::Word && !constraintWords.count(r.toks[def].key)) ||
           r.toks[def].kind == TokenKind::QuotedName;
}

// ALTER TABLE t ADD col type ...: the one column item (ADD's parentheses already gone) gets the
// checks a column of CREATE TABLE would.
void addAddedColumnChecks(Rewrite& r, size_t add, const std::string& owner, const std::string& table)
{
    size_t def = add + 1, end = def;
    while (end < r.toks.size() && r.toks[end].kind != TokenKind::End && !r.isSym(end, ";")) ++end;
    if (end <= def + 1 || !definesColumn(r, def) || r.isWord(def, "FOREIGN")) return;
    std::string check = columnCheck(r, def, end, owner, table);
    if (check.empty()) return;
    size_t o = r.toks[end - 1].originEnd;
    r.toks.insert(r.toks.begin() + static_cast<long>(end), WTok{TokenKind::Word, "CONSTRAINT", check, o, o});
}

}  // namespace

void addColumnChecks(Rewrite& r, const std::string& currentUser)
{
    size_t name = 2;
    std::string owner = currentUser;
    if (r.isSym(3, ".")) {
        owner = r.nameAt(2);
        name = 4;
    }
    if (r.isWord(0, "ALTER") && r.isWord(name + 1, "ADD")) return addAddedColumnChecks(r, name + 1, owner, r.nameAt(name));
    if (name + 1 >= r.toks.size() || !r.isSym(name + 1, "(")) return;
    std::string table = r.nameAt(name);
    size_t close = r.closeParen(name + 1);
    int columnCount = 0;
    for (size_t def = name + 2; def + 1 < close;) {
        size_t end = def;
        for (int depth = 0; end < close && !(depth == 0 && r.isSym(end, ",")); ++end) {
            if (r.isSym(end, "(")) ++depth;
            else if (r.isSym(end, ")")) --depth;
        }
        bool column = definesColumn(r, def);
        if (column && ++columnCount > 1000) failAt(r, def, 1792, "maximum number of columns in a table or view is 1000");
        std::string check = column ? columnCheck(r, def, end, owner, table) : "";
        if (!check.empty()) {
            size_t o = r.toks[end - 1].originEnd;
            r.toks.insert(r.toks.begin() + static_cast<long>(end), WTok{TokenKind::Word, "CONSTRAINT", check, o, o});
            ++end;
            ++close;
        }
        def = end + 1;
    }
}

}  // namespace tvx::oracle::sandbox
