// The sessions and statements of the scripted test server.
#include <algorithm>
#include <cctype>
#include <optional>

#include "oracle/drivers/fake/fake_lob.h"
#include "oracle/drivers/fake/fake_state.h"

namespace tvx::oracle::fake::detail {

namespace {

// Bind names compare without regard to case or a leading colon.
bool sameName(std::string_view a, std::string_view b)
{
    if (!a.empty() && a[0] == ':')
        a.remove_prefix(1);
    if (!b.empty() && b[0] == ':')
        b.remove_prefix(1);
    return equalsIgnoringCase(a, b);
}

BindVariable* findBind(std::vector<BindVariable>& binds, const std::string& name)
{
    for (BindVariable& b : binds)
        if (sameName(b.name, name))
            return &b;
    return nullptr;
}

OracleError notAllBound()
{
    return OracleError::ora(1008, "not all variables bound");
}

// The value the server hands back for a variable of a declared type.
Value convertOut(const Value& value, int type)
{
    if (value.isNull())
        return Value::null();
    switch (type) {
    case otInteger: return Value::integer(value.asInteger());
    case otFloat: return Value::floating(value.asFloat());
    case otDate: return Value::date(value.asText());
    case otString:
    case otLong: return Value::text(value.asText());
    default: return value;
    }
}

void pointLobAt(BindVariable& bind, const std::string& content)
{
    LobKind kind = bind.type == otBLOB ? LobKind::Blob : LobKind::Clob;
    auto data = std::make_shared<std::string>(content);
    if (!bind.lob) {
        bind.lob = std::make_shared<FakeLob>(kind, std::move(data));
        return;
    }
    auto* fakeLob = dynamic_cast<FakeLob*>(bind.lob.get());
    if (!fakeLob)
        throw OracleError::ora(22275, "invalid LOB locator specified");
    fakeLob->pointAt(std::move(data));
}

void writeOuts(const FakeStep& step, std::vector<BindVariable>& binds)
{
    for (const auto& [name, value] : step.outs) {
        BindVariable* bind = findBind(binds, name);
        if (!bind)
            throw notAllBound();
        if (bind->type == otCLOB || bind->type == otBLOB)
            pointLobAt(*bind, value.asText());
        else
            bind->value = convertOut(value, bind->type);
    }
    for (const auto& [name, content] : step.outLobs) {
        BindVariable* bind = findBind(binds, name);
        if (!bind)
            throw notAllBound();
        pointLobAt(*bind, content);
    }
}

void checkBinds(const std::string& sql, const std::vector<BindVariable>& binds)
{
    if (isDdl(sql))
        return;
    std::vector<std::string> used = bindNamesOf(sql);
    for (const std::string& name : used)
        if (std::none_of(binds.begin(), binds.end(), [&](const BindVariable& b) { return sameName(b.name, name); }))
            throw notAllBound();
    for (const BindVariable& b : binds)
        if (std::none_of(used.begin(), used.end(), [&](const std::string& name) { return sameName(b.name, name); }))
            throw OracleError::ora(1036, "illegal variable name/number");
}

// An open query: where its rows come from and how far fetching has gone.
struct Cursor {
    std::string sql;
    std::shared_ptr<FakeTable> table;
    RowGenerator generator;
    size_t rowCount = 0;
    size_t next = 0;
    size_t fetches = 0;
    FakeDuration fetchDelay{};
    size_t fetchDelayFrom = 1;
    std::optional<size_t> failAfterRows;
    std::optional<OracleError> fetchError;
};

void addTableRow(const FakeTable& table, size_t r, RowStore& out)
{
    out.beginRow();
    for (size_t c = 0; c < table.columns.size(); ++c) {
        const LobContent& lob = table.lobs[r][c];
        const std::optional<std::string>& cell = table.rows[r][c];
        if (lob) {
            LobKind kind = table.columns[c].kind == DataKind::Blob ? LobKind::Blob : LobKind::Clob;
            out.addLob(std::make_shared<FakeLob>(kind, lob), *lob);
        } else if (cell && !table.columns[c].isLob()) {
            out.addText(*cell);
        } else {
            out.addNull();
        }
    }
}

class FakeStatement : public DriverStatement {
public:
    FakeStatement(std::shared_ptr<ServerState> server, std::shared_ptr<SessionState> session)
        : server_(std::move(server)), session_(std::move(session))
    {
    }

    StatementResult execute(const std::string& sql, std::vector<BindVariable>& binds) override
    {
        close();
        std::unique_lock lock(server_->mutex);
        server_->checkUsable(*session_);
        Call call;
        call.what = "execute";
        call.sql = sql;
        call.binds = binds;
        call.user = session_->user;
        call.session = session_->id;
        server_->log(std::move(call));
        server_->throwQueuedFailure("execute");

        std::string trimmed = trimTrailingBlanks(sql);
        std::shared_ptr<FakeRule> rule = server_->findRule(trimmed);
        if (!rule)
            throw OracleError::ora(900, "invalid SQL statement (no rule for: " + trimmed + ")");
        FakeStep step = rule->take();

        BusyScope busy(lock, *session_);
        server_->pause(lock, *session_, step.delay);
        if (server_->strictBinds && step.kind != FakeStep::Kind::Fail)
            checkBinds(trimmed, binds);
        if (step.action) {
            lock.unlock();
            step.action(sql, binds);
            lock.lock();
        }
        if (step.kind == FakeStep::Kind::Fail)
            throw *step.error;
        writeOuts(step, binds);
        if (session_->dbmsOutputEnabled)
            session_->dbmsOutput.insert(session_->dbmsOutput.end(), step.dbmsOutput.begin(), step.dbmsOutput.end());
        return finish(sql, std::move(step));
    }

