/*
 * Emulates HID headsets and dongles at the level of raw reports, for tests of the code that drives
 * them. OUT reports given to hostWrite are checked against the framing rules, joined into request
 * frames, logged and dispatched to per-command handlers. Handlers answer through an Exchange onto
 * a reply stream, possibly held back for a number of reads, and hostGetInputReport cuts that
 * stream into IN reports, while hostReadTimeout serves a separate queue of input reports and waits
 * on a condition variable. Bus is a process-wide registry that gives enumerate its path strings
 * and resolves them in open, counting calls for the tests. One recursive mutex guards each
 * Headset, because handlers run inside hostWrite's lock and call back into queueReply and
 * takeRefusal.
 */
#include "HidEmulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace HidEmu {

namespace {

// Command ids as they appear little-endian at frame bytes 4 and 5; the default handler tables are
// keyed by them.
constexpr uint16_t kSetParameter = 0x0900;
constexpr uint16_t kGetParameter = 0x0901;
constexpr uint16_t kBattery = 0x0CD6;
constexpr uint16_t kFirmwareVersion = 0x1C07;

// The largest length field a command may carry; longer frames are protocol errors.
constexpr size_t kMaxLengthField = 1020;

// Two zero bytes, a length byte, then the text; behind MakeFrame's six header bytes the length
// lands at frame byte 8 and the text from byte 9. Example: "1.2" gives 00 00 03 31 2E 32.
Bytes VersionNotification(const std::string& version)
{
    Bytes payload;
    payload.reserve(3 + version.size());
    payload.push_back(0x00);
    payload.push_back(0x00);
    payload.push_back(static_cast<uint8_t>(version.size()));
    for (char c : version)
        payload.push_back(static_cast<uint8_t>(c));
    return payload;
}

} // namespace

// The length field counts the command id and the payload, not the first four bytes. Example: a
// payload of 3 bytes gives length 5, written as 05 00, and a 9-byte frame.
Bytes MakeFrame(uint8_t kind, uint16_t commandId, const Bytes& payload)
{
    const size_t length = payload.size() + 2;
    Bytes frame(6 + payload.size());
    frame[0] = kMarker;
    frame[1] = kind;
    frame[2] = static_cast<uint8_t>(length & 0xFF);
    frame[3] = static_cast<uint8_t>(length >> 8);
    frame[4] = static_cast<uint8_t>(commandId & 0xFF);
    frame[5] = static_cast<uint8_t>(commandId >> 8);
    std::copy(payload.begin(), payload.end(), frame.begin() + 6);
    return frame;
}

// The copy stops at kMaxPayload, while the count byte takes piece.size() as given.
Bytes MakeOutReport(const Bytes& piece, bool relay)
{
    Bytes report(kReportSize, 0);
    report[0] = kOutReportId;
    report[1] = static_cast<uint8_t>(piece.size());
    report[2] = relay ? kRelayFlag : 0;
    std::copy(piece.begin(), piece.begin() + std::min(piece.size(), kMaxPayload), report.begin() + 3);
    return report;
}

