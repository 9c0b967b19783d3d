// The handles of one logged-on session, shared by the connection and everything made from it
// (statements, LOB locators), so those stay safe to destroy after the connection has gone.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "oracle/drivers/oci/oci_library.h"
#include "oracle/oracle_error.h"

namespace tvx::oracle::oci {

struct SessionCore {
    explicit SessionCore(std::shared_ptr<const OciLibrary> lib) : library(std::move(lib)), api(library->api()) {}
    ~SessionCore();
    SessionCore(const SessionCore&) = delete;
    SessionCore& operator=(const SessionCore&) = delete;

    std::shared_ptr<const OciLibrary> library;
    const OciApi& api;
    void* env = nullptr;
    void* err = nullptr;
    void* breakErr = nullptr;  // break comes from another thread: its own error handle
    void* server = nullptr;
    void* svc = nullptr;
    void* session = nullptr;
    bool attached = false;
    bool sessionBegun = false;

    std::atomic<bool> lost{false};  // a call failed because the connection is gone
    std::atomic<int> busy{0};       // calls on the server in progress
    std::mutex handleMutex;         // break against closing

    // Throws the error behind a failed call (ERROR, INVALID_HANDLE); passes other statuses
    // through. Marks the session lost when the error says the connection is gone.
    sword check(sword status);
    // After a failed call: marks the session lost when the error code says so or the client
    // has seen the network go (OCI_ATTR_SERVER_STATUS, a local check without a round trip).
    void noteFailure(const OracleError& error);
    // The error record 1 of the error handle after `status`.
    OracleError lastError(sword status, void* errHandle = nullptr);
    // Ends the session and frees every handle; safe to call twice.
    void close();
    bool usable() const { return env != nullptr && sessionBegun; }
    // ORA-03114 when the session is closed or lost.
    void requireUsable() const;
};

// Counts a call on the server for the length of a scope, so a break from another thread is
// sent only while one runs.
class BusyScope {
public:
    explicit BusyScope(SessionCore& core) : core_(core) { ++core_.busy; }
    ~BusyScope() { --core_.busy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    SessionCore& core_;
};

// Errors after which the connection is known to be gone.
bool isConnectionLostError(int code);

}  // namespace tvx::oracle::oci
