// The translator's rule table: every rule names a phase in order, and the INSERT fast path never
// runs as written a statement in which some rule's trigger stands.
#include <gtest/gtest.h>

#include "oracle/drivers/sandbox/sql/sql_lexer.h"
#include "oracle/drivers/sandbox/sql/sql_translator.h"
#include "oracle/drivers/sandbox/sql/translation_rules.h"

namespace tvx::oracle::sandbox::test {
namespace {

Translation translate(const std::string& sql)
{
    TokenList list = tokenize(sql);
    TranslateOptions options;
    options.currentUser = "U";
    return translateSql(sql, list.tokens, 0, list.tokens.size() - 1, options);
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

}  // namespace
}  // namespace tvx::oracle::sandbox::test
