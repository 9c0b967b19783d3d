/*
 * Implements the in-memory LOB locator over a shared string. Every access goes through data(),
 * which throws ORA-22275 while the locator points nowhere. Positions count characters for a CLOB
 * (UTF-8 lead bytes) and bytes for a BLOB. unitsOf and byteOffset convert between those units and
 * byte offsets, so write and truncate can splice the shared string at the locator's position.
 */
#include "oracle/drivers/fake/fake_lob.h"

#include "oracle/oracle_error.h"

namespace tvx::oracle::fake {

namespace {

bool isContinuationByte(char c)
{
    // A UTF-8 continuation byte has the form 10xxxxxx, so counting every other byte counts
    // characters.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

FakeLob::FakeLob(LobKind kind, LobContent content) : kind_(kind), content_(std::move(content)) {}

const std::string& FakeLob::data() const
{
    if (!content_)
        throw OracleError::ora(22275, "invalid LOB locator specified");
    return *content_;
}

uint64_t FakeLob::unitsOf(std::string_view bytes) const
{
    if (kind_ == LobKind::Blob)
        return bytes.size();
    uint64_t n = 0;
    for (char c : bytes)
        if (!isContinuationByte(c))
            ++n;
    return n;
}

size_t FakeLob::byteOffset(uint64_t units) const
{
    const std::string& s = *content_;
    if (kind_ == LobKind::Blob)
        return units < s.size() ? units : s.size();
    size_t i = 0;
    // Each unit skips one lead byte and its continuation bytes; for "aé" (61 C3 A9), 2 units give
    // offset 3, and positions past the end clamp to the size.
    for (; i < s.size() && units > 0; --units) {
        ++i;
        while (i < s.size() && isContinuationByte(s[i]))
            ++i;
    }
    return i;
}

uint64_t FakeLob::length()
{
    return unitsOf(data());
}

std::string FakeLob::read()
{
    return data();
}

void FakeLob::write(std::string_view bytes)
{
    uint64_t len = unitsOf(data());
    std::string& s = *content_;
    if (position_ > len)
        s.append(position_ - len, kind_ == LobKind::Clob ? ' ' : '\0');
    size_t begin = byteOffset(position_);
    uint64_t units = unitsOf(bytes);
    size_t end = byteOffset(position_ + units);
    // Overwrites as many units as are written and grows the string when the write runs past the
    // end: "abc" at position 1 with "XY" gives "aXY".
    s.replace(begin, end - begin, bytes);
    position_ += units;
}

void FakeLob::truncate()
{
    if (position_ > unitsOf(data()))
        throw OracleError::ora(22926, "specified trim length is greater than current LOB value's length");
    content_->resize(byteOffset(position_));
}

void FakeLob::pointAt(LobContent content)
{
    content_ = std::move(content);
    position_ = 0;
}

}  // namespace tvx::oracle::fake
