#include "text/tab_stops.h"

namespace tvx {
namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string BlanksToTabs(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    size_t column = 0;
    for (size_t i = 0; i < line.size();) {
        if (line[i] != ' ') {
            if (!continuationByte(line[i])) ++column;
            out += line[i++];
            continue;
        }
        size_t run = 0;
        while (i + run < line.size() && line[i + run] == ' ') ++run;
        const size_t end = column + run;
        // A lone blank before a stop stays a blank; from there on every stop is a tab away.
        for (size_t stop = (column / kTabStop + 1) * kTabStop; stop <= end; stop += kTabStop) {
            if (stop - column >= 2) {
                out += '\t';
            } else {
                out += ' ';
            }
            column = stop;
        }
        out.append(end - column, ' ');
        column = end;
        i += run;
    }
    return out;
}

std::string TabsToBlanks(std::string_view text, size_t column)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\t') {
            const size_t blanks = kTabStop - column % kTabStop;
            out.append(blanks, ' ');
            column += blanks;
            continue;
        }
        if (c == '\n') column = 0;
        else if (!continuationByte(c)) ++column;
        out += c;
    }
    return out;
}

}  // namespace tvx
