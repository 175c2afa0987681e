/*
 * Wraps hidapi as the single owner of one open control interface. openDevice walks the supported
 * products in order, tryOpenUnsafe opens one entry or records its path as refused, and every
 * transfer runs under m_mutex, tagged with a session number so that a failure closes only the open
 * it belonged to. closeIn does all the closing and emits deviceGone after unlocking.
 * m_refusedPaths, under its own mutex, which is taken after m_mutex whenever both are held, keeps
 * refusals quiet in the log and lets isWiredDeviceConnected pass over wired headsets that cannot
 * be opened.
 */
#include "io/KestrinHidApiClient.h"

#include "core/GlobalLogger.h"
#include "io/SupportedVidPids.h"

#include <QThread>

#include <cerrno>
#include <cstring>
#include <set>

#include <hidapi.h>

namespace Platform {

namespace {

// A null text from hid_error becomes a fixed phrase, so logging never receives a null string.
QByteArray HidErrorText(hid_device* device)
{
    const wchar_t* text = hid_error(device);
    return text ? QString::fromWCharArray(text).toUtf8() : QByteArray("unknown error");
}

QByteArray CodeName(DeviceType type)
{
    return Enumer<DeviceType>::NameOrNull(type).toUtf8();
}

} // namespace

KestrinHidApiClient* KestrinHidApiClient::GetKestrinHidApiClient()
{
    static KestrinHidApiClient client;
    return &client;
}

KestrinHidApiClient::KestrinHidApiClient()
    : m_hidApi(HidApiInitializer::Instance())
{
}

KestrinHidApiClient::~KestrinHidApiClient()
{
    closeDevice();
}

hid_device* KestrinHidApiClient::openDevice()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An already open handle yields null here, the same as a failure; callers tell the two apart
    // with hasDevice.
    if (m_handle)
        return nullptr;

    // The control interfaces of the products looked at, to forget the refusals of devices that
    // were unplugged (plugged in again, a device is tried and reported afresh).
    std::set<uint16_t> examined;
    std::set<std::string> present;
    // The first product that enumerates is the one to open, unless none of its control
    // interfaces opens: then the next one is tried, so that a device that cannot be opened never
    // hides one that can.
    for (const auto& product : SupportedVidPids::KestrinProducts()) {
        hid_device_info* list = hid_enumerate(SupportedVidPids::KestrinVendorId, product.pid);
        examined.insert(product.pid);
        if (list) {
            // The type and dongle flag follow the first product that enumerates, before any open
            // succeeds, so refusal logs name that product; a later product that enumerates
            // overwrites them.
            m_type.store(product.type);
            m_dongle = product.dongle;
        }
        bool refused = false;
        for (hid_device_info* entry = list; entry; entry = entry->next) {
            if (entry->usage_page != SupportedVidPids::KestrinUsagePage ||
                entry->usage != SupportedVidPids::KestrinUsage)
                continue;
            // A path that the library leaves null is kept as an empty string, the same key that
            // tryOpenUnsafe uses.
            present.insert(entry->path ? entry->path : "");
            // Once a handle is taken, later entries are only recorded as present and are not
            // opened.
            if (!m_handle && !tryOpenUnsafe(*entry))
                refused = true;
        }
        hid_free_enumeration(list);
        // Stops on an open, or on a product that enumerated with nothing refused, which includes
        // one with no control interface; only refusals let the search fall through to the next
        // product.
        if (m_handle || (list && !refused))
            break;
    }

    std::lock_guard<std::mutex> refusedLock(m_refusedMutex);
    for (auto it = m_refusedPaths.begin(); it != m_refusedPaths.end();) {
        // A refusal is dropped only when its product was enumerated in this pass and its path was
        // not seen; products past the break keep theirs.
        const bool gone = examined.count(it->second) && !present.count(it->first);
        it = gone ? m_refusedPaths.erase(it) : std::next(it);
    }
    return m_handle;
}

