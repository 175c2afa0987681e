#pragma once

#include "platform/UpdateChannelFetch.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

#include <list>
#include <memory>

namespace Platform {

class BufferedReply;

// The access manager of the QML engine, through which the news pictures (and anything else the
// interface would load from the network) are fetched under the network updater's rules: https
// only, a size limit fit for a picture, the same idle and minimum-rate deadlines, plain (identity)
// bodies, no document where a picture is expected. Only raster pictures that Qt decodes from their
// own bytes are taken (PNG, JPEG, GIF, BMP, WebP, told by their first bytes): a drawing (SVG) may
// name other files, which Qt's reader would open. Every link is fetched once however many items
// show it: the requests of a link share one download, and its body is kept for later requests
// while the kept bodies stay under a budget. A link whose download failed is not asked again
// until the news feed is refreshed (ForgetFailures()); its requests fail at once.
//
// Links that are not network links (qrc:, file:, data:) are passed to Qt as they are. Lives in
// the thread that made it, as the engine's managers do.
class NewsImageAccess final : public QNetworkAccessManager {
    Q_OBJECT

public:
    static constexpr qint64 DefaultImageLimit = qint64(4) * 1024 * 1024;
    static constexpr qint64 KeptBytes = qint64(16) * 1024 * 1024;

    explicit NewsImageAccess(QObject* parent = nullptr);
    ~NewsImageAccess() override;

    // For tests: a local server's certificate, shorter deadlines, a smaller limit.
    void setFetchSslConfiguration(const QSslConfiguration& configuration);
    void setDeadlines(int idleMs, int graceMs, qint64 minBytesPerSecond);
    void setImageLimit(qint64 bytes) { m_limit = bytes; }

    // A new news feed came: links that failed before are tried again. Every manager of the
    // process (the engine makes one per thread) takes note.
    static void ForgetFailures();
    // The kind of picture `head` (the first bytes of a body) starts, or nullptr when it is none
    // of the raster formats taken.
    static const char* RasterFormat(const QByteArray& head);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    struct Download;

    void start(const QUrl& url, const std::shared_ptr<Download>& download);
    void keep(const QUrl& url, const std::shared_ptr<Download>& download);

    UpdateFetcher m_fetcher;
    qint64 m_limit = DefaultImageLimit;
    QHash<QUrl, std::shared_ptr<Download>> m_downloads; // running or kept, by link
    std::list<QUrl> m_kept;                             // kept bodies, oldest first
    QHash<QUrl, quint64> m_failed;                      // failed links, with the feed they failed in
    qint64 m_keptBytes = 0;
};

} // namespace Platform
