/*
 * Wraps dlopen so that each load whose file name looks like an OpenSSL library or Qt's OpenSSL
 * back end first goes through Pass, and is then forwarded unchanged to the next dlopen in lookup
 * order. Pass counts the load, notes whether it ran on the main thread, and waits while the file
 * named by VELMOR_TEST_TLS_HOLD exists. It polls every 5 ms and stops waiting after HoldLimitMs.
 * The counters are atomics because loads may run on any thread while a test reads them through
 * Waiting, Passed and LoadedOnMainThread.
 */
#include "TlsHold.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Raised when a load starts to wait and lowered when it stops, so it counts the loads held right
// now.
std::atomic<int> g_waiting{0};
std::atomic<int> g_passed{0};
std::atomic<bool> g_onMainThread{false};
// The process's main thread: where the loader runs the constructors of what a program starts with.
const pid_t g_mainThread = ::getpid();

// Only the part after the last slash is matched, so "/usr/lib/libssl.so.3" matches by its "libssl"
// prefix, and any name that contains "opensslbackend" matches wherever that text appears.
bool IsTlsLibrary(const char* file)
{
    const char* slash = std::strrchr(file, '/');
    const char* name = slash ? slash + 1 : file;
    return std::strncmp(name, "libssl", 6) == 0 || std::strncmp(name, "libcrypto", 9) == 0 ||
           std::strstr(name, "opensslbackend") != nullptr;
}

// A null or empty name means no hold. The file only has to exist; its content is never read.
bool Held(const char* holdFile)
{
    struct stat info = {};
    return holdFile && *holdFile && ::stat(holdFile, &info) == 0;
}

void Pass(const char* file)
{
    ++g_passed;
    // On Linux the main thread's id equals the process id, so this comparison marks loads made on
    // that thread.
    const bool onMain = ::gettid() == g_mainThread;
    if (onMain)
        g_onMainThread = true;
    // The variable is read again on each load, so a test can set or change it after start-up.
    const char* holdFile = std::getenv("VELMOR_TEST_TLS_HOLD");
    if (!Held(holdFile))
        return;
    std::fprintf(stderr, "TLS hold: the load of %s waits%s\n", file, onMain ? " (on the main thread)" : "");
    ++g_waiting;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TestSupport::TlsHold::HoldLimitMs);
    while (Held(holdFile) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --g_waiting;
    std::fprintf(stderr, "TLS hold: the load of %s goes on\n", file);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void* dlopen(const char* file, int mode)
{
    using Real = void* (*)(const char*, int);
    // Looked up once, on the first call, through RTLD_NEXT, which gives the dlopen this one hides.
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "dlopen"));
    // A null file, which asks for a handle to the program itself, is never held.
    if (file && IsTlsLibrary(file))
        Pass(file);
    return real(file, mode);
}

namespace TestSupport::TlsHold {

int Waiting()
{
    return g_waiting;
}

int Passed()
{
    return g_passed;
}

bool LoadedOnMainThread()
{
    return g_onMainThread;
}

} // namespace TestSupport::TlsHold
