#pragma once

#include <cstdint>
#include <optional>

namespace Devices {

// Voice-prompt levels that a cabled headset was left without. After an EQ upload the headset's
// prompts are silenced (level 0) for a second while the preset is reloaded, and then the user's
// level is written back; a headset unplugged within that second keeps 0. The level it should
// have is kept here, by USB identity, for as long as the program runs, so that the next set-up
// of that headset can put it back. Safe from any thread.
void NoteVpLevelNotRestored(uint16_t vid, uint16_t pid, uint8_t level);
// The headset took a level of the user's since: nothing is owed any more.
void ForgetVpLevelNotRestored(uint16_t vid, uint16_t pid);
// The level owed to that headset, if any; the record is gone afterwards.
std::optional<uint8_t> TakeVpLevelNotRestored(uint16_t vid, uint16_t pid);

} // namespace Devices
