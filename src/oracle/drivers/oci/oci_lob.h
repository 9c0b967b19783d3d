// A LOB locator of the client library: a (N)CLOB, BLOB or BFILE of a fetched row, a bind
// variable's locator, or a temporary LOB.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "oracle/drivers/oci/oci_core.h"
#include "oracle/lob_locator.h"

namespace tvx::oracle::oci {

class OciLob : public LobLocator {
public:
    // sqlt: kSqltClob, kSqltBlob or kSqltBfile; form: kFormNchar for an NCLOB.
    OciLob(std::shared_ptr<SessionCore> core, void* locator, ub2 sqlt, ub1 form, bool temporary);
    ~OciLob() override;
    OciLob(const OciLob&) = delete;
    OciLob& operator=(const OciLob&) = delete;

    // A fresh descriptor that points nowhere until a statement fills it.
    static std::shared_ptr<OciLob> allocate(std::shared_ptr<SessionCore> core, ub2 sqlt, ub1 form);
    // A temporary LOB of the session holding `content`.
    static std::shared_ptr<OciLob> temporary(std::shared_ptr<SessionCore> core, ub2 sqlt, std::string_view content);
    // A descriptor of this session for the given type, for a define or bind array.
    static void* newDescriptor(SessionCore& core, ub2 sqlt);

    LobKind kind() const override { return sqlt_ == kSqltClob ? LobKind::Clob : LobKind::Blob; }
    bool isInitialized() const override;
    uint64_t length() override;
    std::string read() override;
    void write(std::string_view data) override;
    void truncate() override;
    void seek(uint64_t position) override { position_ = position; }
    uint64_t position() const override { return position_; }

    // The first `chars` UTF-16 units of a CLOB in one round trip (the text a fetched cell shows),
    // without a character that would be cut. Positions and lengths of a CLOB count UTF-16 units
    // too, as the server does.
    std::string readPrefix(size_t chars);

    bool belongsTo(const SessionCore& core) const { return core_.get() == &core; }
    // Where a bind keeps the locator pointer.
    void** locatorSlot() { return &locator_; }
    ub2 sqlt() const { return sqlt_; }

private:
    void requireInitialized() const;
    std::string readAll();

    std::shared_ptr<SessionCore> core_;
    void* locator_;
    ub2 sqlt_;
    ub1 form_;
    bool temporary_;
    uint64_t position_ = 0;
};

}  // namespace tvx::oracle::oci
