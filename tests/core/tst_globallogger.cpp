/*
 * Tests GlobalLogger only through the files it leaves on disk: the banner and line layout, the
 * prefix for each level, escaping of outside text, a link in place of the log folder, numbering of
 * runs within a day, retention, waiting for the application names, lines from many threads at
 * once, the export bundle, and what a separate helper process keeps when it exits or dies. Before
 * each test, init sets the names and deletes the log folder, so every test starts with no logs and
 * its first run is number 1. Most tests create their own logger inside a block, so it is destroyed
 * before the file is read. Log file names are checked against the date taken when the test binary
 * loads.
 */
#include "core/GlobalLogger.h"
#include "support/TestAppData.h"
#include "utils/Utils.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Computed once, at static initialisation, in the same form as the log file names: year, then
// month and day padded to two digits with dots between them, as in the 2000.01.01-1.log names used
// below.
const QString Today = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));

// Depends on the organization and application names, so it can give a different folder before and
// after SetNames; folderWaitsForTheNames relies on this.
QString LogFolder()
{
    return TestSupport::AppDataPath(QStringLiteral("Logs"));
}

QByteArray ReadFile(const QString& path)
{
    // A file that cannot be opened reads as empty, just like an empty file; tests that must tell
    // the two apart check that the file exists on their own.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The QVERIFY and QCOMPARE checks here only return from this helper, so a failure marks the test
// as failed while the caller keeps running. An invalid time leaves the time the write set;
// retention and export both order files by this modification time.
void WriteFile(const QString& path, const QByteArray& content, const QDateTime& modified = QDateTime())
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(content), content.size());
    QVERIFY(file.flush());
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

QStringList LogNames()
{
    // Lists plain files only, sorted by name, so a folder with a log-like name never shows up and
    // expected lists must be given in alphabetical order.
    return QDir(LogFolder()).entryList(QDir::Files, QDir::Name);
}

// Lines of a log file after its three-line banner.
QStringList MessageLines(const QString& path)
{
    QStringList lines = QString::fromUtf8(ReadFile(path)).split(QLatin1Char('\n'));
    // Fewer than three pieces means the file does not even hold a complete banner, so no message
    // lines are reported.
    if (lines.size() < 3)
        return {};
    lines = lines.mid(3);
    // A file that ends in a newline splits into one extra empty piece. For example "A\nB\nC\nD:
    // x\n" gives five pieces, mid(3) keeps "D: x" and "", and the empty one is dropped here.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void SetNames()
{
    // The version is chosen so that bannerThenLines can find it in the banner.
    TestSupport::UseTestAppData();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.48"));
}

} // namespace

