// The stand-in client library: LOB locators. Amounts and offsets follow the OCI LOB functions:
// UTF-16 code units for a CLOB (standin_utf16.h), bytes for a BLOB or BFILE, offsets from 1.
#include <algorithm>
#include <cstring>

#include "oracle/drivers/fake/fake_lob.h"
#include "standin_handles.h"
#include "standin_utf16.h"

namespace standin {
namespace {

using LocatorPtr = std::shared_ptr<LobLocator>;

struct Call {
    SvcH* svc;
    LobH* lob;
};

std::optional<Call> lobCall(void* svchp, void* locp)
{
    auto* svc = as<SvcH>(svchp, kHtypeSvcCtx);
    auto* h = static_cast<Handle*>(locp);
    if (!svc || !h || (h->type != kDtypeLob && h->type != kDtypeFile)) return std::nullopt;
    return Call{svc, static_cast<LobH*>(h)};
}

// The character set form a LOB call names must be the LOB's own (NCLOB: 2).
sword checkForm(const LobH& lob, ub1 csfrm, void* errhp)
{
    if (lob.lob && lob.lob->kind() == LobKind::Clob && csfrm != lob.form)
        return fail(errhp, 24806, "LOB form mismatch");
    return kSuccess;
}

sword checkReadable(LobH& lob, void* errhp)
{
    if (!lob.lob || !lob.lob->isInitialized()) return fail(errhp, 22275, "invalid LOB locator specified");
    if (lob.type == kDtypeFile && !lob.opened)
        return fail(errhp, 22289, "cannot perform FILEREAD operation on an unopened file or LOB");
    return kSuccess;
}

// Where a piece of a CLOB starts: the cached end of the piece before, or counted afresh.
UnitPosition pieceStart(LobH& lob, ub8 offset)
{
    if (offset == 1 || offset != lob.cachedChar) {
        lob.readCache = lob.lob->read();
        return unitPosition(lob.readCache, offset - 1);
    }
    UnitPosition p;
    p.byte = lob.cachedByte;
    p.midPair = lob.cachedMidPair;
    return p;
}

// Copies up to *charAmtp units of a CLOB from `offset` into the buffer, whole characters as long
// as the amount allows: an amount that ends inside a four-byte character sends its first half.
void readClobPiece(LobH& lob, ub8* byteAmtp, ub8* charAmtp, ub8 offset, char* buf, ub8 bufl)
{
    UnitPosition at = pieceStart(lob, offset);
    const std::string& data = lob.readCache;
    size_t used = 0;
    ub8 units = 0;
    auto put = [&](std::string_view s) {
        if (used + s.size() > bufl) return false;
        std::memcpy(buf + used, s.data(), s.size());
        used += s.size();
        return true;
    };
    size_t pos = at.byte;
    bool mid = at.midPair;
    if (mid && pos < data.size() && *charAmtp > 0 && put(surrogateHalf(std::string_view(data).substr(pos, 4), false))) {
        pos += 4;
        units = 1;
        mid = false;
    }
    while (!mid && pos < data.size() && units < *charAmtp) {
        size_t n = std::min(utf8SequenceBytes(static_cast<unsigned char>(data[pos])), data.size() - pos);
        std::string_view ch = std::string_view(data).substr(pos, n);
        if (n == 4 && units + 1 == *charAmtp) {
            if (put(surrogateHalf(ch, true))) {
                ++units;
                mid = true;
            }
            break;
        }
        if (!put(ch)) break;
        pos += n;
        units += n == 4 ? 2 : 1;
    }
    *byteAmtp = used;
    *charAmtp = units;
    lob.cachedChar = offset + units;
    lob.cachedByte = pos;
    lob.cachedMidPair = mid;
}

void readBlobPiece(LobH& lob, ub8* byteAmtp, ub8 offset, char* buf, ub8 bufl)
{
    if (offset == 1 || offset != lob.cachedChar) lob.readCache = lob.lob->read();
    const std::string& data = lob.readCache;
    size_t at = std::min<size_t>(offset - 1, data.size());
    size_t n = std::min<size_t>({data.size() - at, *byteAmtp, bufl});
    std::memcpy(buf, data.data() + at, n);
    *byteAmtp = n;
    lob.cachedChar = offset + n;
}

bool isClob(const LobH& lob) { return lob.lob && lob.lob->kind() == LobKind::Clob; }

// The sandbox position of a CLOB unit offset. An offset inside a four-byte character cuts it:
// its first half stays, the second is gone.
uint64_t clobPosition(LocatorPtr& inner, uint64_t units)
{
    std::string content = inner->read();
    UnitPosition p = unitPosition(content, units);
    if (!p.midPair) return p.points;
    inner->seek(p.points);
    inner->write(surrogateHalf(std::string_view(content).substr(p.byte, 4), true));
    return p.points + 1;
}

void forgetReads(LobH& lob)
{
    lob.readCache.clear();
    lob.cachedChar = 0;
    lob.cachedMidPair = false;
}

}  // namespace
}  // namespace standin

using namespace standin;