    size_t fetch(RowStore& rows, size_t maxRows) override
    {
        std::unique_lock lock(server_->mutex);
        server_->checkUsable(*session_);
        if (!cursor_)
            throw OracleError::ora(1002, "fetch out of sequence");
        Call call;
        call.what = "fetch";
        call.sql = cursor_->sql;
        call.user = session_->user;
        call.session = session_->id;
        call.number = static_cast<long long>(maxRows);
        server_->log(std::move(call));

        BusyScope busy(lock, *session_);
        try {
            server_->throwQueuedFailure("fetch");
            if (++cursor_->fetches >= cursor_->fetchDelayFrom)
                server_->pause(lock, *session_, cursor_->fetchDelay);
        } catch (const OracleError&) {
            cursor_.reset();
            throw;
        }
        size_t limit = cursor_->rowCount;
        if (cursor_->failAfterRows) {
            limit = std::min(limit, *cursor_->failAfterRows);
            if (cursor_->next >= limit) {
                OracleError error = *cursor_->fetchError;
                cursor_.reset();
                throw error;
            }
        }
        size_t count = std::min(maxRows, limit - cursor_->next);
        lock.unlock();  // the generator is the test's code; let it run without the server's lock
        for (size_t r = cursor_->next; r < cursor_->next + count; ++r) {
            if (cursor_->table) {
                addTableRow(*cursor_->table, r, rows);
            } else {
                rows.beginRow();
                cursor_->generator(r, rows);
            }
        }
        cursor_->next += count;
        return count;
    }

    void close() override { cursor_.reset(); }

private:
    StatementResult finish(const std::string& sql, FakeStep step)
    {
        StatementResult result;
        result.functionCode = step.functionCode;
        result.warningFlags = step.warningFlags;
        if (step.kind == FakeStep::Kind::Complete) {
            result.rowsProcessed = step.rowsProcessed;
            return result;
        }
        result.isQuery = true;
        Cursor cursor;
        cursor.sql = sql;
        if (step.kind == FakeStep::Kind::Rows) {
            result.columns = step.table->columns;
            cursor.rowCount = step.table->rows.size();
            cursor.table = std::move(step.table);
        } else {
            result.columns = std::move(step.generatedColumns);
            cursor.rowCount = step.generatedRows;
            cursor.generator = std::move(step.generator);
        }
        cursor.fetchDelay = step.fetchDelay;
        cursor.fetchDelayFrom = step.fetchDelayFrom;
        cursor.failAfterRows = step.failAfterRows;
        cursor.fetchError = std::move(step.fetchError);
        cursor_ = std::move(cursor);
        return result;
    }

    std::shared_ptr<ServerState> server_;
    std::shared_ptr<SessionState> session_;
    std::optional<Cursor> cursor_;
};

class FakeConnection : public DriverConnection {
public:
    FakeConnection(std::shared_ptr<ServerState> server, std::shared_ptr<SessionState> session)
        : server_(std::move(server)), session_(std::move(session))
    {
    }

    ~FakeConnection() override
    {
        std::lock_guard lock(server_->mutex);
        session_->open = false;
    }

    std::unique_ptr<DriverStatement> newStatement() override
    {
        return std::make_unique<FakeStatement>(server_, session_);
    }

    void commit() override { simpleCall("commit"); }
    void rollback() override { simpleCall("rollback"); }

    // As a client library does, it knows the link is gone once a call has reported it lost.
    bool alive() const override
    {
        std::lock_guard lock(server_->mutex);
        return session_->open;
    }

    void breakExecution() override
    {
        std::lock_guard lock(server_->mutex);
        server_->log("break", *session_);
        if (session_->busy) {
            session_->breakRequested = true;
            server_->changed.notify_all();
        }
    }

    void logOff() override
    {
        std::lock_guard lock(server_->mutex);
        if (!session_->open)
            return;
        server_->log("logoff", *session_);
        server_->throwQueuedFailure("logoff");
        session_->open = false;
    }

    std::string versionBanner() override
    {
        std::lock_guard lock(server_->mutex);
        enter("version_banner");
        return server_->banner;
    }

    std::string auditSessionId() override
    {
        std::lock_guard lock(server_->mutex);
        enter("audit_session_id");
        return server_->auditSessionId ? *server_->auditSessionId : std::to_string(100 + session_->id);
    }

    void changePassword(const std::string& user, const std::string& oldPassword,
                        const std::string& newPassword) override;

