// One statement on a session: prepare, bind by name, execute, and array fetch.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oracle/driver.h"
#include "oracle/drivers/oci/oci_binds.h"
#include "oracle/drivers/oci/oci_columns.h"
#include "oracle/drivers/oci/oci_core.h"

namespace tvx::oracle::oci {

class OciStatement : public DriverStatement {
public:
    explicit OciStatement(std::shared_ptr<SessionCore> core) : core_(std::move(core)) {}
    ~OciStatement() override { close(); }
    OciStatement(const OciStatement&) = delete;
    OciStatement& operator=(const OciStatement&) = delete;

    StatementResult execute(const std::string& sql, std::vector<BindVariable>& binds) override;
    size_t fetch(RowStore& rows, size_t maxRows) override;
    void close() override { release(false); }

private:
    ub2 prepare(const std::string& sql);
    sword run(const std::string& sql, std::vector<BindVariable>& binds, bool& query);
    // Frees what the statement holds; the statement goes back to the session's statement cache
    // unless `drop` (after an error: the cursor may be what is wrong).
    void release(bool drop);
    [[noreturn]] void failExecute(sword status, const std::string& sql);
    StatementResult completed(sword status, bool query, std::vector<BindVariable>& binds);
    void fetchBatch();
    template <typename T>
    T statementAttribute(ub4 attr);

    std::shared_ptr<SessionCore> core_;
    void* stmt_ = nullptr;
    std::string key_;  // its key in the statement cache: the text
    std::vector<BoundVariable> bound_;
    ResultColumns columns_;
    size_t arrayRows_ = 0;
    size_t buffered_ = 0;
    size_t next_ = 0;
    bool done_ = true;
};

// Prepares one statement and releases it at the end of the scope.
class PreparedStatement {
public:
    PreparedStatement(SessionCore& core, const std::string& sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;
    void* handle() const { return stmt_; }

private:
    SessionCore& core_;
    void* stmt_ = nullptr;
};

}  // namespace tvx::oracle::oci
