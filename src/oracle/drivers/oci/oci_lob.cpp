#include "oracle/drivers/oci/oci_lob.h"

#include <vector>

#include "oracle/drivers/oci/oci_text.h"

namespace tvx::oracle::oci {
namespace {

constexpr size_t kReadBufferBytes = 1 << 20;

ub4 descriptorType(ub2 sqlt) { return sqlt == kSqltBfile ? kDtypeFile : kDtypeLob; }

// A BFILE is read between OCILobOpen and OCILobClose.
class FileOpenScope {
public:
    FileOpenScope(SessionCore& core, void* locator, bool isFile) : core_(core), locator_(locator), open_(isFile)
    {
        if (open_)
            core_.check(core_.api.lobOpen(core_.svc, core_.err, locator_, kLobReadOnly));
    }
    ~FileOpenScope()
    {
        if (open_ && core_.usable())
            core_.api.lobClose(core_.svc, core_.err, locator_);
    }
    FileOpenScope(const FileOpenScope&) = delete;
    FileOpenScope& operator=(const FileOpenScope&) = delete;

private:
    SessionCore& core_;
    void* locator_;
    bool open_;
};

}  // namespace

OciLob::OciLob(std::shared_ptr<SessionCore> core, void* locator, ub2 sqlt, ub1 form, bool temporary)
    : core_(std::move(core)), locator_(locator), sqlt_(sqlt), form_(form), temporary_(temporary)
{
}

OciLob::~OciLob()
{
    // After logoff the environment, and every descriptor with it, is already gone.
    std::lock_guard lock(core_->handleMutex);
    if (!core_->env || !locator_)
        return;
    if (temporary_ && core_->usable() && !core_->lost)
        core_->api.lobFreeTemporary(core_->svc, core_->err, locator_);
    core_->api.descriptorFree(locator_, descriptorType(sqlt_));
}

void* OciLob::newDescriptor(SessionCore& core, ub2 sqlt)
{
    void* locator = nullptr;
    if (core.api.descriptorAlloc(core.env, &locator, descriptorType(sqlt), 0, nullptr) != kSuccess || !locator)
        throw OracleError(0, "The Oracle client could not allocate a LOB locator");
    return locator;
}

std::shared_ptr<OciLob> OciLob::allocate(std::shared_ptr<SessionCore> core, ub2 sqlt, ub1 form)
{
    void* locator = newDescriptor(*core, sqlt);
    return std::make_shared<OciLob>(std::move(core), locator, sqlt, form, false);
}

std::shared_ptr<OciLob> OciLob::temporary(std::shared_ptr<SessionCore> core, ub2 sqlt, std::string_view content)
{
    core->requireUsable();
    auto lob = std::make_shared<OciLob>(core, newDescriptor(*core, sqlt), sqlt, kFormImplicit, true);
    {
        BusyScope busy(*core);
        core->check(core->api.lobCreateTemporary(core->svc, core->err, lob->locator_, kAl32Utf8, kFormImplicit,
                                                 sqlt == kSqltClob ? kTempClob : kTempBlob, 0, kDurationSession));
    }
    lob->write(content);
    lob->seek(0);
    return lob;
}

bool OciLob::isInitialized() const
{
    if (!core_->env || !locator_)
        return false;
    int initialized = 0;
    if (core_->api.lobLocatorIsInit(core_->env, core_->err, locator_, &initialized) != kSuccess)
        return false;
    return initialized != 0;
}

void OciLob::requireInitialized() const
{
    core_->requireUsable();
    if (!isInitialized())
        throw OracleError::ora(22275, "invalid LOB locator specified");
}

uint64_t OciLob::length()
{
    requireInitialized();
    ub8 length = 0;
    BusyScope busy(*core_);
    core_->check(core_->api.lobGetLength2(core_->svc, core_->err, locator_, &length));
    return length;
}

std::string OciLob::read()
{
    requireInitialized();
    BusyScope busy(*core_);
    FileOpenScope open(*core_, locator_, sqlt_ == kSqltBfile);
    std::string content = readAll();
    if (sqlt_ == kSqltClob && !isValidUtf8(content))
        return repairedUtf8(content);
    return content;
}

// Reads in pieces of a megabyte: the amount asked for a CLOB is in UTF-16 units, each at most
// three bytes in AL32UTF8 (a four-byte character is two units); the offset advances by what the
// client says it returned. A piece that ends inside a four-byte character gives its first half
// back: the next piece starts at that character again, so no character is ever cut.
std::string OciLob::readAll()
{
    const bool clob = sqlt_ == kSqltClob;
    std::vector<char> buffer(kReadBufferBytes);
    std::string content;
    ub8 offset = 1;
    for (;;) {
        ub8 bytes = clob ? 0 : buffer.size();
        ub8 chars = clob ? buffer.size() / 4 : 0;
        core_->check(core_->api.lobRead2(core_->svc, core_->err, locator_, &bytes, &chars, offset, buffer.data(),
                                         buffer.size(), kOnePiece, nullptr, nullptr, kAl32Utf8, form_));
        ub8 advance = clob ? chars : bytes;
        if (bytes == 0 || advance == 0)
            break;
        size_t half = clob && advance > 1 ? danglingHighSurrogate(std::string_view(buffer.data(), bytes)) : 0;
        content.append(buffer.data(), bytes - half);
        offset += half ? advance - 1 : advance;
    }
    return content;
}

std::string OciLob::readPrefix(size_t chars)
{
    requireInitialized();
    std::vector<char> buffer(chars * 4);
    ub8 bytes = 0;
    ub8 amount = chars;
    {
        BusyScope busy(*core_);
        core_->check(core_->api.lobRead2(core_->svc, core_->err, locator_, &bytes, &amount, 1, buffer.data(),
                                         buffer.size(), kOnePiece, nullptr, nullptr, kAl32Utf8, form_));
    }
    std::string_view text(buffer.data(), std::min<size_t>(bytes, buffer.size()));
    text.remove_suffix(danglingHighSurrogate(text));  // the last character did not fit whole
    return isValidUtf8(text) ? std::string(text) : repairedUtf8(text);
}

void OciLob::write(std::string_view data)
{
    requireInitialized();
    if (data.empty())
        return;
    ub8 bytes = data.size();
    ub8 chars = 0;
    BusyScope busy(*core_);
    core_->check(core_->api.lobWrite2(core_->svc, core_->err, locator_, &bytes, &chars, position_ + 1,
                                      const_cast<char*>(data.data()), data.size(), kOnePiece, nullptr, nullptr,
                                      kAl32Utf8, form_));
    position_ += sqlt_ == kSqltClob ? utf16Units(data) : data.size();
}

void OciLob::truncate()
{
    requireInitialized();
    BusyScope busy(*core_);
    core_->check(core_->api.lobTrim2(core_->svc, core_->err, locator_, position_));
}

}  // namespace tvx::oracle::oci