    std::shared_ptr<LobLocator> createLob(LobKind kind) override
    {
        std::lock_guard lock(server_->mutex);
        enter("create_lob");
        return std::make_shared<FakeLob>(kind);
    }

    void enableDbmsOutput(int bufferSize) override
    {
        std::lock_guard lock(server_->mutex);
        server_->checkUsable(*session_);
        Call call;
        call.what = "enable_dbms_output";
        call.user = session_->user;
        call.session = session_->id;
        call.number = bufferSize;
        server_->log(std::move(call));
        server_->throwQueuedFailure("enable_dbms_output");
        session_->dbmsOutputEnabled = true;
    }

    bool getDbmsOutputLine(std::string& line) override
    {
        std::lock_guard lock(server_->mutex);
        enter("get_dbms_output_line");
        if (session_->dbmsOutput.empty())
            return false;
        line = std::move(session_->dbmsOutput.front());
        session_->dbmsOutput.pop_front();
        return true;
    }

private:
    // The common start of a call: the session must be usable; log it; a queued failure fires.
    void enter(const std::string& what)
    {
        server_->checkUsable(*session_);
        server_->log(what, *session_);
        server_->throwQueuedFailure(what);
    }

    void simpleCall(const std::string& what)
    {
        std::lock_guard lock(server_->mutex);
        enter(what);
    }

    std::shared_ptr<ServerState> server_;
    std::shared_ptr<SessionState> session_;
};

void FakeConnection::changePassword(const std::string& user, const std::string& oldPassword,
                                    const std::string& newPassword)
{
    std::lock_guard lock(server_->mutex);
    server_->checkUsable(*session_);
    Call call;
    call.what = "change_password";
    call.user = user;
    call.session = session_->id;
    call.password = oldPassword;
    call.newPassword = newPassword;
    server_->log(std::move(call));
    server_->throwQueuedFailure("change_password");
    if (server_->users.empty())
        return;
    UserAccount* account = server_->findUser(user);
    if (!account)
        throw OracleError::ora(1918, "user '" + normalUserName(user) + "' does not exist");
    if (!server_->passwordMatches(*account, oldPassword))
        throw OracleError::ora(28008, "invalid old password");
    if (newPassword.empty())
        throw OracleError::ora(988, "missing or invalid password(s)");
    account->password = unquoted(newPassword);
    account->expired = false;
}

// --- Reading bind names out of a statement text

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The index just past a quoted literal or comment starting at i, or i when none starts there.
size_t skipQuotedOrComment(const std::string& s, size_t i)
{
    auto closeAt = [&](size_t from, std::string_view end) {
        size_t at = s.find(end, from);
        return at == std::string::npos ? s.size() : at + end.size();
    };
    if (s.compare(i, 2, "--") == 0)
        return closeAt(i + 2, "\n");
    if (s.compare(i, 2, "/*") == 0)
        return closeAt(i + 2, "*/");
    if (s[i] == '"')
        return closeAt(i + 1, "\"");
    if ((s[i] == 'q' || s[i] == 'Q') && i + 2 < s.size() && s[i + 1] == '\'' &&
        (i == 0 || !isNameChar(s[i - 1]))) {
        char open = s[i + 2];
        char close = open == '[' ? ']' : open == '{' ? '}' : open == '(' ? ')' : open == '<' ? '>' : open;
        return closeAt(i + 3, std::string{close, '\''});
    }
    if (s[i] == '\'') {
        size_t j = i + 1;
        while (j < s.size()) {
            if (s[j] == '\'' && j + 1 < s.size() && s[j + 1] == '\'')
                j += 2;
            else if (s[j] == '\'')
                return j + 1;
            else
                ++j;
        }
        return s.size();
    }
    return i;
}

}  // namespace

std::vector<std::string> bindNamesOf(const std::string& sql)
{
    std::vector<std::string> names;
    size_t i = 0;
    while (i < sql.size()) {
        size_t skipped = skipQuotedOrComment(sql, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (sql[i] != ':' || i + 1 >= sql.size() || !isNameChar(sql[i + 1])) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < sql.size() && isNameChar(sql[end]))
            ++end;
        std::string name = sql.substr(i + 1, end - i - 1);
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
        i = end;
    }
    return names;
}

bool isDdl(const std::string& sql)
{
    size_t i = 0;
    while (i < sql.size()) {
        if (std::isspace(static_cast<unsigned char>(sql[i]))) {
            ++i;
            continue;
        }
        size_t skipped = sql[i] == '-' || sql[i] == '/' ? skipQuotedOrComment(sql, i) : i;
        if (skipped == i)
            break;
        i = skipped;
    }
    size_t end = i;
    while (end < sql.size() && isNameChar(sql[end]))
        ++end;
    std::string word = sql.substr(i, end - i);
    for (char& c : word)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word == "CREATE" || word == "ALTER" || word == "DROP";
}

std::unique_ptr<DriverConnection> openConnection(std::shared_ptr<ServerState> server,
                                                 std::shared_ptr<SessionState> session)
{
    return std::make_unique<FakeConnection>(std::move(server), std::move(session));
}

}  // namespace tvx::oracle::fake::detail
