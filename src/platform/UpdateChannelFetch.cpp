#include "platform/UpdateChannelFetch.h"

#include "core/GlobalLogger.h"
#include "platform/TlsBackend.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace Platform {

namespace {

// Why a body cannot be taken as the server's whole answer, judged once it has ended; empty when it
// can. `binary` bodies must have had their length announced, or come in chunks that ended: a
// connection that is merely closed may have been cut.
QString IncompleteBody(QNetworkReply* reply, qint64 received, bool binary)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200)
        return QStringLiteral("HTTP status %1").arg(status.toInt());
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) {
        if (length.toLongLong() != received)
            return QStringLiteral("%1 of the %2 bytes announced arrived").arg(received).arg(length.toLongLong());
        return QString();
    }
    if (binary && !reply->rawHeader("Transfer-Encoding").toLower().contains("chunked"))
        return QStringLiteral("the server announced no length and sent no chunks, so the %1 bytes received "
                              "cannot be known to be all of it")
            .arg(received);
    return QString();
}

// Why the Content-Length headers of a reply cannot be trusted: invalid, or several that differ;
// empty when they can (or there is none).
QString InconsistentLength(QNetworkReply* reply)
{
    QList<QByteArray> values;
    const auto& pairs = reply->rawHeaderPairs();
    for (const auto& [name, value] : pairs) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            values += value.split(','); // repeated headers may come joined into one
    }
    QByteArray first;
    for (const QByteArray& raw : std::as_const(values)) {
        const QByteArray value = raw.trimmed();
        bool number = !value.isEmpty();
        for (const char c : value)
            number = number && c >= '0' && c <= '9';
        if (!number)
            return QStringLiteral("the server sent an invalid Content-Length header \"%1\"")
                .arg(QString::fromLatin1(value.left(40)));
        // Digits past what a length can be (Qt then knows no length at all).
        bool fits = false;
        value.toLongLong(&fits);
        if (!fits)
            return QStringLiteral("the server sent an invalid Content-Length header \"%1\": no length can be that "
                                  "large")
                .arg(QString::fromLatin1(value.left(40)));
        if (first.isEmpty())
            first = value;
        else if (value != first)
            return QStringLiteral("the server sent conflicting Content-Length headers (%1)")
                .arg(QString::fromLatin1(values.join(", ")));
    }
    return QString();
}

// The media type of a reply's body, without parameters, in lower case.
QByteArray MediaType(QNetworkReply* reply)
{
    const QByteArray type = reply->rawHeader("Content-Type").trimmed().toLower();
    const qsizetype parameters = type.indexOf(';');
    return (parameters < 0 ? type : type.first(parameters)).trimmed();
}

