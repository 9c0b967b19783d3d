#include "data/output_queue.h"

namespace tvx {

void OutputQueue::push(const OutputFragment& fragment)
{
    bool wasEmpty = false;
    {
        std::lock_guard lock(mutex_);
        wasEmpty = pending_.items.empty();
        pending_.items.push_back({static_cast<uint32_t>(pending_.text.size()), static_cast<uint32_t>(fragment.text.size()),
                                  fragment.color, static_cast<int16_t>(fragment.size),
                                  static_cast<uint8_t>(fragment.styles), fragment.newParagraph});
        pending_.text.append(fragment.text);
    }
    if (wasEmpty && OnFirstFragment)
        OnFirstFragment();
}

OutputBatch OutputQueue::take()
{
    OutputBatch batch;
    std::lock_guard lock(mutex_);
    std::swap(batch, pending_);
    return batch;
}

}  // namespace tvx