extern "C" {

sword OCILobLocatorIsInit(void*, void*, const void* locp, int* isInitialized)
{
    auto* h = static_cast<const Handle*>(locp);
    if (!h || (h->type != kDtypeLob && h->type != kDtypeFile)) return kInvalidHandle;
    auto* lob = static_cast<const LobH*>(h);
    *isInitialized = lob->lob && lob->lob->isInitialized();
    return kSuccess;
}

sword OCILobGetLength2(void* svchp, void* errhp, void* locp, ub8* lenp)
{
    auto call = lobCall(svchp, locp);
    if (!call) return kInvalidHandle;
    if (sword lost = requireConnected(call->svc, errhp); lost != kSuccess) return lost;
    RoundTrip trip;
    if (!call->lob->lob || !call->lob->lob->isInitialized()) return fail(errhp, 22275, "invalid LOB locator specified");
    try {
        LobLocator& inner = *call->lob->lob;
        *lenp = inner.kind() == LobKind::Clob ? utf16Units(inner.read()) : inner.length();
        return kSuccess;
    } catch (const OracleError& e) {
        return fail(errhp, e);
    }
}

sword OCILobRead2(void* svchp, void* errhp, void* locp, ub8* byteAmtp, ub8* charAmtp, ub8 offset, void* bufp,
                  ub8 bufl, ub1, void*, void*, ub2, ub1 csfrm)
{
    auto call = lobCall(svchp, locp);
    if (!call) return kInvalidHandle;
    if (sword lost = requireConnected(call->svc, errhp); lost != kSuccess) return lost;
    RoundTrip trip;
    if (sword s = checkReadable(*call->lob, errhp); s != kSuccess) return s;
    if (sword s = checkForm(*call->lob, csfrm, errhp); s != kSuccess) return s;
    try {
        if (!isClob(*call->lob)) {
            readBlobPiece(*call->lob, byteAmtp, offset, static_cast<char*>(bufp), bufl);
            return kSuccess;
        }
        if (*charAmtp == 0) *charAmtp = *byteAmtp;
        readClobPiece(*call->lob, byteAmtp, charAmtp, offset, static_cast<char*>(bufp), bufl);
        return kSuccess;
    } catch (const OracleError& e) {
        return fail(errhp, e);
    }
}

sword OCILobWrite2(void* svchp, void* errhp, void* locp, ub8* byteAmtp, ub8* charAmtp, ub8 offset, void* bufp, ub8,
                   ub1, void*, void*, ub2, ub1 csfrm)
{
    auto call = lobCall(svchp, locp);
    if (!call) return kInvalidHandle;
    if (sword lost = requireConnected(call->svc, errhp); lost != kSuccess) return lost;
    RoundTrip trip;
    if (!call->lob->lob || !call->lob->lob->isInitialized()) return fail(errhp, 22275, "invalid LOB locator specified");
    if (sword s = checkForm(*call->lob, csfrm, errhp); s != kSuccess) return s;
    if (call->lob->type == kDtypeFile) return fail(errhp, 22286, "insufficient privileges on file or directory to perform FILEWRITE operation");
    try {
        forgetReads(*call->lob);
        LocatorPtr& inner = call->lob->lob;
        std::string_view data(static_cast<const char*>(bufp), *byteAmtp);
        inner->seek(isClob(*call->lob) ? clobPosition(inner, offset - 1) : offset - 1);
        inner->write(data);
        *charAmtp = isClob(*call->lob) ? utf16Units(data) : 0;
        return kSuccess;
    } catch (const OracleError& e) {
        return fail(errhp, e);
    }
}

sword OCILobTrim2(void* svchp, void* errhp, void* locp, ub8 newlen)
{
    auto call = lobCall(svchp, locp);
    if (!call) return kInvalidHandle;
    if (sword lost = requireConnected(call->svc, errhp); lost != kSuccess) return lost;
    RoundTrip trip;
    if (!call->lob->lob) return fail(errhp, 22275, "invalid LOB locator specified");
    try {
        forgetReads(*call->lob);
        LocatorPtr& inner = call->lob->lob;
        inner->seek(isClob(*call->lob) ? clobPosition(inner, newlen) : newlen);
        inner->truncate();
        return kSuccess;
    } catch (const OracleError& e) {
        return fail(errhp, e);
    }
}

sword OCILobCreateTemporary(void* svchp, void*, void* locp, ub2, ub1 csfrm, ub1 lobtype, int, ub2)
{
    auto call = lobCall(svchp, locp);
    if (!call) return kInvalidHandle;
    RoundTrip trip;
    LobKind kind = lobtype == kTempClob ? LobKind::Clob : LobKind::Blob;
    call->lob->lob = std::make_shared<fake::FakeLob>(kind, std::make_shared<std::string>());
    call->lob->temporary = true;
    call->lob->form = csfrm;
    return kSuccess;
}

sword OCILobFreeTemporary(void* svchp, void*, void* locp)
{
    auto call = lobCall(svchp, locp);
    if (!call) return kInvalidHandle;
    call->lob->lob.reset();
    call->lob->temporary = false;
    return kSuccess;
}

sword OCILobOpen(void* svchp, void*, void* locp, ub1)
{
    auto call = lobCall(svchp, locp);
    if (!call) return kInvalidHandle;
    RoundTrip trip;
    call->lob->opened = true;
    return kSuccess;
}

sword OCILobClose(void* svchp, void*, void* locp)
{
    auto call = lobCall(svchp, locp);
    if (!call) return kInvalidHandle;
    RoundTrip trip;
    call->lob->opened = false;
    return kSuccess;
}

}  // extern "C"
