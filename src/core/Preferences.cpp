#include "core/Preferences.h"

#include "core/AppDataFolder.h"
#include "core/GlobalLogger.h"
#include "core/SafeFile.h"
#include "core/SettingsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {

const char* const c_key_eq_names = "eq_names";

// A settings file holds two switches and a few preset names: a few hundred bytes. One far larger
// is not one the program wrote, and reading and rewriting it whole at every change would hold
// the window for seconds.
constexpr qint64 c_maxSettingsFileSize = qint64(256) * 1024;

// The settings file, made safe to open. It is the user's own file: a link in its place (a dotfile
// kept in a repository or placed by a link manager) is followed, read and written where it
// points, as QSettings does, and is never replaced. What cannot be a settings file (a FIFO
// would block the read for good, a folder) or is far too large to be one is left in place
// untouched, and the settings are kept in memory for this run: an empty path.
QString SettingsPath()
{
    QString path = AppDataFilePath(QStringLiteral("settings.ini"));
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // Read before anything else, so that every line below can name it.
        const QString target = info.symLinkTarget();
        GlobalLogger::Instance()->message(QtInfoMsg,
                                          "The settings file %s is a link to %s; the settings are read "
                                          "from and written to that file",
                                          qUtf8Printable(path), qUtf8Printable(target));
    }
    QString error;
    if (!IsAbsentOrRegularFile(path, error)) {
        GlobalLogger::Instance()->message(
            QtWarningMsg, "Settings file refused: %s; settings are kept for this run only", qUtf8Printable(error));
        return QString();
    }
    if (info.exists() && info.size() > c_maxSettingsFileSize) {
        GlobalLogger::Instance()->message(QtWarningMsg,
                                          "Settings file refused: %s holds %lld bytes, more than a settings file "
                                          "ever does (%lld at most); it is left as it is and the settings are "
                                          "kept for this run only",
                                          qUtf8Printable(path), static_cast<long long>(info.size()),
                                          static_cast<long long>(c_maxSettingsFileSize));
        return QString();
    }
    return path;
}

// Caches and writes a changed value; true when it changed. An unknown property is logged and
// changes nothing.
template <typename Property, typename Value>
bool StoreIfChanged(QSettings& settings, const std::unordered_map<Property, const char*>& keys,
                    std::unordered_map<Property, Value>& values, Property property, const Value& value,
                    const char* kind)
{
    const auto key = keys.find(property);
    if (key == keys.end()) {
        GlobalLogger::Instance()->message(QtWarningMsg, "Preferences: unknown %s property %d", kind, int(property));
        return false;
    }
    Value& cached = values[property];
    if (cached == value)
        return false;
    cached = value;
    settings.setValue(QLatin1String(key->second), value);
    return true;
}

} // namespace

Preferences::Preferences(QObject* parent)
    : QObject(parent)
    , m_settings(new SettingsFile(SettingsPath(), this))
{
    m_boolKeys = {
        {BoolProperty::license_accepted, "license_accepted"},
        {BoolProperty::minimize_to_tray, "minimize_to_tray"},
    };
    for (const auto& [property, key] : m_boolKeys)
        m_boolValues[property] = m_settings->value(QLatin1String(key), false).toBool();
    for (const auto& [property, key] : m_stringKeys)
        m_stringValues[property] = m_settings->value(QLatin1String(key)).toString();
}

Preferences::~Preferences() = default;

bool Preferences::getBool(BoolProperty property) const
{
    const auto it = m_boolValues.find(property);
    return it != m_boolValues.end() && it->second;
}

void Preferences::setBool(BoolProperty property, bool value)
{
    if (StoreIfChanged(*m_settings, m_boolKeys, m_boolValues, property, value, "bool"))
        emit boolChanged(property);
}

QString Preferences::getString(StringProperty property) const
{
    const auto it = m_stringValues.find(property);
    return it != m_stringValues.end() ? it->second : QString();
}

void Preferences::setString(StringProperty property, const QString& value)
{
    if (StoreIfChanged(*m_settings, m_stringKeys, m_stringValues, property, value, "string"))
        emit stringChanged(property);
}

// False, with a log line, for a device type without a name: its names would land at the top level.
bool Preferences::beginEqGroup(DeviceType type, KestrinHwType hwType)
{
    if (!Enumer<DeviceType>::IsValid(type)) {
        GlobalLogger::Instance()->message(QtWarningMsg, "Preferences: no EQ names for unknown device type %u",
                                          unsigned(type));
        return false;
    }
    m_settings->beginGroup(Enumer<DeviceType>::NameOrNull(type));
    m_settings->beginGroup(uint32_t(hwType) >= uint32_t(KestrinHwType::xbox_headset) ? QStringLiteral("xbox")
                                                                                     : QStringLiteral("ps"));
    return true;
}

void Preferences::endEqGroup()
{
    m_settings->endGroup();
    m_settings->endGroup();
}

QStringList Preferences::readKestrinEqNames(DeviceType type, KestrinHwType hwType)
{
    if (!beginEqGroup(type, hwType))
        return {};
    QStringList names = m_settings->value(QLatin1String(c_key_eq_names)).toStringList();
    endEqGroup();
    return names;
}

void Preferences::setKestrinEqNames(DeviceType type, KestrinHwType hwType, const QStringList& names)
{
    if (!beginEqGroup(type, hwType))
        return;
    const bool anyName = std::any_of(names.begin(), names.end(), [](const QString& name) { return !name.isEmpty(); });
    if (anyName)
        m_settings->setValue(QLatin1String(c_key_eq_names), names);
    else
        m_settings->remove(QLatin1String(c_key_eq_names));
    endEqGroup();
}
