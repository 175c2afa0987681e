#pragma once

#include <cstdint>
#include <optional>

namespace Devices {

// Voice-prompt levels that a cabled headset was left without. After an EQ upload the headset's
// prompts are silenced (level 0) for a second while the preset is reloaded, and then the user's
// level is written back; a headset unplugged within that second keeps 0. The level it should
// have is kept here, by USB identity, for as long as the program runs, so that the next set-up
// of that headset can put it back. Safe from any thread.
//
// A level the user chooses meanwhile is the one owed from then on, whether it was still queued
// when the headset went or sent to a headset that was gone: the choice may come before the
// headset is found silenced, or after, and is owed either way (level 0 is owed as nothing).

// The level `level` could not be written back to that headset.
void NoteVpLevelNotRestored(uint16_t vid, uint16_t pid, uint8_t level);
// The user chose `level` for that headset; it is on its way and has not reached the headset yet.
void NoteVpLevelChosen(uint16_t vid, uint16_t pid, uint8_t level);
// The headset took `level`: nothing is owed any more, and a choice of that level has arrived.
void ForgetVpLevelNotRestored(uint16_t vid, uint16_t pid, uint8_t level);
// The level owed to that headset, if any, as it is set up again; nothing of its earlier
// connection is kept afterwards.
std::optional<uint8_t> TakeVpLevelNotRestored(uint16_t vid, uint16_t pid);

} // namespace Devices
