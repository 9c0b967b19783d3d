// The per-session state that SQL functions and dictionary tables read.
#pragma once

#include <atomic>
#include <map>
#include <utility>
#include <string>

#include "oracle/drivers/sandbox/store/sandbox_store.h"

struct sqlite3;

namespace tvx::oracle::sandbox {

struct SessionContext {
    std::string user;         // the current schema: the owner of what a statement names without one
    std::string sessionUser;  // who logged on (USER); differs from `user` after ALTER SESSION SET CURRENT_SCHEMA
    std::string rightsUser;   // whose privileges apply (CURRENT_USER): the owner of a stored unit running
    std::string nlsTerritory = "AMERICA";  // a session starts in AMERICA; its date formats follow
    std::string nlsDateFormat = "DD-MON-RR";
    std::string nlsTimestampFormat = "DD-MON-RR HH.MI.SSXFF AM";
    std::map<std::string, std::string> sessionParameters;  // ALTER SESSION SET name = value (lower-case names)
    std::string clientInfo;
    std::string clientIdentifier;  // DBMS_SESSION.SET_IDENTIFIER
    std::map<std::string, std::string> contextValues;  // local application contexts: "NAMESPACE\x1fATTRIBUTE" -> value
    std::map<std::string, long long> sequenceCurrent;       // CURRVAL per "OWNER.NAME"
    // INSERT ALL / FIRST: the source row its INTO clauses are at (0 outside one), and the NEXTVAL
    // each source row drew per sequence, so that every INTO of one row sees the same number
    long long multiInsertRow = 0;
    std::map<std::pair<std::string, long long>, long long> multiInsertSequences;
    SessionStats* stats = nullptr;
    SandboxStore* store = nullptr;
    sqlite3* db = nullptr;
    std::atomic<bool> cancelRequested{false};
    bool interruptible = false;
    bool seesAllSessions = false;  // v$session and v$sesstat show other users' sessions (DBA, SELECT ANY DICTIONARY)  // whether a break may interrupt SQLite (not inside a DML of an open transaction)
};

}  // namespace tvx::oracle::sandbox
