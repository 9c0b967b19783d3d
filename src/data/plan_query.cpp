#include "data/plan_query.h"

#include "oracle/query.h"
#include "oracle/session.h"

namespace tvx {

namespace {

const char* const kSelPlan8 =
    "          SELECT id || '  ' || parent_id || '  ' ||\r\n"
    "                 LPAD(' ', 2 * (LEVEL-1)) || operation ||\r\n"
    "                 DECODE(other_tag, NULL, '', '*') ||\r\n"
    "                 DECODE(options, NULL, '', ' (' || options || ')') || \r\n"
    "                 DECODE(object_name, NULL, '', ' OF ' || object_name || '') ||\r\n"
    "                 DECODE(object_type, NULL, '', ' (' || object_type || ')') || \r\n"
    "                 DECODE(id, 0, DECODE(optimizer, NULL, '', ' Optimizer=' || optimizer)) ||\r\n"
    "                 DECODE(cost, NULL, '', ' (Cost=' || cost || \r\n"
    "                 DECODE(cardinality, NULL, '', ' Card=' || cardinality ) ||\r\n"
    "                 DECODE(bytes, NULL, '', ' Bytes=' || bytes) || ')' )\r\n"
    "            FROM plan_table\r\n"
    "      START WITH id = 0 AND statement_id = :1\r\n"
    "CONNECT BY PRIOR id = parent_id AND statement_id = :1\r\n"
    "        ORDER BY id, position";

void run(oracle::Query& query, const std::string& sql, const std::string* statementId)
{
    query.close();
    query.deleteVariables();
    query.setSQL(sql);
    if (statementId) {
        query.declareVariable("1", oracle::otString);
        query.setVariable("1", oracle::Value::text(*statementId));
    }
    query.execute();
}

void readFirstColumn(oracle::Query& query, std::vector<std::string>& lines)
{
    for (size_t r = 0; r < query.recordCount(); ++r)
        lines.push_back(query.rows().isNull(r, 0) ? std::string() : std::string(query.rows().text(r, 0)));
}

}  // namespace

void ExplainPlan(oracle::Session& session, int serverVersion, const std::string& statement,
                 std::vector<std::string>& lines)
{
    oracle::Query query(&session);
    if (serverVersion <= 1000000000) {
        const std::string id = session.auditSessionId();
        run(query, "DELETE FROM plan_table WHERE statement_id = :1", &id);
        run(query, "EXPLAIN PLAN SET statement_id = '" + id + "' FOR " + statement, nullptr);
        run(query, kSelPlan8, &id);
    } else {
        run(query, "EXPLAIN PLAN FOR " + statement, nullptr);
        run(query, "SELECT * FROM TABLE(dbms_xplan.display)", nullptr);
    }
    readFirstColumn(query, lines);
    query.close();
}

}  // namespace tvx
