#pragma once

// What the start-up benchmark measures inside the application's process, the same whether the
// process is the product binary `velmor` with the benchmark's modules preloaded or the stand-in
// executable `bench_startup_app` (scripts/bench-startup.py):
//
//   VELMOR_BENCH_DEVICE=none    waits for the first complete frame;
//   VELMOR_BENCH_DEVICE=dongle  starts with a kestrin_2 dongle plugged in (=wired: a kestrin_2
//                               headset on its cable), then after the first frame measures the
//                               start-up until the headset screen and its values, unplugs the
//                               device, plugs another one in and measures that plug-in too.
// Then each stays until the driver's hold time is over (the peak memory over that time).
//
// Every frame of the window is judged after its layout pass (afterAnimating, on the GUI thread)
// and timed at its swap: "complete" when the title bar has all its buttons, each with a width
// and a place of its own, and the screen on view is whole (a screen, not the empty content area,
// with no loader or picture on view still loading); "partial" when the title bar or a screen is
// on view but not whole, or the status bar shows a battery level that the headset did not give;
// "headset values" when the headset screen is whole and shows the headset's battery level. The
// device's set-up ends with the headset's last reply before its UI model became current.
//
// GUI-thread stalls are measured by a 1 ms heartbeat timer on the GUI thread (the longest gap
// between two of its ticks, and the most CPU time the GUI thread used between two ticks); they
// include the window's building of the headset screen. Device I/O on the GUI thread is counted
// apart from drawing work: the process's hid_* calls and QThread::msleep calls (the HID client's
// pause before each reply) are timed through GuiHidCall when they run on the GUI thread.
//
// The emulated headset itself is plugged and pulled by the two functions below, which the
// emulated bus defines (bench_startup_headset.cpp): linked into the stand-in, preloaded beside
// the product binary. Weak: the probe in the product binary runs without it when no device is
// asked for, and finds them null.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
// Plugs a fresh emulated device of the kind VELMOR_BENCH_DEVICE names (nothing for "none").
void velmor_bench_plug() __attribute__((weak));
// Pulls the device last plugged in out of the emulated bus.
void velmor_bench_unplug() __attribute__((weak));
}

namespace HeadsetRun {

// The kind of device VELMOR_BENCH_DEVICE names: its product id, 0 for none.
inline uint16_t DeviceProductId()
{
    constexpr uint16_t DonglePid = 0x4B29; // kestrin_2, ps dongle
    constexpr uint16_t WiredPid = 0x4B2E;  // kestrin_2 headset on its cable
    const char* device = std::getenv("VELMOR_BENCH_DEVICE");
    if (device && std::strcmp(device, "dongle") == 0)
        return DonglePid;
    if (device && std::strcmp(device, "wired") == 0)
        return WiredPid;
    return 0;
}

// Names the calling thread the GUI thread for GuiHidCall.
void NoteGuiThread();

// Installs the frame log and, once the first frame is drawn, the run that VELMOR_BENCH_DEVICE
// asks for. From a Q_COREAPP_STARTUP_FUNCTION (the application object exists; the application
// has built nothing yet).
void Install();

// Times one hid_* call (or pause) when it runs on the GUI thread.
class GuiHidCall {
public:
    GuiHidCall();
    ~GuiHidCall();
    GuiHidCall(const GuiHidCall&) = delete;
    GuiHidCall& operator=(const GuiHidCall&) = delete;

private:
    const bool m_onGui;
    const long long m_start;
};

// Notes the result of a read from the headset: a positive one is a reply.
void NoteReply(int result);

// Notes a request written to the headset (for the time line of VELMOR_BENCH_TRACE): its
// command id.
void NoteRequest(const unsigned char* data, size_t length);

} // namespace HeadsetRun
