// An in-memory LOB for the scripted test server. The content lives in a shared buffer, so every
// locator that points at the same LOB (the locators of one table cell fetched twice, or a bind
// variable a statement filled) sees the writes of the others; each locator keeps its own position.
#pragma once

#include <memory>
#include <string>

#include "oracle/lob_locator.h"

namespace tvx::oracle::fake {

// The content of one LOB: UTF-8 text for a CLOB, raw bytes for a BLOB.
using LobContent = std::shared_ptr<std::string>;

class FakeLob : public LobLocator {
public:
    // A locator that points nowhere yet (a fresh bind variable's locator) when content is null.
    explicit FakeLob(LobKind kind, LobContent content = nullptr);

    LobKind kind() const override { return kind_; }
    bool isInitialized() const override { return content_ != nullptr; }
    uint64_t length() override;
    std::string read() override;
    // Writing past the end pads the gap with blanks (CLOB) or zero bytes (BLOB), as the server does.
    void write(std::string_view data) override;
    // Cutting beyond the end fails with ORA-22926, as the server's trim does.
    void truncate() override;
    void seek(uint64_t position) override { position_ = position; }
    uint64_t position() const override { return position_; }

    // Makes the locator point at another LOB (what a statement does to an OUT LOB variable).
    void pointAt(LobContent content);
    const LobContent& content() const { return content_; }

private:
    const std::string& data() const;
    // Byte offset of a position in units of this LOB (characters of a CLOB, bytes of a BLOB).
    size_t byteOffset(uint64_t units) const;
    uint64_t unitsOf(std::string_view bytes) const;

    LobKind kind_;
    LobContent content_;
    uint64_t position_ = 0;
};

}  // namespace tvx::oracle::fake
