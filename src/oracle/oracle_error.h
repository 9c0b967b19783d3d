// An error reported by the database server (or by a driver in the server's manner).
#pragma once

#include <stdexcept>
#include <string>

namespace tvx::oracle {

class OracleError : public std::runtime_error {
public:
    // code: the ORA- number; message: the whole server text ("ORA-00942: table or view does
    // not exist"); offset: the parse error offset, in characters of the statement text, or -1
    // when the server gave none.
    OracleError(int code, std::string message, int offset = -1)
        : std::runtime_error(message), code_(code), message_(std::move(message)), offset_(offset)
    {
    }

    int code() const { return code_; }
    const std::string& message() const { return message_; }
    int offset() const { return offset_; }

    // Builds the usual "ORA-NNNNN: text" message.
    static OracleError ora(int code, const std::string& text, int offset = -1);
    // ORA-01013, what a call stopped on the user's request ends with.
    static OracleError cancelled() { return ora(1013, "user requested cancel of current operation"); }

private:
    int code_;
    std::string message_;
    int offset_;
};

// Error numbers the program tests by number.
constexpr int kOraCancelled = 1013;
constexpr int kOraInvalidLogon = 1017;
constexpr int kOraNotConnected = 3114;
constexpr int kOraAccountLocked = 28000;
constexpr int kOraPasswordExpired = 28001;
constexpr int kOraPasswordWillExpire = 28002;
constexpr int kOraPasswordGrace = 28011;

}  // namespace tvx::oracle
