// The REGEXP_ functions on patterns and texts that would exhaust a backtracking matcher: each
// ends with an answer or an Oracle error, and a break of the session ends a long match.
#include <chrono>
#include <thread>

#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class RegexpBoundsTest : public PlsqlTest {};

TEST_F(RegexpBoundsTest, LongTextsAndNestedQuantifiersEnd)
{
    // a recursive matcher overflows its stack on these
    EXPECT_EQ(value("SELECT CASE WHEN regexp_like(rpad('a', 16000, 'a'), '(a|b)*c') THEN 1 ELSE 0 END FROM dual"), "0");
    EXPECT_EQ(value("SELECT regexp_count(rpad('ab', 32000, 'ab'), '(a|b)*?b') FROM dual"), "16000");
    EXPECT_EQ(value("SELECT length(regexp_replace(rpad('a', 32000, 'a'), '(a|b)', 'xy')) FROM dual"), "64000");
    EXPECT_EQ(value("SELECT CASE WHEN regexp_like(rpad('a', 40, 'a'), '(a+)+$') THEN 1 ELSE 0 END FROM dual"), "1");
    // exponential backtracking: the match limit answers
    OracleError e = error("SELECT CASE WHEN regexp_like(rpad('a', 40, 'a') || 'b', '(a+)+$') THEN 1 ELSE 0 END FROM dual");
    EXPECT_EQ(e.code(), 12723);
    EXPECT_EQ(error("BEGIN IF regexp_like(rpad('a', 40, 'a') || '!', '^(a|a?)+$') THEN NULL; END IF; END;").code(), 12723);
}

TEST_F(RegexpBoundsTest, ABreakEndsALongMatch)
{
    // each search is short of the match limit, but there are 200,000 of them
    std::thread breaker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        connection->breakExecution();
    });
    OracleError e = error("SELECT regexp_count(rpad('a', 200000, 'a'), 'a*[bc]') FROM dual");
    breaker.join();
    EXPECT_EQ(e.code(), 1013);
    EXPECT_EQ(value("SELECT regexp_count('abcabc', 'b') FROM dual"), "2");  // the session goes on
}

TEST_F(RegexpBoundsTest, OracleSyntaxOnPcre)
{
    const char* const cases[][2] = {
        {"SELECT regexp_substr('Ab 12 Cd', '[[:digit:]]+') FROM dual", "12"},
        {"SELECT regexp_replace('Привет мир', '(\\w+) (\\w+)', '\\2 \\1') FROM dual", "мир Привет"},
        {"SELECT regexp_instr('abcабв', 'Б', 1, 1, 0, 'i') FROM dual", "5"},
        {"SELECT regexp_count('a#b c', 'a# b', 1, 'x') FROM dual", "1"},  // x drops blanks only: # stays
        {"SELECT regexp_substr('résumé', '[[=s=]]u') FROM dual", "su"},  // the class of its letter alone
        {"SELECT regexp_count('ab' || chr(10), 'b$') FROM dual", "0"},  // $ is the end of the text
        {"SELECT regexp_count('ab' || chr(10) || 'cb', 'b$', 1, 'm') FROM dual", "2"},
        {"SELECT regexp_count('a' || chr(10) || 'b', 'a.b', 1, 'n') FROM dual", "1"},
        {"SELECT regexp_instr('xyz', 'y', 1, 1, 1) FROM dual", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(value(c[0]), c[1]);
    }
    EXPECT_EQ(error("SELECT regexp_substr('a', '(a') FROM dual").code(), 12725);
    EXPECT_EQ(error("SELECT regexp_substr('a', '[a') FROM dual").code(), 12726);
    EXPECT_EQ(error("SELECT regexp_substr('a', '[[:nosuch:]]') FROM dual").code(), 12729);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
