// A handle to a LOB value on the server: a CLOB or BLOB column of a row, or a temporary LOB of
// the session (a CLOB bind variable).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tvx::oracle {

enum class LobKind { Clob, Blob };

class LobLocator {
public:
    virtual ~LobLocator() = default;

    virtual LobKind kind() const = 0;
    // False until a statement has made the locator point at a LOB (a freshly created bind
    // variable's locator is "null").
    virtual bool isInitialized() const = 0;
    // Length in characters for a CLOB, in bytes for a BLOB.
    virtual uint64_t length() = 0;
    // The whole content: UTF-8 text for a CLOB, raw bytes for a BLOB.
    virtual std::string read() = 0;
    // Writes data at the current position (0-based, in characters for a CLOB) and moves the
    // position past it. Raises OracleError when the locator is not initialised.
    virtual void write(std::string_view data) = 0;
    // Cuts the LOB at the current position.
    virtual void truncate() = 0;
    virtual void seek(uint64_t position) = 0;
    virtual uint64_t position() const = 0;

    // Writes the whole content into a file, created or overwritten. Throws std::runtime_error
    // with a readable message when the file cannot be written.
    void saveToFile(const std::string& path);
    // Replaces the content by the bytes of a file: the LOB then ends where the file ends.
    void loadFromFile(const std::string& path);
};

}  // namespace tvx::oracle
