#include "oracle/drivers/sandbox/catalog/catalog.h"

#include <sqlite3.h>

#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/catalog/dictionary_views.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"
#include "oracle/drivers/sandbox/session_context.h"

namespace tvx::oracle::sandbox {
namespace {

const char* const kCatalog = R"(
CREATE TABLE IF NOT EXISTS sbx_users(username TEXT PRIMARY KEY, password_hash TEXT NOT NULL,
  account_status TEXT NOT NULL DEFAULT 'OPEN', is_admin INTEGER NOT NULL DEFAULT 0, user_id INTEGER, created TEXT);
CREATE TABLE IF NOT EXISTS sbx_objects(owner TEXT, object_name TEXT, object_type TEXT, status TEXT, created TEXT,
  last_ddl_time TEXT, PRIMARY KEY(owner, object_name, object_type));
CREATE TABLE IF NOT EXISTS sbx_source(owner TEXT, name TEXT, type TEXT, line INTEGER, text TEXT);
CREATE INDEX IF NOT EXISTS sbx_source_name ON sbx_source(owner, name, type, line);
CREATE TABLE IF NOT EXISTS sbx_errors(owner TEXT, name TEXT, type TEXT, sequence INTEGER, line INTEGER,
  position INTEGER, text TEXT, attribute TEXT, message_number INTEGER);
CREATE TABLE IF NOT EXISTS sbx_comments(owner TEXT, table_name TEXT, column_name TEXT, comments TEXT,
  PRIMARY KEY(owner, table_name, column_name));
CREATE TABLE IF NOT EXISTS sbx_sequences(owner TEXT, name TEXT, last_number INTEGER, increment_by INTEGER,
  min_value INTEGER, max_value INTEGER, cycle_flag INTEGER, cache_size INTEGER, PRIMARY KEY(owner, name));
CREATE TABLE IF NOT EXISTS sbx_synonyms(owner TEXT, synonym_name TEXT, table_owner TEXT, table_name TEXT, db_link TEXT,
  PRIMARY KEY(owner, synonym_name));
CREATE TABLE IF NOT EXISTS sbx_grants(grantor TEXT, grantee TEXT, privilege TEXT, owner TEXT, object_name TEXT,
  grantable TEXT);
CREATE TABLE IF NOT EXISTS sbx_temporary_tables(owner TEXT, table_name TEXT, duration TEXT, PRIMARY KEY(owner, table_name));
CREATE TABLE IF NOT EXISTS sbx_temporary_views(owner TEXT, view_name TEXT, temp_sql TEXT, PRIMARY KEY(owner, view_name));
CREATE TABLE IF NOT EXISTS sbx_unit_settings(owner TEXT, name TEXT, type TEXT, plsql_ccflags TEXT, PRIMARY KEY(owner, name, type));
CREATE TABLE IF NOT EXISTS sbx_contexts(namespace TEXT PRIMARY KEY, schema TEXT, package TEXT, type TEXT);
)";

std::string quoteName(const std::string& s)
{
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string quoteText(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += '\'';
        q += c;
    }
    return q + "'";
}

std::string unionOver(const std::vector<std::string>& schemas, const std::string& perSchema)
{
    // perSchema uses {S} for the quoted schema and {O} for the owner literal
    std::string out;
    for (const std::string& s : schemas) {
        std::string part = perSchema;
        for (size_t p; (p = part.find("{S}")) != std::string::npos;) part.replace(p, 3, quoteName(s));
        for (size_t p; (p = part.find("{O}")) != std::string::npos;) part.replace(p, 3, quoteText(s));
        if (!out.empty()) out += " UNION ALL ";
        out += part;
    }
    return out;
}

// The column names of a view, as SQLite reports them.
std::vector<std::string> columnNames(sqlite3* db, const std::string& view)
{
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    std::string sql = "SELECT * FROM temp." + quoteName(view);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
        for (int i = 0; i < sqlite3_column_count(st); ++i) names.emplace_back(sqlite3_column_name(st, i));
    sqlite3_finalize(st);
    return names;
}

void insertRows(sqlite3* db, const std::string& sql, const std::vector<std::vector<std::string>>& rows)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return;
    }
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            const std::string& v = row[i];
            bool numeric = !v.empty() && v.find_first_not_of("-0123456789") == std::string::npos;
            if (numeric) sqlite3_bind_int64(st, static_cast<int>(i + 1), std::stoll(v));
            else sqlite3_bind_text(st, static_cast<int>(i + 1), v.c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

long long pragmaInt(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    long long v = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

std::string pragmaText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    std::string v;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_text(st, 0))
        v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return v;
}

}  // namespace

