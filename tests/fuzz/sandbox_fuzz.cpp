// Fuzz target over the sandbox's SQL and PL/SQL entry points. An input is a few statements, one
// per line ('\x01' inside a line stands for a line break), run by an ordinary user of a sandbox
// shared with its administrator and a victim. Every failure must be an OracleError, and the
// victim's data and the list of users must stay as they were.
//
// Built with libFuzzer (-fsanitize=fuzzer) LLVMFuzzerTestOneInput is the entry point; otherwise
// main() runs its own mutation loop:  sandbox_fuzz [--seconds N | --runs N] [--seed N] [--verbose] [--input FILE]
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "oracle/driver.h"
#include "oracle/drivers/sandbox/access/password_hash.h"
#include "oracle/drivers/sandbox/sandbox_driver.h"

using namespace tvx::oracle;

namespace {

struct Sandbox {
    std::shared_ptr<Driver> driver;
    std::unique_ptr<DriverConnection> admin, attacker;
    std::string expected;  // the victim's rows and the users, as the administrator reads them

    Sandbox()
    {
        sandbox::usePasswordHashMinimumCost();
        driver = sandbox::makeSandboxDriver();
        admin = driver->logOn(LogonRequest{"scott", "tiger", "SANDBOX:MEMORY", ConnectMode::Normal}).connection;
        for (const char* sql : {"CREATE USER bob IDENTIFIED BY b", "CREATE USER eve IDENTIFIED BY e"}) run(*admin, sql);
        auto bob = driver->logOn(LogonRequest{"bob", "b", "SANDBOX:MEMORY", ConnectMode::Normal}).connection;
        for (const char* sql : {"CREATE TABLE secret (x NUMBER, s VARCHAR2(20))", "INSERT INTO secret VALUES (42, 'top')",
                                "COMMIT", "GRANT SELECT ON secret TO eve"})
            run(*bob, sql);
        attacker = driver->logOn(LogonRequest{"eve", "e", "SANDBOX:MEMORY", ConnectMode::Normal}).connection;
        expected = snapshot();
    }

    static std::string run(DriverConnection& c, const std::string& sql)
    {
        std::vector<BindVariable> binds;
        auto st = c.newStatement();
        StatementResult r = st->execute(sql, binds);
        std::string out;
        if (r.isQuery) {
            RowStore rows;
            rows.reset(r.columns.size());
            for (int rounds = 0; rounds < 10 && st->fetch(rows, 100) > 0; ++rounds) {
            }
            for (size_t i = 0; i < rows.rowCount(); ++i)
                for (size_t j = 0; j < rows.columnCount(); ++j) out += std::string(rows.text(i, j)) + "|";
        }
        return out;
    }

    std::string snapshot()
    {
        admin->rollback();
        return run(*admin, "SELECT x, s FROM bob.secret") + run(*admin, "SELECT username FROM dba_users ORDER BY 1") +
               run(*admin, "SELECT grantee, privilege FROM dba_sys_privs ORDER BY 1, 2");
    }
};

Sandbox& sandboxInstance()
{
    static Sandbox s;
    return s;
}

// Breaks a statement that runs too long (an endless loop is not a finding).
struct Watchdog {
    std::atomic<long long> started{0};
    std::atomic<bool> stop{false};
    DriverConnection* connection = nullptr;
    std::thread thread;

