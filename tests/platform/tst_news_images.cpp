/*
 * Tests the manager that fetches news pictures, against a local HTTPS TestHttpServer, with checks
 * on what it accepts, refuses and shares. Each test gets a fresh server and manager from init,
 * with a 64 KiB picture limit and short deadlines, and cleanup tears them down. A test asks for a
 * path through get, waits with waitFinished, then checks the reply's error and body, the server's
 * request count for that path, and the new tail of the log. The tests expect a failed link to stay
 * failed until the static ForgetFailures is called, which plays the arrival of the next news feed.
 */
#include "core/GlobalLogger.h"
#include "platform/NewsImageAccess.h"
#include "support/LogText.h"
#include "support/TestAppData.h"

#include "TestHttpServer.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Platform::NewsImageAccess;
using TestNet::TestHttpServer;
using Fault = TestHttpServer::Fault;

using TestSupport::LogText;

namespace {

// Upper bound for one wait on a reply or a polled condition. It is far longer than the deadlines
// set in init, so a reply that never finishes fails its test instead of hanging it.
constexpr int WaitMs = 30000;

// A body that starts like a PNG picture, `size` bytes in all.
QByteArray Png(int size)
{
    // The 8 passed here keeps the header at exactly its eight bytes.
    QByteArray body("\x89PNG\r\n\x1A\n", 8);
    // qMax stops a size below the header's from going negative, so Png(0) is just the header.
    // Png(20000) is 8 header bytes plus 19992 padding bytes.
    body += QByteArray(qMax(0, size - body.size()), 'p');
    return body;
}

} // namespace

// The engine's access manager for news pictures, against a local HTTPS server.
class TestNewsImages : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> m_server;
    // Made anew in each init, so remembered pictures and settings do not carry from one test to
    // the next.
    std::unique_ptr<NewsImageAccess> m_access;

    // Asks for `url` as the engine would; the reply is the manager's.
    QNetworkReply* get(const QString& url) { return m_access->get(QNetworkRequest(QUrl(url))); }

    // A reply that was already finished emitted finished before the spy existed, and the spy would
    // then wait the full WaitMs and fail. Checking isFinished first covers replies served from
    // memory or refused at once.
    static bool waitFinished(QNetworkReply* reply)
    {
        if (reply->isFinished())
            return true;
        QSignalSpy finished(reply, &QNetworkReply::finished);
        return finished.wait(WaitMs);
    }

