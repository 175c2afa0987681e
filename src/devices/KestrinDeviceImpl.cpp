/*
 * Drives the headset behind the IKestrinDeviceMain interface by handing each call to a private
 * Impl that holds the transport, the values stored at opening and the EQ band caches. Construction
 * runs init, which walks the ordered list c_openReads; the first failed read leaves the device
 * invalid. Setters go through Impl::write, load methods answer from stored values, and the read
 * methods, sensor calls and battery or mic-mute queries go to Impl::read or the transport. A
 * successful factory reset walks the same list again, this time tolerating failures, and then
 * reads every cached EQ preset again.
 */
#include "devices/KestrinDeviceImpl.h"

#include "devices/KestrinDeviceImplPrivate.h"
#include "devices/VpLevelRestore.h"
#include "io/KestrinHidApiClient.h"

namespace Devices {

// What the headset is asked for when it is opened, in this order, and again after a factory reset
// (versions aside): the settings whose rows are read then, between the reads that are not settings.
struct KestrinOpenRead {
    // ofSetting marks an entry whose `setting` is read through readSetting; every other value is a
    // read that is not a setting row.
    enum What : uint8_t { ofSetting, poweredOn, fwVersion, dongleFwVersion, maxSidetoneLevel };
    What what = ofSetting;
    // Only meaningful when `what` is ofSetting; for the other entries it stays value-initialized.
    KestrinSetting setting{};
};

// Checking `what` first matters: an entry such as {poweredOn} keeps the default `setting`, which
// would otherwise count as naming that setting.
constexpr bool NamesSetting(const KestrinOpenRead& read, KestrinSetting setting)
{
    return read.what == KestrinOpenRead::ofSetting && read.setting == setting;
}

// Entries written as {.setting = ...} keep `what` at ofSetting. The order here is the order of the
// reads, both when opening and after a reset.
constexpr KestrinOpenRead c_openReads[] = {
    {KestrinOpenRead::poweredOn},
    {.setting = KestrinSetting::vpLevel},
    {.setting = KestrinSetting::earcupBalance},
    {KestrinOpenRead::fwVersion},
    {.setting = KestrinSetting::ampGain},
    {.setting = KestrinSetting::autoPowerOff},
    {.setting = KestrinSetting::sidetone},
    {KestrinOpenRead::dongleFwVersion},
    {KestrinOpenRead::maxSidetoneLevel},
    {.setting = KestrinSetting::sidetoneLevel},
    {.setting = KestrinSetting::eqIndex},
    {.setting = KestrinSetting::gameChatMix},
    {.setting = KestrinSetting::noiseReduction},
    {.setting = KestrinSetting::ancMode},
};
// The build fails unless every setting whose row has readWhenOpened appears here, as the
// assertion's message states, so adding such a row also means adding an entry to this list.
static_assert(NamesEverySettingOnce(c_openReads, [](const KestrinSettingInfo& info) { return info.readWhenOpened; }),
              "the read list names every setting read when the headset is opened, once");

// One read of the list. Opening: a failure fails the opening. After a reset: a value that cannot
// be read keeps the old one, and the versions are not read again.
bool KestrinDeviceImpl::Impl::readOnOpen(const KestrinOpenRead& read, bool opening)
{
    // A true result lets the walk go on. When opening, a failed read returns false; after a reset
    // (`opening` false) the same failure returns true and the old value stays.
    switch (read.what) {
    case KestrinOpenRead::poweredOn: {
        // Through the dongle the headset counts as powered on without asking.
        bool on = true;
        // Through the dongle no query is sent and `on` stays true. A direct read that fails ends
        // the opening, or after a reset keeps the stored flag.
        if (!dongle && !transport.readPoweredOn(on))
            return !opening;
        // After a reset through the dongle the stored flag is left as it is; when opening, and on
        // every pass over a direct connection, it is stored.
        if (opening || !dongle)
            storeCached(poweredOn, on);
        return true;
    }
    // Versions are read only when opening; after a reset these cases return true without a read.
    // On a direct connection the dongle version is never asked for.
    case KestrinOpenRead::fwVersion: return !opening || transport.readFwVersion(fwVersion, false);
    case KestrinOpenRead::dongleFwVersion: return !opening || !dongle || transport.readFwVersion(dongleFwVersion, true);
    case KestrinOpenRead::maxSidetoneLevel: {
        uint8_t level = 0;
        // Unlike the versions, this is read on both passes.
        if (!transport.readMaxSidetoneLevel(level))
            return !opening;
        storeCached(maxSidetoneLevel, level);
        return true;
    }
    // Breaking out of the switch leads on to the setting read below.
    case KestrinOpenRead::ofSetting: break;
    }
    // A setting that this model does not have counts as read, so it never fails the opening and is
    // never stored.
    if (!HasSetting(SettingInfo(read.setting).models, type))
        return true;
    uint16_t value = 0;
    if (!readSetting(read.setting, value))
        return !opening;
    // Stored under the setting's number, the same index the load methods use.
    storeCached(settings[size_t(read.setting)], value);
    return true;
}

// A setting from the headset; the ANC headset's EQ index is its user-EQ number plus one.
bool KestrinDeviceImpl::Impl::readSetting(KestrinSetting setting, uint16_t& value)
{
    // Only the ANC headset's EQ index takes the other path; every other read goes straight to the
    // transport.
    if (setting != KestrinSetting::eqIndex || !isAnc())
        return transport.readSetting(setting, value);
    uint8_t userEq = 0;
    if (!transport.readUserEqIndex(userEq))
        return false;
    // For example, user EQ 0 becomes index 1. The uint8_t cast turns 255 into 0.
    value = uint8_t(userEq + 1);
    return true;
}

// Reads every setting once; the first failure leaves the object invalid and none of the values
// read so far is served.
bool KestrinDeviceImpl::Impl::init()
{
    // Without a device the opening fails before any read is sent.
    if (!client.hasDevice())
        return false;
    for (const KestrinOpenRead& read : c_openReads) {
        if (!readOnOpen(read, true))
            return false;
    }

    // Not fatal: a headset that does not answer this query keeps the flag false.
    bool newFilm = false;
    // The && stops at a failed query, so the flag is false whatever newFilm holds.
    isNewFilm = transport.readIsNewFilm(newFilm) && newFilm;

    int slot = 0;
    // The bands of a preset are read at opening only when getCustomEqId succeeds for the stored EQ
    // index.
    if (getCustomEqId(uint8_t(settings[size_t(KestrinSetting::eqIndex)]), slot))
        updateEqBands(slot);
    return true;
}

// After a factory reset the headset holds its defaults: read them back so that the load
// operations tell what it holds. Presets that were read before are read again.
void KestrinDeviceImpl::Impl::refreshAfterReset()
{
    // Results are ignored: readOnOpen with `opening` false keeps each value that cannot be read.
    for (const KestrinOpenRead& read : c_openReads)
        readOnOpen(read, false);

    std::vector<int> cachedSlots;
    {
        // The lock is held only while the slot numbers are copied; updateEqBands runs after it is
        // released.
        Utils::SpinGuard guard(cacheLock);
        // The cache that is walked depends on the model: ancEqCache on the ANC headset, peqCache
        // on the others.
        if (isAnc()) {
            for (const auto& entry : ancEqCache)
                cachedSlots.push_back(entry.first);
        } else {
            for (const auto& entry : peqCache)
                cachedSlots.push_back(entry.first);
        }
    }
    for (int slot : cachedSlots)
        updateEqBands(slot);
}

KestrinDeviceImpl::KestrinDeviceImpl(Platform::KestrinHidApiClient& client, uint16_t vid, uint16_t pid, DeviceType type,
                                     KestrinHwType hwType, bool dongle)
    : m_impl(std::make_unique<Impl>(client, vid, pid, type, hwType, dongle))
{
    // Impl's own copy of the flag is set only after init returns.
    m_valid = m_impl->init();
    m_impl->valid = m_valid;
}

KestrinDeviceImpl::~KestrinDeviceImpl() = default;

bool KestrinDeviceImpl::isValid() const
{
    return m_valid;
}

DeviceCategory KestrinDeviceImpl::getCategory() const
{
    return DeviceCategory::Hardware;
}

DeviceType KestrinDeviceImpl::getDeviceType() const
{
    return m_impl->type;
}

IKestrinDeviceMain* KestrinDeviceImpl::getKestrinDevice()
{
    return this;
}

bool KestrinDeviceImpl::isDongle() const
{
    return m_impl->dongle;
}

bool KestrinDeviceImpl::isFwOnly() const
{
    return false;
}

KestrinHwType KestrinDeviceImpl::getHwType() const
{
    return m_impl->hwType;
}

bool KestrinDeviceImpl::getVidPid(uint16_t& vid, uint16_t& pid) const
{
    vid = m_impl->vid;
    pid = m_impl->pid;
    return true;
}

bool KestrinDeviceImpl::setGameChatMix(uint8_t value)
{
    return m_impl->write(KestrinSetting::gameChatMix, value);
}

bool KestrinDeviceImpl::setNoiseReduction(uint8_t value)
{
    return m_impl->write(KestrinSetting::noiseReduction, value);
}

bool KestrinDeviceImpl::setAncMode(DeviceData::AncMode mode)
{
    return m_impl->write(KestrinSetting::ancMode, uint8_t(mode));
}

bool KestrinDeviceImpl::setVpLevel(uint8_t value)
{
    // The pending restore is forgotten only after a successful write; a refused level leaves it
    // owed.
    if (!m_impl->write(KestrinSetting::vpLevel, value))
        return false;
    // The headset has a level of the user's: one owed from an interrupted EQ change is settled.
    ForgetVpLevelNotRestored(m_impl->vid, m_impl->pid, value);
    return true;
}

bool KestrinDeviceImpl::setEarcupBalance(uint8_t value)
{
    return m_impl->write(KestrinSetting::earcupBalance, value);
}

bool KestrinDeviceImpl::setAmpGain(uint8_t value)
{
    return m_impl->write(KestrinSetting::ampGain, value);
}

bool KestrinDeviceImpl::setAutoPowerOff(uint16_t seconds)
{
    return m_impl->write(KestrinSetting::autoPowerOff, seconds);
}

bool KestrinDeviceImpl::setSidetone(bool on)
{
    return m_impl->write(KestrinSetting::sidetone, on);
}

bool KestrinDeviceImpl::setSidetoneLevel(uint8_t value)
{
    return m_impl->write(KestrinSetting::sidetoneLevel, value);
}

// Always false, and the argument is ignored.
bool KestrinDeviceImpl::setMicLevel(uint8_t)
{
    // Not written from here: nothing is sent.
    return false;
}

// The plus-one mapping in readSetting applies only to reads; the index given here is written
// unchanged.
bool KestrinDeviceImpl::setEqIndex(uint8_t index)
{
    // Written as a preset index on every model, the ANC one included.
    return m_impl->write(KestrinSetting::eqIndex, index);
}

bool KestrinDeviceImpl::setEqBands(uint8_t eqIndex, const std::vector<DeviceData::KestrinEqBandParams>& bands)
{
    return m_impl->uploadEqBands(eqIndex, bands);
}

bool KestrinDeviceImpl::setGyroSensorEnabled(bool enabled, uint8_t rate)
{
    return m_impl->transport.writeSensorsEnabled(enabled, rate);
}

bool KestrinDeviceImpl::centralize()
{
    return m_impl->transport.centralize();
}

bool KestrinDeviceImpl::calibrate(double seconds)
{
    return m_impl->transport.calibrate(seconds);
}

bool KestrinDeviceImpl::loadGameChatMix(uint8_t& value)
{
    return m_impl->load(KestrinSetting::gameChatMix, value);
}

bool KestrinDeviceImpl::loadNoiseReduction(uint8_t& value)
{
    return m_impl->load(KestrinSetting::noiseReduction, value);
}

bool KestrinDeviceImpl::loadAncMode(DeviceData::AncMode& mode)
{
    return m_impl->load(KestrinSetting::ancMode, mode);
}

bool KestrinDeviceImpl::loadVpLevel(uint8_t& value)
{
    return m_impl->load(KestrinSetting::vpLevel, value);
}

bool KestrinDeviceImpl::loadEarcupBalance(uint8_t& value)
{
    return m_impl->load(KestrinSetting::earcupBalance, value);
}

bool KestrinDeviceImpl::loadAmpGain(uint8_t& value)
{
    return m_impl->load(KestrinSetting::ampGain, value);
}

bool KestrinDeviceImpl::loadAutoPowerOff(uint16_t& seconds)
{
    return m_impl->load(KestrinSetting::autoPowerOff, seconds);
}

bool KestrinDeviceImpl::loadSidetone(bool& on)
{
    return m_impl->load(KestrinSetting::sidetone, on);
}

bool KestrinDeviceImpl::loadSidetoneLevel(uint8_t& value)
{
    return m_impl->load(KestrinSetting::sidetoneLevel, value);
}

bool KestrinDeviceImpl::loadMaxSidetoneLevel(uint8_t& value)
{
    // This value is refreshed both when opening and after a reset.
    return m_impl->loadCached(m_impl->maxSidetoneLevel, value);
}

bool KestrinDeviceImpl::loadMicLevel(uint8_t& value)
{
    return m_impl->load(KestrinSetting::micLevel, value);
}

bool KestrinDeviceImpl::loadFwVersion(QString& version)
{
    // The versions come from the opening; a reset does not read them again.
    if (!m_valid)
        return false;
    version = m_impl->fwVersion;
    return true;
}

bool KestrinDeviceImpl::loadDongleFwVersion(QString& version)
{
    // A direct connection has no dongle version, so false is returned.
    if (!m_valid || !m_impl->dongle)
        return false;
    version = m_impl->dongleFwVersion;
    return true;
}

bool KestrinDeviceImpl::loadPoweredOn(bool& on)
{
    return m_impl->loadCached(m_impl->poweredOn, on);
}

bool KestrinDeviceImpl::loadEqIndex(uint8_t& index)
{
    return m_impl->load(KestrinSetting::eqIndex, index);
}

bool KestrinDeviceImpl::loadIsNewFilm(bool& isNewFilm)
{
    return m_impl->loadCached(m_impl->isNewFilm, isNewFilm);
}

bool KestrinDeviceImpl::readMicMute(bool& muted)
{
    return m_impl->transport.readMicMute(muted);
}

bool KestrinDeviceImpl::readBatteryLevel(uint8_t& level)
{
    return m_impl->transport.readBatteryLevel(level);
}

bool KestrinDeviceImpl::readEqIndex(uint8_t& index)
{
    return m_impl->read(KestrinSetting::eqIndex, index);
}

bool KestrinDeviceImpl::readGameChatMix(uint8_t& value)
{
    return m_impl->read(KestrinSetting::gameChatMix, value);
}

bool KestrinDeviceImpl::readNoiseReduction(uint8_t& value)
{
    return m_impl->read(KestrinSetting::noiseReduction, value);
}

bool KestrinDeviceImpl::readAncMode(DeviceData::AncMode& mode)
{
    return m_impl->read(KestrinSetting::ancMode, mode);
}

bool KestrinDeviceImpl::readSidetone(bool& on)
{
    return m_impl->read(KestrinSetting::sidetone, on);
}

bool KestrinDeviceImpl::readSidetoneLevel(uint8_t& value)
{
    return m_impl->read(KestrinSetting::sidetoneLevel, value);
}

// Always false; the output is left untouched.
bool KestrinDeviceImpl::readMicLevel(uint8_t&)
{
    return false;
}

bool KestrinDeviceImpl::readPosition(QQuaternion& position)
{
    return m_impl->transport.readPosition(position);
}

bool KestrinDeviceImpl::processAvailablePositionSensors()
{
    return m_impl->transport.processAvailablePositionSensors();
}

bool KestrinDeviceImpl::factoryReset()
{
    // A failed reset returns false without reading anything. On an invalid device the reset
    // command is still sent, but nothing is read back.
    if (!m_impl->transport.factoryReset())
        return false;
    if (m_valid)
        m_impl->refreshAfterReset();
    return true;
}

} // namespace Devices
