// The stand-in client library: LOB locators. Amounts and offsets follow the OCI LOB functions:
// characters for a CLOB, bytes for a BLOB or BFILE, offsets from 1.
#include <algorithm>
#include <cstring>

#include "oracle/drivers/fake/fake_lob.h"
#include "standin_handles.h"

namespace standin {
namespace {

size_t sequenceBytes(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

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

// Copies the piece at `offset` (in units) into the buffer: whole characters only for a CLOB.
void readPiece(LobH& lob, bool clob, ub8* byteAmtp, ub8* charAmtp, ub8 offset, char* buf, ub8 bufl)
{
    if (offset == 1 || offset != lob.cachedChar) {
        lob.readCache = lob.lob->read();
        lob.cachedChar = 1;
        lob.cachedByte = 0;
    }
    const std::string& data = lob.readCache;
    size_t at = clob ? lob.cachedByte : std::min<size_t>(offset - 1, data.size());
    size_t end = at;
    ub8 units = 0;
    if (clob) {
        while (end < data.size() && units < *charAmtp) {
            size_t n = std::min(sequenceBytes(static_cast<unsigned char>(data[end])), data.size() - end);
            if (end - at + n > bufl) break;
            end += n;
            ++units;
        }
    } else {
        end = at + std::min<size_t>({data.size() - at, *byteAmtp, bufl});
        units = end - at;
    }
    std::memcpy(buf, data.data() + at, end - at);
    *byteAmtp = end - at;
    *charAmtp = clob ? units : 0;
    lob.cachedChar = offset + units;
    lob.cachedByte = end;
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
        *lenp = call->lob->lob->length();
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
        bool clob = call->lob->lob->kind() == LobKind::Clob;
        if (clob && *charAmtp == 0) *charAmtp = *byteAmtp;
        readPiece(*call->lob, clob, byteAmtp, charAmtp, offset, static_cast<char*>(bufp), bufl);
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
        call->lob->readCache.clear();
        call->lob->cachedChar = 0;
        call->lob->lob->seek(offset - 1);
        call->lob->lob->write(std::string_view(static_cast<const char*>(bufp), *byteAmtp));
        *charAmtp = 0;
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
        call->lob->readCache.clear();
        call->lob->cachedChar = 0;
        call->lob->lob->seek(newlen);
        call->lob->lob->truncate();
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
