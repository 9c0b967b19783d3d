// The translator's rule table: every rule names a phase in order, and the INSERT fast path never
// runs as written a statement in which some rule's trigger stands.
#include <gtest/gtest.h>

#include <algorithm>

#include "oracle/drivers/sandbox/access/identifiers.h"
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"
#include "oracle/drivers/sandbox/sql/sql_translator.h"
#include "oracle/drivers/sandbox/sql/translation_rules.h"

namespace tvx::oracle::sandbox::test {
namespace {

Translation translate(const std::string& sql, const SynonymMap* synonyms = nullptr)
{
    TokenList list = tokenize(sql);
    TranslateOptions options;
    options.currentUser = "U";
    options.synonyms = synonyms;
    options.ownObject = [](const std::string&) { return false; };
    return translateSql(sql, list.tokens, 0, list.tokens.size() - 1, options);
}

bool contains(const std::vector<std::string>& words, const std::string& w)
{
    return std::find(words.begin(), words.end(), w) != words.end();
}

TEST(TranslationRules, PhasesRunInTheirOrder)
{
    std::vector<TranslationRuleInfo> rules = translationRules();
    ASSERT_FALSE(rules.empty());
    for (size_t i = 1; i < rules.size(); ++i)
        EXPECT_LE(static_cast<int>(rules[i - 1].phase), static_cast<int>(rules[i].phase)) << rules[i].name;
    EXPECT_EQ(rules.front().phase, Phase::Check);
    EXPECT_EQ(rules.back().phase, Phase::Final);
}

TEST(TranslationRules, TheInsertFastPathKnowsEveryTrigger)
{
    EXPECT_TRUE(translate("INSERT INTO t VALUES (1, 'a')").identity);
    for (const TranslationRuleInfo& rule : translationRules())
        for (const std::string& trigger : rule.triggers) {
            bool symbol = !trigger.empty() && !std::isalpha(static_cast<unsigned char>(trigger[0]));
            std::string sql = symbol ? "INSERT INTO t VALUES (1 " + trigger + " 2, 'a')" : "INSERT INTO t VALUES (" + trigger + ", 'a')";
            try {
                EXPECT_FALSE(translate(sql).identity) << rule.name << ": " << sql;
            } catch (const TranslationError&) {
                // refused: not run as written either
            }
        }
}

// A rewrite that keeps its own list of the words it acts on is called for by each of them.
TEST(TranslationRules, RewritesWordListsAreTheirTriggers)
{
    const std::pair<const char*, std::vector<std::string>> lists[] = {{"INTERVAL", intervalWords()}};
    for (const auto& [name, words] : lists) {
        std::vector<std::string> triggers;
        for (const TranslationRuleInfo& rule : translationRules())
            if (rule.name == name) triggers = rule.triggers;
        for (const std::string& w : words) EXPECT_NE(std::find(triggers.begin(), triggers.end(), w), triggers.end()) << name << ": " << w;
    }
    // an INSERT of an interval expression is translated, not run as written
    EXPECT_FALSE(translate("INSERT INTO t VALUES ((:a - :b) DAY TO SECOND)").identity);
    EXPECT_FALSE(translate("INSERT INTO t VALUES (-numtodsinterval(1, 'DAY'))").identity);
}

// A clause a rule rewrites calls for that rule; the words that tell a clause from an alias or an
// operand are the table's clause words.
TEST(TranslationRules, KeywordListsAgreeWithTheRuleTable)
{
    for (const TranslationRuleInfo& rule : translationRules())
        for (const std::string& w : rule.clauses) EXPECT_TRUE(contains(rule.triggers, w)) << rule.name << ": " << w;
    for (const std::string& w : plainClauseWords())
        for (const TranslationRuleInfo& rule : translationRules()) EXPECT_FALSE(contains(rule.clauses, w)) << rule.name << ": " << w;
    std::vector<WTok> toks;
    Rewrite r(toks);
    for (const std::string& w : clauseWords()) {
        EXPECT_TRUE(isClauseWord(w)) << w;
        toks = {WTok{TokenKind::Word, w, w, 0, w.size()}};
        // a word no name can take never ends an operand: a minus after it is unary
        if (isReservedWord(w)) {
            EXPECT_FALSE(endsOperand(r, 0)) << w;
        }
    }
    // a column may be called OFFSET: OFFSET - 1 is a difference
    EXPECT_NE(translate("SELECT offset - 1 FROM t").sql.find("SBX_MINUS"), std::string::npos);
}

// A synonym's table keeps the synonym's name as its alias unless a clause follows it.
TEST(TranslationRules, NoClauseWordIsTakenForAnAlias)
{
    SynonymMap synonyms = {{"S", SynonymTarget{"U", "T"}}};
    EXPECT_NE(translate("SELECT * FROM s", &synonyms).sql.find("AS S"), std::string::npos);
    for (const std::string& w : clauseWords()) {
        std::string sql = "SELECT * FROM s " + w;
        try {
            EXPECT_NE(translate(sql, &synonyms).sql.find("AS S"), std::string::npos) << sql;
        } catch (const TranslationError&) {
            // refused as incomplete: taken for no alias either
        }
    }
}

// Arithmetic compares as intervals where it is sorted or grouped, but never in a condition,
// where a collation would keep an index from serving it.
TEST(TranslationRules, ArithmeticIsCollatedOnlyWhereItIsSorted)
{
    EXPECT_EQ(translate("SELECT a FROM t WHERE a = :b + 1 AND a IN (SELECT c - 1 FROM u)").sql.find("COLLATE"), std::string::npos);
    EXPECT_EQ(translate("UPDATE t SET a = a + 1").sql.find("COLLATE"), std::string::npos);
    EXPECT_NE(translate("SELECT a FROM t ORDER BY a - 1").sql.find("COLLATE"), std::string::npos);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
