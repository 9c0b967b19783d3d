#include "data/output_queue.h"

namespace tvx {

void OutputQueue::push(const OutputFragment& fragment)
{
    bool wasEmpty = false;
    {
        std::lock_guard lock(mutex_);
        wasEmpty = pending_.empty();
        if (wasEmpty || pending_.back().items.size() >= kBatchItems)
            pending_.emplace_back();
        OutputBatch& batch = pending_.back();
        batch.items.push_back({static_cast<uint32_t>(batch.text.size()), static_cast<uint32_t>(fragment.text.size()),
                               fragment.color, static_cast<int16_t>(fragment.size),
                               static_cast<uint8_t>(fragment.styles), fragment.newParagraph});
        batch.text.append(fragment.text);
    }
    if (wasEmpty && OnFirstFragment)
        OnFirstFragment();
}

OutputBatch OutputQueue::take()
{
    std::lock_guard lock(mutex_);
    if (pending_.empty())
        return {};
    OutputBatch batch = std::move(pending_.front());
    pending_.pop_front();
    return batch;
}

bool OutputQueue::empty()
{
    std::lock_guard lock(mutex_);
    return pending_.empty();
}

}  // namespace tvx
