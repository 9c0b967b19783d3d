#include "engine/script_lines.h"

#include <algorithm>

namespace tvx {

ScriptLines::ScriptLines(std::initializer_list<std::string_view> lines)
{
    for (auto l : lines) push_back(l);
}

std::string_view ScriptLines::operator[](size_t index) const
{
    uint64_t begin = index == 0 ? 0 : d_->ends[index - 1];
    return std::string_view(d_->arena).substr(begin, d_->ends[index] - begin);
}

ScriptLines::Data& ScriptLines::mutableData()
{
    if (!d_)
        d_ = std::make_shared<Data>();
    else if (d_.use_count() > 1)
        d_ = std::make_shared<Data>(*d_);
    return *d_;
}

void ScriptLines::push_back(std::string_view line)
{
    Data& d = mutableData();
    d.arena.append(line);
    d.ends.push_back(d.arena.size());
}

void ScriptLines::setText(std::string_view text)
{
    d_ = std::make_shared<Data>();
    d_->arena.reserve(text.size());
    d_->ends.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    size_t i = 0;
    while (i < text.size()) {
        // a plain loop: find_first_of tries each of its characters at every position
        size_t end = i;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        d_->arena.append(text.substr(i, end - i));
        d_->ends.push_back(d_->arena.size());
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        i = end + 1;
    }
}

std::string ScriptLines::text() const
{
    std::string out;
    if (!d_) return out;
    out.reserve(d_->arena.size() + 2 * size());
    for (size_t i = 0; i < size(); ++i) {
        out.append((*this)[i]);
        out.append("\r\n");
    }
    return out;
}

std::vector<std::string> ScriptLines::toVector() const
{
    std::vector<std::string> v;
    v.reserve(size());
    for (size_t i = 0; i < size(); ++i) v.emplace_back((*this)[i]);
    return v;
}

}  // namespace tvx