void execOrThrow(sqlite3* db, const std::string& sql)
{
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        sqlite3_free(err);
        ErrorContext ctx;
        throw sqliteError(db, rc, ctx);
    }
}

void createCatalog(sqlite3* db)
{
    execOrThrow(db, kCatalog);
    createConstraintCatalog(db);
}

void createDictionaryView(sqlite3* db, const DictionaryView& view, std::set<std::string>& names)
{
    const std::string owner = view.ownerColumn.empty() ? std::string() : quoteName(view.ownerColumn);
    std::string all = view.allFilter;
    if (all.empty())
        all = "SBX_MAY_SEE(" + owner + ", " + (view.objectColumn.empty() ? "NULL" : quoteName(view.objectColumn)) + ")";
    std::string mine = view.userFilter.empty() ? owner + " = USER()" : view.userFilter;
    const std::string dba = "DBA_" + view.base;
    execOrThrow(db, "CREATE TEMP VIEW " + dba + " AS " + view.body);
    execOrThrow(db, "CREATE TEMP VIEW ALL_" + view.base + " AS SELECT * FROM (" + view.body + ") WHERE " + all);
    std::string columns;
    for (const std::string& c : columnNames(db, dba)) {
        if (c == view.ownerColumn) continue;
        columns += (columns.empty() ? "" : ", ") + quoteName(c);
    }
    execOrThrow(db, "CREATE TEMP VIEW USER_" + view.base + " AS SELECT " + columns + " FROM (" + view.body + ") WHERE " + mine);
    for (const char* prefix : {"DBA_", "ALL_", "USER_"}) names.insert(prefix + view.base);
}

