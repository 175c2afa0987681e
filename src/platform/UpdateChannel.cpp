/*
 * Runs the checks and downloads of one updatable item. A check starts with beginCheck() or
 * begin(), which drops the slots of the previous check and raises the generation; fetchManifest()
 * and fetchFiles() then send requests through the shared UpdateFetcher, whose handlers act only
 * while that generation is current. write() opens each slot's file on its first piece inside the
 * cache folder and feeds a SHA-256 digest. onFileArrived() flushes the file, and once every slot
 * is complete save() commits all files and the marker through one CacheFileSet. cacheHolds() reads
 * the marker back and checks each recorded file's size and digest against the disk.
 */
#include "platform/UpdateChannel.h"

#include "core/AppDataFolder.h"
#include "core/GlobalLogger.h"
#include "core/SafeFile.h"
#include "platform/CacheFiles.h"
#include "utils/Utils.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>

#include <algorithm>
#include <utility>

namespace Platform {

UpdateChannel::UpdateChannel(UpdateFetcher& fetcher, Traits traits)
    : m_fetcher(fetcher)
    , m_traits(std::move(traits))
{
}

void UpdateChannel::log(QtMsgType type, const QString& line) const
{
    GlobalLogger::Instance()->message(type, line);
}

void UpdateChannel::setStatus(UpdateStatus status)
{
    m_status = status;
    // An asked-for re-check replaces the notification only when the check ends (Failed or Saved);
    // m_recheck is cleared before the call, so the next end notifies again unless another re-check
    // is asked for.
    if ((status == UpdateStatus::Failed || status == UpdateStatus::Saved) && m_recheck && m_traits.recheck) {
        // The check asked for while this one ran takes its place; its own signal follows.
        m_recheck = false;
        m_traits.recheck();
        return;
    }
    if (m_traits.notify)
        m_traits.notify();
}

void UpdateChannel::settleSaved()
{
    log(QtDebugMsg, m_traits.savedLine.arg(version));
    setStatus(UpdateStatus::Saved);
}

uint64_t UpdateChannel::begin()
{
    dropFiles();
    // Raising the generation makes every test captured for an earlier check false: with check 3
    // running, begin() returns 4, and a late reply of check 3 sees 3 != 4 and is ignored.
    return ++m_generation;
}

std::optional<uint64_t> UpdateChannel::beginCheck()
{
    if (busy())
        return std::nullopt;
    if (m_status == UpdateStatus::Saved && m_traits.forgetSaved)
        m_traits.forgetSaved();
    const uint64_t generation = begin();
    setStatus(UpdateStatus::InProgress);
    return generation;
}

std::function<bool()> UpdateChannel::currentTest(uint64_t generation) const
{
    // The test reads m_generation when it is called, not when it is made, so it turns false as
    // soon as a later begin() runs.
    return [this, generation] { return isCurrent(generation); };
}

void UpdateChannel::fail()
{
    dropFiles();
    if (m_traits.forget)
        m_traits.forget();
    setStatus(UpdateStatus::Failed);
}

void UpdateChannel::dropFiles()
{
    // m_slots is emptied before any reply is cancelled, so slot() returns null from here on and
    // write() refuses any further piece.
    const std::vector<Slot> dropped = std::exchange(m_slots, {});
    for (const Slot& s : dropped) {
        // The reply whose handler failed the check ends by itself.
        if (s.reply && s.reply != m_fetcher.handledReply() && !s.reply->isFinished())
            m_fetcher.cancel(s.reply);
    }
    // Files not saved are discarded with their slots.
}

void UpdateChannel::fetchManifest(const QUrl& url, const char* what, qint64 limit, uint64_t generation,
                                  UpdateFetcher::Action onError, std::function<void(const QByteArray&)> onBody)
{
    // fetch() returns false only for a link it refuses, in which case no handler will ever run, so
    // the check has to fail here.
    const bool asked = m_fetcher.fetch(
        url, what, UpdateFetcher::Body{what, limit, nullptr},
        UpdateFetcher::Steps{currentTest(generation), std::move(onError), [this] { fail(); },
                             [onBody = std::move(onBody)](QNetworkReply*, const QByteArray& body) { onBody(body); }});
    if (!asked)
        fail();
}

UpdateChannel::Slot* UpdateChannel::slot(const QString& key)
{
    for (Slot& s : m_slots) {
        if (s.key == key)
            return &s;
    }
    return nullptr;
}

const UpdateChannel::Slot* UpdateChannel::slot(const QString& key) const
{
    for (const Slot& s : m_slots) {
        if (s.key == key)
            return &s;
    }
    return nullptr;
}

void UpdateChannel::addFile(const QString& key)
{
    if (!slot(key))
        m_slots.push_back(Slot{key, nullptr, false, nullptr, nullptr});
}

QString UpdateChannel::downloadedName(const QString& key) const
{
    const Slot* s = slot(key);
    return s && s->file ? QFileInfo(s->file->fileName()).fileName() : QString();
}

void UpdateChannel::fetchFiles(const std::vector<File>& files)
{
    // All of them come over https, or none is asked for.
    for (const File& file : files) {
        // Every link is checked before any slot is added, so a refused link leaves neither slots
        // nor requests behind.
        if (!UpdateFetcher::IsFollowed(file.url, file.label)) {
            fail();
            return;
        }
    }
    for (const File& file : files)
        addFile(file.key);

    // fail() leaves the generation unchanged, so the generation test alone would not stop the
    // files of a failed check; the slot test does, because dropFiles() removed their slots.
    const uint64_t generation = m_generation;
    for (const File& file : files) {
        // A file whose check failed before it was sent is not asked for any more.
        auto stillWanted = [this, generation, key = file.key] { return isCurrent(generation) && slot(key) != nullptr; };
        m_fetcher.fetch(
            file.url, file.what,
            UpdateFetcher::Body{file.what, file.limit,
                                [this, file](QNetworkReply* r, const QByteArray& piece, QString& problem) {
                                    return write(file, r, piece, problem);
                                },
                                file.textRefused},
            UpdateFetcher::Steps{stillWanted, [this] { fail(); }, [this] { fail(); },
                                 [this, file](QNetworkReply* r, const QByteArray&) { onFileArrived(file, r); }},
            file.followRedirects, [this, key = file.key](QNetworkReply* reply) {
                // The lookup is by key because the slot may already be gone when the request goes
                // out; a stored reply is what dropFiles() cancels.
                if (Slot* s = slot(key))
                    s->reply = reply;
            });
    }
}

bool UpdateChannel::write(const File& file, QNetworkReply* reply, const QByteArray& piece, QString& problem)
{
    Slot* s = slot(file.key);
    if (!s) {
        problem = QStringLiteral("the check it belongs to has ended");
        return false;
    }
    QString path;
    QString confinedTo;
    // Only the first piece picks the name and folder; for later pieces path and confinedTo stay
    // empty and the open file is written to.
    if (!s->file) {
        // A name that comes from a server never leads out of the folder or over the marker.
        const QString name = file.fileName ? file.fileName(reply) : file.key;
        if (!IsPlainFileName(name) || name == m_traits.marker) {
            problem = QStringLiteral("its URL names no usable file name");
            return false;
        }
        const QDir folder = dir();
        folder.mkpath(QStringLiteral("."));
        path = folder.absoluteFilePath(name);
        confinedTo = AppDataFolder();
    }
    if (!WriteDownloadPiece(s->file, path, confinedTo, piece, problem))
        return false;
    // The digest covers exactly the bytes written, which save() records in the marker and
    // cacheHolds() recomputes from the file.
    if (!s->digest)
        s->digest = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    s->digest->addData(piece);
    return true;
}

void UpdateChannel::onFileArrived(const File& file, QNetworkReply* reply)
{
    Slot* s = slot(file.key);
    if (!s)
        return; // another file of this check failed already
    // The file is opened on the first piece, so no file means the body had no bytes at all.
    if (!s->file) {
        log(QtWarningMsg,
            QStringLiteral("The %1 from %2 is empty").arg(file.label, UpdateFetcher::ForLog(reply->url())));
        fail();
        return;
    }
    // A full disk shows here at the latest, before the other files are waited for.
    if (!s->file->flush()) {
        log(QtWarningMsg, QStringLiteral("Cannot save the %1: %2").arg(file.label, s->file->errorString()));
        fail();
        return;
    }
    s->complete = true;
    // With two files, the first to arrive returns here because the second slot is incomplete; the
    // second one goes on to save both.
    for (const Slot& other : m_slots) {
        if (!other.complete)
            return; // the other files are still on their way
    }
    if (m_traits.arrived)
        m_traits.arrived();
    log(QtDebugMsg, m_traits.arrivedLine.arg(version));
    // The status is set directly, so Downloaded neither notifies nor triggers a re-check; save()
    // requires exactly this status.
    m_status = UpdateStatus::Downloaded;
    const bool saved = save();
    log(QtDebugMsg, m_traits.savingLine.arg(version, QString::fromLatin1(Utils::GetStrSuccessFail(saved))));
    if (saved)
        setStatus(UpdateStatus::Saved);
    else
        fail();
}

bool UpdateChannel::save()
{
    if (m_status != UpdateStatus::Downloaded || version.isEmpty() || m_slots.empty())
        return false;
    // The first line of the marker is the content; with recordFiles, one line per file follows,
    // such as "fw.bin 1048576 " followed by the hex digest.
    QByteArray marker = m_traits.markerContent ? m_traits.markerContent() : version.toLatin1();
    CacheFileSet files(dir(), m_traits.marker, AppDataFolder());
    for (Slot& s : m_slots) {
        if (m_traits.recordFiles && s.file && s.digest)
            marker += '\n' + QFileInfo(s.file->fileName()).fileName().toUtf8() + ' ' +
                      QByteArray::number(s.file->size()) + ' ' + s.digest->result().toHex();
        files.adopt(std::move(s.file));
    }
    files.add(m_traits.marker, marker);
    const bool saved = files.commit();
    if (!saved)
        log(QtWarningMsg, QStringLiteral("Cannot save %1: %2").arg(m_traits.saveSubject, files.errorString()));
    // Every file pointer has been moved into the set above, so the slots hold nothing more to
    // keep.
    m_slots.clear(); // the files are in the cache now, or discarded
    return saved;
}

QDir UpdateChannel::dir()
{
    // The folder is resolved once from AppDataFolder() and reused after that.
    if (!m_dir)
        m_dir = QDir(QDir(AppDataFolder()).absoluteFilePath(m_traits.folder));
    return *m_dir;
}

bool UpdateChannel::readMarker(QByteArray& out)
{
    return ReadCacheMarker(dir(), m_traits.marker, out);
}

bool UpdateChannel::cacheHolds(const QString& wanted, const QStringList& names)
{
    QByteArray saved;
    if (!readMarker(saved))
        return false;
    const QList<QByteArray> lines = saved.split('\n');
    // The first line must equal `wanted` exactly; a marker without records still passes this test,
    // so an empty `names` list accepts it.
    if (QString::fromLatin1(lines.first()) != wanted)
        return false;
    for (const QString& name : names) {
        const QByteArray prefix = name.toUtf8() + ' ';
        // The search skips the version line, and the first record that starts with the name and a
        // space is the one used; a name holding a space splits into more than three fields and
        // never matches.
        const auto record = std::find_if(lines.cbegin() + 1, lines.cend(),
                                         [&prefix](const QByteArray& line) { return line.startsWith(prefix); });
        const QList<QByteArray> fields = record == lines.cend() ? QList<QByteArray>() : record->split(' ');
        QFile file(dir().absoluteFilePath(name));
        QString error;
        bool matches =
            fields.size() == 3 && OpenRegularFile(file, error) && QByteArray::number(file.size()) == fields[1];
        if (matches) {
            QCryptographicHash digest(QCryptographicHash::Sha256);
            matches = digest.addData(&file) && digest.result().toHex() == fields[2];
        }
        if (!matches) {
            log(QtDebugMsg, QStringLiteral("The cached %1 of version %2 does not match what was saved; it is fetched "
                                           "again")
                                .arg(name, wanted));
            return false;
        }
    }
    return true;
}

} // namespace Platform