hid_device* KestrinHidApiClient::tryOpenUnsafe(const hid_device_info& entry)
{
    const std::string path = entry.path ? entry.path : "";
    // errno is cleared before the call and captured right after it, so a stale value, or one
    // changed by logging, is not read as the cause.
    errno = 0;
    hid_device* handle = hid_open_path(entry.path);
    const int openErrno = errno;
    if (handle) {
        m_handle = handle;
        // Incremented before first use, so the first session is 1 and 0 stays free to mean that
        // nothing is open.
        ++m_session;
        m_vid = entry.vendor_id;
        m_pid = entry.product_id;
        GlobalLogger::Instance()->message(QtDebugMsg, "%s %s VID 0x%04X, PID 0x%04X opened",
                                          CodeName(m_type.load()).constData(), m_dongle ? "dongle" : "headset", m_vid,
                                          m_pid);
        std::lock_guard<std::mutex> refusedLock(m_refusedMutex);
        // A path that opens is no longer refused, so a later refusal there is logged again.
        m_refusedPaths.erase(path);
        return handle;
    }

    {
        // Polls retry every second (access may be granted in place); the reason is told once.
        std::lock_guard<std::mutex> refusedLock(m_refusedMutex);
        // emplace fails when the path is already recorded: the refusal was logged before, so
        // nothing more is said.
        if (!m_refusedPaths.emplace(path, entry.product_id).second)
            return nullptr;
    }
    const QByteArray reason = HidErrorText(nullptr);
    // hidapi words the kernel's refusal with strerror, in the user's language.
    const bool denied = openErrno == EACCES || openErrno == EPERM || reason.contains(std::strerror(EACCES)) ||
                        reason.contains("Permission denied");
    const bool busy = openErrno == EBUSY || reason.contains(std::strerror(EBUSY));
    const char* hint = denied ? "The user may not open it: install the udev rule \"60-velmor-kestrin.rules\" and plug "
                                "the device in again."
                       : busy ? "Another program holds it."
                              : "";
    GlobalLogger::Instance()->message(QtCriticalMsg, "Cannot open %s %s VID 0x%04X, PID 0x%04X, path %s: %s. %s",
                                      CodeName(m_type.load()).constData(), m_dongle ? "dongle" : "headset",
                                      entry.vendor_id, entry.product_id, path.c_str(), reason.constData(), hint);
    return nullptr;
}

bool KestrinHidApiClient::isRefused(const std::string& path) const
{
    std::lock_guard<std::mutex> refusedLock(m_refusedMutex);
    return m_refusedPaths.count(path) != 0;
}

bool KestrinHidApiClient::opensAgain(const std::string& path)
{
    // Opens a second, short-lived handle without m_mutex, only to see whether access is granted
    // now.
    hid_device* probe = hid_open_path(path.c_str());
    if (!probe)
        return false;
    hid_close(probe);
    std::lock_guard<std::mutex> refusedLock(m_refusedMutex);
    m_refusedPaths.erase(path);
    return true;
}

bool KestrinHidApiClient::closeDevice()
{
    return closeIn(AnySession);
}

bool KestrinHidApiClient::closeDevice(uint64_t session)
{
    return closeIn(session);
}

bool KestrinHidApiClient::closeIn(uint64_t session)
{
    hid_device* closed = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A stale session, or nothing open, leaves the device alone and emits nothing.
        if (!isSessionUnsafe(session))
            return false;
        closed = m_handle;
        hid_close(m_handle);
        m_handle = nullptr;
        GlobalLogger::Instance()->message(QtDebugMsg, "%s device closed.", CodeName(m_type.load()).constData());
    }
    // Emitted outside the lock so that slots may call back into the client; the handle is already
    // closed and serves only to identify the device.
    emit deviceGone(closed);
    return true;
}

uint64_t KestrinHidApiClient::openedSession()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handle ? m_session : 0;
}

bool KestrinHidApiClient::hasDevice()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handle != nullptr;
}

bool KestrinHidApiClient::hasDeviceUnsafe() const
{
    return m_handle != nullptr;
}

bool KestrinHidApiClient::isOpenedDongle()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dongle;
}

bool KestrinHidApiClient::getOpenedVidPid(uint16_t& vid, uint16_t& pid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_handle)
        return false;
    vid = m_vid;
    pid = m_pid;
    return true;
}

DeviceType KestrinHidApiClient::getOpenedDeviceType() const
{
    return m_type.load();
}

KestrinHwType KestrinHidApiClient::getOpenedType()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handle) {
        // Looked up by pid only while a device is open; an unknown pid also gives Invalid.
        if (const auto* product = SupportedVidPids::FindKestrinProduct(m_pid))
            return product->hwType;
    }
    return Enumer<KestrinHwType>::Invalid();
}

bool KestrinHidApiClient::IsDongle(uint16_t pid)
{
    const auto* product = SupportedVidPids::FindKestrinProduct(pid);
    return product && product->dongle;
}

DeviceType KestrinHidApiClient::GetDevType(uint16_t pid)
{
    // Pids are sorted by range: for example 0x4B30 is at least the first bound and below the
    // second, so it is kestrin_2, and anything from the second bound up is kestrin_2_anc.
    if (pid < 0x4B28)
        return DeviceType::kestrin;
    if (pid < 0x4BA8)
        return DeviceType::kestrin_2;
    return DeviceType::kestrin_2_anc;
}

void KestrinHidApiClient::logCommandFailed(bool isWrite) const
{
    GlobalLogger::Instance()->message(QtDebugMsg, "%s command failed, closing...", isWrite ? "write" : "read");
}