// Upper-case two-digit bytes separated by spaces; the 4-byte buffer holds a space, two digits and
// the terminator. Example: {0x05, 0x5A} gives "05 5A".
std::string ToHex(const Bytes& bytes)
{
    std::string text;
    char digits[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof digits, i ? " %02X" : "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Exchange

void Exchange::respond(const Bytes& payload)
{
    // The reply echoes the request's command id and goes through queueReply, so any reply latency
    // applies.
    m_device.queueReply(MakeFrame(kKindResponse, m_request.commandId, payload));
}

void Exchange::notify(const Bytes& payload)
{
    m_device.queueReply(MakeFrame(kKindNotification, m_request.commandId, payload));
}

// Unframed bytes, for replies the default framing cannot express.
void Exchange::send(const Bytes& bytes)
{
    m_device.queueReply(bytes);
}

// Each call consumes one queued refusal, so a handler should call it once per request; 0 means no
// refusal.
uint8_t Exchange::status()
{
    return m_device.takeRefusal(m_request.commandId);
}

// ---------------------------------------------------------------------------------------------
// Headset

Headset::Headset(uint16_t productId, uint16_t vendorId)
    : m_vendorId(vendorId)
    , m_productId(productId)
{
    // A decoy collection first: the host must pick the control interface by usage page and usage.
    m_interfaces = {Interface{0x000C, 0x0001, 0}, Interface{kControlUsagePage, kControlUsage, 3}};
    // Runs from the constructor; tests can replace or remove handlers afterwards.
    installDefaultHandlers();
}

Headset::~Headset() = default;

bool Headset::isDongle() const
{
    // Example: product id 0x0128 has low nibble 8, so it is a dongle; 0x0120 is not.
    const int variant = m_productId & 0xF;
    return variant == 0x8 || variant == 0x9;
}

int Headset::deviceType() const
{
    // The second nibble selects the type. Example: 0x0128 gives 2; any nibble not listed gives 0.
    switch ((m_productId >> 4) & 0xF) {
    case 0x1: return 1;
    case 0x2: return 2;
    case 0xA: return 3;
    default: return 0;
    }
}

void Headset::setInterfaces(std::vector<Interface> interfaces)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Enumerate lists one entry per interface, so this list also sets how many paths a device
    // shows.
    m_interfaces = std::move(interfaces);
}

std::vector<Interface> Headset::interfaces() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_interfaces;
}

void Headset::setHandler(uint16_t commandId, Handler handler)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // An empty handler counts as unhandled in dispatch.
    m_handlers[commandId] = std::move(handler);
}

void Headset::setDongleHandler(uint16_t commandId, Handler handler)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_dongleHandlers[commandId] = std::move(handler);
}

void Headset::removeHandler(uint16_t commandId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Removes the command from both tables, so neither target answers it.
    m_handlers.erase(commandId);
    m_dongleHandlers.erase(commandId);
}

void Headset::installDefaultHandlers()
{
    // Set parameter: 05 5A 05 00 00 09 param 00 value -> 05 5B 05 00 00 09 param 00 status.
    m_handlers[kSetParameter] = [](Exchange& ex) {
        const Request& rq = ex.request();
        // Byte 6 carries the parameter number.
        const uint8_t param = rq.at(6);
        const uint8_t status = ex.status();
        // The value is stored only without a refusal and when byte 8 exists; a short frame still
        // gets a response.
        if (status == 0 && rq.frame.size() >= 9)
            ex.device().parameters[param] = rq.at(8);
        ex.respond({param, 0x00, status});
    };
    // Get parameter: 05 5A 04 00 01 09 param 00 -> 05 5B 06 00 01 09 param 00 status value.
    m_handlers[kGetParameter] = [](Exchange& ex) {
        const uint8_t param = ex.request().at(6);
        const uint8_t status = ex.status();
        const auto& params = ex.device().parameters;
        const auto it = params.find(param);
        // A parameter never set answers 0.
        ex.respond({param, 0x00, status, it == params.end() ? uint8_t(0) : it->second});
    };
    // Battery: a response with the status, then (on success) a notification with the level at [8].
    m_handlers[kBattery] = [](Exchange& ex) {
        const uint8_t status = ex.status();
        ex.respond({status});
        // The level follows only after a status of 0.
        if (status == 0)
            ex.notify({0x00, 0x00, ex.device().batteryLevel});
    };
    // Firmware version: response with status, then a notification: [8] length, text from [9].
    m_handlers[kFirmwareVersion] = [](Exchange& ex) {
        const uint8_t status = ex.status();
        ex.respond({status});
        if (status == 0)
            ex.notify(VersionNotification(ex.device().firmwareVersion));
    };
    // Dispatch picks this table for requests aimed at the dongle itself, so they get the dongle's
    // own version.
    m_dongleHandlers[kFirmwareVersion] = [](Exchange& ex) {
        const uint8_t status = ex.status();
        ex.respond({status});
        if (status == 0)
            ex.notify(VersionNotification(ex.device().dongleFirmwareVersion));
    };
}

void Headset::queueReply(const Bytes& bytes)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Empty replies are dropped. A reply goes straight to the stream only when there is no latency
    // and nothing is pending, so a reply never overtakes an earlier delayed one.
    if (bytes.empty())
        return;
    if (m_latency <= 0 && m_pending.empty())
        m_stream.push_back(bytes);
    else
        m_pending.push_back(Pending{m_latency, bytes});
}

