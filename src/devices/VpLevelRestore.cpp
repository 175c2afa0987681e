#include "devices/VpLevelRestore.h"

#include <map>
#include <mutex>
#include <utility>

namespace Devices {

namespace {

struct Owed {
    std::mutex mutex;
    std::map<std::pair<uint16_t, uint16_t>, uint8_t> levels;
};

Owed& Levels()
{
    static Owed owed;
    return owed;
}

} // namespace

void NoteVpLevelNotRestored(uint16_t vid, uint16_t pid, uint8_t level)
{
    Owed& owed = Levels();
    std::lock_guard<std::mutex> lock(owed.mutex);
    owed.levels[{vid, pid}] = level;
}

void ForgetVpLevelNotRestored(uint16_t vid, uint16_t pid)
{
    Owed& owed = Levels();
    std::lock_guard<std::mutex> lock(owed.mutex);
    owed.levels.erase({vid, pid});
}

std::optional<uint8_t> TakeVpLevelNotRestored(uint16_t vid, uint16_t pid)
{
    Owed& owed = Levels();
    std::lock_guard<std::mutex> lock(owed.mutex);
    const auto it = owed.levels.find({vid, pid});
    if (it == owed.levels.end())
        return std::nullopt;
    const uint8_t level = it->second;
    owed.levels.erase(it);
    return level;
}

} // namespace Devices
