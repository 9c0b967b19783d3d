// Fragments written by the engine on any thread, waiting for the window to show them. The
// writer copies each fragment in; the window takes everything queued so far in one go.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "text/output_document.h"

namespace tvx {

struct OutputBatch {
    struct Item {
        uint32_t offset;
        uint32_t length;
        int32_t color;
        int16_t size;
        uint8_t styles;
        bool newParagraph;
    };
    std::string text;  // the fragments' texts one after another
    std::vector<Item> items;

    std::string_view textOf(const Item& item) const { return std::string_view(text).substr(item.offset, item.length); }
    bool empty() const { return items.empty(); }
};

class OutputQueue {
public:
    // Called (on the writer's thread) when the queue turns from empty to non-empty.
    std::function<void()> OnFirstFragment;

    void push(const OutputFragment& fragment);
    // The oldest batch (a few thousand fragments at most), so a reader can take a long output
    // in slices; empty when nothing waits.
    OutputBatch take();
    bool empty();

private:
    static constexpr size_t kBatchItems = 4096;
    std::mutex mutex_;
    std::deque<OutputBatch> pending_;
};

}  // namespace tvx
