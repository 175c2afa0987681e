/*
 * Fake D-Bus desktop services for tests: a logind manager that hands out pipe write ends as
 * inhibitor locks, a portal settings table, and a file manager that records ShowItems calls.
 * FakeDesktopServices connects to the given bus under a connection name of its own and moves the
 * three fakes to its thread, so their slots answer while the test's thread waits. It then claims
 * each requested service name and object path, and isReady tells whether every claim succeeded.
 * Each fake guards what it records with a mutex, because its slots run on the service thread while
 * the test reads from its own.
 */
#include "FakeDesktopServices.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMutexLocker>
#include <QUuid>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace TestSupport {

FakeLogind::~FakeLogind()
{
    // Only the kept read ends are open here; each write end was closed once it had been handed
    // out.
    for (int fd : m_readEnds)
        ::close(fd);
}

QDBusUnixFileDescriptor FakeLogind::Inhibit(const QString& what, const QString& who, const QString& why,
                                            const QString& mode)
{
    int ends[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe out of child processes. On failure the caller gets a D-Bus Failed
    // error rather than a lock.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("no pipe"));
        return {};
    }
    // The lock only guards the lists, so it is taken after the pipe exists.
    QMutexLocker lock(&m_mutex);
    m_calls.append({what, who, why, mode});
    m_readEnds.push_back(ends[0]);
    // QDBusUnixFileDescriptor duplicates the descriptor, so the local write end can be closed at
    // once. From then on only the caller's copies keep the pipe open, and heldLocks relies on
    // that.
    const QDBusUnixFileDescriptor handedOut(ends[1]); // a copy of its own
    ::close(ends[1]);
    return handedOut;
}

QList<QStringList> FakeLogind::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

int FakeLogind::heldLocks() const
{
    QMutexLocker lock(&m_mutex);
    int held = 0;
    for (int fd : m_readEnds) {
        // The read end reports a hang-up once no write end is open anywhere.
        pollfd watch = {fd, POLLIN, 0};
        // A zero timeout makes poll return at once. Example: three locks handed out, one closed by
        // its caller: its read end reports POLLHUP and the result is 2.
        if (::poll(&watch, 1, 0) == 0 || !(watch.revents & POLLHUP))
            ++held;
    }
    return held;
}

void FakePortalSettings::setValue(const QString& group, const QString& key, const QVariant& value, bool wrapped)
{
    QMutexLocker lock(&m_mutex);
    // Entries are appended, never replaced. Read returns the first match, so a later setValue for
    // the same group and key does not change the answer.
    m_entries.append({group, key, value, wrapped});
}

QList<QStringList> FakePortalSettings::reads() const
{
    QMutexLocker lock(&m_mutex);
    return m_reads;
}

QDBusVariant FakePortalSettings::Read(const QString& group, const QString& key)
{
    // The delay is taken before the mutex, so a slow answer does not block setValue or reads() on
    // the test's thread.
    QThread::msleep(static_cast<unsigned long>(m_answerDelayMs.load()));
    QMutexLocker lock(&m_mutex);
    // Every question is recorded, including those answered with NotFound.
    m_reads.append({group, key});
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.group == group && entry.key == key) {
            return entry.wrapped ? QDBusVariant(QVariant::fromValue(QDBusVariant(entry.value)))
                                 : QDBusVariant(entry.value);
        }
    }
    // Through QDBusContext the caller receives this error, and the returned empty variant is not
    // sent.
    sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                   QStringLiteral("Requested setting not found"));
    return {};
}

QList<QStringList> FakeFileManager::shown() const
{
    QMutexLocker lock(&m_mutex);
    return m_shown;
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&)
{
    QMutexLocker lock(&m_mutex);
    m_shown.append(uris);
}

// The UUID keeps each instance's named connection apart from that of an earlier or concurrent
// instance.
FakeDesktopServices::FakeDesktopServices(const QString& busAddress, int services)
    : m_connectionName(QStringLiteral("fake-desktop-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_logind(new FakeLogind)
    , m_portal(new FakePortalSettings)
    , m_fileManager(new FakeFileManager)
{
    // The fakes have no parent and are moved before the thread starts and before export, so every
    // D-Bus call is delivered on m_thread.
    for (QObject* fake :
         {static_cast<QObject*>(m_logind), static_cast<QObject*>(m_portal), static_cast<QObject*>(m_fileManager)})
        fake->moveToThread(&m_thread);
    m_thread.start();

    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
    // Without a connection m_ready stays false and nothing is registered.
    if (!bus.isConnected())
        return;
    const auto offer = [this, &bus](const char* service, const char* path, QObject* object) {
        // The name is recorded before the claim, so the destructor also releases a name whose
        // export failed.
        m_services.append(QString::fromLatin1(service));
        // Taken over from a fake of an earlier test whose end the bus may not have seen yet.
        const auto taken = bus.interface()->registerService(QString::fromLatin1(service),
                                                            QDBusConnectionInterface::ReplaceExistingService,
                                                            QDBusConnectionInterface::AllowReplacement);
        // Success needs both the exported object and a reply of ServiceRegistered; a claim that
        // would only be queued counts as failure.
        return bus.registerObject(QString::fromLatin1(path), object, QDBusConnection::ExportAllSlots) &&
               taken.isValid() && taken.value() == QDBusConnectionInterface::ServiceRegistered;
    };
    // The && chain stops at the first failed offer. Example: services = Logind | FileManager (5)
    // skips the portal and offers the other two.
    m_ready = (!(services & Logind) || offer("org.freedesktop.login1", "/org/freedesktop/login1", m_logind)) &&
              (!(services & Portal) ||
               offer("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", m_portal)) &&
              (!(services & FileManager) ||
               offer("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", m_fileManager));
}

FakeDesktopServices::~FakeDesktopServices()
{
    // Released with an answer, so the next call of the code under test finds no service.
    QDBusConnection bus(m_connectionName);
    // Names are released before the connection closes.
    for (const QString& service : std::as_const(m_services))
        bus.unregisterService(service);
    QDBusConnection::disconnectFromBus(m_connectionName);
    // The thread is stopped before the fakes are deleted, so no slot can still be running on a
    // deleted object.
    m_thread.quit();
    m_thread.wait();
    delete m_logind;
    delete m_portal;
    delete m_fileManager;
}

} // namespace TestSupport