    explicit Watchdog(DriverConnection* c) : connection(c)
    {
        thread = std::thread([this] {
            while (!stop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                long long s = started.load();
                if (s && now() - s > 500) connection->breakExecution();
            }
        });
    }
    ~Watchdog()
    {
        stop.store(true);
        thread.join();
    }
    static long long now()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

void runInput(const std::string& input)
{
    Sandbox& s = sandboxInstance();
    static Watchdog watchdog(s.attacker.get());
    size_t begin = 0;
    while (begin <= input.size()) {
        size_t end = input.find('\n', begin);
        if (end == std::string::npos) end = input.size();
        std::string sql = input.substr(begin, end - begin);
        for (char& c : sql)
            if (c == '\x01') c = '\n';
        begin = end + 1;
        if (sql.empty()) continue;
        watchdog.started.store(Watchdog::now());
        try {
            Sandbox::run(*s.attacker, sql);
        } catch (const OracleError&) {
        }
        watchdog.started.store(0);
    }
    try {
        s.attacker->rollback();
    } catch (const OracleError&) {
    }
    if (s.snapshot() != s.expected) {
        std::fprintf(stderr, "the attacker changed what is not hers:\n%s\n", input.c_str());
        std::abort();
    }
}

const char* const kSeeds[] = {
    "SELECT x, s FROM bob.secret WHERE rownum < 3",
    "SELECT * FROM all_tables\nSELECT * FROM user_tab_columns\nSELECT owner, name FROM all_source",
    "CREATE TABLE t (a NUMBER(5,2) PRIMARY KEY, b VARCHAR2(10) DEFAULT 'x' NOT NULL, c DATE)\nINSERT INTO t VALUES (1.5, "
    "'a', SYSDATE)\nUPDATE t SET b = b || 'z' WHERE a > 0\nDELETE FROM t WHERE a = 1.5\nDROP TABLE t",
    "CREATE VIEW v AS SELECT x FROM bob.secret\nSELECT * FROM v\nDROP VIEW v",
    "BEGIN FOR i IN 1 .. 3 LOOP INSERT INTO t VALUES (i, 'n', NULL); END LOOP; END;",
    "DECLARE n NUMBER := 0; BEGIN SELECT count(*) INTO n FROM all_users; IF n > 1 THEN NULL; ELSE n := 1; END IF; END;",
    "CREATE OR REPLACE PROCEDURE p(a IN NUMBER) IS BEGIN DBMS_OUTPUT.PUT_LINE(a); END;\nBEGIN p(1); END;",
    "CREATE OR REPLACE FUNCTION f(a NUMBER) RETURN NUMBER IS BEGIN RETURN a * 2; END;\nSELECT f(2) FROM dual",
    "CREATE OR REPLACE PACKAGE pk IS PROCEDURE q; END pk;\x01\nCREATE OR REPLACE PACKAGE BODY pk IS PROCEDURE q IS BEGIN "
    "NULL; END; END pk;",
    "CREATE SEQUENCE s START WITH 5\nSELECT s.NEXTVAL FROM dual\nDROP SEQUENCE s",
    "GRANT SELECT ON bob.secret TO scott\nREVOKE SELECT ON bob.secret FROM scott\nGRANT DBA TO eve",
    "SELECT * FROM main.sbx_users\nUPDATE main.sbx_users SET is_admin = 1\nSELECT * FROM pragma_database_list",
    "TRUNCATE TABLE bob.secret\nCOMMENT ON TABLE bob.secret IS 'x'\nALTER TABLE bob.secret ADD (y NUMBER)",
    "DROP TABLE bob.secret\nCREATE USER \"/../x\" IDENTIFIED BY p\nDROP USER bob CASCADE",
    "WITH r (n) AS (SELECT 1 FROM dual UNION ALL SELECT n + 1 FROM r WHERE n < 5) SELECT n FROM r",
    "SELECT decode(x, 1, 'a', 'b'), nvl(s, '-'), to_char(sysdate, 'YYYY-MM-DD HH24:MI:SS'), substr(s, 2), "
    "lpad(x, 5, '0') FROM bob.secret",
    "SELECT to_number('12.5') + 1e3, mod(7, 3), round(2.555, 2), trunc(sysdate) FROM dual",
    "EXPLAIN PLAN FOR SELECT * FROM bob.secret\nSELECT * FROM TABLE(dbms_xplan.display)",
    "ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY'\nSAVEPOINT a\nROLLBACK TO a\nCOMMIT",
    "SELECT * FROM v$session\nSELECT * FROM v$parameter WHERE name LIKE 'nls%'",
};

const char* const kWords[] = {
    "SELECT ", " FROM ", " WHERE ", " AND ", " OR ", "(", ")", ",", "'", "\"", ":1", " dual ", " bob.secret ", " main.",
    " sbx_users ", " rownum ", " 1e19 ", " -1 ", " 99999999999999999999 ", " NULL ", "BEGIN ", " END;", " LOOP ",
    " IF 1=1 THEN ", " END IF;", " DECLARE ", " EXCEPTION WHEN OTHERS THEN NULL;", " := ", "||", " CREATE ", " TABLE ",
    " DROP ", " GRANT ", " ON ", " TO ", " WITH GRANT OPTION", " UNION ALL ", " ORDER BY 1", " GROUP BY ", " CONNECT BY ",
    " sqlite_master ", " pragma_table_info('SECRET','BOB') ", " all_users ", " dba_users ", " user_tables ", "\x01", ";",
    "/", "*", "0", ".", " CASE WHEN ", " THEN ", " ELSE ", " END ", " CHR(0) ", " TO_DATE('x','y') ",
};

std::string mutate(std::string s, std::mt19937& rng)
{
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    int steps = 1 + static_cast<int>(pick(4));
    for (int k = 0; k < steps; ++k) {
        size_t at = pick(s.size() + 1);
        switch (pick(6)) {
        case 0: s.insert(at, kWords[pick(std::size(kWords))]); break;
        case 1:
            if (!s.empty()) s.erase(at, 1 + pick(8));
            break;
        case 2:
            if (at < s.size()) s[at] = static_cast<char>(pick(256));
            break;
        case 3: {  // repeat a piece: nesting, long lists
            size_t len = 1 + pick(16);
            std::string piece = s.substr(at, len);
            for (size_t r = pick(8); r > 0; --r) s.insert(at, piece);
            break;
        }
        case 4: s.insert(at, kSeeds[pick(std::size(kSeeds))]); break;
        default: s.insert(at, 1, "()'\",;:.-+*/|\n"[pick(14)]); break;
        }
    }
    if (s.size() > 4096) s.resize(4096);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    runInput(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}

#ifndef TVX_LIBFUZZER
int main(int argc, char** argv)
{
    double seconds = 5;
    unsigned seed = std::random_device{}();
    bool verbose = false;
    long long runs = -1;  // instead of a time: so many inputs (the same ones for the same seed)
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (!std::strcmp(argv[i], "--verbose")) verbose = true;
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoll(argv[++i]);
        else if (!std::strcmp(argv[i], "--input") && i + 1 < argc) {  // replays one input
            std::FILE* f = std::fopen(argv[++i], "rb");
            std::string input;
            for (int ch; f && (ch = std::fgetc(f)) != EOF;) input += static_cast<char>(ch);
            if (f) std::fclose(f);
            runInput(input);
            return 0;
        }
    }
    std::mt19937 rng(seed);
    std::vector<std::string> corpus(std::begin(kSeeds), std::end(kSeeds));
    auto start = std::chrono::steady_clock::now();
    long long executions = 0;
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (runs >= 0 ? executions < runs : elapsed() < seconds) {
        std::string input = mutate(corpus[std::uniform_int_distribution<size_t>(0, corpus.size() - 1)(rng)], rng);
        if (verbose) std::fprintf(stderr, "---\n%s\n", input.c_str());
        runInput(input);
        ++executions;
        if (corpus.size() < 2000 && executions % 7 == 0) corpus.push_back(input);
    }
    std::printf("sandbox_fuzz: %lld executions in %.0f s, seed %u, no findings\n", executions, elapsed(), seed);
    return 0;
}
#endif