void Headset::injectBytes(const Bytes& bytes)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Bypasses the latency queue, so these bytes can overtake pending replies.
    if (!bytes.empty())
        m_stream.push_back(bytes);
}

void Headset::injectReport(const Bytes& report)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Bytes padded(kReportSize, 0);
    // The report is padded with zeros or cut to kReportSize, and the next GET_REPORT returns it as
    // is, ahead of any stream bytes.
    std::copy(report.begin(), report.begin() + std::min(report.size(), kReportSize), padded.begin());
    m_rawReports.push_back(padded);
}

size_t Headset::pendingOutput() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Counts the stream and pending replies, but not injected reports or input reports.
    size_t total = 0;
    for (const auto& chunk : m_stream)
        total += chunk.size();
    for (const auto& pending : m_pending)
        total += pending.bytes.size();
    return total;
}

void Headset::setReplyLatency(int reads)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Example: setReplyLatency(2) makes each later reply readable on the third hostGetInputReport.
    m_latency = std::max(0, reads);
}

void Headset::setMaxBytesPerReport(size_t bytes)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // At least one byte per report; larger than kMaxPayload cannot fit.
    m_maxBytesPerReport = std::clamp<size_t>(bytes, 1, kMaxPayload);
}

void Headset::setOneReplyPerReport(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_oneReplyPerReport = on;
}

void Headset::refuse(uint16_t commandId, uint8_t status, int times)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Zero or negative times queues nothing; requests beyond the queued refusals get status 0.
    for (int i = 0; i < times; ++i)
        m_refusals[commandId].push_back(status);
}

uint8_t Headset::takeRefusal(uint16_t commandId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_refusals.find(commandId);
    if (it == m_refusals.end() || it->second.empty())
        return 0;
    const uint8_t status = it->second.front();
    it->second.pop_front();
    return status;
}

void Headset::ignore(uint16_t commandId, int times)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Counts add up; dispatch still logs every ignored request.
    m_ignored[commandId] += times;
}

void Headset::setSilent(bool silent)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_silent = silent;
}

void Headset::setHeadsetLinked(bool linked)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Only matters for dongles: while unlinked, requests meant for the headset behind it get no
    // answer.
    m_headsetLinked = linked;
}

void Headset::refuseOpen(const std::string& reason)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A non-empty reason makes Bus::open fail for this device; an empty one allows opening again.
    m_openRefusal = reason;
}

std::string Headset::openRefusal() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_openRefusal;
}

void Headset::failWrites(int count)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Sets, not adds to, the number of next writes that return -1.
    m_failWrites = count;
}

void Headset::shortWrites(int count)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Those writes are processed fully but report one byte less.
    m_shortWrites = count;
}

void Headset::failReads(int count)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Sets the number of next GET_REPORT calls that return -1.
    m_failReads = count;
}

void Headset::queueInputReport(const Bytes& report)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_inputReports.push_back(report);
    }
    // Notified after the lock is released, so a woken reader can take the mutex at once.
    m_inputArrived.notify_all();
}

size_t Headset::pendingInputReports() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_inputReports.size();
}

std::vector<Request> Headset::requests() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_requests;
}

std::vector<Bytes> Headset::outReports() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_outReports;
}

std::vector<std::string> Headset::violations() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_violations;
}

std::vector<Request> Headset::unhandled() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_unhandled;
}

size_t Headset::inputReportRequests() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_inputReportRequests;
}

void Headset::clearLog()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_requests.clear();
    m_outReports.clear();
    // Queued replies, refusals, handlers and half-received request bytes are left as they are.
    m_violations.clear();
    m_unhandled.clear();
    m_inputReportRequests = 0;
}

bool Headset::isUnplugged() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_unplugged;
}

void Headset::markUnplugged()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_unplugged = true;
    }
    // Wakes any reader in hostReadTimeout, which then returns -1.
    m_inputArrived.notify_all();
}

void Headset::violation(std::string text)
{
    // Takes no lock of its own; every caller already holds m_mutex.
    m_violations.push_back(std::move(text));
}

