/*
 * Serves the http and https requests of an engine that shows news pictures, such as the news
 * feed's cards, from one shared download per link. Other schemes go to the base manager. Every
 * request for a link waits on the same Download, which UpdateFetcher fills. Its body is judged by
 * its first bytes and refused unless it is a known raster picture. Failed links are refused at
 * once until ForgetFailures marks the next feed. Finished bodies stay in m_downloads under a byte
 * budget, and the oldest are dropped first.
 */
#include "platform/NewsImageAccess.h"

#include "core/GlobalLogger.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Platform {

namespace {

// Counts the news feeds taken; a failure recorded under an earlier count is forgotten.
std::atomic<quint64> s_feedGeneration{0};

// Enough of a body to tell its format.
constexpr qsizetype FormatHeadSize = 14;

QString NotRaster()
{
    return QStringLiteral("it is not a PNG, JPEG, GIF, BMP or WebP picture; no other kind is shown (a drawing "
                          "may name local files)");
}

} // namespace

// A reply handed to the engine: it waits for the shared download of its link and then serves its
// body, or its failure.
class BufferedReply final : public QNetworkReply {
public:
    // Opened unbuffered, so every read goes straight to readData and m_body. Only deliver or fail
    // ever finishes the reply.
    BufferedReply(const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        QNetworkReply::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    // Emits the signals in the order a network reply does: headers, progress, data, then finished.
    // The guard makes a late deliver after abort or fail do nothing.
    void deliver(const QByteArray& body)
    {
        if (isFinished())
            return;
        m_body = body;
        setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        emit metaDataChanged();
        emit downloadProgress(body.size(), body.size());
        emit readyRead();
        setFinished(true);
        emit finished();
    }

    // Like deliver, a second call is ignored, so the first outcome stands.
    void fail(NetworkError code, const QString& why)
    {
        if (isFinished())
            return;
        setError(code, why);
        emit errorOccurred(code);
        setFinished(true);
        emit finished();
    }

    void abort() override { fail(OperationCanceledError, QStringLiteral("Operation canceled")); }
    bool isSequential() const override { return true; }
    // The unread rest of m_body plus anything the base device holds; with a 10-byte body after 4
    // bytes are read, this reports 6.
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QNetworkReply::bytesAvailable(); }

protected:
    // Returns 0 (no data yet) before deliver and -1 (end) only once finished and drained; a
    // 10-byte body read with maxSize 4 gives 4, 4, 2, then -1.
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, m_body.size() - m_read);
        if (count <= 0)
            return isFinished() ? -1 : 0;
        std::memcpy(data, m_body.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }

private:
    QByteArray m_body;
    qint64 m_read = 0;
};

// One per link, shared by every reply asking for it. The replies are held by QPointer, so a reply
// the engine has deleted is skipped rather than touched.
struct NewsImageAccess::Download {
    QByteArray body;
    bool done = false;
    QList<QPointer<BufferedReply>> waiting;
};

NewsImageAccess::NewsImageAccess(QObject* parent)
    : QNetworkAccessManager(parent)
    , m_fetcher(this)
{
}

NewsImageAccess::~NewsImageAccess()
{
    m_fetcher.abortAll();
}

// Failures in m_failed are compared with this count, so raising it lets each failed link be
// fetched once more on its next request.
void NewsImageAccess::ForgetFailures()
{
    ++s_feedGeneration;
}

// Reads only the leading bytes. A head too short for its pattern, or a BMP head under 14 bytes,
// yields nullptr, the same as an unknown format.
const char* NewsImageAccess::RasterFormat(const QByteArray& head)
{
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return "PNG";
    if (head.startsWith("\xFF\xD8\xFF"))
        return "JPEG";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "GIF";
    if (head.startsWith("BM") && head.size() >= 14)
        return "BMP";
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return "WebP";
    return nullptr;
}

void NewsImageAccess::setFetchSslConfiguration(const QSslConfiguration& configuration)
{
    m_fetcher.setSslConfiguration(configuration);
}

// The idle timeout is set on the fetcher's own manager, not on this one, because this manager only
// hands out BufferedReply objects.
void NewsImageAccess::setDeadlines(int idleMs, int graceMs, qint64 minBytesPerSecond)
{
    m_fetcher.manager()->setTransferTimeout(idleMs);
    m_fetcher.setMinimumRate(graceMs, minBytesPerSecond);
}