std::set<std::string> createSessionObjects(sqlite3* db, const std::vector<std::string>& schemas)
{
    // drop what an earlier call made
    sqlite3_stmt* st = nullptr;
    std::vector<std::pair<std::string, std::string>> old;
    if (sqlite3_prepare_v2(db, "SELECT type, name FROM temp.sqlite_master WHERE type IN ('view','table')", -1, &st, nullptr) ==
        SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            old.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                             reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    for (auto& [type, name] : old)
        if (type == "view") execOrThrow(db, "DROP VIEW temp." + quoteName(name));

    std::set<std::string> names;
    auto family = [&](const std::string& base, const std::string& body, const std::string& objectColumn) {
        DictionaryView v;
        v.base = base;
        v.body = body;
        v.objectColumn = objectColumn;
        createDictionaryView(db, v, names);
    };
    family("ERRORS",
           "SELECT owner AS OWNER, name AS NAME, type AS TYPE, sequence AS SEQUENCE, line AS LINE, "
           "position AS POSITION, text AS TEXT, attribute AS ATTRIBUTE, message_number AS MESSAGE_NUMBER "
           "FROM main.sbx_errors ORDER BY owner, name, type, sequence",
           "NAME");
    family("SOURCE",
           "SELECT owner AS OWNER, name AS NAME, type AS TYPE, line AS LINE, text AS TEXT FROM main.sbx_source "
           "ORDER BY owner, name, type, line",
           "NAME");
    std::string columns = unionOver(
        schemas,
        "SELECT {O} AS OWNER, m.name AS TABLE_NAME, p.name AS COLUMN_NAME, SBX_TYPE_NAME(p.type) AS DATA_TYPE, "
        "SBX_TYPE_LENGTH(p.type) AS DATA_LENGTH, SBX_TYPE_PRECISION(p.type) AS DATA_PRECISION, "
        "SBX_TYPE_SCALE(p.type) AS DATA_SCALE, CASE WHEN p.\"notnull\" OR p.pk > 0 THEN 'N' ELSE 'Y' END AS NULLABLE, "
        "p.cid + 1 AS COLUMN_ID, p.dflt_value AS DATA_DEFAULT FROM {S}.sqlite_master m, pragma_table_info(m.name, {O}) p "
        "WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite%'");
    if (columns.empty())
        columns = "SELECT NULL AS OWNER, NULL AS TABLE_NAME, NULL AS COLUMN_NAME, NULL AS DATA_TYPE, NULL AS DATA_LENGTH, "
                  "NULL AS DATA_PRECISION, NULL AS DATA_SCALE, NULL AS NULLABLE, NULL AS COLUMN_ID, NULL AS DATA_DEFAULT "
                  "WHERE 0";
    family("TAB_COLUMNS", columns, "TABLE_NAME");
    family("COL_COMMENTS",
           "SELECT owner AS OWNER, table_name AS TABLE_NAME, column_name AS COLUMN_NAME, comments AS COMMENTS "
           "FROM main.sbx_comments WHERE column_name <> ''",
           "TABLE_NAME");
    family("TAB_COMMENTS",
           "SELECT owner AS OWNER, table_name AS TABLE_NAME, 'TABLE' AS TABLE_TYPE, comments AS COMMENTS "
           "FROM main.sbx_comments WHERE column_name = ''",
           "TABLE_NAME");
    std::string tables = unionOver(schemas,
                                   "SELECT {O} AS OWNER, name AS TABLE_NAME, 'SANDBOX' AS TABLESPACE_NAME, NULL AS NUM_ROWS, "
                                   "'VALID' AS STATUS, CASE WHEN g.duration IS NULL THEN 'N' ELSE 'Y' END AS TEMPORARY, "
                                   "g.duration AS DURATION FROM {S}.sqlite_master LEFT JOIN main.sbx_temporary_tables g "
                                   "ON g.owner = {O} AND g.table_name = name WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
    if (tables.empty())
        tables = "SELECT NULL AS OWNER, NULL AS TABLE_NAME, NULL AS TABLESPACE_NAME, NULL AS NUM_ROWS, NULL AS STATUS, "
                 "NULL AS TEMPORARY, NULL AS DURATION WHERE 0";
    family("TABLES", tables, "TABLE_NAME");
    std::string views = unionOver(schemas, "SELECT {O} AS OWNER, name AS VIEW_NAME, sql AS TEXT FROM {S}.sqlite_master WHERE type = 'view'");
    if (views.empty()) views = "SELECT NULL AS OWNER, NULL AS VIEW_NAME, NULL AS TEXT WHERE 0";
    family("VIEWS", views, "VIEW_NAME");
    std::string objects = unionOver(
        schemas,
        "SELECT {O} AS OWNER, name AS OBJECT_NAME, upper(type) AS OBJECT_TYPE, 'VALID' AS STATUS, NULL AS CREATED "
        "FROM {S}.sqlite_master WHERE type IN ('table', 'view', 'index') AND name NOT LIKE 'sqlite%'");
    // the indexes SQLite made for keys declared in CREATE TABLE, by the names USER_INDEXES gives them
    if (!objects.empty()) objects += " UNION ALL " + keyIndexObjects(schemas) + " UNION ALL ";
    objects += "SELECT owner, object_name, object_type, status, created FROM main.sbx_objects UNION ALL "
               "SELECT owner, name, 'SEQUENCE', 'VALID', NULL FROM main.sbx_sequences";
    family("OBJECTS", objects, "OBJECT_NAME");

    DictionaryView users;
    users.base = "USERS";
    users.body = "SELECT username AS USERNAME, user_id AS USER_ID, account_status AS ACCOUNT_STATUS, created AS CREATED "
                 "FROM main.sbx_users";
    users.allFilter = "1";  // every user name is public
    users.userFilter = "USERNAME = USER()";
    users.ownerColumn.clear();  // USER_USERS keeps the name
    createDictionaryView(db, users, names);

    DictionaryView sequences;
    sequences.base = "SEQUENCES";
    sequences.body = "SELECT owner AS SEQUENCE_OWNER, name AS SEQUENCE_NAME, min_value AS MIN_VALUE, max_value AS MAX_VALUE, "
                     "increment_by AS INCREMENT_BY, CASE WHEN cycle_flag THEN 'Y' ELSE 'N' END AS CYCLE_FLAG, "
                     "cache_size AS CACHE_SIZE, COALESCE(last_number + increment_by, min_value) AS LAST_NUMBER "
                     "FROM main.sbx_sequences";
    sequences.ownerColumn = "SEQUENCE_OWNER";
    sequences.objectColumn = "SEQUENCE_NAME";
    createDictionaryView(db, sequences, names);

    // START WITH: where the sequence was started, or restarted by START WITH LIMIT VALUE
    family("TAB_IDENTITY_COLS",
           "SELECT i.owner AS OWNER, i.table_name AS TABLE_NAME, i.column_name AS COLUMN_NAME, "
           "i.generation_type AS GENERATION_TYPE, i.sequence_name AS SEQUENCE_NAME, "
           "'START WITH: ' || COALESCE(s.last_number + s.increment_by, s.min_value) || ', INCREMENT BY: ' || s.increment_by || "
           "', MAX_VALUE: ' || s.max_value || ', MIN_VALUE: ' || s.min_value || ', CYCLE_FLAG: ' || "
           "CASE WHEN s.cycle_flag THEN 'Y' ELSE 'N' END || ', CACHE_SIZE: ' || s.cache_size || ', ORDER_FLAG: N' "
           "AS IDENTITY_OPTIONS FROM main.sbx_identity i LEFT JOIN main.sbx_sequences s "
           "ON s.owner = i.owner AND s.name = i.sequence_name",
           "TABLE_NAME");

    // grants the user gave, received or holds on its objects (PUBLIC's too in ALL_)
    DictionaryView privileges;
    privileges.base = "TAB_PRIVS";
    privileges.body = "SELECT grantee AS GRANTEE, owner AS OWNER, object_name AS TABLE_NAME, grantor AS GRANTOR, "
                      "privilege AS PRIVILEGE, grantable AS GRANTABLE FROM main.sbx_grants WHERE owner <> ''";
    privileges.ownerColumn.clear();
    privileges.allFilter = "USER() IN (GRANTEE, OWNER, GRANTOR) OR GRANTEE = 'PUBLIC'";
    privileges.userFilter = "USER() IN (GRANTEE, OWNER, GRANTOR)";
    createDictionaryView(db, privileges, names);

    // system privileges and roles (stored with no object)
    for (bool roles : {false, true}) {
        DictionaryView v;
        v.base = roles ? "ROLE_PRIVS" : "SYS_PRIVS";
        v.body = std::string("SELECT grantee AS GRANTEE, privilege AS ") + (roles ? "GRANTED_ROLE" : "PRIVILEGE") +
                 ", grantable AS ADMIN_OPTION FROM main.sbx_grants WHERE owner = '' AND privilege " + (roles ? "" : "NOT ") +
                 "IN ('DBA', 'CONNECT', 'RESOURCE')";
        v.ownerColumn.clear();
        v.allFilter = "GRANTEE IN (USER(), 'PUBLIC')";
        v.userFilter = v.allFilter;
        createDictionaryView(db, v, names);
    }

    execOrThrow(db, R"(
CREATE TEMP TABLE IF NOT EXISTS "V$PARAMETER"(NUM INTEGER, NAME TEXT, TYPE INTEGER, VALUE TEXT, DISPLAY_VALUE TEXT,
  ISDEFAULT TEXT, DESCRIPTION TEXT);
CREATE TEMP TABLE IF NOT EXISTS "V$SGA"(NAME TEXT, VALUE INTEGER);
CREATE TEMP TABLE IF NOT EXISTS "V$MYSTAT"(SID INTEGER, "STATISTIC#" INTEGER, VALUE INTEGER);
CREATE TEMP TABLE IF NOT EXISTS "V$SESSTAT"(SID INTEGER, "STATISTIC#" INTEGER, VALUE INTEGER);
CREATE TEMP TABLE IF NOT EXISTS "V$STATNAME"("STATISTIC#" INTEGER, NAME TEXT, CLASS INTEGER);
CREATE TEMP TABLE IF NOT EXISTS "V$SESSION"(SID INTEGER, "SERIAL#" INTEGER, AUDSID INTEGER, USERNAME TEXT,
  STATUS TEXT, CLIENT_INFO TEXT, PROGRAM TEXT);
CREATE TEMP TABLE IF NOT EXISTS "V$VERSION"(BANNER TEXT);
CREATE TEMP TABLE IF NOT EXISTS "V$DATABASE"(NAME TEXT, LOG_MODE TEXT, OPEN_MODE TEXT);
CREATE TEMP TABLE IF NOT EXISTS "V$INSTANCE"(INSTANCE_NAME TEXT, HOST_NAME TEXT, VERSION TEXT, STATUS TEXT);
CREATE TEMP TABLE IF NOT EXISTS SBX_XPLAN(PLAN_TABLE_OUTPUT TEXT);
CREATE TEMP TABLE IF NOT EXISTS PLAN_TABLE(STATEMENT_ID TEXT, PLAN_ID INTEGER, TIMESTAMP TEXT, REMARKS TEXT,
  OPERATION TEXT, OPTIONS TEXT, OBJECT_NODE TEXT, OBJECT_OWNER TEXT, OBJECT_NAME TEXT, OBJECT_ALIAS TEXT,
  OBJECT_INSTANCE INTEGER, OBJECT_TYPE TEXT, OPTIMIZER TEXT, SEARCH_COLUMNS INTEGER, ID INTEGER, PARENT_ID INTEGER,
  DEPTH INTEGER, POSITION INTEGER, COST INTEGER, CARDINALITY INTEGER, BYTES INTEGER, OTHER_TAG TEXT,
  PARTITION_START TEXT, PARTITION_STOP TEXT, PARTITION_ID INTEGER, OTHER TEXT, DISTRIBUTION TEXT, CPU_COST INTEGER,
  IO_COST INTEGER, TEMP_SPACE INTEGER, ACCESS_PREDICATES TEXT, FILTER_PREDICATES TEXT, PROJECTION TEXT, TIME INTEGER,
  QBLOCK_NAME TEXT);
)");
    createSchemaDictionaryViews(db, schemas, names);
    return names;
}

void refreshDynamicTables(sqlite3* db, unsigned flags, SessionContext& ctx, const std::string& banner)
{
    using Rows = std::vector<std::vector<std::string>>;
    if (flags & 1u) {  // v$parameter
        execOrThrow(db, "DELETE FROM temp.\"V$PARAMETER\"");
        long long pageSize = pragmaInt(db, "PRAGMA main.page_size");
        long long cache = pragmaInt(db, "PRAGMA main.cache_size");
        long long cacheBytes = cache < 0 ? -cache * 1024 : cache * pageSize;
        std::string journal = pragmaText(db, "PRAGMA main.journal_mode");
        Rows rows = {
            {"compatible", "2", "11.2.0"},
            {"db_block_size", "3", std::to_string(pageSize)},
            {"db_cache_size", "6", std::to_string(cacheBytes)},
            {"db_files", "3", std::to_string(pragmaInt(db, "SELECT count(*) FROM pragma_database_list"))},
            {"db_name", "2", ctx.store ? ctx.store->name() : ""},
            {"journal_mode", "2", journal},
            {"log_checkpoint_interval", "3", std::to_string(pragmaInt(db, "PRAGMA main.wal_autocheckpoint"))},
            {"nls_date_format", "2", ctx.nlsDateFormat},
            {"nls_language", "2", "AMERICAN"},
            {"nls_territory", "2", ctx.nlsTerritory},
            {"nls_timestamp_format", "2", ctx.nlsTimestampFormat},
            {"optimizer_mode", "2", "ALL_ROWS"},
            {"sort_area_size", "3", std::to_string(cacheBytes)},
            {"synchronous", "3", std::to_string(pragmaInt(db, "PRAGMA main.synchronous"))},
            {"temp_store", "3", std::to_string(pragmaInt(db, "PRAGMA temp_store"))},
        };
        for (auto& [name, value] : ctx.sessionParameters) {
            bool known = false;
            for (auto& r : rows)
                if (r[0] == name) { r[2] = value; known = true; }
            if (!known) rows.push_back({name, "2", value});
        }
        int num = 1;
        for (auto& r : rows) r.insert(r.begin(), std::to_string(num++));
        insertRows(db, "INSERT INTO temp.\"V$PARAMETER\"(NUM, NAME, TYPE, VALUE, DISPLAY_VALUE, ISDEFAULT) VALUES (?, ?, ?, ?, ?4, 'TRUE')",
                   rows);
    }
    if (flags & 2u) {  // v$sga
        execOrThrow(db, "DELETE FROM temp.\"V$SGA\"");
        auto status = [&](int op) {
            int cur = 0, hi = 0;
            sqlite3_db_status(db, op, &cur, &hi, 0);
            return std::to_string(cur);
        };
        insertRows(db, "INSERT INTO temp.\"V$SGA\" VALUES (?, ?)",
                   {{"Fixed Size", status(SQLITE_DBSTATUS_SCHEMA_USED)},
                    {"Variable Size", status(SQLITE_DBSTATUS_STMT_USED)},
                    {"Database Buffers", status(SQLITE_DBSTATUS_CACHE_USED)},
                    {"Redo Buffers", std::to_string(std::stoll(status(SQLITE_DBSTATUS_LOOKASIDE_USED)) * 1200)}});
    }
    auto statRows = [&](SessionStats& s) {
        Rows rows;
        for (int i = 0; i < kStatisticCount; ++i)
            rows.push_back({std::to_string(s.sid), std::to_string(statisticNames()[i].number), std::to_string(s.value[i].load())});
        return rows;
    };
    if ((flags & 4u) && ctx.stats) {  // v$mystat
        execOrThrow(db, "DELETE FROM temp.\"V$MYSTAT\"");
        insertRows(db, "INSERT INTO temp.\"V$MYSTAT\" VALUES (?, ?, ?)", statRows(*ctx.stats));
    }
    if ((flags & 8u) && ctx.store) {  // v$sesstat
        execOrThrow(db, "DELETE FROM temp.\"V$SESSTAT\"");
        Rows all;
        for (auto& s : ctx.store->sessions())
            if (ctx.seesAllSessions || s->username == ctx.sessionUser)
                for (auto& r : statRows(*s)) all.push_back(r);
        insertRows(db, "INSERT INTO temp.\"V$SESSTAT\" VALUES (?, ?, ?)", all);
    }
    if (flags & 16u) {  // v$statname
        execOrThrow(db, "DELETE FROM temp.\"V$STATNAME\"");
        Rows rows;
        for (int i = 0; i < kStatisticCount; ++i) rows.push_back({std::to_string(statisticNames()[i].number), statisticNames()[i].name, "1"});
        insertRows(db, "INSERT INTO temp.\"V$STATNAME\" VALUES (?, ?, ?)", rows);
    }
    if ((flags & 64u) && ctx.store) {  // v$session and friends
        execOrThrow(db, "DELETE FROM temp.\"V$SESSION\"; DELETE FROM temp.\"V$VERSION\"; DELETE FROM temp.\"V$DATABASE\"; "
                        "DELETE FROM temp.\"V$INSTANCE\"");
        Rows rows;
        for (auto& s : ctx.store->sessions())
            if (ctx.seesAllSessions || s->username == ctx.sessionUser)
                rows.push_back({std::to_string(s->sid), "1", std::to_string(s->auditSid), s->username, "ACTIVE",
                                s.get() == ctx.stats ? ctx.clientInfo : "", "tarvex"});
        insertRows(db, "INSERT INTO temp.\"V$SESSION\" VALUES (?, ?, ?, ?, ?, ?, ?)", rows);
        insertRows(db, "INSERT INTO temp.\"V$VERSION\" VALUES (?)", {{banner}});
        insertRows(db, "INSERT INTO temp.\"V$DATABASE\" VALUES (?, 'NOARCHIVELOG', 'READ WRITE')", {{ctx.store->name()}});
        insertRows(db, "INSERT INTO temp.\"V$INSTANCE\" VALUES (?, 'localhost', '11.2.0.1.0', 'OPEN')", {{ctx.store->name()}});
    }
}

}  // namespace tvx::oracle::sandbox