bool KestrinHidApiClient::failFilter(bool ok, bool isWrite)
{
    if (!ok) {
        logCommandFailed(isWrite);
        closeDevice();
    }
    return ok;
}

bool KestrinHidApiClient::write(const uint8_t* data, size_t len)
{
    return writeIn(AnySession, data, len);
}

bool KestrinHidApiClient::read(uint8_t* buf, size_t len)
{
    return readIn(AnySession, buf, len);
}

int KestrinHidApiClient::read_hid_timeout(uint8_t* buf, size_t len, int timeoutMs)
{
    return readTimeoutIn(AnySession, buf, len, timeoutMs);
}

bool KestrinHidApiClient::write(uint64_t session, const uint8_t* data, size_t len)
{
    return writeIn(session, data, len);
}

bool KestrinHidApiClient::read(uint64_t session, uint8_t* buf, size_t len)
{
    return readIn(session, buf, len);
}

int KestrinHidApiClient::read_hid_timeout(uint64_t session, uint8_t* buf, size_t len, int timeoutMs)
{
    return readTimeoutIn(session, buf, len, timeoutMs);
}

// A failed transfer closes the session it was made in, and only that one: the device may have
// been reopened since the transfer let go of the mutex.
bool KestrinHidApiClient::writeIn(uint64_t session, const uint8_t* data, size_t len)
{
    int n = 0;
    uint64_t made = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!isSessionUnsafe(session) || m_transfersStopped)
            return false;
        // The session is pinned under the lock because the caller may have passed AnySession;
        // closeIn needs the real number so that a reopen in between survives this failure.
        made = m_session;
        n = hid_write(m_handle, data, len);
    }
    // hid_write returns -1 on error, and a short count also fails: with len 64 and 63 bytes
    // written, the session is closed.
    if (n >= int32_t(len))
        return true;
    logCommandFailed(true);
    closeIn(made);
    return false;
}

bool KestrinHidApiClient::readIn(uint64_t session, uint8_t* buf, size_t len)
{
    int n = 0;
    uint64_t made = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!isSessionUnsafe(session) || m_transfersStopped)
            return false;
        made = m_session;
        // Other threads' reads and writes wait through this pause too: the device answers one
        // request at a time.
        const int delay = m_dongle ? m_dongleReadDelayMs : m_cabledReadDelayMs;
        if (delay > 0)
            QThread::msleep(static_cast<unsigned long>(delay));
        n = hid_get_input_report(m_handle, buf, len);
    }
    // The read counts only when the report fills len bytes; fewer, or -1, is treated as the device
    // being gone.
    if (n >= int32_t(len))
        return true;
    logCommandFailed(false);
    closeIn(made);
    return false;
}

int KestrinHidApiClient::readTimeoutIn(uint64_t session, uint8_t* buf, size_t len, int timeoutMs)
{
    int n = 0;
    uint64_t made = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns 0 here, the same as a time-out, and closes nothing.
        if (!isSessionUnsafe(session) || m_transfersStopped)
            return 0;
        made = m_session;
        n = hid_read_timeout(m_handle, buf, len, timeoutMs);
    }
    // Zero is a time-out and keeps the device; only a negative count closes it.
    if (n < 0) {
        logCommandFailed(false);
        closeIn(made);
    }
    return n;
}

bool KestrinHidApiClient::isWiredDeviceConnected()
{
    bool found = false;
    // The first KestrinWiredCount products are taken as the wired ones, and the loop stops at the
    // first one found.
    for (int i = 0; i < SupportedVidPids::KestrinWiredCount && !found; ++i) {
        hid_device_info* list =
            hid_enumerate(SupportedVidPids::KestrinVendorId, SupportedVidPids::KestrinProducts()[i].pid);
        // A headset whose control interfaces were all refused must not push out a dongle that works.
        bool control = false;
        bool openable = false;
        for (hid_device_info* entry = list; entry; entry = entry->next) {
            if (entry->usage_page != SupportedVidPids::KestrinUsagePage ||
                entry->usage != SupportedVidPids::KestrinUsage)
                continue;
            control = true;
            const std::string path = entry->path ? entry->path : "";
            // Short-circuits: a path that was not refused counts without being opened; only a
            // refused one is probed, and the probe clears its refusal if it opens.
            openable = openable || !isRefused(path) || opensAgain(path);
        }
        // A product that enumerates with no control interface still counts; one with control
        // interfaces counts only if one of them is openable.
        found = list && (!control || openable);
        hid_free_enumeration(list);
    }
    return found;
}

void KestrinHidApiClient::setReadPacing(int cabledMs, int dongleMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // readIn reads these under the same mutex, so a change applies from the next read.
    m_cabledReadDelayMs = cabledMs;
    m_dongleReadDelayMs = dongleMs;
}

} // namespace Platform
