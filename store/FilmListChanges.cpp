#include "FilmListChanges.h"

#include <deque>
#include <unordered_set>

namespace {

// Past this many single-copy changes the oldest are forgotten: a grid that far behind reads
// everything again.
constexpr size_t kRemembered = 4096;

struct CopyChange {
    uint64_t count;
    int32_t propertiesId;
};

// The catalogue is used on the main thread only.
uint64_t changes = 0;
uint64_t forgottenThrough = 0; // the changes up to this count are not in the log
std::deque<CopyChange> log;

} // namespace

uint64_t filmListChanges()
{
    return changes;
}

void noteFilmListChange()
{
    ++changes;
    log.clear();
    forgottenThrough = changes;
}

void noteCopyChange(int32_t propertiesId)
{
    ++changes;
    log.push_back({changes, propertiesId});
    if (log.size() > kRemembered) {
        forgottenThrough = log.front().count;
        log.pop_front();
    }
}

std::optional<std::vector<int32_t>> copiesChangedSince(uint64_t since)
{
    if (since < forgottenThrough)
        return std::nullopt;
    std::vector<int32_t> keys;
    std::unordered_set<int32_t> seen;
    for (auto it = log.rbegin(); it != log.rend() && it->count > since; ++it) {
        if (seen.insert(it->propertiesId).second)
            keys.push_back(it->propertiesId);
    }
    return keys;
}
