// BREAK: where a listing's groups end. A break column prints its value only when it changes
// (NODUPLICATES) and may leave blank lines or start a page before the row that changes it; a
// break on ROW acts after every row.
#pragma once

#include <string>
#include <vector>

namespace tvx {

struct BreakRule {
    std::string column;  // upper-case, or as written between double quotes; ROW or REPORT
    int skip = 0;        // blank lines before the row that changes the value
    bool skipPage = false;
    bool duplicates = false;  // DUPLICATES: every row prints its value

    bool operator==(const BreakRule&) const = default;
};

// The rules in the order BREAK gave them: the first is the outermost group.
struct BreakRules {
    std::vector<BreakRule> rules;
    bool empty() const { return rules.empty(); }
    const BreakRule* row() const;  // BREAK ON ROW, or null

    bool operator==(const BreakRules&) const = default;
};

// The words after BREAK (upper-cased, single blanks): "ON DEPTNO SKIP 1 ON ROW". Throws
// ScriptError for a malformed action.
BreakRules ParseBreak(const std::string& words);
// How BREAK alone lists them, as SQL*Plus does: "break on DEPTNO skip 1 nodup".
std::vector<std::string> DescribeBreaks(const BreakRules& breaks);

}  // namespace tvx
