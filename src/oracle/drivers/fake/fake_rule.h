// One rule of the scripted test server: which statements it answers and how.
//
// A rule is made by FakeServer::on / onPattern / onAny and configured by chaining:
//
//     server->on("SELECT * FROM emp")
//           .returns({{"EMPNO", DataKind::Number}, {"ENAME", DataKind::String}},
//                    {{"7369", "SMITH"}, {"7499", std::nullopt}});
//
// A rule holds one or more steps; then() starts the next one. The n-th statement the rule answers
// gets step n; once the steps run out the last one repeats (or, after once(), the rule stops
// matching and older rules get their turn). Each setter configures the step being built.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "oracle/driver.h"
#include "oracle/drivers/fake/fake_lob.h"

namespace tvx::oracle::fake {

// A result column. displayWidth 0 takes a width from the kind: Number 10, Date 8, String the
// length in characters of its longest value (10 when it has no non-empty value; always 10 for
// generated rows), every other kind 10. oracleType 0 takes the type code from the kind
// (String 1, Number 2, Date 12, Raw 23, Clob 112, Blob 113).
struct FakeColumn {
    std::string name;
    DataKind kind = DataKind::String;
    int displayWidth = 0;
    int oracleType = 0;
};

// One row: a cell per column, std::nullopt for NULL. A cell of a CLOB or BLOB column is the
// LOB's content.
using FakeRow = std::vector<std::optional<std::string>>;

// Makes row `row` (0-based) of a generated result: adds exactly one cell per column to `out`
// (beginRow has already been called).
using RowGenerator = std::function<void(size_t row, RowStore& out)>;

// Runs while a statement executes (after its delay, before its OUT values are written). It may
// read and change the bind variables, or throw OracleError to fail the statement.
using ExecuteAction = std::function<void(const std::string& sql, std::vector<BindVariable>& binds)>;

using FakeDuration = std::chrono::steady_clock::duration;

namespace detail {

// The rows of a result set. The LOB cells hold shared content, so writes through a fetched
// locator show in the next fetch.
struct FakeTable {
    std::vector<ColumnInfo> columns;
    std::vector<FakeRow> rows;                      // LOB cells are left empty here
    std::vector<std::vector<LobContent>> lobs;      // per row, per column; null when not a LOB
};

struct FakeStep {
    enum class Kind { Complete, Rows, Generated, Fail };
    Kind kind = Kind::Complete;
    int functionCode = 0;
    long long rowsProcessed = 0;
    int warningFlags = 0;
    std::shared_ptr<FakeTable> table;               // Rows
    std::vector<ColumnInfo> generatedColumns;       // Generated
    size_t generatedRows = 0;
    RowGenerator generator;
    std::optional<OracleError> error;               // Fail
    std::vector<std::pair<std::string, Value>> outs;
    std::vector<std::pair<std::string, std::string>> outLobs;
    std::vector<std::string> dbmsOutput;
    FakeDuration delay{};
    FakeDuration fetchDelay{};
    size_t fetchDelayFrom = 1;
    std::optional<size_t> failAfterRows;
    std::optional<OracleError> fetchError;
    ExecuteAction action;
};

}  // namespace detail

class FakeRule {
public:
    // How the rule recognises a statement; use FakeServer::on / onPattern / onAny.
    enum class Match { Exact, Pattern, Any };
    FakeRule(Match match, std::string text);

    // A query: function code 4, these columns and rows. Throws std::invalid_argument when a row
    // has not one cell per column.
    FakeRule& returns(std::vector<FakeColumn> columns, std::vector<FakeRow> rows = {});
    // A query answered with the very rows (and LOBs) of another rule's step, so two statement
    // texts can read and write the same table.
    FakeRule& returnsRowsOf(const FakeRule& other, size_t step = 0);
    // A query whose rows are made on demand when fetched (for benchmarks): `rowCount` rows.
    FakeRule& generate(std::vector<FakeColumn> columns, size_t rowCount, RowGenerator generator);
    // A statement that is not a query: its SQL function code and rows processed.
    FakeRule& completes(int functionCode, long long rowsProcessed = 0);
    // Warning flags of a successful statement (kWarningCompilationErrors: stored with errors).
    FakeRule& warning(int flags);
    // Fails with this error. A message not starting with "ORA-" gets the "ORA-NNNNN: " head.
    // offset: the parse error offset in characters of the statement text, -1 for none.
    FakeRule& fails(int code, std::string message, int offset = -1);
    FakeRule& fails(OracleError error);
    // The query's fetches deliver `rows` rows (all, when it has fewer) and the next fetch then
    // fails with this error; the cursor is closed.
    FakeRule& failsAfterRows(size_t rows, int code, std::string message);
    // Writes an OUT value into the bind variable `name` (case-insensitive, colon optional),
    // converted to the variable's declared type as the server would. Fails the statement with
    // ORA-01008 when the variable is not bound.
    FakeRule& out(std::string name, Value value);
    // Makes the bound LOB locator `name` point at a new LOB holding `content`. The locator must
    // be one this server made (createLob), else ORA-22275.
    FakeRule& outLob(std::string name, std::string content);
    // Lines the statement puts with DBMS_OUTPUT; kept only when the session enabled DBMS_OUTPUT.
    FakeRule& dbmsOutput(std::vector<std::string> lines);
    // The statement takes this long; breakExecution ends it at once with ORA-01013.
    FakeRule& delay(FakeDuration duration);
    // Each fetch round trip, from the `fromFetch`-th (1-based) on, takes this long; a break
    // ends it with ORA-01013 and closes the cursor.
    FakeRule& delayPerFetch(FakeDuration duration, size_t fromFetch = 1);
    FakeRule& action(ExecuteAction action);

    // Starts the next step.
    FakeRule& then();
    // Each step answers once; after the last the rule no longer matches.
    FakeRule& once();

    // How many statements this rule has answered.
    size_t timesUsed() const { return used_.load(); }
    // The current content of a cell of a step's rows (a LOB cell's content as written since).
    std::optional<std::string> cell(size_t row, size_t column, size_t step = 0) const;

    // Used by the server.
    bool matches(const std::string& trimmedSql) const;
    bool usedUp() const { return once_ && used_.load() >= steps_.size(); }
    // The step for the next statement; counts the use. Called with the server's lock held.
    detail::FakeStep take();

private:
    detail::FakeStep& step() { return steps_.back(); }

    Match match_;
    std::string text_;
    std::optional<std::regex> pattern_;
    std::vector<detail::FakeStep> steps_;
    bool once_ = false;
    std::atomic<size_t> used_{0};
};

// Trailing blanks, tabs and line breaks removed: the form in which statements are compared.
std::string trimTrailingBlanks(const std::string& sql);
// Letters a to z upper-cased, every other character kept.
std::string upperCase(std::string s);

}  // namespace tvx::oracle::fake
