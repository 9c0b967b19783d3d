// PL/SQL in the sandbox: a million-iteration loop next to SQLite computing the same sum with a
// recursive CTE, a row trigger on a 100,000-row INSERT ... SELECT against the same statement
// without it, FORALL INSERT of 100,000 rows from a collection against that INSERT ... SELECT, and
// BULK COLLECT of a million rows. (DBMS_OUTPUT through the engine: bench/plsql_output.sh.)
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "oracle/drivers/sandbox/access/password_hash.h"
#include "oracle/drivers/sandbox/sandbox_driver.h"

namespace {

using namespace tvx::oracle;

std::unique_ptr<DriverConnection> sandboxConnection()
{
    sandbox::usePasswordHashMinimumCost();
    static std::shared_ptr<Driver> driver = sandbox::makeSandboxDriver();
    return driver->logOn(LogonRequest{"bench", "bench", "SANDBOX:MEMORY", ConnectMode::Normal}).connection;
}

void run(DriverConnection& c, const std::string& sql, std::vector<BindVariable> binds = {})
{
    auto st = c.newStatement();
    st->execute(sql, binds);
}

// The sum of the multiples of 3 up to a million, as a PL/SQL FOR loop.
void BM_PlsqlForLoopMillion(benchmark::State& state)
{
    auto c = sandboxConnection();
    std::string sum;
    for (auto _ : state) {
        std::vector<BindVariable> binds(1);
        binds[0].name = "S";
        binds[0].type = otFloat;
        auto st = c->newStatement();
        st->execute("DECLARE s NUMBER := 0; BEGIN FOR i IN 1..1000000 LOOP IF MOD(i, 3) = 0 THEN s := s + i; END IF; "
                    "END LOOP; :s := s; END;",
                    binds);
        sum = binds[0].value.asText();
    }
    state.SetLabel("sum " + sum);
}
BENCHMARK(BM_PlsqlForLoopMillion)->Unit(benchmark::kMillisecond);

// The same sum computed by SQLite itself.
void BM_SqliteRecursiveCteMillion(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    long long sum = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000000) "
                           "SELECT SUM(CASE WHEN i % 3 = 0 THEN i ELSE 0 END) FROM c",
                           -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) sum = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    state.SetLabel("sum " + std::to_string(sum));
}
BENCHMARK(BM_SqliteRecursiveCteMillion)->Unit(benchmark::kMillisecond);

