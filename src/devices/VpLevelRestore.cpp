/*
 * Keeps, for each vid/pid pair, the voice-prompt level a headset is owed and any user choice still
 * in flight, in one process-wide map behind a mutex. The Note calls fill an entry, Forget clears
 * what has arrived, and Take hands back the owed level and drops the entry.
 */
#include "devices/VpLevelRestore.h"

#include <map>
#include <mutex>
#include <utility>

namespace Devices {

namespace {

struct Headset {
    std::optional<uint8_t> owed;
    std::optional<uint8_t> chosen; // by the user, not yet taken by the headset
};

struct Registry {
    std::mutex mutex;
    std::map<std::pair<uint16_t, uint16_t>, Headset> headsets;
};

Registry& Headsets()
{
    static Registry registry;
    return registry;
}

// Level 0 is what a silenced headset has already.
std::optional<uint8_t> OwedLevel(uint8_t level)
{
    return level == 0 ? std::nullopt : std::optional<uint8_t>(level);
}

} // namespace

void NoteVpLevelNotRestored(uint16_t vid, uint16_t pid, uint8_t level)
{
    Registry& registry = Headsets();
    std::lock_guard<std::mutex> lock(registry.mutex);
    Headset& headset = registry.headsets[{vid, pid}];
    // A pending choice outranks the level that failed: chosen 5 and failed 3 gives owed 5, while
    // failed 0 with no choice leaves an entry that owes nothing.
    headset.owed = OwedLevel(headset.chosen.value_or(level));
}

void NoteVpLevelChosen(uint16_t vid, uint16_t pid, uint8_t level)
{
    Registry& registry = Headsets();
    std::lock_guard<std::mutex> lock(registry.mutex);
    Headset& headset = registry.headsets[{vid, pid}];
    headset.chosen = level;
    // Only an existing debt is rewritten; otherwise the choice waits for a later failure to pick
    // it up.
    if (headset.owed)
        headset.owed = OwedLevel(level);
}

void ForgetVpLevelNotRestored(uint16_t vid, uint16_t pid, uint8_t level)
{
    Registry& registry = Headsets();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto it = registry.headsets.find({vid, pid});
    if (it == registry.headsets.end())
        return;
    it->second.owed.reset();
    // A later choice, still on its way, stays.
    if (it->second.chosen == level)
        it->second.chosen.reset();
    // The entry is dropped only once no choice is pending: chosen 7 and took 4 keeps chosen 7.
    if (!it->second.chosen)
        registry.headsets.erase(it);
}

std::optional<uint8_t> TakeVpLevelNotRestored(uint16_t vid, uint16_t pid)
{
    Registry& registry = Headsets();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto it = registry.headsets.find({vid, pid});
    if (it == registry.headsets.end())
        return std::nullopt;
    const std::optional<uint8_t> owed = it->second.owed;
    registry.headsets.erase(it);
    return owed;
}

} // namespace Devices