// A binary file (a firmware image, an installer, a picture) that the server answered with a
// document instead, an error page most often: by its Content-Type...
QString DocumentType(QNetworkReply* reply)
{
    const QByteArray mime = MediaType(reply);
    if (mime.startsWith("text/") || mime.contains("html") || mime.contains("json") || mime.contains("xml"))
        return QStringLiteral("the server sent a document (Content-Type \"%1\"), not a binary file")
            .arg(QString::fromLatin1(mime));
    return QString();
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// What a body starts with once leading white space and byte-order marks are passed: a document
// does not become a binary file by a few blank lines or a BOM before it. A UTF-16 body (by its
// BOM) is judged as the same text in UTF-8.
QByteArray SignificantStart(const QByteArray& head)
{
    qsizetype at = 0;
    while (at < head.size()) {
        if (IsBlank(head[at])) {
            ++at;
        } else if (head.mid(at, 3) == "\xEF\xBB\xBF") {
            at += 3;
        } else if (head.mid(at, 2) == "\xFF\xFE" || head.mid(at, 2) == "\xFE\xFF") {
            const bool little = head[at] == '\xFF';
            const QByteArray rest = head.mid(at + 2, (head.size() - at - 2) & ~qsizetype(1));
            QString text;
            for (qsizetype i = 0; i + 1 < rest.size(); i += 2) {
                const auto low = uchar(rest[little ? i : i + 1]);
                const auto high = uchar(rest[little ? i + 1 : i]);
                text += QChar(char16_t(low | (high << 8)));
            }
            return SignificantStart(text.toUtf8());
        } else {
            break;
        }
    }
    return head.mid(at);
}

// Bytes that text in no common encoding holds: the control characters other than white space
// (and the escape that the ISO-2022 encodings switch with), and DEL. Binary data is full of them.
bool IsControl(uint code)
{
    return (code < 0x20 && !IsBlank(char(code)) && code != 0x1B) || code == 0x7F;
}

// Text may hold a stray control character, one in 64 at most; binary data holds many more.
bool FewControls(qsizetype controls, qsizetype size)
{
    return controls * 64 <= size;
}

// Tells the fill or padding of a binary image from text: a stretch of 16 characters that repeats
// itself every one or two characters, with a character outside ASCII in it. (A line of blanks,
// dashes or "-=" is ASCII; a word is no such stretch.)
class FillDetector {
public:
    // Takes the next character; true once it ends such a stretch.
    bool add(uint c)
    {
        const bool repeats = m_seen >= 2 && c == m_beforeLast;
        m_run = repeats ? m_run + 1 : 0;
        const bool fill = repeats && (c >= 0x80 || m_last >= 0x80) && m_run + 2 >= FillLength;
        m_beforeLast = m_last;
        m_last = c;
        ++m_seen;
        return fill;
    }

private:
    static constexpr qsizetype FillLength = 16;
    qsizetype m_seen = 0;
    qsizetype m_run = 0;
    uint m_last = 0;
    uint m_beforeLast = 0;
};

// True when `start` reads as text in a byte-wide encoding: UTF-8, or any 8-bit or multi-byte
// code page (Windows-1252 and the other Windows and ISO 8859 pages, KOI8, Shift JIS, GBK, Big5...),
// whose characters are all printable bytes. So there is no NUL, hardly any other control byte,
// and no fill.
bool LooksLikeByteText(const QByteArray& start)
{
    qsizetype controls = 0;
    FillDetector fill;
    for (const char byte : start) {
        const auto c = uchar(byte);
        if (c == 0 || fill.add(c))
            return false;
        controls += IsControl(c) ? 1 : 0;
    }
    return FewControls(controls, start.size());
}

// True when `start` reads as UTF-16 text without a byte-order mark, in the byte order given:
// no NUL character, hardly any control character or broken surrogate pair, and no fill; some of
// it Latin (blanks, digits, punctuation, markup), and nearly all of it Latin or of one script
// (sharing their high byte, as 0x04 for Cyrillic). Binary data read as UTF-16 has characters
// from all over, or, where its 16-bit halves repeat, of more than one script.
bool LooksLikeUtf16Text(const QByteArray& start, bool littleEndian)
{
    const qsizetype units = start.size() / 2;
    if (units < 2)
        return false;
    qsizetype controls = 0;
    FillDetector fill;
    std::array<qsizetype, 256> highBytes{};
    bool highSurrogate = false;
    for (qsizetype i = 0; i < units; ++i) {
        const auto first = uchar(start[2 * i]);
        const auto second = uchar(start[2 * i + 1]);
        const uint unit = littleEndian ? first | (second << 8) : (first << 8) | second;
        if (unit == 0 || fill.add(unit))
            return false;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        const bool broken = (highSurrogate != low) || unit >= 0xFFFE;
        controls += broken || IsControl(unit) || (unit >= 0x80 && unit <= 0x9F) ? 1 : 0;
        highSurrogate = unit >= 0xD800 && unit <= 0xDBFF;
        ++highBytes[unit >> 8];
    }
    const qsizetype latin = highBytes[0];
    const qsizetype script = *std::max_element(highBytes.begin() + 1, highBytes.end());
    return FewControls(controls, units) && latin * 16 >= units && (latin + script) * 4 >= units * 3;
}

// True when `start` reads as text in any common encoding. A firmware image starts with binary
// headers.
bool LooksLikeText(const QByteArray& start)
{
    return LooksLikeByteText(start) || LooksLikeUtf16Text(start, true) || LooksLikeUtf16Text(start, false);
}

// ...or by its first bytes (after white space and byte-order marks): markup (HTML, XML, an
// HTML fragment), JSON, only blanks, or, where `textRefused`, any text.
QString DocumentStart(const QByteArray& head, bool textRefused)
{
    const QByteArray start = SignificantStart(head).toLower();
    if (start.isEmpty())
        return head.isEmpty() ? QString() : QStringLiteral("the server sent only blank text, not a binary file");
    if (start.startsWith('<') && start.size() > 1) {
        const char next = start[1];
        if ((next >= 'a' && next <= 'z') || next == '!' || next == '?' || next == '/')
            return QStringLiteral("the server sent an HTML or XML document, not a binary file");
    }
    const QByteArray inner = start.mid(1).trimmed();
    if ((start.startsWith('{') && (inner.startsWith('"') || inner.startsWith('}'))) ||
        (start.startsWith('[') && (inner.startsWith('{') || inner.startsWith('"') || inner.startsWith(']'))))
        return QStringLiteral("the server sent a JSON document, not a binary file");
    if (textRefused && LooksLikeText(start))
        return QStringLiteral("the server sent text, not a binary file");
    return QString();
}

// How many first bytes of a binary body are looked at, after white space and byte-order marks
// (enough for an image's binary headers to show past a readable name or version at its start);
// and how much of those is read past before the body counts as blank.
constexpr qsizetype DocumentHeadSize = 512;
constexpr qsizetype DocumentLeadLimit = qsizetype(64) * 1024;

// Why the headers of a body rule it out before it arrives; empty when they do not.
QString RefusedHeaders(QNetworkReply* reply, const UpdateFetcher::Body& body)
{
    QString inconsistent = InconsistentLength(reply);
    if (!inconsistent.isEmpty())
        return inconsistent;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (body.write && status.isValid() && status.toInt() == 200) {
        QString document = DocumentType(reply);
        if (!document.isEmpty())
            return document;
    }
    // Every request asks for a plain body; an encoded one is not unpacked.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed();
    if (!encoding.isEmpty() && encoding.toLower() != "identity")
        return QStringLiteral("the server sent a body compressed as \"%1\" although only a plain one was asked "
                              "for; compressed bodies are not unpacked")
            .arg(QString::fromLatin1(encoding));
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > body.limit)
        return QStringLiteral("the server announced %1 bytes, more than the %2 accepted (the size limit)")
            .arg(length.toLongLong())
            .arg(body.limit);
    return QString();
}

} // namespace