// INSERT ... SELECT of 100,000 rows; with range(0) = 1 a row trigger changes each row's :NEW.
void BM_InsertSelectRowTrigger(benchmark::State& state)
{
    auto c = sandboxConnection();
    static int run_ = 0;  // the library may call this more than once: fresh tables each time
    std::string n = std::to_string(state.range(0)) + "_" + std::to_string(++run_);
    run(*c, "CREATE TABLE src" + n + " (id NUMBER, name VARCHAR2(30), amount NUMBER)");
    run(*c, "INSERT INTO src" + n + " WITH n(i) AS (SELECT 1 FROM dual UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "SELECT i, 'name ' || i, i * 2 FROM n");
    run(*c, "COMMIT");
    run(*c, "CREATE TABLE dst" + n + " (id NUMBER, name VARCHAR2(30), amount NUMBER)");
    if (state.range(0))
        run(*c, "CREATE OR REPLACE TRIGGER dst_row" + n + " BEFORE INSERT ON dst" + n + " FOR EACH ROW BEGIN "
                ":new.amount := :new.amount + 1; END;");
    for (auto _ : state) {
        run(*c, "INSERT INTO dst" + n + " SELECT * FROM src" + n);
        state.PauseTiming();
        run(*c, "ROLLBACK");
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) ? "with row trigger" : "without trigger");
}
BENCHMARK(BM_InsertSelectRowTrigger)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 100,000 rows from a collection by FORALL (range(0) = 1) next to INSERT ... SELECT of the
// same rows (range(0) = 0); filling the collection is not timed.
void BM_ForallInsert(benchmark::State& state)
{
    auto c = sandboxConnection();
    static int run_ = 0;
    std::string n = std::to_string(state.range(0)) + "_" + std::to_string(++run_);
    run(*c, "CREATE TABLE fsrc" + n + " (id NUMBER, name VARCHAR2(30), amount NUMBER)");
    run(*c, "INSERT INTO fsrc" + n + " WITH n(i) AS (SELECT 1 FROM dual UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "SELECT i, 'name ' || i, i * 2 FROM n");
    run(*c, "CREATE TABLE fdst" + n + " (id NUMBER, name VARCHAR2(30), amount NUMBER)");
    run(*c, "COMMIT");
    run(*c, "CREATE OR REPLACE PACKAGE fbench" + n + " IS TYPE rows_t IS TABLE OF fsrc" + n + "%ROWTYPE; r rows_t; END;");
    run(*c, "BEGIN SELECT * BULK COLLECT INTO fbench" + n + ".r FROM fsrc" + n + "; END;");
    for (auto _ : state) {
        if (state.range(0))
            run(*c, "DECLARE r fbench" + n + ".rows_t := fbench" + n + ".r; BEGIN FORALL i IN 1 .. r.COUNT INSERT INTO fdst" + n +
                    " VALUES (r(i).id, r(i).name, r(i).amount); END;");
        else
            run(*c, "INSERT INTO fdst" + n + " SELECT * FROM fsrc" + n);
        state.PauseTiming();
        run(*c, "ROLLBACK");
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) ? "FORALL INSERT" : "INSERT ... SELECT");
}
BENCHMARK(BM_ForallInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The bytes the heap has handed out and not had back.
double heapInUse()
{
    struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// The heap a million collected rows hold, kept in a package variable past their block, and that
// per byte of their text.
void heldByCollection(benchmark::State& state, DriverConnection& c, const std::string& table, double text)
{
    run(c, "CREATE OR REPLACE PACKAGE bkeep IS TYPE t IS TABLE OF " + table + "%ROWTYPE; r t; END;");
    run(c, "BEGIN bkeep.r := NULL; END;");
    double before = heapInUse();
    run(c, "BEGIN SELECT * BULK COLLECT INTO bkeep.r FROM " + table + "; END;");
    double held = heapInUse() - before;
    run(c, "BEGIN bkeep.r.DELETE; END;");
    state.counters["held_bytes"] = held;
    state.counters["held_per_text_byte"] = held / text;
}

// A million rows of two columns into a collection of records; the label gives the rows' text
// (the bytes of their values as text), the counters the heap the collection holds. Peak memory:
// run it under /usr/bin/time -v, and BM_BulkCollectMillionTableOnly for the same process without
// the collection (building the table may peak higher than the collection then).
void bulkCollectMillion(benchmark::State& state, bool collect)
{
    auto c = sandboxConnection();
    static int run_ = 0;  // the library may call this more than once: a fresh table each time
    std::string t = "bsrc" + std::to_string(++run_);
    run(*c, "CREATE TABLE " + t + " (id NUMBER, name VARCHAR2(30))");
    run(*c, "INSERT INTO " + t + " WITH n(i) AS (SELECT 1 FROM dual UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
            "SELECT i, 'name ' || i FROM n");
    run(*c, "COMMIT");
    std::string count, bytes;
    for (auto _ : state) {
        std::vector<BindVariable> binds(1);
        binds[0].name = "N";
        binds[0].type = otFloat;
        auto st = c->newStatement();
        if (collect)
            st->execute("DECLARE TYPE t IS TABLE OF " + t + "%ROWTYPE; r t; BEGIN SELECT * BULK COLLECT INTO r FROM " + t +
                            "; :n := r.COUNT; END;",
                        binds);
        else
            st->execute("BEGIN SELECT COUNT(*) INTO :n FROM " + t + "; END;", binds);
        count = binds[0].value.asText();
    }
    std::vector<BindVariable> binds(1);
    binds[0].name = "B";
    binds[0].type = otFloat;
    c->newStatement()->execute("BEGIN SELECT SUM(LENGTH(id) + LENGTH(name)) INTO :b FROM " + t + "; END;", binds);
    if (collect) heldByCollection(state, *c, t, binds[0].value.asFloat());
    state.SetLabel("rows " + count + ", text " + binds[0].value.asText() + " bytes");
}

void BM_BulkCollectMillion(benchmark::State& state) { bulkCollectMillion(state, true); }
BENCHMARK(BM_BulkCollectMillion)->Unit(benchmark::kMillisecond);

void BM_BulkCollectMillionTableOnly(benchmark::State& state) { bulkCollectMillion(state, false); }
BENCHMARK(BM_BulkCollectMillionTableOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