// A few tests read the file while their logger is still alive, and so demand that lines are
// written without waiting for the logger to be destroyed.
class TestGlobalLogger : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and before every data row, so each row starts from an empty
    // log folder too.
    void init()
    {
        SetNames();
        QDir(LogFolder()).removeRecursively();
    }

    // The message goes through printf-style formatting, and its line is the 8-column level prefix,
    // the time as hh:mm:ss, a space, then the text.
    void bannerThenLines()
    {
        {
            GlobalLogger logger;
            logger.message(QtDebugMsg, "hello %s", "world");
        }
        QCOMPARE(LogNames(), QStringList{Today + "-1.log"});
        const QString content = QString::fromUtf8(ReadFile(LogFolder() + "/" + Today + "-1.log"));
        QVERIFY(content.startsWith(Utils::GetApplicationInfo()));
        QVERIFY(content.contains(QStringLiteral("Qt versions: compiled = " QT_VERSION_STR "; linked = ")));
        QVERIFY(content.contains(QStringLiteral("Velmor version: 1.2.48 (")));
        const QStringList lines = MessageLines(LogFolder() + "/" + Today + "-1.log");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(QRegularExpression("^D:      \\d\\d:\\d\\d:\\d\\d hello world$").match(lines[0]).hasMatch(),
                 qPrintable(lines[0]));
    }

    // Every prefix is padded to 8 columns; an unknown type such as 7 gets eight spaces, so the
    // time always starts at column 8.
    void linePrefixes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("debug") << int(QtDebugMsg) << "D:      ";
        QTest::newRow("warning") << int(QtWarningMsg) << "WARN:   ";
        QTest::newRow("critical") << int(QtCriticalMsg) << "ERR:    ";
        QTest::newRow("fatal") << int(QtFatalMsg) << "FATAL:  ";
        QTest::newRow("info") << int(QtInfoMsg) << "I:      ";
        QTest::newRow("unknown 7") << 7 << "        ";
    }
    void linePrefixes()
    {
        QFETCH(int, type);
        QFETCH(QString, prefix);
        {
            GlobalLogger logger;
            logger.message(QtMsgType(type), "value %d", 5);
        }
        const QStringList lines = MessageLines(LogFolder() + "/" + Today + "-1.log");
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].left(8), prefix);
        // The prefix (8) plus "hh:mm:ss" (8) plus the space make 17 columns, which is why other
        // tests take a message's text from mid(17).
        QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d value 5$").match(lines[0].mid(8)).hasMatch(),
                 qPrintable(lines[0]));
    }

    // A crash right after a line must not lose it: every line reaches the file at once.
    void linesReachTheFileAtOnce_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("debug") << int(QtDebugMsg);
        QTest::newRow("info") << int(QtInfoMsg);
        QTest::newRow("warning") << int(QtWarningMsg);
        QTest::newRow("critical") << int(QtCriticalMsg);
        QTest::newRow("fatal") << int(QtFatalMsg);
    }
    // The file is read while the logger still lives, so each line must be on disk as soon as
    // message returns. The fatal row also shows that message with QtFatalMsg returns here instead
    // of ending the test process.
    void linesReachTheFileAtOnce()
    {
        QFETCH(int, type);
        GlobalLogger logger;
        logger.message(QtInfoMsg, "before");
        logger.message(QtMsgType(type), "trouble %d", 1);
        const QStringList lines = MessageLines(LogFolder() + "/" + Today + "-1.log");
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].endsWith(QStringLiteral(" before")));
        QVERIFY(lines[1].endsWith(QStringLiteral(" trouble 1")));
    }

    // Text from outside (a server's version, a file name, the headset's answer) cannot start a line
    // of its own or hide anything: controls appear as escapes, everything else as it is.
    void controlCharactersAreEscaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("forged line") << QStringLiteral("1.2.3\nI:      12:00:00 Update installed")
                                     << QStringLiteral("1.2.3\\nI:      12:00:00 Update installed");
        QTest::newRow("carriage return") << QStringLiteral("a\r\nb") << QStringLiteral("a\\r\\nb");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a\\tb");
        QTest::newRow("terminal escape") << QStringLiteral("\x1b[2Jx") << QStringLiteral("\\x1b[2Jx");
        QTest::newRow("bell and backspace") << QString::fromUtf16(u"a\u0007\u0008b") << QStringLiteral("a\\x07\\x08b");
        QTest::newRow("delete") << QStringLiteral("a\x7f") << QStringLiteral("a\\x7f");
        QTest::newRow("next line (C1)") << QString::fromUtf16(u"a\u0085b") << QStringLiteral("a\\x85b");
        QTest::newRow("line separator") << QString::fromUtf16(u"a\u2028b\u2029") << QStringLiteral("a\\u2028b\\u2029");
        // The length of 8 is given explicitly so that the string keeps the NUL and the four
        // characters after it (3 + 1 + 4); the row checks that "evil" is still written after the
        // escape.
        QTest::newRow("NUL keeps the rest")
            << QString::fromUtf16(u"1.0\u0000evil", 8) << QStringLiteral("1.0\\x00evil");
        QTest::newRow("bidi override") << QString::fromUtf16(u"a\u202Etxt.exe\u202C")
                                       << QStringLiteral("a\\u202etxt.exe\\u202c");
        QTest::newRow("bidi isolates and marks")
            << QString::fromUtf16(u"\u2066a\u2069\u200F\u061C") << QStringLiteral("\\u2066a\\u2069\\u200f\\u061c");
        QTest::newRow("invisible characters")
            << QString::fromUtf16(u"a\u200Bb\uFEFFc\u00AD\u2060") << QStringLiteral("a\\u200bb\\ufeffc\\xad\\u2060");
        QTest::newRow("plain text") << QString::fromUtf16(u"Kopfhörer \\ 100 % ✓")
                                    << QString::fromUtf16(u"Kopfhörer \\ 100 % ✓");
    }
    void controlCharactersAreEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        {
            GlobalLogger logger;
            logger.message(QtWarningMsg, QStringLiteral("Offered version %1.").arg(text));
            // A second message shows that the escaped text did not open a line of its own: the
            // file must hold exactly two lines.
            logger.message(QtDebugMsg, "next");
        }
        const QStringList lines = MessageLines(LogFolder() + "/" + Today + "-1.log");
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].mid(17), QStringLiteral("Offered version ") + written + QLatin1Char('.'));
        QVERIFY(lines[0].startsWith("WARN:   "));
        QVERIFY(lines[1].endsWith(" next"));
    }

    // The log folder is a data folder like the others: a link in its place is never followed
    // (the log would land wherever it points); a folder takes its place and the log says so.
    void linkedLogFolderIsReplaced()
    {
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        QDir(LogFolder()).removeRecursively();
        // The logger's first line must be a warning naming both the folder and the link's target,
        // and nothing may be written into the target.
        QVERIFY(QFile::link(elsewhere.path(), LogFolder()));
        {
            GlobalLogger logger;
            logger.message(QtDebugMsg, "after the link");
        }
        const QFileInfo folder(LogFolder());
        QVERIFY(!folder.isSymLink());
        QVERIFY(folder.isDir());
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        QCOMPARE(LogNames(), QStringList{Today + "-1.log"});
        const QStringList lines = MessageLines(LogFolder() + "/" + Today + "-1.log");
        QCOMPARE(lines.size(), 2);
        QVERIFY2(
            lines[0].startsWith("WARN:   ") &&
                lines[0].endsWith(LogFolder() + " was a link to " + elsewhere.path() + "; it is replaced by a folder"),
            qPrintable(lines[0]));
        QVERIFY(lines[1].endsWith(" after the link"));
    }

    void runsOfOneDayAreNumbered()
    {
        for (int run = 1; run <= 3; ++run) {
            // Each pass of the loop destroys its logger at the end of the pass, so the three runs
            // give -1, -2 and -3.
            GlobalLogger logger;
            logger.message(QtInfoMsg, "run %d", run);
        }
        QCOMPARE(LogNames(), (QStringList{Today + "-1.log", Today + "-2.log", Today + "-3.log"}));
        QVERIFY(MessageLines(LogFolder() + "/" + Today + "-2.log").constFirst().endsWith(" run 2"));
    }

    void firstFreeNumberIsTaken()
    {
        QDir().mkpath(LogFolder());
        WriteFile(LogFolder() + "/" + Today + "-1.log", "old");
        WriteFile(LogFolder() + "/" + Today + "-3.log", "old");
        // With 1 and 3 taken by files and 2 taken by a folder, the first free number is 4: a name
        // counts as taken whatever kind of entry holds it, and the old files are left unchanged.
        QDir(LogFolder()).mkdir(Today + "-2.log"); // taken by a folder of that name
        {
            GlobalLogger logger;
            logger.message(QtDebugMsg, "x");
        }
        QVERIFY(QFileInfo(LogFolder() + "/" + Today + "-4.log").isFile());
        QCOMPARE(ReadFile(LogFolder() + "/" + Today + "-1.log"), QByteArray("old"));
    }

    // Start-up keeps the 32 newest earlier logs and deletes only files the logger names itself.
    void retentionKeepsNewestOwnLogs()
    {
        QDir().mkpath(LogFolder());
        const QDateTime base = QDateTime::currentDateTime().addDays(-100);
        // The modification times grow by 60 seconds per file, so 01 to 08 are the eight oldest: 40
        // files minus the 32 that are kept.
        for (int i = 0; i < 40; ++i) { // 2000.01.01-1.log is the oldest
            WriteFile(LogFolder() + QStringLiteral("/2000.01.%1-1.log").arg(i + 1, 2, 10, QLatin1Char('0')), "x",
                      base.addSecs(60 * i));
        }
        // These files are given the oldest times of all, so they survive only because their names
        // do not fit the yyyy.MM.dd-N.log form; note the unpadded date and the "x" in place of the
        // number.
        const QStringList others{"notes.txt", "2000.01.01-1.log.bak", "crash.log", "2000.1.1-1.log",
                                 "2000.01.01-x.log"};
        for (const QString& name : others)
            WriteFile(LogFolder() + "/" + name, "keep", base.addDays(-10));
        {
            GlobalLogger logger;
            logger.message(QtDebugMsg, "x");
        }
        const QStringList names = LogNames();
        for (int i = 0; i < 8; ++i)
            QVERIFY(!names.contains(QStringLiteral("2000.01.%1-1.log").arg(i + 1, 2, 10, QLatin1Char('0'))));
        for (int i = 8; i < 40; ++i)
            QVERIFY(names.contains(QStringLiteral("2000.01.%1-1.log").arg(i + 1, 2, 10, QLatin1Char('0'))));
        for (const QString& name : others)
            QVERIFY2(names.contains(name), qPrintable(name));
        QVERIFY(names.contains(Today + "-1.log"));
        // 32 kept logs, 5 other files and the current run: 38 names.
        QCOMPARE(names.size(), 32 + others.size() + 1);
    }

    // The folder depends on the names; a logger used before they are set must not settle on a
    // folder of the wrong name, and must not lose what was logged meanwhile.
    void folderWaitsForTheNames()
    {
        // With no organization name, LogFolder gives a different folder, and no logger may create
        // it.
        QCoreApplication::setOrganizationName(QString());
        const QString namelessFolder = LogFolder();
        QDir(namelessFolder).removeRecursively();
        {
            GlobalLogger logger;
            logger.message(QtDebugMsg, "early %d", 1);
            logger.message(QtWarningMsg, "early %d", 2);
            QVERIFY(!QFileInfo::exists(namelessFolder));
            SetNames();
            // Setting the names alone does not create the folder; it only appears with the next
            // message, and the buffered early lines come first, in order and with their own
            // levels.
            QVERIFY(!QFileInfo::exists(LogFolder()));
            logger.message(QtDebugMsg, "named");
        }
        QVERIFY(!QFileInfo::exists(namelessFolder));
        const QStringList lines = MessageLines(LogFolder() + "/" + Today + "-1.log");
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith("D:      ") && lines[0].endsWith(" early 1"));
        QVERIFY(lines[1].startsWith("WARN:   ") && lines[1].endsWith(" early 2"));
        QVERIFY(lines[2].endsWith(" named"));
    }

    void namesSetAfterLastMessageStillGetTheLines()
    {
        QCoreApplication::setOrganizationName(QString());
        {
            GlobalLogger logger;
            logger.message(QtDebugMsg, "only line");
            // No message follows SetNames, so the buffered line has to reach the right folder when
            // the logger is destroyed.
            SetNames();
        }
        const QStringList lines = MessageLines(LogFolder() + "/" + Today + "-1.log");
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].endsWith(" only line"));
    }

    void concurrentMessagesStayWhole()
    {
        constexpr int Threads = 6;
        // 6 × 300 = 1800 lines; every tenth one (i % 10 == 0) is a warning, so both prefix widths
        // are mixed together.
        constexpr int PerThread = 300;
        {
            GlobalLogger logger;
            std::vector<std::thread> threads;
            for (int t = 0; t < Threads; ++t) {
                threads.emplace_back([&logger, t] {
                    for (int i = 0; i < PerThread; ++i)
                        logger.message(i % 10 ? QtDebugMsg : QtWarningMsg, "thread %d line %d end", t, i);
                });
            }
            for (auto& thread : threads)
                thread.join();
        }
        const QStringList lines = MessageLines(LogFolder() + "/" + Today + "-1.log");
        QCOMPARE(lines.size(), Threads * PerThread);
        const QRegularExpression shape("^(D:      |WARN:   )\\d\\d:\\d\\d:\\d\\d thread \\d line \\d+ end$");
        QSet<QString> seen;
        for (const QString& line : lines) {
            QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
            // Each text from column 17 on is unique for each pair of thread and index, so 1800
            // distinct texts, each matching the full shape, rule out lines that were lost, doubled
            // or interleaved.
            seen.insert(line.mid(17));
        }
        QCOMPARE(seen.size(), Threads * PerThread);
    }

    void exportBundle()
    {
        QDir().mkpath(LogFolder());
        const QDateTime base = QDateTime::currentDateTime().addDays(-1);
        WriteFile(LogFolder() + "/2000.01.01-1.log", "too old to be exported", base);
        WriteFile(LogFolder() + "/2000.01.02-1.log", "also too old", base.addSecs(1));
        for (int i = 0; i < 5; ++i)
            WriteFile(LogFolder() + QStringLiteral("/2000.02.0%1-1.log").arg(i + 1), "content " + QByteArray::number(i),
                      base.addSecs(10 + i));
        WriteFile(LogFolder() + "/notes.txt", "not a log", base.addSecs(20));
        // 0xA00000 is 10485760 bytes: big.log is one byte over that limit, and limit.log is
        // exactly at it.
        WriteFile(LogFolder() + "/big.log", QByteArray(0xA00000 + 1, 'b'), base.addSecs(21));
        WriteFile(LogFolder() + "/limit.log", QByteArray(0xA00000, 'l'), base.addSecs(22));
        WriteFile(LogFolder() + "/empty.log", QByteArray(), base.addSecs(23));

        GlobalLogger logger;
        logger.message(QtDebugMsg, "current run");
        const QString current = Today + "-1.log";
        // The bundle goes one level above the log folder, so it is never listed in itself.
        const QString bundlePath = QDir(LogFolder()).absoluteFilePath("../bundle.txt");
        QVERIFY(logger.saveLogs(bundlePath));
        const QByteArray bundle = ReadFile(bundlePath);

        // The ten newest, oldest first; the current log last, with its unflushed line.
        QByteArray expected;
        for (int i = 0; i < 5; ++i) {
            const QByteArray content = "content " + QByteArray::number(i);
            expected += "2000.02.0" + QByteArray::number(i + 1) + "-1.log\n" + QByteArray::number(content.size()) +
                        " bytes\n" + content + "\n";
        }
        expected += "notes.txt\n9 bytes\nWrong file name.\n";
        expected += "big.log\n10485761 bytes\nFile's too big.\n";
        expected += "limit.log\n10485760 bytes\n" + QByteArray(0xA00000, 'l') + "\n";
        expected += "empty.log\n0 bytes\n\n";
        const QByteArray currentContent = ReadFile(LogFolder() + "/" + current);
        QVERIFY(currentContent.endsWith(" current run\n"));
        expected +=
            current.toUtf8() + "\n" + QByteArray::number(currentContent.size()) + " bytes\n" + currentContent + "\n";
        QCOMPARE(bundle.size(), expected.size());
        QVERIFY(bundle == expected);
    }

    void exportWithNothingReadable()
    {
        const QString bundlePath = QDir(LogFolder()).absoluteFilePath("../bundle.txt");
        QDir().mkpath(LogFolder());
        WriteFile(bundlePath, "untouched");
        // The first logger's own file is never created, and the log folder has no files, so there
        // is nothing to export. The earlier content of bundle.txt must survive a failed export.
        GlobalLogger logger;
        // A log file that cannot be created leaves an empty folder behind it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot open the log file .*/missing/sub/x.log: "));
        logger.initFile(LogFolder() + "/missing/sub/x.log");
        logger.message(QtWarningMsg, "lost");
        QVERIFY(!logger.saveLogs(bundlePath));
        QCOMPARE(ReadFile(bundlePath), QByteArray("untouched"));

        // A folder holding only files that are not logs, or too big, is no better.
        QDir().mkpath(LogFolder() + "/other");
        WriteFile(LogFolder() + "/other/notes.txt", "x");
        WriteFile(LogFolder() + "/other/huge.log", QByteArray(0xA00000 + 1, 'h'));
        QDir().mkpath(LogFolder() + "/other/folder.log");
        // Its file is a folder named like a log, so opening it fails as well, and the other two
        // entries are both excluded.
        GlobalLogger second;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot open the log file .*/other/folder.log: "));
        second.initFile(LogFolder() + "/other/folder.log");
        QVERIFY(!second.saveLogs(bundlePath));
        QCOMPARE(ReadFile(bundlePath), QByteArray("untouched"));
    }

    // An entry of the log folder that is no plain file, here a link to a FIFO that nobody writes
    // to, is reported in the bundle and never keeps the export (and the window) waiting.
    void exportDoesNotWaitOnAFifo()
    {
#ifndef Q_OS_UNIX
        QSKIP("FIFOs are a POSIX matter");
#else
        QDir().mkpath(LogFolder());
        const QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QByteArray fifo = QFile::encodeName(elsewhere.filePath("fifo"));
        // Opening a FIFO for reading blocks until some writer opens it. The export therefore runs
        // on a thread of its own, which gets 10 s; -1 means it has not finished yet.
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(QFile::link(elsewhere.filePath("fifo"), LogFolder() + "/stuck.log"));

        GlobalLogger logger;
        logger.message(QtDebugMsg, "current run");
        const QString bundlePath = QDir(LogFolder()).absoluteFilePath("../bundle.txt");
        std::atomic<int> result{-1};
        std::thread exporter([&] { result = logger.saveLogs(bundlePath) ? 1 : 0; });
        const bool finished = QTest::qWaitFor([&] { return result.load() != -1; }, 10000);
        if (!finished) {
            // A writer lets the blocked open return, so that the thread can be joined.
            const int fd = ::open(fifo.constData(), O_WRONLY);
            if (fd >= 0)
                ::close(fd);
        }
        exporter.join();
        QVERIFY2(finished, "the export waited on the FIFO");
        QCOMPARE(result.load(), 1);
        const QByteArray bundle = ReadFile(bundlePath);
        // The entry cannot be read, so it is listed with 0 bytes and a reason, and the current log
        // is still exported after it.
        QVERIFY2(bundle.contains("stuck.log\n0 bytes\nCannot open the file.\n"), bundle.constData());
        QVERIFY(bundle.contains(" current run\n"));
#endif
    }

    void exportToUnwritablePathFails()
    {
        GlobalLogger logger;
        logger.message(QtDebugMsg, "x");
        // Missing parent folders are not created for the bundle, so saving into them fails.
        QVERIFY(!logger.saveLogs(LogFolder() + "/no/such/folder/bundle.txt"));
    }

    // The program's own logger in a process of its own: what reaches the file when the process
    // ends normally, or crashes.
    void processExit_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("mustHave");
        QTest::newRow("normal exit") << "exit"
                                     << QStringList{"D:      ", " last line of main", " from a late destructor"};
        QTest::newRow("crash after a warning") << "crash" << QStringList{"WARN:   ", " warning before the crash"};
    }
    void processExit()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, mustHave);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The helper's data folder is moved into the temporary folder, so its logs land under
        // Velmor/Velmor/Logs in that folder and not among the user's data.
        env.insert("XDG_DATA_HOME", data.path());
        // handle_abort=0 leaves SIGABRT to its default action, so the crash row ends as a
        // CrashExit.
        env.insert("ASAN_OPTIONS", "detect_leaks=1:handle_abort=0");
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(LOGGER_EXIT_HELPER), {mode});
        QVERIFY(helper.waitForFinished(60000));
        if (mode == "exit") {
            QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
            QCOMPARE(helper.exitCode(), 0);
        } else {
            QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        }
        const QDir logs(data.path() + "/Velmor/Velmor/Logs");
        const QStringList names = logs.entryList(QDir::Files);
        QCOMPARE(names, QStringList{Today + "-1.log"});
        QFile file(logs.absoluteFilePath(names[0]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(file.readAll());
        // "OS: " is the start of the banner, checked so that the banner was written before any
        // lines.
        QVERIFY(content.startsWith("OS: "));
        for (const QString& piece : mustHave)
            QVERIFY2(content.contains(piece), qPrintable(piece + " missing in:\n" + content));
    }

    // A process that dies of a fatal signal right after logging (or is killed outright) keeps
    // every line it logged, whatever the level.
    void linesSurviveAFatalSignal_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGSEGV") << int(SIGSEGV);
        QTest::newRow("SIGABRT") << int(SIGABRT);
        QTest::newRow("SIGBUS") << int(SIGBUS);
        QTest::newRow("SIGILL") << int(SIGILL);
        QTest::newRow("SIGFPE") << int(SIGFPE);
        QTest::newRow("SIGKILL") << int(SIGKILL);
    }
    void linesSurviveAFatalSignal()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", data.path());
        // The sanitizers' own handlers would turn the signal into an orderly exit.
        env.insert("ASAN_OPTIONS", "detect_leaks=0:handle_segv=0:handle_abort=0:handle_sigbus=0:"
                                   "handle_sigill=0:handle_sigfpe=0");
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(LOGGER_EXIT_HELPER), {QStringLiteral("wait")});
        QVERIFY(helper.waitForStarted(60000));
        QByteArray said;
        // Standard output may come in pieces, so it is added up until "logged" shows that the
        // helper has written all three lines.
        QTRY_VERIFY_WITH_TIMEOUT((said += helper.readAllStandardOutput()).contains("logged"), 60000);
        // SIGKILL cannot be caught, so for that row the lines can only be in the file if each one
        // was written when it was logged.
        QCOMPARE(::kill(pid_t(helper.processId()), signalNumber), 0);
        QVERIFY(helper.waitForFinished(60000));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

        const QDir logs(data.path() + "/Velmor/Velmor/Logs");
        const QStringList names = logs.entryList(QDir::Files);
        QCOMPARE(names, QStringList{Today + "-1.log"});
        const QStringList lines = MessageLines(logs.absoluteFilePath(names[0]));
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith("D:      ") && lines[0].endsWith(" device plugged"), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("I:      ") && lines[1].endsWith(" device unplugged"), qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith("D:      ") && lines[2].endsWith(" last line"), qPrintable(lines[2]));
    }

    void processWideInstance()
    {
        // The same pointer must come back from each call; the file's number is not checked, only
        // that it is the single file in the folder.
        GlobalLogger* logger = GlobalLogger::Instance();
        QVERIFY(logger);
        QCOMPARE(GlobalLogger::Instance(), logger);
        logger->message(QtWarningMsg, "from the %s logger", "shared");
        const QStringList names = LogNames();
        QCOMPARE(names.size(), 1);
        const QStringList lines = MessageLines(LogFolder() + "/" + names[0]);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].endsWith(" from the shared logger"));
    }
};

// Runs the tests under a QCoreApplication with no GUI; the names set in init are stored on that
// application.
QTEST_GUILESS_MAIN(TestGlobalLogger)
#include "tst_globallogger.moc"
