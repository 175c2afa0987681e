/*
 * A local HTTP or HTTPS server for tests that answers GET requests from a table of routes, each
 * holding a body, a content type, an optional redirect location and a fault that shapes the reply:
 * error statuses, stalls, truncation, partial content, chunked or unannounced bodies, bad length
 * headers, endless streams. onNewConnection and onReadyRead record each request's path and pass it
 * to respond, which picks the behaviour from the route's fault and hands large or timed bodies to
 * sendPaced, sendSlowly or sendEndlessly. Held requests wait in m_held until release answers them
 * as plain replies.
 */
#include "TestHttpServer.h"

#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace TestNet {

namespace {

// The fixture directory is fixed at build time; a missing file aborts the run with qFatal instead
// of going on with an empty certificate or key.
QByteArray ReadFixture(const char* name)
{
    QFile file(QStringLiteral(VELMOR_TEST_NET_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("TestHttpServer: cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

// Only the statuses that respond uses get their own reason phrase; any other code is sent as 500.
QByteArray StatusLine(int status)
{
    switch (status) {
    case 200: return "HTTP/1.1 200 OK\r\n";
    case 206: return "HTTP/1.1 206 Partial Content\r\n";
    case 302: return "HTTP/1.1 302 Found\r\n";
    case 404: return "HTTP/1.1 404 Not Found\r\n";
    default: return "HTTP/1.1 500 Internal Server Error\r\n";
    }
}

// A negative length announces none.
QByteArray Head(int status, qint64 contentLength, const QByteArray& extra = QByteArray(),
                const QByteArray& contentType = "application/octet-stream")
{
    // Example: Head(200, 5) gives the status line, "Content-Type: application/octet-stream",
    // "Content-Length: 5", "Connection: close", then `extra` and the blank line; `extra` must end
    // in CRLF itself.
    const QByteArray length =
        contentLength < 0 ? QByteArray() : "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    return StatusLine(status) + "Content-Type: " + contentType + "\r\n" + length + "Connection: close\r\n" + extra +
           "\r\n";
}

QByteArray Chunk(const QByteArray& bytes)
{
    // The size is hex without padding, so a 26-byte piece starts "1a\r\n"; an empty piece would
    // read as the terminating chunk "0\r\n\r\n".
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

// Always passed to Head with a negative length, so chunked replies carry no Content-Length.
const QByteArray c_chunked = "Transfer-Encoding: chunked\r\n";

} // namespace

TestHttpServer::TestHttpServer(bool tls, QObject* parent)
    : QObject(parent)
    , m_tls(tls)
{
    if (tls) {
        auto* server = new QSslServer(this);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(certificate());
        config.setPrivateKey(QSslKey(ReadFixture("test-server.key"), QSsl::Rsa));
        config.setPeerVerifyMode(QSslSocket::VerifyNone); // clients bring no certificate
        server->setSslConfiguration(config);
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    // The negotiated protocol read in onNewConnection relies on QSslServer offering a connection
    // only after its handshake has finished.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::onNewConnection);
}

TestHttpServer::~TestHttpServer() = default;

bool TestHttpServer::listen()
{
    // Port 0 lets the system pick a free port; origin reads it back, so it is only meaningful
    // after listen succeeded.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString TestHttpServer::origin(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_server->serverPort())
        .arg(path);
}

void TestHttpServer::serve(const QString& path, const QByteArray& body, Fault fault)
{
    // Re-serving a path keeps any content type set before (value() of an unknown path gives a
    // default Route) but drops a redirect location.
    m_routes[path] = Route{body, fault, QByteArray(), m_routes.value(path).contentType};
}

void TestHttpServer::setContentType(const QString& path, const QByteArray& type)
{
    // operator[] creates an empty route when the path has none yet.
    m_routes[path].contentType = type;
}

void TestHttpServer::setFault(const QString& path, Fault fault)
{
    m_routes[path].fault = fault;
}

void TestHttpServer::redirect(const QString& path, const QString& target)
{
    Route route;
    route.location = target.startsWith(QLatin1Char('/')) ? origin(target).toUtf8() : target.toUtf8();
    m_routes[path] = route;
}

void TestHttpServer::remove(const QString& path)
{
    m_routes.remove(path);
}

void TestHttpServer::release(const QString& path)
{
    // An empty path releases every held request; matches are collected first so the loop over
    // m_held is finished before respond runs.
    QList<Held> waiting;
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (path.isEmpty() || it->path == path) {
            waiting.append(*it);
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
    for (const Held& held : waiting) {
        if (held.socket)
            respond(held.socket, held.path, true);
    }
}

void TestHttpServer::setSlowPace(int intervalMs, int pieces)
{
    m_slowIntervalMs = intervalMs;
    // At least one piece, so sendSlowly never divides by zero.
    m_slowPieces = qMax(1, pieces);
}

QSslCertificate TestHttpServer::certificate()
{
    // Read once per process and shared by the server and clientSslConfiguration.
    static const QSslCertificate cert(ReadFixture("test-server.crt"), QSsl::Pem);
    return cert;
}

QSslConfiguration TestHttpServer::clientSslConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(certificate());
    return config;
}

void TestHttpServer::offerHttp2()
{
    auto* server = qobject_cast<QSslServer*>(m_server);
    // Only a TLS server can negotiate protocols; on plain TCP this does nothing.
    if (!server)
        return;
    QSslConfiguration config = server->sslConfiguration();
    // Offering h2 lets a test see whether a client picks it; such connections are aborted in
    // onNewConnection, since replies here are HTTP/1.1 only.
    config.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
    server->setSslConfiguration(config);
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Parenting to the server deletes sockets still open when the server goes.
        socket->setParent(this);
        if (auto* ssl = qobject_cast<QSslSocket*>(socket)) {
            const QByteArray protocol = ssl->sslConfiguration().nextNegotiatedProtocol();
            // Every TLS connection is logged, with an empty protocol when ALPN chose none.
            m_negotiated.append(protocol);
            if (protocol == QSslConfiguration::ALPNProtocolHTTP2) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected would raise no further signal, so they
        // are handled now.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void TestHttpServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Bytes gather per socket until the blank line ending the head; only the request line is used
    // and any body is dropped.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    buffer.clear();
    // Example: "GET /a%20b.bin?x=1 HTTP/1.1" gives "/a b.bin": the query is cut first, then
    // percent-encoding is decoded.
    QString path = requestLine.size() >= 2 ? QString::fromUtf8(requestLine[1]) : QString();
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    path = QUrl::fromPercentEncoding(path.toUtf8());
    m_requests.append(path);
    // Non-GET requests are still logged above, then answered with 500.
    if (requestLine.value(0) != "GET") {
        socket->write(Head(500, 0));
        socket->disconnectFromHost();
        return;
    }
    respond(socket, path, false);
}

void TestHttpServer::respond(QTcpSocket* socket, const QString& path, bool released)
{
    // Routes match the decoded path exactly; an unknown path gets 404.
    const auto it = m_routes.constFind(path);
    if (it == m_routes.constEnd()) {
        socket->write(Head(404, 0));
        socket->disconnectFromHost();
        return;
    }
    const Route& route = *it;
    // A redirect route wins over any fault.
    if (!route.location.isEmpty()) {
        socket->write(Head(302, 0, "Location: " + route.location + "\r\n"));
        socket->disconnectFromHost();
        return;
    }
    // A released Held route is answered as None, so it is not held a second time.
    switch (released && route.fault == Fault::Held ? Fault::None : route.fault) {
    case Fault::None:
        // Only this case sends the route's content type; the other 200 replies use the default.
        sendPaced(socket, Head(200, route.body.size(), QByteArray(), route.contentType), route.body);
        break;
    case Fault::NotFound:
        socket->write(Head(404, 0));
        socket->disconnectFromHost();
        break;
    case Fault::ServerError:
        socket->write(Head(500, 0));
        socket->disconnectFromHost();
        break;
    // Nothing is written and the socket stays open until the client gives up.
    case Fault::Stall: break;
    case Fault::Slow:
        socket->write(Head(200, route.body.size()));
        sendSlowly(socket, route.body);
        break;
    case Fault::Truncated:
        // Example: a 10-byte body is announced as 10, then 5 bytes are sent and the connection
        // closes.
        socket->write(Head(200, route.body.size()) + route.body.left(route.body.size() / 2));
        socket->disconnectFromHost();
        break;
    case Fault::Partial: {
        const QByteArray half = route.body.left(route.body.size() / 2);
        // Example: a 10-byte body gives "bytes 0-4/10"; qMax keeps an empty body at "bytes 0-0/0"
        // instead of -1.
        const QByteArray range = "Content-Range: bytes 0-" + QByteArray::number(qMax<qsizetype>(0, half.size() - 1)) +
                                 "/" + QByteArray::number(route.body.size()) + "\r\n";
        socket->write(Head(206, half.size(), range) + half);
        socket->disconnectFromHost();
        break;
    }
    case Fault::Held: m_held.append(Held{socket, path}); break;
    case Fault::Unannounced:
        socket->write(Head(200, -1) + route.body);
        socket->disconnectFromHost();
        break;
    case Fault::CutUnannounced:
        socket->write(Head(200, -1) + route.body.left(route.body.size() / 2));
        socket->flush();
        // Cut without a TLS close: what a dropped connection looks like.
        QTimer::singleShot(200, socket, [socket] { socket->abort(); });
        break;
    case Fault::Chunked: {
        const qsizetype half = route.body.size() / 2;
        socket->write(Head(200, -1, c_chunked) + Chunk(route.body.left(half)) + Chunk(route.body.mid(half)) +
                      "0\r\n\r\n");
        socket->disconnectFromHost();
        break;
    }
    // The terminating zero chunk never comes; the abort after 200 ms cuts the connection as in
    // CutUnannounced.
    case Fault::ChunkedCut:
        socket->write(Head(200, -1, c_chunked) + Chunk(route.body.left(route.body.size() / 2)));
        socket->flush();
        QTimer::singleShot(200, socket, [socket] { socket->abort(); });
        break;
    case Fault::Compressed:
        socket->write(Head(200, route.body.size(), "Content-Encoding: gzip\r\n") + route.body);
        socket->disconnectFromHost();
        break;
    case Fault::DuplicateLength:
        // Two Content-Length headers, which disagree unless the body is exactly 100 bytes.
        socket->write(Head(200, route.body.size(), "Content-Length: 100\r\n") + route.body);
        socket->disconnectFromHost();
        break;
    case Fault::InvalidLength:
        socket->write(Head(200, -1, "Content-Length: 12abc\r\n") + route.body);
        socket->disconnectFromHost();
        break;
    // Announces 1 GiB, sends the body and stays open, leaving the client waiting for the rest.
    case Fault::Oversized: socket->write(Head(200, qint64(1) << 30) + route.body); break;
    case Fault::AbsurdLength:
        // A Content-Length too large for any 64-bit integer.
        socket->write(Head(200, -1, "Content-Length: 18446744073709551617\r\n") + route.body);
        break;
    case Fault::Endless:
        // An empty body is skipped because its chunk would end the stream at once.
        socket->write(Head(200, -1, c_chunked) + (route.body.isEmpty() ? QByteArray() : Chunk(route.body)));
        m_bytesSent[path] += route.body.size();
        sendEndlessly(socket, path);
        break;
    }
}

void TestHttpServer::sendEndlessly(QTcpSocket* socket, const QString& path)
{
    // A new piece whenever the previous ones have left, so that what is sent follows what the
    // client reads (give or take the system's socket buffers).
    const QByteArray piece = Chunk(QByteArray(16 * 1024, '\0'));
    // Counts running pumps; the disconnected handler below takes it back down.
    ++m_endlessRunning;
    // Owned by the socket, so the timer dies with it.
    auto* pump = new QTimer(socket);
    pump->setInterval(1);
    connect(pump, &QTimer::timeout, socket, [this, socket, piece, path] {
        auto* ssl = qobject_cast<QSslSocket*>(socket);
        const qint64 pending = socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
        // A 16 KiB chunk goes out each millisecond only while less than 64 KiB (plain plus TLS
        // backlog) waits, so sending stays a few pieces ahead of the client.
        if (pending < 64 * 1024) {
            socket->write(piece);
            m_bytesSent[path] += piece.size();
        }
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, pump] {
        pump->stop();
        --m_endlessRunning;
    });
    pump->start();
}

void TestHttpServer::sendPaced(QTcpSocket* socket, const QByteArray& head, const QByteArray& body)
{
    // A large body goes out a piece at a time as the client reads it, as a real server's does:
    // written at once, it would be encrypted whole before the server answers anyone else, and
    // on a busy machine the other requests then wait for their first byte longer than a
    // client's idle limit.
    constexpr qsizetype PieceSize = 256 * 1024;
    // Bodies up to 256 KiB go in one write followed by a close.
    if (body.size() <= PieceSize) {
        socket->write(head + body);
        socket->disconnectFromHost();
        return;
    }
    socket->write(head);
    // Shared so the copies of topUp connected to two signals see the same progress.
    auto sent = std::make_shared<qsizetype>(0);
    auto topUp = [socket, body, sent] {
        auto* ssl = qobject_cast<QSslSocket*>(socket);
        // Example: a 600 KiB body is written at offsets 0, 256 and 512 KiB, the last piece 88 KiB,
        // each only once the backlog fell below 256 KiB; sent overshoots to 768 KiB, which ends
        // the loop.
        while (*sent < body.size() && socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0) < PieceSize) {
            socket->write(body.mid(*sent, PieceSize));
            *sent += PieceSize;
        }
        // The state check keeps later bytesWritten signals from calling disconnectFromHost again
        // once closing has begun.
        if (*sent >= body.size() && socket->state() == QAbstractSocket::ConnectedState)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    // On TLS the ciphertext drains through encryptedBytesWritten, so topUp listens to both
    // signals.
    if (auto* ssl = qobject_cast<QSslSocket*>(socket))
        connect(ssl, &QSslSocket::encryptedBytesWritten, socket, topUp);
    topUp();
}

void TestHttpServer::sendSlowly(QTcpSocket* socket, const QByteArray& body)
{
    // Rounds up: a 10-byte body in 3 pieces writes 4, 4 and 2 bytes; an empty body writes nothing
    // on the first tick and closes.
    const qsizetype pieceSize = qMax<qsizetype>(1, (body.size() + m_slowPieces - 1) / m_slowPieces);
    auto* timer = new QTimer(socket);
    // respond already wrote the head, so the first body piece comes only after one interval.
    timer->setInterval(m_slowIntervalMs);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, pieceSize, sent] {
        socket->write(body.mid(*sent, pieceSize));
        *sent += pieceSize;
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start();
}

} // namespace TestNet
