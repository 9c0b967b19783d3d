#include "engine/autotrace.h"

#include "engine/oracle_script.h"
#include "text/vx_str_utils.h"

namespace tvx {

const char* const AutoTraceSession::kStatisticsQuery =
    "SELECT b.name, a.value  FROM v$sesstat a,       (SELECT statistic#, name          FROM v$statname "
    "        WHERE NAME IN                 ('recursive calls',                  'db block gets', "
    "                 'consistent gets',                  'physical reads',                  'redo size', "
    "                 'bytes sent via SQL*Net to client',                  'bytes received via SQL*Net from "
    "client',                  'SQL*Net roundtrips to/from client',                  'sorts (memory)', "
    "                 'sorts (disk)'                 )) b WHERE a.sid = :1 AND a.statistic# = b.statistic#";

AutoTraceSession::AutoTraceSession(const oracle::Session& main) : query_(&session_)
{
    session_.LogonUsername = main.LogonUsername;
    session_.LogonPassword = main.LogonPassword;
    session_.LogonDatabase = main.LogonDatabase;
    session_.ConnectAs = main.ConnectAs;
    session_.setDriver(main.driver());
    session_.logOn();
}

AutoTraceSession::~AutoTraceSession()
{
    try {
        query_.close();
        session_.logOff();
    } catch (...) {
    }
}

void AutoTraceSession::QueryStatistics()
{
    query_.deleteVariables();
    query_.setSQL(kStatisticsQuery);
    query_.declareVariable("1", oracle::otString);
    query_.setVariable("1", oracle::Value::text(sid_));
    query_.execute();
}

void AutoTraceSession::TakeSnapshot(TVxOracleScript& engine)
{
    oracle::Query& q = engine.StatementQuery();
    q.close();
    q.deleteVariables();
    q.setSQL("SELECT sid FROM sys.v_$mystat WHERE rownum < 2");
    q.execute();
    sid_ = q.recordCount() > 0 ? std::string(q.fieldText(0)) : std::string();
    q.close();

    QueryStatistics();
    snapshot_.clear();
    for (query_.first(); !query_.eof(); query_.next())
        snapshot_.push_back(oracle::Value::text(std::string(query_.fieldText(1))).asInteger());
}

std::string AutoTraceSession::StatisticsDifference()
{
    QueryStatistics();
    std::string text;
    size_t i = 0;
    for (query_.first(); !query_.eof(); query_.next(), ++i) {
        int64_t value = oracle::Value::text(std::string(query_.fieldText(1))).asInteger();
        int64_t before = i < snapshot_.size() ? snapshot_[i] : 0;
        text += PadRight(query_.fieldText(0), 42) + std::to_string(value - before) + "\r\n";
    }
    return text;
}

namespace {

void writePlan(TVxOracleScript& engine)
{
    engine.WriteSpacer();
    engine.WriteLine("План выполнения:", clNavy);
    engine.WriteLine(std::string(50, '-'), clNavy);
    try {
        oracle::Session& session = engine.ConnectedSession();
        std::string id = session.auditSessionId();
        oracle::Query& q = engine.StatementQuery();
        auto run = [&q](const std::string& sql) {
            q.close();
            q.deleteVariables();
            q.setSQL(sql);
            q.execute();
        };
        run("DELETE FROM plan_table WHERE statement_id='" + id + "'");
        run("EXPLAIN PLAN SET STATEMENT_ID='" + id + "' FOR " + engine.CurrentCommand->Text());
        if (engine.ServerVersion > 1000000000) {
            run("SELECT plan_table_output FROM TABLE (dbms_xplan.display)");
        } else {
            run("SELECT id||'  '||parent_id||'  '||LPAD(' ',2*(LEVEL-1))||operation||DECODE(other_tag,NULL,'','*')||"
                "DECODE(options,NULL,'',' ('||options||')')||DECODE(object_name,NULL,'',' OF '||object_name||'')||"
                "DECODE(object_type,NULL,'',' ('||object_type||')')||DECODE(id,0,DECODE(optimizer,NULL,'',' "
                "Optimizer='||optimizer))||DECODE(cost,NULL,'',' (Cost='||cost||DECODE(cardinality,NULL,'',' "
                "Card='||cardinality)||DECODE(bytes,NULL,'',' Bytes='||bytes)||')') FROM plan_table START WITH id=0 "
                "AND statement_id='" + id + "' CONNECT BY PRIOR id=parent_id AND statement_id='" + id +
                "' ORDER BY id,position");
        }
        for (q.first(); !q.eof(); q.next()) {
            engine.WriteLine(q.fieldText(0), clNavy);
        }
        q.close();
    } catch (const oracle::OracleError& e) {
        engine.WriteLine("Ошибка: " + e.message(), clRed);
    }
}

}  // namespace

void WriteAutoTraceReport(TVxOracleScript& engine, bool statistics, bool plan)
{
    std::string stats;
    if (statistics && engine.trace())
        stats = engine.trace()->StatisticsDifference();
    if (plan)
        writePlan(engine);
    if (statistics && engine.trace()) {
        engine.WriteSpacer();
        engine.WriteLine("Статистика:", clNavy);
        engine.WriteLine(std::string(50, '-'), clNavy);
        engine.WriteLine(TrimRight(stats), clNavy);
    }
}

}  // namespace tvx
