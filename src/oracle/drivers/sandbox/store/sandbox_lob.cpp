#include "oracle/drivers/sandbox/store/sandbox_lob.h"

#include <sqlite3.h>

#include "oracle/drivers/sandbox/sandbox_errors.h"
#include "oracle/oracle_error.h"

namespace tvx::oracle::sandbox {
namespace {

class SandboxLob : public LobLocator {
public:
    SandboxLob(LobKind kind, bool initialised, std::string content, LobTarget target)
        : kind_(kind), initialised_(initialised), content_(std::move(content)), target_(std::move(target))
    {
    }

    LobKind kind() const override { return kind_; }
    bool isInitialized() const override { return initialised_; }
    uint64_t length() override { return kind_ == LobKind::Clob ? chars(content_.size()) : content_.size(); }
    std::string read() override { return content_; }
    void seek(uint64_t position) override { position_ = position; }
    uint64_t position() const override { return position_; }

    void write(std::string_view data) override
    {
        requireInitialised();
        size_t at = byteAt(position_);
        if (kind_ == LobKind::Clob && position_ > chars(content_.size())) content_.append(position_ - chars(content_.size()), ' ');
        if (kind_ == LobKind::Blob && position_ > content_.size()) content_.append(position_ - content_.size(), '\0');
        at = byteAt(position_);
        uint64_t n = kind_ == LobKind::Clob ? chars(data.size(), data) : data.size();
        size_t end = byteAt(position_ + n);
        content_.replace(at, end - at, data);
        position_ += n;
        store();
    }

    void truncate() override
    {
        requireInitialised();
        content_.resize(byteAt(position_));
        store();
    }

    void assign(const std::string& content)
    {
        content_ = content;
        initialised_ = true;
        position_ = 0;
    }

private:
    void requireInitialised() const
    {
        if (!initialised_) throw OracleError::ora(22275, "invalid LOB locator specified");
    }

    uint64_t chars(size_t bytes, std::string_view s = {}) const
    {
        std::string_view v = s.data() ? s : std::string_view(content_);
        uint64_t n = 0;
        for (size_t i = 0; i < bytes && i < v.size(); ++i)
            if ((static_cast<unsigned char>(v[i]) & 0xC0) != 0x80) ++n;
        return n;
    }

    // Byte offset of a position (characters for a CLOB), clamped to the end.
    size_t byteAt(uint64_t pos) const
    {
        if (kind_ == LobKind::Blob) return std::min<size_t>(pos, content_.size());
        uint64_t n = 0;
        for (size_t i = 0; i < content_.size(); ++i) {
            if ((static_cast<unsigned char>(content_[i]) & 0xC0) != 0x80) {
                if (n == pos) return i;
                ++n;
            }
        }
        return content_.size();
    }

    void store()
    {
        if (!target_.db) return;
        if (target_.beforeWrite) target_.beforeWrite();
        std::string sql = "UPDATE " + target_.table + " SET " + target_.column + " = ?1 WHERE rowid = ?2";
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(target_.db, sql.c_str(), -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            if (kind_ == LobKind::Blob) sqlite3_bind_blob64(st, 1, content_.data(), content_.size(), SQLITE_TRANSIENT);
            else sqlite3_bind_text64(st, 1, content_.data(), content_.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            sqlite3_bind_int64(st, 2, target_.rowid);
            rc = sqlite3_step(st);
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE && rc != SQLITE_OK) throw sqliteError(target_.db, rc, ErrorContext{});
    }

    LobKind kind_;
    bool initialised_;
    std::string content_;
    LobTarget target_;
    uint64_t position_ = 0;
};

}  // namespace

std::shared_ptr<LobLocator> makeColumnLob(LobKind kind, std::string content, LobTarget target)
{
    return std::make_shared<SandboxLob>(kind, true, std::move(content), std::move(target));
}

std::shared_ptr<LobLocator> makeTemporaryLob(LobKind kind)
{
    return std::make_shared<SandboxLob>(kind, false, std::string(), LobTarget{});
}

void assignLob(LobLocator& lob, const std::string& content)
{
    if (auto* s = dynamic_cast<SandboxLob*>(&lob)) {
        s->assign(content);
        return;
    }
    // a locator of another kind: replace its content through its interface
    lob.seek(0);
    lob.write(content);
    lob.truncate();
}

}  // namespace tvx::oracle::sandbox