int Headset::hostWrite(const unsigned char* data, size_t length)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // An unplugged device logs nothing.
    if (m_unplugged)
        return -1;
    Bytes report(data, data + length);
    // Logged before any check, so failing and malformed writes appear in outReports too.
    m_outReports.push_back(report);
    if (m_failWrites > 0) {
        --m_failWrites;
        return -1;
    }
    // A wrong size is only logged; the report is still parsed.
    if (length != kReportSize)
        violation("OUT report of " + std::to_string(length) + " bytes: " + ToHex(report));
    if (length < 3 || data[0] != kOutReportId) {
        violation("OUT report without report id 6: " + ToHex(report));
        // Such a report is dropped, yet the host sees a full write.
        return static_cast<int>(length);
    }
    const size_t n = data[1];
    // The count must be 1 to kMaxPayload and fit behind the three header bytes.
    if (n == 0 || n > kMaxPayload || n + 3 > length) {
        violation("OUT report with a bad byte count: " + ToHex(report));
        return static_cast<int>(length);
    }
    const bool relay = data[2] == kRelayFlag;
    if (data[2] != 0 && !relay)
        violation("OUT report with an unknown flag byte: " + ToHex(report));
    // Reported once per report, however many padding bytes are set.
    for (size_t i = 3 + n; i < length; ++i) {
        if (data[i] != 0) {
            violation("OUT report with non-zero padding: " + ToHex(report));
            break;
        }
    }
    // The first package of a request fixes its relay flag; the package count restarts.
    if (m_incoming.empty()) {
        m_incomingRelay = relay;
        m_incomingPackages = 0;
    } else if (m_incomingRelay != relay) {
        violation("relay flag changes inside one command: " + ToHex(report));
    }
    m_incoming.insert(m_incoming.end(), data + 3, data + 3 + n);
    ++m_incomingPackages;
    // Handlers run from here under the held lock, which is why the mutex is recursive.
    parseIncoming();

    if (m_shortWrites > 0) {
        --m_shortWrites;
        // The request was already taken, so a retry by the host sends it twice.
        return static_cast<int>(length) - 1;
    }
    return static_cast<int>(length);
}

void Headset::parseIncoming()
{
    // Four bytes hold the marker, kind and length field.
    while (m_incoming.size() >= 4) {
        if (m_incoming[0] != kMarker) {
            violation("request does not start with 05: " + ToHex(m_incoming));
            m_incoming.clear();
            return;
        }
        // Example: 05 5A 04 00 01 09 p 00 has length 4, so the frame is 8 bytes and the command id
        // 0x0901.
        const size_t l = m_incoming[2] | (size_t(m_incoming[3]) << 8);
        // A length under 2 cannot hold the command id. A bad marker or length drops every buffered
        // byte.
        if (l > kMaxLengthField || l < 2) {
            violation("request with length field " + std::to_string(l) + ": " + ToHex(m_incoming));
            m_incoming.clear();
            return;
        }
        // The rest of the frame comes in later packages.
        if (m_incoming.size() < l + 4)
            return;
        Request request;
        request.frame.assign(m_incoming.begin(), m_incoming.begin() + l + 4);
        request.commandId = uint16_t(request.frame[4] | (request.frame[5] << 8));
        request.relayed = m_incomingRelay;
        request.packages = m_incomingPackages;
        m_incoming.erase(m_incoming.begin(), m_incoming.begin() + l + 4);
        // Leftover bytes are logged but kept and parsed on the next turn of the loop.
        if (!m_incoming.empty())
            violation("bytes of a second request in the package of another: " + ToHex(m_incoming));
        m_incomingPackages = 0;
        dispatch(std::move(request));
    }
}