QNetworkReply* NewsImageAccess::createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData)
{
    const QString scheme = request.url().scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);

    // A reply is made even for a refused request. Its failure is sent on the next event-loop turn,
    // so the caller can connect to its signals first.
    auto* reply = new BufferedReply(request, this);
    const QUrl url = request.url();
    if (op != GetOperation || !UpdateFetcher::IsFollowed(url, QStringLiteral("news image"))) {
        QTimer::singleShot(0, reply, [reply] {
            reply->fail(QNetworkReply::ProtocolUnknownError, QStringLiteral("only https links are fetched"));
        });
        return reply;
    }
    const auto failed = m_failed.constFind(url);
    if (failed != m_failed.cend()) {
        if (failed.value() == s_feedGeneration) {
            // Asked again by every card that shows it, a broken link would be fetched again and
            // again; it waits for the next feed.
            QTimer::singleShot(0, reply, [reply] {
                reply->fail(QNetworkReply::ContentAccessDenied,
                            QStringLiteral("the picture could not be fetched earlier; the log says why"));
            });
            return reply;
        }
        m_failed.erase(failed);
    }
    // Indexing inserts an empty pointer for a new link. This gives three cases: start the
    // download, serve a finished body, or join the waiting list.
    std::shared_ptr<Download>& download = m_downloads[url];
    if (!download) {
        download = std::make_shared<Download>();
        download->waiting.append(reply);
        start(url, download);
    } else if (download->done) {
        // The body is copied into the call, so it is still served if this entry is dropped by keep
        // before the call runs.
        QTimer::singleShot(0, reply, [reply, body = download->body] { reply->deliver(body); });
    } else {
        download->waiting.append(reply);
    }
    return reply;
}

void NewsImageAccess::start(const QUrl& url, const std::shared_ptr<Download>& download)
{
    // The callbacks hold only a weak pointer. Once keep or a failure drops the Download, they find
    // nothing and stop.
    const std::weak_ptr<Download> weak = download;
    auto failed = [this, url, weak] {
        const std::shared_ptr<Download> d = weak.lock();
        if (!d)
            return;
        // A failure is recorded only when the map still holds this very Download, so a newer
        // download of the same link is not removed.
        if (m_downloads.value(url) == d) {
            m_downloads.remove(url);
            m_failed.insert(url, s_feedGeneration); // not asked again until the next feed
        }
        for (const QPointer<BufferedReply>& waiting : std::as_const(d->waiting)) {
            if (waiting)
                waiting->fail(QNetworkReply::ContentAccessDenied,
                              QStringLiteral("the picture could not be fetched; the log says why"));
        }
        d->waiting.clear();
    };
    // failed is used as two of the Steps, so both failure paths end the same way, with every
    // waiting reply failed.
    m_fetcher.fetch(url, "news image",
                    UpdateFetcher::Body{"news image", m_limit,
                                        [weak](QNetworkReply*, const QByteArray& piece, QString& problem) {
                                            const std::shared_ptr<Download> d = weak.lock();
                                            if (!d) {
                                                problem = QStringLiteral("no one waits for it any more");
                                                return false;
                                            }
                                            // The format is judged once, on the piece that first
                                            // brings the body to FormatHeadSize. With pieces of 10
                                            // and 10 bytes, the check runs after the second piece,
                                            // at 20 bytes.
                                            const bool judged = d->body.size() >= FormatHeadSize;
                                            d->body += piece;
                                            if (!judged && d->body.size() >= FormatHeadSize && !RasterFormat(d->body)) {
                                                problem = NotRaster();
                                                return false;
                                            }
                                            return true;
                                        }},
                    UpdateFetcher::Steps{[] { return true; }, failed, failed,
                                         [this, url, weak, failed](QNetworkReply* r, const QByteArray&) {
                                             const std::shared_ptr<Download> d = weak.lock();
                                             if (!d)
                                                 return;
                                             // A body too short to have been judged on its way.
                                             if (!RasterFormat(d->body)) {
                                                 GlobalLogger::Instance()->message(
                                                     QtWarningMsg, "Request for the news image at %s failed: %s",
                                                     qUtf8Printable(UpdateFetcher::ForLog(r->url())),
                                                     qUtf8Printable(NotRaster()));
                                                 failed();
                                                 return;
                                             }
                                             // Marking done before delivering means requests that
                                             // arrive later are served from the body rather than
                                             // added to waiting.
                                             d->done = true;
                                             for (const QPointer<BufferedReply>& waiting : std::as_const(d->waiting)) {
                                                 if (waiting)
                                                     waiting->deliver(d->body);
                                             }
                                             d->waiting.clear();
                                             // Only a complete, accepted picture counts against
                                             // the budget.
                                             keep(url, d);
                                         }});
}

// Dropping a link from m_downloads means its next request downloads it again. A link whose entry
// is already gone is popped but subtracts nothing.
void NewsImageAccess::keep(const QUrl& url, const std::shared_ptr<Download>& download)
{
    m_kept.push_back(url);
    m_keptBytes += download->body.size();
    // The oldest bodies go first once the budget is passed; the newest is always kept.
    while (m_keptBytes > KeptBytes && m_kept.size() > 1) {
        const QUrl oldest = m_kept.front();
        m_kept.pop_front();
        if (const std::shared_ptr<Download> gone = m_downloads.take(oldest))
            m_keptBytes -= gone->body.size();
    }
}

} // namespace Platform