UpdateFetcher::UpdateFetcher(QObject* owner)
    : m_owner(owner)
    , m_manager(new QNetworkAccessManager(owner))
{
    m_manager->setTransferTimeout(DefaultIdleTimeoutMs);
}

void UpdateFetcher::setMinimumRate(int graceMs, qint64 minBytesPerSecond)
{
    m_graceMs = graceMs;
    m_minBytesPerSecond = minBytesPerSecond;
}

QString UpdateFetcher::ForLog(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

bool UpdateFetcher::IsFollowed(const QUrl& url, const QString& what)
{
    // A manifest may name anything; only what comes over TLS from a verified host is taken.
    if (url.scheme() == QLatin1String("https"))
        return true;
    GlobalLogger::Instance()->message(QtWarningMsg,
                                      "Refused to fetch the %s from \"%s\": only https links are followed",
                                      qUtf8Printable(what), qUtf8Printable(ForLog(url)));
    return false;
}

QNetworkReply* UpdateFetcher::get(const QUrl& url, const char* what, bool followRedirects)
{
    if (!IsFollowed(url, QString::fromUtf8(what)))
        return nullptr;
    QNetworkRequest request(url);
    // Bodies are bounded as they arrive, which an unpacked body would escape.
    request.setRawHeader("Accept-Encoding", "identity");
    if (followRedirects)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // HTTP/1.1 only, also in the TLS handshake: these few small files need no multiplexing, and
    // HTTP/2's framing would bring in what the rules above do not bound (header frames the
    // network layer buffers without limit) and bodies whose end they do not know.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QSslConfiguration tls = m_sslConfiguration ? *m_sslConfiguration : request.sslConfiguration();
    tls.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    request.setSslConfiguration(tls);
    return m_manager->get(request);
}

bool UpdateFetcher::fetch(const QUrl& url, const char* what, Body body, Steps steps, bool followRedirects,
                          std::function<void(QNetworkReply*)> sent)
{
    if (!IsFollowed(url, QString::fromUtf8(what)))
        return false;
    // The first request of a run would load the TLS back end on this thread, or wait here for
    // the thread that loads it.
    TlsBackend::WhenLoaded(m_owner, [this, url, what, body = std::move(body), steps = std::move(steps), followRedirects,
                                     sent = std::move(sent)]() mutable {
        if (steps.isCurrent && !steps.isCurrent())
            return;
        QNetworkReply* reply = get(url, what, followRedirects);
        if (sent)
            sent(reply);
        handle(reply, std::move(body), std::move(steps));
    });
    return true;
}

void UpdateFetcher::cancel(QNetworkReply* reply)
{
    reply->disconnect(m_owner);
    reply->abort();
    reply->deleteLater();
}

void UpdateFetcher::abortAll()
{
    const auto replies = m_manager->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies) {
        reply->disconnect(m_owner);
        reply->abort();
    }
}