void Headset::dispatch(Request request)
{
    if (request.kind() != kKindRequest)
        violation("request of kind " + std::to_string(request.kind()) + ": " + ToHex(request.frame));
    if (!isDongle() && request.relayed)
        violation("relay flag on a cabled headset: " + ToHex(request.frame));
    // On a dongle the relay flag sends a request to the headset and no flag to the dongle itself;
    // a cabled headset is always the target.
    request.target = (isDongle() && !request.relayed) ? Target::Dongle : Target::Headset;
    // Logged before any filter, so silent, ignored and unanswered requests all show in requests().
    m_requests.push_back(request);

    if (m_silent)
        return;
    // While silent, no ignore count is consumed.
    auto ignored = m_ignored.find(request.commandId);
    if (ignored != m_ignored.end() && ignored->second > 0) {
        --ignored->second;
        return;
    }
    // A cabled headset does not act on requests meant to be relayed by a dongle.
    if (!isDongle() && request.relayed)
        return;
    // A dongle whose headset is not linked gives no answer for it.
    if (request.target == Target::Headset && isDongle() && !m_headsetLinked)
        return;
    auto& table = request.target == Target::Dongle ? m_dongleHandlers : m_handlers;
    auto it = table.find(request.commandId);
    // A missing or empty handler leaves the request unanswered and logged as unhandled.
    if (it == table.end() || !it->second) {
        m_unhandled.push_back(request);
        return;
    }
    // Run from a copy, so a handler may call setHandler for its own command; the recursive mutex
    // allows it.
    Handler handler = it->second; // a handler may replace itself
    Exchange exchange(*this, request);
    handler(exchange);
}

void Headset::agePending()
{
    // Only the front entry ages on each read; ready entries at the front all move at once, keeping
    // their order. A later entry starts counting only once it reaches the front.
    while (!m_pending.empty()) {
        Pending& front = m_pending.front();
        if (front.readsLeft > 0) {
            --front.readsLeft;
            return;
        }
        m_stream.push_back(std::move(front.bytes));
        m_pending.pop_front();
    }
}

int Headset::hostGetInputReport(unsigned char* data, size_t length)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_unplugged)
        return -1;
    // Counted even when the read is made to fail; an unplugged device counts nothing.
    ++m_inputReportRequests;
    if (m_failReads > 0) {
        --m_failReads;
        return -1;
    }
    // The caller must put the IN report id in the first byte of its buffer.
    if (length < 3 || data[0] != kInReportId) {
        violation("GET_REPORT without report id 7");
        return -1;
    }
    if (length != kReportSize)
        violation("GET_REPORT of " + std::to_string(length) + " bytes");

    Bytes report(kReportSize, 0);
    report[0] = kInReportId;
    // Aged before serving, so a reply with latency 0 behind a delayed one is readable as soon as
    // that one moves.
    agePending();
    if (!m_rawReports.empty()) {
        report = m_rawReports.front();
        m_rawReports.pop_front();
    } else {
        size_t n = 0;
        // A chunk cut short ends the report, so the next report continues it. Example: limit 5,
        // chunks of 9 and 4 bytes: first report 5 bytes, second 4 bytes of the first chunk plus 1
        // of the second.
        while (n < m_maxBytesPerReport && !m_stream.empty()) {
            Bytes& chunk = m_stream.front();
            const size_t take = std::min(chunk.size(), m_maxBytesPerReport - n);
            std::copy(chunk.begin(), chunk.begin() + take, report.begin() + 3 + n);
            n += take;
            chunk.erase(chunk.begin(), chunk.begin() + take);
            if (!chunk.empty())
                break;
            m_stream.pop_front();
            if (m_oneReplyPerReport)
                break;
        }
        // An empty stream gives a report with count 0.
        report[1] = static_cast<uint8_t>(n);
    }
    // At most kReportSize bytes are copied; the rest of a longer buffer is zeroed.
    const size_t copied = std::min(length, kReportSize);
    std::copy(report.begin(), report.begin() + copied, data);
    std::fill(data + copied, data + length, 0);
    return static_cast<int>(copied);
}

int Headset::hostReadTimeout(unsigned char* data, size_t length, int milliseconds)
{
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    auto ready = [this] { return m_unplugged || !m_inputReports.empty(); };
    // Negative waits without limit, zero only polls, positive waits up to that many milliseconds.
    if (milliseconds < 0)
        m_inputArrived.wait(lock, ready);
    else if (milliseconds > 0)
        m_inputArrived.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
    // Unplugging wins over reports still queued.
    if (m_unplugged)
        return -1;
    if (m_inputReports.empty())
        return 0;
    Bytes report = std::move(m_inputReports.front());
    m_inputReports.pop_front();
    // The part of a report beyond the caller's length is lost.
    const size_t copied = std::min(length, report.size());
    std::copy(report.begin(), report.begin() + copied, data);
    return static_cast<int>(copied);
}

