// The lines of a script, held in one block of text with an offset per line. Copies share the
// block until one of them changes, so the parsed commands can keep the lines they came from at
// no cost while the host loads other text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tvx {

class ScriptLines {
public:
    ScriptLines() = default;
    ScriptLines(std::initializer_list<std::string_view> lines);

    size_t size() const { return d_ ? d_->ends.size() : 0; }
    bool empty() const { return size() == 0; }
    std::string_view operator[](size_t index) const;

    void clear() { d_.reset(); }
    void push_back(std::string_view line);
    // Replaces the lines by a text cut at CR LF, LF or CR (a final line end adds no empty line).
    void setText(std::string_view text);
    // Every line followed by CR LF.
    std::string text() const;
    std::vector<std::string> toVector() const;

private:
    struct Data {
        std::string arena;
        std::vector<uint64_t> ends;
    };
    Data& mutableData();
    std::shared_ptr<Data> d_;
};

}  // namespace tvx
