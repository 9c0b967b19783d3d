// The logon history in memory.
#include <gtest/gtest.h>

#include "data/logon_history.h"

namespace tvx::testing {
namespace {

TEST(LogonHistory, EntriesFollowUserDatabaseAndMode)
{
    THistoryItems items;
    EXPECT_EQ(items.FindOrAdd("", "x", "", "DB"), nullptr);
    THistoryItem* first = items.FindOrAdd("scott", "tiger", "", "orcl");
    EXPECT_EQ(first->DisplayText(), "scott@orcl");
    THistoryItem* again = items.FindOrAdd("SCOTT", "lion", "", "ORCL");
    EXPECT_EQ(again, first) << "letter case does not make a new entry";
    EXPECT_EQ(first->UserName, "SCOTT");
    EXPECT_EQ(first->Password, "lion");
    THistoryItem* dba = items.FindOrAdd("scott", "tiger", "SYSDBA", "orcl");
    EXPECT_NE(dba, first);
    EXPECT_EQ(dba->DisplayText(), "scott@orcl as SYSDBA");
    EXPECT_EQ(items.Count(), 2);
}

TEST(LogonHistory, AWholeConnectStringIsSplitIntoTheEntry)
{
    THistoryItems items;
    THistoryItem* item = items.FindOrAdd("sys/secret@prod as sysdba", "", "", "");
    EXPECT_EQ(item->UserName, "sys");
    EXPECT_EQ(item->Password, "secret");
    EXPECT_EQ(item->Database, "prod");
    EXPECT_EQ(item->Mode, "SYSDBA");
    EXPECT_EQ(items.FindOrAdd("SYS", "other", "SYSDBA", "PROD"), item);
}

}  // namespace
}  // namespace tvx::testing