// ---------------------------------------------------------------------------------------------
// Bus

Bus& Bus::instance()
{
    // Never destroyed: hid_exit may run from the destructors of other statics at exit.
    static Bus* bus = new Bus;
    return *bus;
}

void Bus::attach(const std::shared_ptr<Headset>& device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Attaching the same device twice does nothing. Each new attach takes the next serial, and
    // reset does not restart it, so paths stay distinct across tests.
    if (std::find(m_devices.begin(), m_devices.end(), device) != m_devices.end())
        return;
    m_devices.push_back(device);
    m_ids[device.get()] = ++m_serial;
}

void Bus::unplug(const std::shared_ptr<Headset>& device)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The device is marked outside the bus lock, which only ever goes before a device lock.
        m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
        m_ids.erase(device.get());
    }
    device->markUnplugged();
}

void Bus::reset()
{
    std::vector<std::shared_ptr<Headset>> devices;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Devices are marked outside the lock. The open-handle count and the serial survive a
        // reset.
        devices.swap(m_devices);
        m_ids.clear();
        m_nextOpenError.clear();
        m_initCalls = m_exitCalls = m_enumerateCalls = m_openCalls = 0;
    }
    for (const auto& device : devices)
        device->markUnplugged();
}

void Bus::failNextOpen(const std::string& errorText)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Consumed by the next open, whatever path it asks for.
    m_nextOpenError = errorText;
}

int Bus::initCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_initCalls;
}

int Bus::exitCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_exitCalls;
}

int Bus::openHandles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openHandles;
}

int Bus::openCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openCalls;
}

int Bus::enumerateCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_enumerateCalls;
}

std::vector<Bus::Entry> Bus::enumerate(uint16_t vendorId, uint16_t productId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_enumerateCalls;
    std::vector<Entry> entries;
    for (const auto& device : m_devices) {
        // A vendor or product id of 0 matches any device.
        if ((vendorId && device->vendorId() != vendorId) || (productId && device->productId() != productId))
            continue;
        for (const Interface& iface : device->interfaces()) {
            // One entry per interface, decoy included; the path is "emu:" then the bus serial and
            // the interface number.
            entries.push_back(Entry{device, iface,
                                    "emu:" + std::to_string(m_ids[device.get()]) + ":" + std::to_string(iface.number)});
        }
    }
    return entries;
}

std::shared_ptr<Headset> Bus::open(const std::string& path, int* interfaceNumber, std::string* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_openCalls;
    // The one-shot error fires before any lookup, and the call still counts.
    if (!m_nextOpenError.empty()) {
        *error = m_nextOpenError;
        m_nextOpenError.clear();
        return nullptr;
    }
    for (const auto& device : m_devices) {
        const std::string prefix = "emu:" + std::to_string(m_ids[device.get()]) + ":";
        // The trailing colon keeps serial 1 from matching a path for serial 12.
        if (path.compare(0, prefix.size(), prefix) != 0)
            continue;
        // Example: "emu:3:3" matches serial 3 and asks for interface 3; a non-numeric tail gives
        // 0.
        const int number = std::atoi(path.c_str() + prefix.size());
        const std::string refusal = device->openRefusal();
        if (!refusal.empty()) {
            // Worded as hidapi's hidraw back end words it.
            *error = "Failed to open a device with path '" + path + "': " + refusal;
            return nullptr;
        }
        for (const Interface& iface : device->interfaces()) {
            if (iface.number == number) {
                *interfaceNumber = number;
                // Only a successful open counts as a handle; noteClosed takes it back.
                ++m_openHandles;
                return device;
            }
        }
    }
    *error = "No such device: " + path;
    // An unknown serial or an interface number the device lacks ends here.
    return nullptr;
}

void Bus::noteInit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // These only count calls; no device state changes.
    ++m_initCalls;
}

void Bus::noteExit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_exitCalls;
}

void Bus::noteClosed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_openHandles;
}

std::shared_ptr<Headset> Plug(uint16_t productId)
{
    // Uses the constructor's default vendor id. The returned pointer shares ownership with the bus
    // until unplug or reset.
    auto device = std::make_shared<Headset>(productId);
    Bus::instance().attach(device);
    return device;
}

} // namespace HidEmu
