// The start-up benchmark's probe inside the product binary itself (scripts/bench-startup.py loads
// it with LD_PRELOAD into `velmor` of the same build, or of an earlier tree's build): the same
// measuring run as in the stand-in executable (HeadsetRun.h), installed before main() runs, so
// that it needs nothing of the program.
//
// With a device, the driver preloads the emulated headset (libbench_startup_headset.so) after
// this module. The product's hid_* calls and QThread::msleep calls come here first; each is timed
// when made on the GUI thread, and passes on to the next definition in the lookup order: the
// emulated bus's, or, with no device, the hidapi library's that the product links.

#include "HeadsetRun.h"

#include <QCoreApplication>

#include <dlfcn.h>
#include <hidapi.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The next definition of `name` after this module, as the product would have called it.
template <typename Function>
Function* Next(const char* name)
{
    auto* next = reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
    if (!next) {
        std::fprintf(stderr, "bench_startup_product_probe: no %s to pass on to\n", name);
        std::abort();
    }
    return next;
}

void InstallProbe()
{
    if (HeadsetRun::DeviceProductId() != 0 && !velmor_bench_plug) {
        std::fprintf(stderr, "bench_startup_product_probe: a device is asked for, but the emulated headset "
                             "(libbench_startup_headset.so) is not preloaded after the probe\n");
        std::exit(3);
    }
    HeadsetRun::NoteGuiThread();
    HeadsetRun::Install();
    // Plugged in before the application starts its device bus.
    if (velmor_bench_plug)
        velmor_bench_plug();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)

extern "C" {

hid_device* hid_open_path(const char* path)
{
    static auto* next = Next<decltype(hid_open_path)>("hid_open_path");
    HeadsetRun::GuiHidCall timed;
    return next(path);
}

int hid_write(hid_device* dev, const unsigned char* data, size_t length)
{
    static auto* next = Next<decltype(hid_write)>("hid_write");
    HeadsetRun::NoteRequest(data, length);
    HeadsetRun::GuiHidCall timed;
    return next(dev, data, length);
}

int hid_get_input_report(hid_device* dev, unsigned char* data, size_t length)
{
    static auto* next = Next<decltype(hid_get_input_report)>("hid_get_input_report");
    HeadsetRun::GuiHidCall timed;
    const int result = next(dev, data, length);
    HeadsetRun::NoteReply(result);
    return result;
}

int hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds)
{
    static auto* next = Next<decltype(hid_read_timeout)>("hid_read_timeout");
    HeadsetRun::GuiHidCall timed;
    const int result = next(dev, data, length, milliseconds);
    HeadsetRun::NoteReply(result);
    return result;
}

hid_device_info* hid_enumerate(unsigned short vendorId, unsigned short productId)
{
    static auto* next = Next<decltype(hid_enumerate)>("hid_enumerate");
    HeadsetRun::GuiHidCall timed;
    return next(vendorId, productId);
}

// QThread::msleep(unsigned long), by its mangled name: the HID client's pause before each
// GET_REPORT.
void TimedMsleep(unsigned long ms) __asm__("_ZN7QThread6msleepEm");
void TimedMsleep(unsigned long ms)
{
    using Msleep = void(unsigned long);
    static auto* next = Next<Msleep>("_ZN7QThread6msleepEm");
    HeadsetRun::GuiHidCall timed;
    next(ms);
}

} // extern "C"