private slots:
    // Runs once before any manager is made, so the log that LogText reads belongs to the tests.
    void initTestCase() { TestSupport::UseTestAppData(); }

    void init()
    {
        // true asks for a TLS server; onlyHttps builds a plain one with false.
        m_server = std::make_unique<TestHttpServer>(true);
        QVERIFY(m_server->listen());
        m_access = std::make_unique<NewsImageAccess>();
        // Gives the manager the TLS settings that go with the test server, so its HTTPS
        // connections can succeed.
        m_access->setFetchSslConfiguration(TestHttpServer::clientSslConfiguration());
        // 64 * 1024 is 65536 bytes. Png(70000) in refusedPictures is over it, and Png(20000) in
        // onePictureOneRequest is under it.
        m_access->setImageLimit(64 * 1024);
        // The stalled and dripping rows of refusedPictures expect the idle and minimum-rate limits
        // by name, so they depend on these values.
        m_access->setDeadlines(1000, 3000, 1000); // a stall meets the idle limit first
    }

    void cleanup()
    {
        // The manager goes first, so its replies are gone before the server they talk to.
        m_access.reset();
        m_server.reset();
    }

    // However many items show a picture, it is fetched once; a later request is served from memory.
    void onePictureOneRequest()
    {
        const QByteArray picture = Png(20000);
        // Held keeps each request at the server until release, so all three gets below are in
        // flight at the same time.
        m_server->serve("/news/a.png", picture, Fault::Held);
        QList<QNetworkReply*> replies;
        for (int i = 0; i < 3; ++i)
            replies << get(m_server->origin("/news/a.png"));
        // This can pass on the first held request before any other arrives. The requestCount check
        // at the end catches any extra request.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->heldCount(), 1, WaitMs);
        m_server->release();
        for (QNetworkReply* reply : std::as_const(replies)) {
            QVERIFY(waitFinished(reply));
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(reply->readAll(), picture);
        }
        // Asked after every earlier reply finished, so only a picture kept in memory can answer
        // without a second request.
        QNetworkReply* later = get(m_server->origin("/news/a.png"));
        QVERIFY(waitFinished(later));
        QCOMPARE(later->readAll(), picture);
        QCOMPARE(m_server->requestCount("/news/a.png"), 1);
    }

    // A picture that breaks a rule fails and the log says which; the link is not asked again until
    // the next news feed.
    void refusedPictures_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("logged");
        // 70000 bytes is over the 65536-byte limit set in init.
        QTest::newRow("larger than the limit") << Fault::None << 70000 << "(the size limit)";
        // Only 1000 bytes are sent, so the refusal has to come from the announced size, not from
        // counting the body.
        QTest::newRow("announcing 1 GiB") << Fault::Oversized << 1000 << "(the size limit)";
        QTest::newRow("stalled") << Fault::Stall << 1000 << "(the idle limit)";
        QTest::newRow("dripping") << Fault::Slow << 1000 << "(the minimum rate limit)";
        QTest::newRow("compressed") << Fault::Compressed << 1000 << "compressed bodies are not unpacked";
        QTest::newRow("endless") << Fault::Endless << 1000 << "(the size limit)";
        QTest::newRow("length past 2^64")
            << Fault::AbsurdLength << 1000 << "invalid Content-Length header \"18446744073709551617\"";
    }
    void refusedPictures()
    {
        QFETCH(Fault, fault);
        QFETCH(int, size);
        QFETCH(QString, logged);
        m_server->serve("/news/b.png", Png(size), fault);
        m_server->setSlowPace(200, size);
        const QString logBefore = LogText();
        QNetworkReply* reply = get(m_server->origin("/news/b.png"));
        QVERIFY(waitFinished(reply));
        QVERIFY(reply->error() != QNetworkReply::NoError);
        // A refused picture yields no bytes, even when part of its body had already arrived.
        QVERIFY(reply->readAll().isEmpty());
        const QString log = LogText().mid(logBefore.size());
        QVERIFY2(
            log.contains(
                QStringLiteral("Request for the news image at %1 failed: ").arg(m_server->origin("/news/b.png"))) &&
                log.contains(logged),
            qPrintable(log));

        // The path now serves a good picture. The request count staying at 1 shows the remembered
        // failure answered without asking the server.
        m_server->serve("/news/b.png", Png(100));
        QNetworkReply* again = get(m_server->origin("/news/b.png"));
        QVERIFY(waitFinished(again));
        QVERIFY(again->error() != QNetworkReply::NoError);
        QCOMPARE(m_server->requestCount("/news/b.png"), 1);

        // Static: it is called on the class, not on m_access. After it, the same path reaches the
        // server again and the count becomes 2.
        NewsImageAccess::ForgetFailures();
        QNetworkReply* refreshed = get(m_server->origin("/news/b.png"));
        QVERIFY(waitFinished(refreshed));
        QCOMPARE(refreshed->readAll(), Png(100));
        QCOMPARE(m_server->requestCount("/news/b.png"), 2);
    }

    // Every card that shows a broken picture asks for it, twice (the card's probe and its
    // picture): one request in all until the feed is refreshed, however many cards.
    void failedLinkAskedOncePerFeed()
    {
        m_server->serve("/news/gone.png", QByteArray(), Fault::NotFound);
        for (int round = 0; round < 2; ++round) {
            QList<QNetworkReply*> replies;
            // 24 cards of two requests each makes 48 requests per round, all expected to end in
            // one server request.
            for (int card = 0; card < 24; ++card) {
                replies << get(m_server->origin("/news/gone.png"));
                replies << get(m_server->origin("/news/gone.png"));
                // Waiting for each card's second request means later cards ask after the failure
                // is known, which tests the remembered failure and not only a shared request in
                // flight.
                QVERIFY(waitFinished(replies.last()));
            }
            for (QNetworkReply* reply : std::as_const(replies)) {
                QVERIFY(waitFinished(reply));
                QVERIFY(reply->error() != QNetworkReply::NoError);
            }
            // Round 0 expects 1 request. ForgetFailures at the end of round 0 lets round 1 make
            // the second.
            QCOMPARE(m_server->requestCount("/news/gone.png"), round + 1);
            NewsImageAccess::ForgetFailures();
        }
    }

    // Only raster pictures are taken, told by their first bytes: a document where a picture is
    // expected is refused, and so is a drawing (SVG), which may name local files that Qt's reader
    // would open, a FIFO among them.
    void documentsAndDrawings_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("taken");
        const QByteArray drawing =
            R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)";
        const QByteArray naming =
            R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
            R"( width="8" height="8"><image xlink:href="file:///tmp/fifo" width="8" height="8"/>)"
            R"(</svg>)";
        QTest::newRow("PNG") << Png(64) << QByteArray("image/png") << true;
        QTest::newRow("JPEG") << QByteArray("\xFF\xD8\xFF\xE0").append(60, 'j') << QByteArray("image/jpeg") << true;
        QTest::newRow("GIF") << QByteArray("GIF89a").append(58, 'g') << QByteArray("image/gif") << true;
        QTest::newRow("BMP") << QByteArray("BM").append(62, 'b') << QByteArray("image/bmp") << true;
        // The literal holds zero bytes, so its length, 16, is given. Without it the array would
        // stop at the first zero.
        QTest::newRow("WebP") << QByteArray("RIFF\x38\0\0\0WEBPVP8 ", 16).append(48, 'w') << QByteArray("image/webp")
                              << true;
        QTest::newRow("SVG drawing naming a file, told a PNG") << naming << QByteArray("image/png") << false;
        QTest::newRow("SVG drawing naming a file, told a picture")
            << naming << QByteArray("application/octet-stream") << false;
        // Leading blank lines do not get an SVG past the check on its first bytes.
        QTest::newRow("SVG with a blank line first") << "\n\n" + naming << QByteArray("image/png") << false;
        QTest::newRow("TIFF") << QByteArray("II*\0").append(60, 't') << QByteArray("image/tiff") << false;
        QTest::newRow("HTML page") << QByteArray("<html><body>Moved</body></html>") << QByteArray("text/html") << false;
        QTest::newRow("HTML page, told a picture")
            << QByteArray("<!DOCTYPE html><html></html>") << QByteArray("image/png") << false;
        QTest::newRow("text page") << QByteArray("Not found") << QByteArray("text/plain") << false;
        QTest::newRow("XML document") << drawing << QByteArray("application/xml") << false;
        QTest::newRow("SVG drawing") << drawing << QByteArray("image/svg+xml") << false;
        // A mixed-case type with a parameter is refused all the same.
        QTest::newRow("SVG drawing, with a charset") << drawing << QByteArray("Image/SVG+XML; charset=utf-8") << false;
    }
    void documentsAndDrawings()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(bool, taken);
        m_server->serve("/news/c", body);
        m_server->setContentType("/news/c", type);
        const QString logBefore = LogText();
        QNetworkReply* reply = get(m_server->origin("/news/c"));
        QVERIFY(waitFinished(reply));
        // taken decides both outcomes: a reply with no error for accepted bodies, and an error for
        // the rest.
        QCOMPARE(reply->error() == QNetworkReply::NoError, taken);
        // An accepted body comes through byte for byte. A refused one gives nothing.
        QCOMPARE(reply->readAll(), taken ? body : QByteArray());
        if (!taken) {
            const QString log = LogText().mid(logBefore.size());
            QVERIFY2(log.contains(
                         QStringLiteral("Request for the news image at %1 failed: ").arg(m_server->origin("/news/c"))),
                     qPrintable(log));
        }
    }

    // Plain http is never asked.
    void onlyHttps()
    {
        // false builds a server without TLS, serving plain http.
        TestHttpServer plain(false);
        QVERIFY(plain.listen());
        plain.serve("/news/d.png", Png(100));
        QNetworkReply* reply = get(plain.origin("/news/d.png"));
        QVERIFY(waitFinished(reply));
        // The manager refuses the scheme itself. The empty request list below shows it never
        // connected.
        QCOMPARE(reply->error(), QNetworkReply::ProtocolUnknownError);
        QVERIFY(plain.requests().isEmpty());
    }
};

// The GUI-less form runs the tests under a QCoreApplication, which is enough for networking and
// QSignalSpy waits.
QTEST_GUILESS_MAIN(TestNewsImages)
#include "tst_news_images.moc"
