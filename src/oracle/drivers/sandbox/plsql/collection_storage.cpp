// A collection's elements: a map by key, or compact rows (keys 1 .. N) opened into the map
// on the first access that needs an element's own PlValue.
#include "oracle/drivers/sandbox/plsql/compact_rows.h"

namespace tvx::oracle::sandbox::plsql {

void Collection::open() const
{
    if (!compact_) return;
    std::shared_ptr<const CompactRows> rows = std::move(compact_);
    compact_.reset();
    items_.clear();
    for (size_t r = 0; r < rows->size(); ++r)
        items_.emplace_hint(items_.end(), static_cast<int64_t>(r + 1), rows->element(r));
}

Collection::Items& Collection::items()
{
    open();
    return items_;
}

const Collection::Items& Collection::items() const
{
    open();
    return items_;
}

void Collection::setCompact(std::shared_ptr<const CompactRows> rows)
{
    items_.clear();
    compact_ = std::move(rows);
}

size_t Collection::size() const { return compact_ ? compact_->size() : items_.size(); }

// The row of k in compact rows; none when k is not one of their keys.
std::optional<int64_t> Collection::compactIndex(const CollectionKey& k) const
{
    const auto* i = std::get_if<int64_t>(&k);
    if (!i || *i < 1 || static_cast<uint64_t>(*i) > compact_->size()) return std::nullopt;
    return *i - 1;
}

std::optional<CollectionKey> Collection::first() const
{
    if (compact_) return compact_->size() ? std::optional<CollectionKey>(int64_t{1}) : std::nullopt;
    return items_.empty() ? std::nullopt : std::optional<CollectionKey>(items_.begin()->first);
}

std::optional<CollectionKey> Collection::last() const
{
    if (compact_) return compact_->size() ? std::optional<CollectionKey>(static_cast<int64_t>(compact_->size())) : std::nullopt;
    return items_.empty() ? std::nullopt : std::optional<CollectionKey>(items_.rbegin()->first);
}

std::optional<CollectionKey> Collection::next(const CollectionKey& k) const
{
    if (compact_) {
        // keys are 1 .. N, and a text key sorts after every number
        const auto* i = std::get_if<int64_t>(&k);
        int64_t n = static_cast<int64_t>(compact_->size());
        if (!i || *i >= n) return std::nullopt;
        return CollectionKey(std::max<int64_t>(*i, 0) + 1);
    }
    auto it = items_.upper_bound(k);
    return it == items_.end() ? std::nullopt : std::optional<CollectionKey>(it->first);
}

std::optional<CollectionKey> Collection::prior(const CollectionKey& k) const
{
    if (compact_) {
        const auto* i = std::get_if<int64_t>(&k);
        int64_t n = static_cast<int64_t>(compact_->size());
        if (i && *i <= 1) return std::nullopt;
        if (n == 0) return std::nullopt;
        return CollectionKey(i ? std::min<int64_t>(*i - 1, n) : n);
    }
    auto it = items_.lower_bound(k);
    return it == items_.begin() ? std::nullopt : std::optional<CollectionKey>(std::prev(it)->first);
}

bool Collection::contains(const CollectionKey& k) const
{
    if (compact_) return compactIndex(k).has_value();
    return items_.count(k) > 0;
}

bool Collection::get(const CollectionKey& k, PlValue& out) const
{
    if (compact_) {
        auto i = compactIndex(k);
        if (!i) return false;
        out = compact_->element(static_cast<size_t>(*i));
        return true;
    }
    auto it = items_.find(k);
    if (it == items_.end()) return false;
    out = it->second;
    return true;
}

void Collection::forEach(const std::function<void(const CollectionKey&, const PlValue&)>& f) const
{
    if (!compact_) {
        for (const auto& [k, v] : items_) f(k, v);
        return;
    }
    std::shared_ptr<const CompactRows> rows = compact_;  // f may open this collection
    for (size_t r = 0; r < rows->size(); ++r) f(CollectionKey(static_cast<int64_t>(r + 1)), rows->element(r));
}

}  // namespace tvx::oracle::sandbox::plsql
