// The stand-in for the product binary in the start-up benchmark (scripts/bench-startup.py): the
// real start-up (qMain, Main.qml) built against the emulated hid_* functions of tests/support/hid,
// with the same measuring run as the probe preloaded into the product binary (HeadsetRun.h).
// Every hid_* call of the application and its pauses (QThread::msleep) are timed through the
// linker's --wrap. Never the product: a benchmark executable.

#include "HeadsetRun.h"

#include "app/QMain.h"

#include <QCoreApplication>

#include <hidapi.h>

namespace {

void InstallProbe()
{
    HeadsetRun::Install();
    // Plugged in before the application starts its device bus.
    velmor_bench_plug();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)

// The product calls hid_*; the linker sends those calls here (--wrap), and here on to the
// emulated functions.
extern "C" {
hid_device* __real_hid_open_path(const char* path);
int __real_hid_write(hid_device* dev, const unsigned char* data, size_t length);
int __real_hid_get_input_report(hid_device* dev, unsigned char* data, size_t length);
int __real_hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds);
hid_device_info* __real_hid_enumerate(unsigned short vendorId, unsigned short productId);

hid_device* __wrap_hid_open_path(const char* path)
{
    HeadsetRun::GuiHidCall timed;
    return __real_hid_open_path(path);
}
int __wrap_hid_write(hid_device* dev, const unsigned char* data, size_t length)
{
    HeadsetRun::GuiHidCall timed;
    return __real_hid_write(dev, data, length);
}
int __wrap_hid_get_input_report(hid_device* dev, unsigned char* data, size_t length)
{
    HeadsetRun::GuiHidCall timed;
    const int result = __real_hid_get_input_report(dev, data, length);
    HeadsetRun::NoteReply(result);
    return result;
}
int __wrap_hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds)
{
    HeadsetRun::GuiHidCall timed;
    const int result = __real_hid_read_timeout(dev, data, length, milliseconds);
    HeadsetRun::NoteReply(result);
    return result;
}
hid_device_info* __wrap_hid_enumerate(unsigned short vendorId, unsigned short productId)
{
    HeadsetRun::GuiHidCall timed;
    return __real_hid_enumerate(vendorId, productId);
}

// QThread::msleep(unsigned long): the HID client's pause before each GET_REPORT.
void __real__ZN7QThread6msleepEm(unsigned long ms);
void __wrap__ZN7QThread6msleepEm(unsigned long ms)
{
    HeadsetRun::GuiHidCall timed;
    __real__ZN7QThread6msleepEm(ms);
}
}

int main(int argc, char** argv)
{
    HeadsetRun::NoteGuiThread();
    return qMain(argc, argv);
}
