#include "engine/break_rules.h"

#include <optional>

#include "engine/oracle_script.h"
#include "text/vx_str_utils.h"
#include "util/str_to_int.h"

namespace tvx {

const BreakRule* BreakRules::row() const
{
    for (const BreakRule& r : rules)
        if (r.column == "ROW") return &r;
    return nullptr;
}

BreakRules ParseBreak(const std::string& words)
{
    BreakRules out;
    const int count = CountSpaces(words) + 1;
    for (int k = 1; k <= count;) {
        const std::string w = ExtractWord(k, words, " ");
        if (w.empty()) break;
        if (w != "ON")
            throw ScriptError("Ожидалось ON в команде BREAK вместо \"" + w + "\"");
        std::string column = ExtractWord(k + 1, words, " ");
        if (column.empty())
            throw ScriptError("После ON в команде BREAK нужен столбец, ROW или REPORT");
        if (column.size() > 1 && column.front() == '"' && column.back() == '"') column = column.substr(1, column.size() - 2);
        BreakRule rule{column};
        k += 2;
        for (std::string a = ExtractWord(k, words, " "); !a.empty() && a != "ON"; a = ExtractWord(k, words, " ")) {
            if (IsAbbreviation(a, "SKIP", 3)) {
                const std::string n = ExtractWord(k + 1, words, " ");
                if (IsAbbreviation(n, "PAGE", 3)) {
                    rule.skipPage = true;
                } else {
                    const std::optional<int32_t> lines = StrToInt32(n);
                    if (!lines || *lines < 0)
                        throw ScriptError("SKIP в команде BREAK ждёт число строк или PAGE, а не \"" + n + "\"");
                    rule.skip = *lines;
                }
                k += 2;
            } else if (IsAbbreviation(a, "NODUPLICATES", 5)) {
                rule.duplicates = false;
                ++k;
            } else if (IsAbbreviation(a, "DUPLICATES", 3)) {
                rule.duplicates = true;
                ++k;
            } else {
                throw ScriptError("Неизвестное действие \"" + a + "\" команды BREAK");
            }
        }
        out.rules.push_back(rule);
    }
    return out;
}

std::vector<std::string> DescribeBreaks(const BreakRules& breaks)
{
    std::vector<std::string> lines;
    for (const BreakRule& r : breaks.rules) {
        std::string line = "break on " + r.column;
        if (r.skipPage) line += " page";
        else if (r.skip > 0) line += " skip " + std::to_string(r.skip);
        line += r.duplicates ? " dup" : " nodup";
        lines.push_back(line);
    }
    return lines;
}

}  // namespace tvx