QString UpdateFetcher::describeError(QNetworkReply* reply) const
{
    if (reply->error() == QNetworkReply::OperationCanceledError && m_manager->transferTimeout() > 0)
        return QStringLiteral("timed out: no data for %1 s (the idle limit)")
            .arg(m_manager->transferTimeout() / 1000.0);
    return reply->errorString();
}

void UpdateFetcher::handle(QNetworkReply* reply, Body body, Steps steps)
{
    const std::function<bool()> isCurrent = std::move(steps.isCurrent);
    const Action onError = std::move(steps.onError);
    const Action onFinishedWithError = std::move(steps.onFinishedWithError);
    const auto onBody = std::move(steps.onBody);

    // What arrived so far, and why the body was stopped, if it was.
    struct State {
        QByteArray text;
        qint64 received = 0;
        QString refusal;
        QByteArray head; // the first bytes of a binary body, until they are judged
        bool headJudged = false;
    };
    const auto state = std::make_shared<State>();

    // Marks the reply whose handler runs, so that cancelling the other downloads spares it.
    auto run = [this, reply](const auto& action) {
        QNetworkReply* const outer = m_handledReply;
        m_handledReply = reply;
        action();
        m_handledReply = outer;
    };
    auto refuse = [reply, state](const QString& why) {
        state->refusal = why;
        if (!reply->isFinished())
            reply->abort(); // reports OperationCanceledError, then finishes
    };
    // Takes what has arrived (`last`: all of it); false once the body has been refused.
    auto take = [reply, body, state, isCurrent, refuse, run](bool last) {
        if (!state->refusal.isEmpty() || reply->error() != QNetworkReply::NoError)
            return false;
        const QString headers = RefusedHeaders(reply, body);
        if (!headers.isEmpty()) {
            refuse(headers);
            return false;
        }
        const QByteArray piece = reply->readAll();
        state->received += piece.size();
        if (state->received > body.limit) {
            refuse(QStringLiteral("the body passed the %1 bytes accepted (the size limit)").arg(body.limit));
            return false;
        }
        // An error page is counted against the limit, never kept.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() != 200)
            return true;
        if (body.write && !state->headJudged) {
            state->head += piece.left(DocumentLeadLimit - state->head.size());
            if (SignificantStart(state->head).size() >= DocumentHeadSize || state->head.size() >= DocumentLeadLimit ||
                last) {
                state->headJudged = true;
                const QString document = DocumentStart(state->head, body.textRefused);
                state->head = QByteArray();
                if (!document.isEmpty()) {
                    refuse(document);
                    return false;
                }
            }
        }
        if (piece.isEmpty())
            return true;
        if (!body.write) {
            state->text += piece;
            return true;
        }
        if (!isCurrent())
            return true;
        QString problem;
        bool written = false;
        run([&] { written = body.write(reply, piece, problem); });
        if (!written) {
            refuse(problem);
            return false;
        }
        return true;
    };

    QObject::connect(reply, &QNetworkReply::metaDataChanged, m_owner, [reply, body, refuse] {
        if (reply->error() != QNetworkReply::NoError)
            return;
        const QString headers = RefusedHeaders(reply, body);
        if (!headers.isEmpty())
            refuse(headers);
    });
    // Binary bodies are written as they come; held back, they would pile up in memory while the
    // network outruns the disk.
    if (body.write)
        reply->setReadBufferSize(BinaryReadBufferSize);
    QObject::connect(reply, &QNetworkReply::readyRead, m_owner, [take] { take(false); });
    // The idle timer restarts with every byte, so a body that drips would never end by it: once
    // the grace time is over, the body must also keep up a minimum average rate.
    const bool rateLimited = m_graceMs > 0 && m_minBytesPerSecond > 0;
    if (rateLimited || m_timeCapMs > 0) {
        auto* clock = new QTimer(reply); // goes with the reply
        clock->setInterval(rateLimited ? qBound(20, m_graceMs / 10, 1000)
                                       : int(qBound(qint64(20), m_timeCapMs / 10, qint64(1000))));
        QElapsedTimer started;
        started.start();
        QObject::connect(clock, &QTimer::timeout, reply,
                         [reply, state, refuse, started, grace = rateLimited ? m_graceMs : 0,
                          rate = rateLimited ? m_minBytesPerSecond : 0, cap = m_timeCapMs] {
                             if (reply->isFinished())
                                 return;
                             const qint64 elapsed = started.elapsed();
                             if (cap > 0 && elapsed >= cap) {
                                 refuse(
                                     QStringLiteral("not finished after %1 s: %2 bytes arrived (the total time limit)")
                                         .arg(double(cap) / 1000.0)
                                         .arg(state->received));
                                 return;
                             }
                             if (rate <= 0 || elapsed < grace)
                                 return;
                             if (state->received * 1000 < rate * elapsed) {
                                 refuse(QStringLiteral("too slow: %1 bytes in %2 s, less than the %3 bytes/s required "
                                                       "after the first %4 s (the minimum rate limit)")
                                            .arg(state->received)
                                            .arg(double(elapsed) / 1000.0, 0, 'f', 1)
                                            .arg(rate)
                                            .arg(grace / 1000.0));
                             }
                         });
        clock->start();
    }
    QObject::connect(reply, &QNetworkReply::errorOccurred, m_owner,
                     [this, reply, body, state, isCurrent, onError, run](QNetworkReply::NetworkError code) {
                         reply->deleteLater();
                         GlobalLogger::Instance()->message(QtDebugMsg, "Network Error, %d", int(code));
                         const QString why = state->refusal.isEmpty() ? describeError(reply) : state->refusal;
                         GlobalLogger::Instance()->message(QtWarningMsg, "Request for the %s at %s failed: %s",
                                                           body.what, qUtf8Printable(ForLog(reply->url())),
                                                           qUtf8Printable(why));
                         if (onError && isCurrent())
                             run(onError);
                     });
    QObject::connect(
        reply, &QNetworkReply::finished, m_owner,
        [reply, body, state, isCurrent, onFinishedWithError, onBody, run, take]() {
            reply->deleteLater();
            if (!isCurrent())
                return;
            if (reply->error() != QNetworkReply::NoError) {
                if (onFinishedWithError)
                    run(onFinishedWithError);
                return;
            }
            if (!take(true)) { // refused by its very last piece
                GlobalLogger::Instance()->message(QtWarningMsg, "Request for the %s at %s failed: %s", body.what,
                                                  qUtf8Printable(ForLog(reply->url())), qUtf8Printable(state->refusal));
                if (onFinishedWithError)
                    run(onFinishedWithError);
                return;
            }
            const QString incomplete = IncompleteBody(reply, state->received, bool(body.write));
            if (!incomplete.isEmpty()) {
                GlobalLogger::Instance()->message(QtWarningMsg, "The %s from %s is incomplete: %s", body.what,
                                                  qUtf8Printable(ForLog(reply->url())), qUtf8Printable(incomplete));
                if (onFinishedWithError)
                    run(onFinishedWithError);
                return;
            }
            const QByteArray text = std::exchange(state->text, QByteArray());
            run([&] { onBody(reply, text); });
        });
}

} // namespace Platform
