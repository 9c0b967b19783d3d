// A statement object bound to a session: SQL text, variables by name, execution, and the rows
// of a query. `DataSet` is the same object used as a result set that is opened and browsed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "oracle/driver.h"
#include "oracle/row_store.h"

namespace tvx::oracle {

class Session;

class Query {
public:
    explicit Query(Session* session = nullptr);
    virtual ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setSession(Session* session);
    Session* session() const { return session_; }
    void setDebug(bool on) { debug_ = on; }
    bool debug() const { return debug_; }

    void setSQL(const std::string& sql);
    const std::string& sql() const { return sql_; }

    // Variables, by name with or without the leading colon (case-insensitive).
    void deleteVariables();
    void declareVariable(const std::string& name, int type);
    void setVariable(const std::string& name, const Value& value);
    void setComplexVariable(const std::string& name, std::shared_ptr<LobLocator> lob);
    Value getVariable(const std::string& name) const;
    int variableCount() const { return static_cast<int>(variables_.size()); }
    // ":NAME"
    std::string variableName(int index) const { return ":" + variables_[index].name; }
    Value variableValue(int index) const { return variables_[index].value; }
    int variableType(int index) const { return variables_[index].type; }

    // The bind variable names of a SQL text: a colon followed by name characters, outside
    // quotes and comments; upper-cased, each once, in order of first appearance.
    static std::vector<std::string> findVariables(const std::string& sql);

    // Runs the SQL text. A query is fetched completely, 1000 rows per round trip, calling
    // afterFetchRecord for each row; the current record is then the first. Throws OracleError;
    // errorLine and errorPosition then locate it in the SQL text.
    void execute();
    void open() { execute(); }
    void close();
    bool active() const { return active_; }

    // Called after each fetched row with that row's 1-based number, the row being the current
    // record; returning false stops fetching (the rows fetched so far stay).
    std::function<bool(const Query&, size_t recordNumber)> afterFetchRecord;
    // Called after each fetch call with the rows held; returning true drops them (they were
    // used up, e.g. printed), so a long result is never held whole.
    std::function<bool(Query&)> afterFetchBatch;

    long long rowsProcessed() const { return result_.rowsProcessed; }
    int functionCode() const { return result_.functionCode; }
    int warningFlags() const { return result_.warningFlags; }
    bool isQuery() const { return result_.isQuery; }
    // 1-based line and column of the last error in the SQL text; 0 when none is known.
    int errorLine() const { return errorLine_; }
    int errorPosition() const { return errorPosition_; }

    int fieldCount() const { return static_cast<int>(result_.columns.size()); }
    const ColumnInfo& field(int index) const { return result_.columns[index]; }
    int fieldIndex(const std::string& name) const;  // -1 when absent
    bool fieldIsNull(int index) const;
    std::string_view fieldText(int index) const;
    std::shared_ptr<LobLocator> fieldLob(int index) const;

    // The rows held; a query returns rowsProcessed() rows, of which at most the row limit are kept.
    size_t recordCount() const { return rows_.rowCount(); }
    // Rows fetched past this many are counted but not kept (the callback still sees each).
    void setRowLimit(size_t rows) { rowLimit_ = rows; }
    // Rows asked of the server in one fetch call (the console's ARRAYSIZE); 0 counts as 1.
    void setFetchSize(size_t rows) { fetchSize_ = rows ? rows : 1; }
    size_t fetchSize() const { return fetchSize_; }
    // 1-based number of the current record, counting the rows dropped before those held; with
    // none held, the number of rows dropped.
    size_t recNo() const { return recordCount() == 0 ? dropped_ : dropped_ + current_ + 1; }
    // Where the current record is among the rows held.
    size_t currentRow() const { return current_; }
    bool eof() const { return eof_; }
    void first();
    void next();
    const RowStore& rows() const { return rows_; }

private:
    BindVariable* findBind(const std::string& name);
    const BindVariable* findBind(const std::string& name) const;
    void fetchAll();
    void locateError(int offset);

    Session* session_ = nullptr;
    bool debug_ = false;
    std::string sql_;
    std::vector<BindVariable> variables_;
    std::unique_ptr<DriverStatement> statement_;
    uint64_t statementGeneration_ = 0;  // the session's connection the statement belongs to
    bool statementStale() const;
    StatementResult result_;
    RowStore rows_;
    size_t rowLimit_ = SIZE_MAX;
    size_t dropped_ = 0;  // rows taken by afterFetchBatch
    size_t fetchSize_ = 1000;
    size_t current_ = 0;
    bool eof_ = true;
    bool active_ = false;
    int errorLine_ = 0;
    int errorPosition_ = 0;
};

// The result-set object: a Query opened to browse its rows.
class DataSet : public Query {
public:
    using Query::Query;
};

// Computes the 1-based line and column of a character offset in a text: the line is 1 plus the
// line feeds among the first `offset` characters, the column 1 plus the characters after the
// last of them. The offset is clamped to the text.
void locateOffset(const std::string& text, int offset, int& line, int& position);

}  // namespace tvx::oracle
