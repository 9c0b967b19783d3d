/*
 * Builds the rules of the scripted server. Each builder call fills the last step in steps_, and
 * then() appends a fresh one. A query's rows are described into ColumnInfo, and its LOB cells are
 * moved into shared buffers so fetched locators can write through them. The server calls matches
 * and then take, which counts the use and picks the step.
 */
#include "oracle/drivers/fake/fake_rule.h"

#include <algorithm>
#include <stdexcept>

namespace tvx::oracle::fake {

namespace {

// Counts UTF-8 characters by skipping continuation bytes, so "é" counts as one.
int characterCount(const std::string& s)
{
    int n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

int defaultOracleType(DataKind kind)
{
    switch (kind) {
    case DataKind::Number: return 2;
    case DataKind::Date: return 12;
    case DataKind::Raw: return 23;
    case DataKind::Clob: return 112;
    case DataKind::Blob: return 113;
    default: return 1;
    }
}

int defaultWidth(DataKind kind, const std::vector<FakeRow>& rows, size_t column)
{
    switch (kind) {
    case DataKind::Number: return 10;
    case DataKind::Date: return 8;
    case DataKind::String: {
        int longest = 0;
        for (const FakeRow& row : rows)
            if (row[column])
                longest = std::max(longest, characterCount(*row[column]));
        // Every String value being NULL or empty leaves longest at 0, giving the width 10.
        return longest > 0 ? longest : 10;
    }
    default: return 10;
    }
}

std::vector<ColumnInfo> describe(const std::vector<FakeColumn>& columns, const std::vector<FakeRow>& rows)
{
    std::vector<ColumnInfo> out;
    for (size_t i = 0; i < columns.size(); ++i) {
        const FakeColumn& c = columns[i];
        ColumnInfo info;
        info.name = c.name;
        info.kind = c.kind;
        info.displayWidth = c.displayWidth > 0 ? c.displayWidth : defaultWidth(c.kind, rows, i);
        info.oracleType = c.oracleType != 0 ? c.oracleType : defaultOracleType(c.kind);
        // Number columns get size 22 and Date columns 7; every other kind uses the display width.
        info.size = c.kind == DataKind::Number ? 22 : c.kind == DataKind::Date ? 7 : info.displayWidth;
        out.push_back(std::move(info));
    }
    return out;
}

}  // namespace

std::string upperCase(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string trimTrailingBlanks(const std::string& sql)
{
    size_t end = sql.size();
    while (end > 0 && static_cast<unsigned char>(sql[end - 1]) <= ' ')
        --end;
    return sql.substr(0, end);
}

FakeRule::FakeRule(Match match, std::string text) : match_(match), text_(trimTrailingBlanks(text)), steps_(1)
{
    if (match_ == Match::Pattern)
        pattern_.emplace(text_, std::regex::ECMAScript | std::regex::icase);
}

bool FakeRule::matches(const std::string& trimmedSql) const
{
    // A once() rule that has answered every step stops matching, so an older rule can answer.
    if (usedUp())
        return false;
    switch (match_) {
    case Match::Exact: return trimmedSql == text_;
    case Match::Pattern: return std::regex_match(trimmedSql, *pattern_);
    case Match::Any: return true;
    }
    return false;
}

detail::FakeStep FakeRule::take()
{
    // fetch_add returns the count before this use, and min clamps it to the last step: with two
    // steps, uses 0, 1, 2 get steps 0, 1, 1.
    size_t n = used_.fetch_add(1);
    return steps_[std::min(n, steps_.size() - 1)];
}

FakeRule& FakeRule::returns(std::vector<FakeColumn> columns, std::vector<FakeRow> rows)
{
    auto table = std::make_shared<detail::FakeTable>();
    // Every row is checked before anything is moved, so a bad row leaves the step untouched.
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].size() != columns.size())
            throw std::invalid_argument("fake rule for \"" + text_ + "\": row " + std::to_string(r + 1) + " has " +
                                        std::to_string(rows[r].size()) + " cells for " +
                                        std::to_string(columns.size()) + " columns");
    table->columns = describe(columns, rows);
    for (FakeRow& row : rows) {
        std::vector<LobContent> lobs(columns.size());
        for (size_t c = 0; c < columns.size(); ++c) {
            // A non-NULL LOB cell's content moves into its own shared buffer and the row keeps an
            // empty string; a NULL LOB cell keeps nullopt and a null buffer.
            if (table->columns[c].isLob() && row[c]) {
                lobs[c] = std::make_shared<std::string>(std::move(*row[c]));
                row[c] = std::string();
            }
        }
        table->lobs.push_back(std::move(lobs));
    }
    table->rows = std::move(rows);
    step().kind = detail::FakeStep::Kind::Rows;
    step().functionCode = 4;
    step().table = std::move(table);
    return *this;
}

FakeRule& FakeRule::returnsRowsOf(const FakeRule& other, size_t stepIndex)
{
    const detail::FakeStep& source = other.steps_.at(stepIndex);
    if (source.kind != detail::FakeStep::Kind::Rows)
        throw std::invalid_argument("fake rule for \"" + other.text_ + "\" returns no rows to share");
    step().kind = detail::FakeStep::Kind::Rows;
    step().functionCode = 4;
    // Copies the shared_ptr, not the rows, so LOB writes made through either rule show in both.
    step().table = source.table;
    return *this;
}

FakeRule& FakeRule::generate(std::vector<FakeColumn> columns, size_t rowCount, RowGenerator generator)
{
    step().kind = detail::FakeStep::Kind::Generated;
    step().functionCode = 4;
    // No rows are passed, so a String column without a width gets 10.
    step().generatedColumns = describe(columns, {});
    step().generatedRows = rowCount;
    step().generator = std::move(generator);
    return *this;
}

FakeRule& FakeRule::completes(int functionCode, long long rowsProcessed)
{
    step().kind = detail::FakeStep::Kind::Complete;
    step().functionCode = functionCode;
    step().rowsProcessed = rowsProcessed;
    return *this;
}

FakeRule& FakeRule::warning(int flags)
{
    step().warningFlags = flags;
    return *this;
}

FakeRule& FakeRule::fails(int code, std::string message, int offset)
{
    // A message that already starts with "ORA-" is kept verbatim; any other is given the head by
    // OracleError::ora.
    if (message.rfind("ORA-", 0) == 0)
        return fails(OracleError(code, std::move(message), offset));
    return fails(OracleError::ora(code, message, offset));
}

FakeRule& FakeRule::fails(OracleError error)
{
    step().kind = detail::FakeStep::Kind::Fail;
    step().error = std::move(error);
    return *this;
}

FakeRule& FakeRule::failsAfterRows(size_t rows, int code, std::string message)
{
    step().failAfterRows = rows;
    step().fetchError = message.rfind("ORA-", 0) == 0 ? OracleError(code, std::move(message))
                                                      : OracleError::ora(code, message);
    return *this;
}

FakeRule& FakeRule::out(std::string name, Value value)
{
    // A leading colon is dropped and the name upper-cased, so ":x", "x" and "X" name the same
    // variable.
    if (!name.empty() && name[0] == ':')
        name.erase(0, 1);
    step().outs.emplace_back(upperCase(std::move(name)), std::move(value));
    return *this;
}

FakeRule& FakeRule::outLob(std::string name, std::string content)
{
    if (!name.empty() && name[0] == ':')
        name.erase(0, 1);
    step().outLobs.emplace_back(upperCase(std::move(name)), std::move(content));
    return *this;
}

FakeRule& FakeRule::dbmsOutput(std::vector<std::string> lines)
{
    // Appends, so repeated calls on one step accumulate lines.
    step().dbmsOutput.insert(step().dbmsOutput.end(), lines.begin(), lines.end());
    return *this;
}

FakeRule& FakeRule::delay(FakeDuration duration)
{
    step().delay = duration;
    return *this;
}

FakeRule& FakeRule::delayPerFetch(FakeDuration duration, size_t fromFetch)
{
    step().fetchDelay = duration;
    step().fetchDelayFrom = fromFetch;
    return *this;
}

FakeRule& FakeRule::action(ExecuteAction action)
{
    step().action = std::move(action);
    return *this;
}

FakeRule& FakeRule::then()
{
    // The new step starts as a Complete with function code 0 until a setter changes it.
    steps_.emplace_back();
    return *this;
}

FakeRule& FakeRule::once()
{
    once_ = true;
    return *this;
}

std::optional<std::string> FakeRule::cell(size_t row, size_t column, size_t stepIndex) const
{
    const detail::FakeStep& s = steps_.at(stepIndex);
    // Steps without a table (completion, failure or generated rows) have no cells to read.
    if (!s.table)
        throw std::out_of_range("fake rule for \"" + text_ + "\" has no rows in that step");
    const LobContent& lob = s.table->lobs.at(row).at(column);
    // A LOB cell is read from its shared buffer, so it reflects writes made since the rule was
    // built.
    if (lob)
        return *lob;
    return s.table->rows.at(row).at(column);
}

}  // namespace tvx::oracle::fake
