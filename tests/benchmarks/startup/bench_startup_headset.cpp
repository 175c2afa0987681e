// The start-up benchmark's emulated headset (scripts/bench-startup.py). Built with the emulated
// USB bus and our own hid_* functions of tests/support/hid, and the family's command set:
//
// - as the module libbench_startup_headset.so, which the driver preloads into the product binary
//   `velmor`, after the probe: its hid_* definitions then come before those of the hidapi library
//   that the product links, so that the product itself, unchanged, finds the emulated device;
// - into the stand-in executable bench_startup_app, where its hid_* definitions win at link time.
//
// Benchmark only; never part of the product.

#include "HeadsetRun.h"

#include "HeadsetPlugging.h"

#include <memory>
#include <mutex>

namespace {

std::mutex g_mutex;
std::shared_ptr<HidEmu::Headset> g_device;

} // namespace

extern "C" {

__attribute__((visibility("default"))) void velmor_bench_plug()
{
    const uint16_t productId = HeadsetRun::DeviceProductId();
    if (productId == 0)
        return;
    auto device = HidEmu::PlugKestrin(productId);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_device = std::move(device);
}

__attribute__((visibility("default"))) void velmor_bench_unplug()
{
    std::shared_ptr<HidEmu::Headset> device;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        device = g_device;
    }
    if (device)
        HidEmu::Unplug(device);
}

} // extern "C"
