#include "oracle/drivers/sandbox/catalog/dictionary_views.h"

#include "oracle/drivers/sandbox/catalog/catalog.h"
#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"

namespace tvx::oracle::sandbox {
namespace {

// `perSchema` once for each schema ({S}: the quoted schema, {O}: its name as a literal), or
// `none` when there is no schema.
std::string overSchemas(const std::vector<std::string>& schemas, const std::string& perSchema, const std::string& none)
{
    std::string out;
    for (const std::string& s : schemas) {
        std::string part = perSchema;
        for (size_t p; (p = part.find("{S}")) != std::string::npos;) part.replace(p, 3, quoteSqlName(s));
        for (size_t p; (p = part.find("{O}")) != std::string::npos;) part.replace(p, 3, quoteSqlText(s));
        // The separator goes only between parts, never before the first.
        out += (out.empty() ? "" : " UNION ALL ") + part;
    }
    return out.empty() ? none : out;
}

// The index SQLite made for a key declared in CREATE TABLE is named for its constraint.
#define INDEX_NAME                                                                                                   \
    "CASE WHEN il.origin IN ('pk', 'u') THEN COALESCE((SELECT c.constraint_name FROM main.sbx_constraints c "        \
    "WHERE c.owner = {O} AND c.table_name = m.name AND c.constraint_type = CASE il.origin WHEN 'pk' THEN 'P' ELSE 'U' END " \
    "AND (SELECT group_concat(column_name, ',') FROM (SELECT column_name FROM main.sbx_cons_columns cc "                 \
    "WHERE cc.owner = c.owner AND cc.constraint_name = c.constraint_name ORDER BY position)) = "                        \
    "(SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_index_info(il.name, {O}) ORDER BY seqno))), il.name) " \
    "ELSE il.name END"

// One row per index on each non-internal table of the schema; names starting with sqlite are left
// out.
const char* const kIndexes =
    "SELECT {O} AS OWNER, " INDEX_NAME " AS INDEX_NAME, 'NORMAL' AS INDEX_TYPE, {O} AS TABLE_OWNER, m.name AS TABLE_NAME, 'TABLE' AS TABLE_TYPE, "
    "CASE WHEN il.\"unique\" THEN 'UNIQUE' ELSE 'NONUNIQUE' END AS UNIQUENESS, 'SANDBOX' AS TABLESPACE_NAME, "
    "'VALID' AS STATUS, CASE WHEN il.partial THEN 'YES' ELSE 'NO' END AS PARTITIONED, 'N' AS GENERATED "
    "FROM {S}.sqlite_master m, pragma_index_list(m.name, {O}) il "
    "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%'";

const char* const kIndColumns =
    "SELECT {O} AS INDEX_OWNER, " INDEX_NAME " AS INDEX_NAME, {O} AS TABLE_OWNER, m.name AS TABLE_NAME, ix.name AS COLUMN_NAME, ix.seqno + 1 AS COLUMN_POSITION, "
    "CASE WHEN ix.\"desc\" THEN 'DESC' ELSE 'ASC' END AS DESCEND "
    "FROM {S}.sqlite_master m, pragma_index_list(m.name, {O}) il, pragma_index_xinfo(il.name, {O}) ix "
    "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%' AND ix.key = 1";

// Only indexes SQLite created for a PRIMARY KEY or UNIQUE clause (origin pk or u), which *_OBJECTS
// would otherwise miss.
const char* const kKeyIndexObjects =
    "SELECT {O} AS OWNER, " INDEX_NAME " AS OBJECT_NAME, 'INDEX' AS OBJECT_TYPE, 'VALID' AS STATUS, NULL AS CREATED "
    "FROM {S}.sqlite_master m, pragma_index_list(m.name, {O}) il "
    "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%' AND il.origin IN ('pk', 'u')";

#undef INDEX_NAME

// Reads the catalog table in main directly, so it needs no per-schema copies.
const char* const kTriggers =
    "SELECT owner AS OWNER, trigger_name AS TRIGGER_NAME, trigger_type AS TRIGGER_TYPE, triggering_event AS TRIGGERING_EVENT, "
    "table_owner AS TABLE_OWNER, base_object_type AS BASE_OBJECT_TYPE, table_name AS TABLE_NAME, "
    "referencing_names AS REFERENCING_NAMES, when_clause AS WHEN_CLAUSE, status AS STATUS, 'PL/SQL' AS ACTION_TYPE "
    "FROM main.sbx_triggers";

// Fills only base, body and the owner and object columns. Which rows each of DBA_/ALL_/USER_ shows
// is left to createDictionaryView's defaults.
void family(sqlite3* db, std::set<std::string>& names, const std::string& base, const std::string& body,
            const std::string& ownerColumn, const std::string& objectColumn)
{
    DictionaryView v;
    v.base = base;
    v.body = body;
    v.ownerColumn = ownerColumn;
    v.objectColumn = objectColumn;
    createDictionaryView(db, v, names);
}

// Views that read no schema: every user sees all of them.
void publicFamily(sqlite3* db, std::set<std::string>& names, const std::string& base, const std::string& body)
{
    DictionaryView v;
    v.base = base;
    v.body = body;
    // No owner column, and "1" as both filters, so ALL_ and USER_ pass every row.
    v.ownerColumn.clear();
    v.allFilter = "1";
    v.userFilter = "1";
    createDictionaryView(db, v, names);
}

}  // namespace

// An empty `none` means no schemas yield an empty string rather than a placeholder query.
std::string keyIndexObjects(const std::vector<std::string>& schemas) { return overSchemas(schemas, kKeyIndexObjects, ""); }

void createSchemaDictionaryViews(sqlite3* db, const std::vector<std::string>& schemas, std::set<std::string>& names)
{
    for (auto& [base, body] : constraintViews()) family(db, names, base, body, "OWNER", "TABLE_NAME");
    // Same columns as kIndexes, but WHERE 0 returns no rows, so the view keeps its shape when
    // there are no schemas.
    const std::string noIndex =
        "SELECT NULL AS OWNER, NULL AS INDEX_NAME, NULL AS INDEX_TYPE, NULL AS TABLE_OWNER, NULL AS TABLE_NAME, "
        "NULL AS TABLE_TYPE, NULL AS UNIQUENESS, NULL AS TABLESPACE_NAME, NULL AS STATUS, NULL AS PARTITIONED, "
        "NULL AS GENERATED WHERE 0";
    family(db, names, "INDEXES", overSchemas(schemas, kIndexes, noIndex), "OWNER", "TABLE_NAME");
    family(db, names, "IND_COLUMNS",
           overSchemas(schemas, kIndColumns,
                       "SELECT NULL AS INDEX_OWNER, NULL AS INDEX_NAME, NULL AS TABLE_OWNER, NULL AS TABLE_NAME, "
                       "NULL AS COLUMN_NAME, NULL AS COLUMN_POSITION, NULL AS DESCEND WHERE 0"),
           "INDEX_OWNER", "TABLE_NAME");
    // Trigger names are per owner, so TRIGGER_NAME is the object column.
    family(db, names, "TRIGGERS", kTriggers, "OWNER", "TRIGGER_NAME");
    // ALL_: the public synonyms, the user's own, and those for objects the user may see
    DictionaryView synonyms;
    synonyms.base = "SYNONYMS";
    synonyms.body = "SELECT owner AS OWNER, synonym_name AS SYNONYM_NAME, table_owner AS TABLE_OWNER, table_name AS TABLE_NAME, "
                    "db_link AS DB_LINK FROM main.sbx_synonyms ORDER BY owner, synonym_name";
    // SYNONYMS keeps the default owner column and sets only its ALL_ filter.
    synonyms.objectColumn = "SYNONYM_NAME";
    synonyms.allFilter = "OWNER IN ('PUBLIC', USER()) OR SBX_MAY_SEE(OWNER, SYNONYM_NAME) OR SBX_MAY_SEE(TABLE_OWNER, TABLE_NAME)";
    createDictionaryView(db, synonyms, names);
    // Three fixed rows that every user sees.
    publicFamily(db, names, "TABLESPACES",
                 "SELECT 'SYSTEM' AS TABLESPACE_NAME, 4096 AS BLOCK_SIZE, 'ONLINE' AS STATUS, 'PERMANENT' AS CONTENTS, "
                 "'LOGGING' AS LOGGING UNION ALL SELECT 'SANDBOX', 4096, 'ONLINE', 'PERMANENT', 'LOGGING' "
                 "UNION ALL SELECT 'TEMP', 4096, 'ONLINE', 'TEMPORARY', 'NOLOGGING'");
    // Made directly as one TEMP view with no DBA_/ALL_/USER_ prefixes, so its name is added to
    // `names` by hand below.
    execOrThrow(db, "CREATE TEMP VIEW DATABASE_PROPERTIES AS SELECT column1 AS PROPERTY_NAME, column2 AS PROPERTY_VALUE, "
                    "column3 AS DESCRIPTION FROM (VALUES ('DEFAULT_TEMP_TABLESPACE', 'TEMP', 'Name of default temporary tablespace'), "
                    "('DEFAULT_PERMANENT_TABLESPACE', 'SANDBOX', 'Name of default permanent tablespace'), "
                    "('DBTIMEZONE', '+00:00', 'DB time zone'), ('NLS_LANGUAGE', 'AMERICAN', 'Language'), "
                    "('NLS_TERRITORY', 'AMERICA', 'Territory'), ('NLS_CHARACTERSET', 'AL32UTF8', 'Character set'), "
                    "('NLS_NCHAR_CHARACTERSET', 'AL16UTF16', 'NCHAR Character set'), "
                    "('NLS_RDBMS_VERSION', '11.2.0.1.0', 'RDBMS version for NLS parameters'))");
    // filled with V$PARAMETER before a statement that reads it
    execOrThrow(db, "CREATE TEMP VIEW NLS_SESSION_PARAMETERS AS SELECT upper(NAME) AS PARAMETER, VALUE FROM temp.\"V$PARAMETER\" "
                    "WHERE NAME LIKE 'nls\\_%' ESCAPE '\\'");
    createSessionViews(db, names);
    // These two views were made outside createDictionaryView, so their names are recorded here.
    names.insert("DATABASE_PROPERTIES");
    names.insert("NLS_SESSION_PARAMETERS");
}

}  // namespace tvx::oracle::sandbox
