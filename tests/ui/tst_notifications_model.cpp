/*
 * Unit tests for a notifications list model and its sort/filter proxy. They pin down two things:
 * how the model turns a new record list into row signals, and which rows the proxy shows, and in
 * what order. Each test builds a Fixture, which fixes the date through a date source, puts the
 * proxy over the model, and runs Qt's model tester on both. The test then drives the model through
 * its setters and date checks, or writes through setData, markAsSeen and hideRow. ChangeLog turns
 * the signals into strings so a test can compare the exact sequence, and Shown reads the proxy's
 * rows back as labels.
 */
#include "ui_models/UINotificationsModel.h"
#include "ui_models/UINotificationsSortFilterModel.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using UIModels::UINotificationsModel;
using UIModels::UINotificationsSortFilterModel;

namespace {

// The update notices sit in model rows 0 and 1 ahead of every downloaded record. So record i is
// model row i + 2, and row arithmetic in the tests starts from here.
constexpr int c_builtin_rows = 2;

// An empty text falls back to "news <id>". The row-change tests rely on this to check each row's
// content by id, so a record whose real text is empty cannot be built here.
Notification Text(int id, const QString& text = QString())
{
    Notification n;
    n.id = id;
    n.type = Notification::Type::text;
    n.content = text.isEmpty() ? QStringLiteral("news %1").arg(id) : text;
    return n;
}

QList<Notification> TextList(const QList<int>& ids)
{
    QList<Notification> list;
    for (int id : ids)
        list.append(Text(id));
    return list;
}

// Reads the ids back from getNotifications. That list holds only downloaded records, never the two
// update notices, so a fresh model yields an empty list.
QList<int> Ids(const UINotificationsModel& model)
{
    QList<int> ids;
    for (const Notification& n : model.getNotifications())
        ids.append(n.id);
    return ids;
}

// What the model tells its views, in order, in a form a table can hold.
class ChangeLog : public QObject {
public:
    // Only signals emitted after construction are recorded. Tests therefore create the log after
    // their setup calls, so the setup's own inserts do not appear.
    explicit ChangeLog(QAbstractItemModel* model)
    {
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            lines << QStringLiteral("insert %1-%2").arg(first).arg(last);
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
            lines << QStringLiteral("remove %1-%2").arg(first).arg(last);
        });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { lines << QStringLiteral("reset"); });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                    QStringList names;
                    for (int role : roles)
                        names << QString::number(role);
                    // An empty role list prints as "[]". Under the Qt convention it means every
                    // role may have changed, which is how the kept runs in the row-change table
                    // appear.
                    lines << QStringLiteral("changed %1-%2 [%3]").arg(from.row()).arg(to.row()).arg(names.join(','));
                });
    }
    QStringList lines;
};

// The ids the proxy shows, in its order; the built-in rows as "fw" and "app".
QStringList Shown(const QAbstractItemModel& proxy)
{
    QStringList shown;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        const QModelIndex index = proxy.index(row, 0);
        // The update notices are labelled by type because their text is fixed. Downloaded records
        // are labelled by their shown text.
        switch (index.data(UINotificationsModel::typeRole).toInt()) {
        case UINotificationsModel::FwUpdate: shown << QStringLiteral("fw"); break;
        case UINotificationsModel::AppUpdate: shown << QStringLiteral("app"); break;
        default: shown << index.data(UINotificationsModel::dataRole).toString();
        }
    }
    return shown;
}

// A model and its proxy, both watched by Qt's model tester, with the date fixed.
struct Fixture {
    // The lambda reads the today field at call time. A test can move the day by assigning f.today
    // and calling updateCurrentDate, with no real clock involved. The date source is set before
    // the first updateCurrentDate so the model starts on the fixed day, and the proxy is attached
    // last.
    explicit Fixture(QDate date = QDate(2026, 3, 7))
        : today(date)
    {
        model.setDateSource([this] { return today; });
        model.updateCurrentDate();
        proxy.setSourceModel(&model);
    }
    // Declared before the model, so the model's date source always has a live field to read.
    QDate today;
    UINotificationsModel model{nullptr};
    UINotificationsSortFilterModel proxy{nullptr};
    // The testers are declared last, so they are built after, and destroyed before, the model and
    // proxy they watch. Every model signal is checked against Qt's model rules, and a breach fails
    // the running test.
    QAbstractItemModelTester modelTester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester proxyTester{&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

} // namespace

// Each slot builds its own Fixture, so no model state carries from one test to the next.
class TestNotificationsModel : public QObject {
    Q_OBJECT

private slots:
    void freshModelShowsNothing();
    void updateRowsLeadWhenOffered();
    void newListBecomesRowChanges_data();
    void newListBecomesRowChanges();
    void sameIdTakesNewContent();
    void recordTypes();
    void textIsShownWithoutInvisibleControls_data();
    void textIsShownWithoutInvisibleControls();
    void dateWindow_data();
    void dateWindow();
    void newDayShowsAndExpires();
    void dateIsCheckedEveryTenMinutes();
    void targetDevices();
    void dismissingThroughTheProxy();
    void writesThatAreRefused();
    void newestFirstUpdatesOnTop();
    void markAsSeenOnlyShownRows();
    void hideRowDismissesTheListedRow();
    void qmlReadsAndDismissesThroughTheProxy();
};

// A fresh model already has both update rows, with fixed text, no link and today's date. Neither
// is visible until offered, so the proxy starts empty.
void TestNotificationsModel::freshModelShowsNothing()
{
    Fixture f;
    QCOMPARE(f.model.rowCount(), c_builtin_rows);
    QCOMPARE(f.model.index(0, 0).data(UINotificationsModel::typeRole).toInt(), int(UINotificationsModel::FwUpdate));
    QCOMPARE(f.model.index(1, 0).data(UINotificationsModel::typeRole).toInt(), int(UINotificationsModel::AppUpdate));
    QCOMPARE(f.model.index(0, 0).data(UINotificationsModel::dataRole).toString(),
             QStringLiteral("A firmware update is required for your headphones."));
    QCOMPARE(f.model.index(1, 0).data(UINotificationsModel::dataRole).toString(),
             QStringLiteral("A new version of the Velmor App is available."));
    for (int row = 0; row < c_builtin_rows; ++row) {
        const QModelIndex index = f.model.index(row, 0);
        QVERIFY(!index.data(UINotificationsModel::isVisibleRole).toBool());
        QVERIFY(!index.data(UINotificationsModel::isSeenRole).toBool());
        QVERIFY(index.data(UINotificationsModel::linkRole).toString().isEmpty());
        QCOMPARE(index.data(UINotificationsModel::dateRole).toDate(), f.today);
    }
    QCOMPARE(f.proxy.rowCount(), 0);
    QVERIFY(f.model.getNotifications().isEmpty());

    // Only the seven roles, no display role for a view to fall back on.
    const QHash<int, QByteArray> roles = f.model.roleNames();
    // Only seven names exist, and 257 and 263 are checked by value. Those numbers are what
    // ChangeLog lines such as "[263]" refer to.
    QCOMPARE(roles.size(), 7);
    QCOMPARE(roles.value(257), QByteArray("typeRole"));
    QCOMPARE(roles.value(263), QByteArray("isVisibleRole"));
    QVERIFY(!roles.contains(Qt::DisplayRole));
    QVERIFY(!f.model.index(0, 0).data(Qt::DisplayRole).isValid());
}

// Offering the firmware update only flips row 0's visibility. The log shows a single data change
// on role 263, isVisibleRole, with no insert, and the proxy then lists the notice first.
void TestNotificationsModel::updateRowsLeadWhenOffered()
{
    Fixture f;
    f.model.setNotifications({Text(1)});
    ChangeLog log(&f.model);

    f.model.setFwUpdate(true);
    QCOMPARE(log.lines, QStringList{QStringLiteral("changed 0-0 [263]")});
    QCOMPARE(Shown(f.proxy), (QStringList{"fw", "news 1"}));
    const QModelIndex first = f.proxy.index(0, 0);
    QCOMPARE(first.data(UINotificationsModel::dateRole).toDate(), f.today);
    QVERIFY(!first.data(UINotificationsModel::isSeenRole).toBool());

    // A setter called with the value the model already holds emits nothing, so the log keeps one
    // line.
    f.model.setFwUpdate(true); // no change, no signal
    QCOMPARE(log.lines.size(), 1);

    f.model.setAppUpdate(true);
    QCOMPARE(log.lines.last(), QStringLiteral("changed 1-1 [263]"));
    QCOMPARE(Shown(f.proxy), (QStringList{"fw", "app", "news 1"}));

    // Withdrawing the firmware offer hides row 0 again, and the app notice moves to the top.
    f.model.setFwUpdate(false);
    QCOMPARE(Shown(f.proxy), (QStringList{"app", "news 1"}));
}

void TestNotificationsModel::newListBecomesRowChanges_data()
{
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<QStringList>("changes");

    // The first downloaded record is model row 2.
    QTest::newRow("new at both ends") << QList<int>{1, 2, 3} << QList<int>{0, 1, 2, 3, 4}
                                      << QStringList{"insert 2-2", "changed 3-5 []", "insert 6-6"};
    // With the order reversed, no run of kept ids stays in order, and the expected result is a
    // full reset.
    QTest::newRow("reversed") << QList<int>{1, 2, 3} << QList<int>{3, 2, 1} << QStringList{"reset"};
    QTest::newRow("first dropped") << QList<int>{1, 2, 3} << QList<int>{2, 3}
                                   << QStringList{"remove 2-2", "changed 2-3 []"};
    // Id 2 is in row 3, so only that row is removed. The two survivors, now rows 2 and 3, are
    // reported as changed.
    QTest::newRow("middle dropped") << QList<int>{1, 2, 3} << QList<int>{1, 3}
                                    << QStringList{"remove 3-3", "changed 2-3 []"};
    QTest::newRow("first feed") << QList<int>{} << QList<int>{1, 2} << QStringList{"insert 2-3"};
    QTest::newRow("appended") << QList<int>{1, 2} << QList<int>{1, 2, 3} << QStringList{"insert 4-4", "changed 2-3 []"};
    QTest::newRow("prepended") << QList<int>{2, 3} << QList<int>{0, 1, 2, 3}
                               << QStringList{"insert 2-3", "changed 4-5 []"};
    // Old rows are removed from the bottom up, row 3 then row 2. Removing top-down would shift the
    // later row's number before its own signal.
    QTest::newRow("all replaced") << QList<int>{1, 2} << QList<int>{5, 6}
                                  << QStringList{"remove 3-3", "remove 2-2", "insert 2-3"};
    // A new id inside the kept run is not expressed as one insert. The expected result is a reset.
    QTest::newRow("new one between kept ones") << QList<int>{1, 3} << QList<int>{1, 2, 3} << QStringList{"reset"};
    // Both removals come first, and the expected result still ends with a reset.
    QTest::newRow("emptied") << QList<int>{1, 2} << QList<int>{} << QStringList{"remove 3-3", "remove 2-2", "reset"};
    QTest::newRow("unchanged") << QList<int>{1, 2} << QList<int>{1, 2} << QStringList{"changed 2-3 []"};
    // Even with no rows on either side, a reset is expected rather than silence.
    QTest::newRow("empty to empty") << QList<int>{} << QList<int>{} << QStringList{"reset"};
    // The kept run is found after a start that fails on its last id.
    QTest::newRow("run after a false start") << QList<int>{1, 1, 2} << QList<int>{0, 1, 1, 1, 2, 3}
                                             << QStringList{"insert 2-3", "changed 4-6 []", "insert 7-7"};
    // Hundreds of rows leaving at once replace the list instead of leaving one by one.
    QList<int> many;
    for (int id = 1; id <= 300; ++id)
        many.append(id);
    // 299 of the 300 records leave, and a single reset replaces what would be 299 separate
    // removals.
    QTest::newRow("many leave") << many << QList<int>{300, 301} << QStringList{"reset"};
    // Ids 1 to 5 become just 5. Four removals run bottom-up, from row 5 down to row 2, then the
    // kept record in row 2 is reported as changed. Four is few enough to keep per-row signals.
    QTest::newRow("a few leave") << many.mid(0, 5) << QList<int>{5}
                                 << QStringList{"remove 5-5", "remove 4-4", "remove 3-3", "remove 2-2",
                                                "changed 2-2 []"};
}

// Each data row seeds the model with the "before" list before the log exists. Only the second
// setNotifications is compared against the expected changes. The rows are then checked for id,
// shown text, type and getRow mapping.
void TestNotificationsModel::newListBecomesRowChanges()
{
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    QFETCH(QStringList, changes);

    Fixture f;
    f.model.setNotifications(TextList(before));
    QCOMPARE(Ids(f.model), before);

    ChangeLog log(&f.model);
    f.model.setNotifications(TextList(after));
    QCOMPARE(log.lines, changes);
    QCOMPARE(Ids(f.model), after);
    QCOMPARE(f.model.rowCount(), c_builtin_rows + after.size());
    for (int i = 0; i < after.size(); ++i) {
        // getRow maps a record's place in the list to its model row. For example, record 0 is row
        // 2.
        QCOMPARE(f.model.getRow(i), c_builtin_rows + i);
        QCOMPARE(f.model.getIndex(i).data(UINotificationsModel::dataRole).toString(),
                 QStringLiteral("news %1").arg(after[i]));
        QCOMPARE(f.model.getIndex(i).data(UINotificationsModel::typeRole).toInt(), int(UINotificationsModel::Text));
    }
}

// A record arriving with a known id but new content stays in place. The test expects exactly one
// data change and no insert or remove, and the new text and link show through the proxy.
void TestNotificationsModel::sameIdTakesNewContent()
{
    Fixture f;
    f.model.setNotifications({Text(1, "old text"), Text(2)});
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);

    Notification edited = Text(1, "new text");
    edited.link = QStringLiteral("https://example.com/more");
    f.model.setNotifications({edited, Text(2)});

    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.model.getIndex(0).data(UINotificationsModel::dataRole).toString(), QStringLiteral("new text"));
    QCOMPARE(f.model.getIndex(0).data(UINotificationsModel::linkRole).toString(),
             QStringLiteral("https://example.com/more"));
    QCOMPARE(Shown(f.proxy), (QStringList{"new text", "news 2"}));
}

// Image records report the Image type. Their content is shown as given, and each type stays with
// its record when the list is rebuilt around it.
void TestNotificationsModel::recordTypes()
{
    Fixture f;
    Notification image;
    image.id = 5;
    image.type = Notification::Type::image;
    image.content = QStringLiteral("https://example.com/a.png");
    f.model.setNotifications({Text(4), image});
    QCOMPARE(f.model.getIndex(0).data(UINotificationsModel::typeRole).toInt(), int(UINotificationsModel::Text));
    QCOMPARE(f.model.getIndex(1).data(UINotificationsModel::typeRole).toInt(), int(UINotificationsModel::Image));
    QCOMPARE(f.model.getIndex(1).data(UINotificationsModel::dataRole).toString(), image.content);

    // The types follow the records through removals and insertions.
    f.model.setNotifications({image, Text(6)});
    QCOMPARE(f.model.getIndex(0).data(UINotificationsModel::typeRole).toInt(), int(UINotificationsModel::Image));
    QCOMPARE(f.model.getIndex(1).data(UINotificationsModel::typeRole).toInt(), int(UINotificationsModel::Text));
}

// A server's text reads as it shows: bidi overrides, isolates, zero-width spaces and controls go;
// the record (and the cache written from it) keeps the text as it came.
void TestNotificationsModel::textIsShownWithoutInvisibleControls_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("shown");
    QTest::newRow("override") << QStringLiteral("Firmware 1.0.9\u202Egnp.exe")
                              << QStringLiteral("Firmware 1.0.9gnp.exe");
    QTest::newRow("isolates and marks") << QStringLiteral("a\u2066b\u2069c\u200Fd\u061Ce") << QStringLiteral("abcde");
    QTest::newRow("zero-width space and BOM") << QStringLiteral("\uFEFFab\u200Bc") << QStringLiteral("abc");
    QTest::newRow("controls") << QStringLiteral("a\rb\u0007c\u0085d") << QStringLiteral("abcd");
    QTest::newRow("tag characters") << QStringLiteral("a\U000E0041\U000E007Fb") << QStringLiteral("ab");
    // Newlines, tabs and the two joiners change how text renders, so they must survive the
    // cleaning unchanged.
    QTest::newRow("lines, tabs and joiners stay")
        << QStringLiteral("one\ntwo\tthree \U0001F469\u200D\U0001F4BB \u0645\u200C\u06CC")
        << QStringLiteral("one\ntwo\tthree \U0001F469\u200D\U0001F4BB \u0645\u200C\u06CC");
}

// The shown text is compared against the cleaned string, while getNotifications must still return
// the content exactly as received.
void TestNotificationsModel::textIsShownWithoutInvisibleControls()
{
    QFETCH(QString, received);
    QFETCH(QString, shown);
    Fixture f;
    f.model.setNotifications({Text(1, received)});
    QCOMPARE(f.model.getIndex(0).data(UINotificationsModel::dataRole).toString(), shown);
    QCOMPARE(f.model.getNotifications().first().content, received);
}

void TestNotificationsModel::dateWindow_data()
{
    QTest::addColumn<int>("startsIn");  // days from today; 999 = no start date
    QTest::addColumn<int>("expiresIn"); // days from today; 999 = no end date
    QTest::addColumn<bool>("visible");

    QTest::newRow("no dates") << 999 << 999 << true;
    QTest::newRow("starts today") << 0 << 999 << true;
    QTest::newRow("starts tomorrow") << 1 << 999 << false;
    QTest::newRow("started last year") << -365 << 999 << true;
    QTest::newRow("expires today") << 999 << 0 << true;
    QTest::newRow("expired yesterday") << 999 << -1 << false;
    QTest::newRow("one-day window today") << 0 << 0 << true;
    QTest::newRow("window in the past") << -10 << -5 << false;
    QTest::newRow("window in the future") << 5 << 10 << false;
}

// A record is visible when its start date is on or before today and its end date is on or after
// today, with both ends inclusive. For example, "expires today" (0) is shown and "expired
// yesterday" (-1) is not. The proxy row count must agree with the model's isVisibleRole.
void TestNotificationsModel::dateWindow()
{
    QFETCH(int, startsIn);
    QFETCH(int, expiresIn);
    QFETCH(bool, visible);

    Fixture f;
    Notification n = Text(1);
    if (startsIn != 999)
        n.createdAt = f.today.addDays(startsIn);
    if (expiresIn != 999)
        n.expiresAt = f.today.addDays(expiresIn);
    f.model.setNotifications({n});

    QCOMPARE(f.model.getIndex(0).data(UINotificationsModel::isVisibleRole).toBool(), visible);
    QCOMPARE(f.proxy.rowCount(), visible ? 1 : 0);
    // A record without a start date is dated today.
    QCOMPARE(f.model.getIndex(0).data(UINotificationsModel::dateRole).toDate(),
             n.createdAt.isValid() ? n.createdAt : f.today);
}

// One record starts tomorrow and one ends today. Moving the day by one swaps which is shown, and
// the offered firmware notice stays on top.
void TestNotificationsModel::newDayShowsAndExpires()
{
    Fixture f;
    Notification tomorrow = Text(1, "from tomorrow");
    tomorrow.createdAt = f.today.addDays(1);
    Notification lastDay = Text(2, "until today");
    lastDay.expiresAt = f.today;
    f.model.setNotifications({tomorrow, lastDay});
    f.model.setFwUpdate(true);
    QCOMPARE(Shown(f.proxy), (QStringList{"fw", "until today"}));

    QSignalSpy visibles(&f.model, &UINotificationsModel::visiblesChanged);
    // Checking the date again on the same day emits neither visiblesChanged nor any row change.
    f.model.updateCurrentDate(); // same day: nothing
    QCOMPARE(visibles.count(), 0);

    ChangeLog log(&f.model);
    // Through the fixture's lambda, this assignment is the whole of "tomorrow" for the model.
    f.today = f.today.addDays(1);
    f.model.updateCurrentDate();
    QCOMPARE(visibles.count(), 1);
    // Every row is dated anew, the update notices included.
    QCOMPARE(log.lines, QStringList{QStringLiteral("changed 0-3 [260,263]")});
    QCOMPARE(Shown(f.proxy), (QStringList{"fw", "from tomorrow"}));
    QCOMPARE(f.proxy.index(0, 0).data(UINotificationsModel::dateRole).toDate(), f.today);
}

// A model built on its own owns exactly one child timer. The timer repeats every 600000 ms, which
// is ten minutes, and is already running.
void TestNotificationsModel::dateIsCheckedEveryTenMinutes()
{
    UINotificationsModel model(nullptr);
    const QList<QTimer*> timers = model.findChildren<QTimer*>();
    QCOMPARE(timers.size(), 1);
    QCOMPARE(timers.first()->interval(), 10 * 60 * 1000);
    QVERIFY(timers.first()->isActive());
    QVERIFY(!timers.first()->isSingleShot());

    // The timer's tick is what moves the date on.
    QDate today(2030, 1, 1);
    model.setDateSource([&] { return today; });
    QSignalSpy visibles(&model, &UINotificationsModel::visiblesChanged);
    // Emitting the timer's timeout directly stands in for waiting ten minutes. The model must then
    // pick up the new date, report visiblesChanged once, and date the firmware row with it.
    QVERIFY(QMetaObject::invokeMethod(timers.first(), "timeout"));
    QCOMPARE(visibles.count(), 1);
    QCOMPARE(model.index(0, 0).data(UINotificationsModel::dateRole).toDate(), today);
}

// A record with a device list is shown only while the current device is in that list. A record
// with no list is shown for any device, including none.
void TestNotificationsModel::targetDevices()
{
    Fixture f;
    Notification forKestrin2 = Text(1, "kestrin 2 only");
    forKestrin2.devices = {DeviceType::kestrin_2};
    Notification forAll = Text(2, "everyone");
    f.model.setNotifications({forKestrin2, forAll});
    QCOMPARE(Shown(f.proxy), QStringList{"everyone"});

    ChangeLog log(&f.model);
    f.model.setCurrentDevice(DeviceType::kestrin);
    // Switching to a device that still excludes the first record yields one visibility change over
    // both record rows, even though what is shown stays the same.
    QCOMPARE(log.lines, QStringList{QStringLiteral("changed 2-3 [263]")});
    QCOMPARE(Shown(f.proxy), QStringList{"everyone"});

    f.model.setCurrentDevice(DeviceType::kestrin_2);
    QCOMPARE(Shown(f.proxy), (QStringList{"kestrin 2 only", "everyone"}));

    f.model.setCurrentDevice(DeviceType::none);
    QCOMPARE(Shown(f.proxy), QStringList{"everyone"});
}

// A write to the proxy reaches the model row behind it. Here proxy row 0 is model row 2, record id
// 1, and the write sets the stored hidden flag.
void TestNotificationsModel::dismissingThroughTheProxy()
{
    Fixture f;
    f.model.setNotifications({Text(1), Text(2)});
    QCOMPARE(f.proxy.rowCount(), 2);
    QSignalSpy visibles(&f.model, &UINotificationsModel::visiblesChanged);
    ChangeLog log(&f.model);

    QVERIFY(f.proxy.setData(f.proxy.index(0, 0), true, UINotificationsModel::isHiddenRole));
    QCOMPARE(visibles.count(), 1);
    QCOMPARE(log.lines, QStringList{QStringLiteral("changed 2-2 [262,263]")});
    QCOMPARE(Shown(f.proxy), QStringList{"news 2"});
    QVERIFY(f.model.getNotifications().at(0).hidden);

    // Seen: a write of the value it already has is accepted and says nothing.
    log.lines.clear();
    // After the first record is hidden, proxy row 0 is the second record, model row 3.
    const QModelIndex row = f.proxy.index(0, 0);
    // Writing isSeenRole with the value already held succeeds but logs nothing. Only the real
    // change to true emits a data change for row 3.
    QVERIFY(f.proxy.setData(row, false, UINotificationsModel::isSeenRole));
    QVERIFY(log.lines.isEmpty());
    QVERIFY(f.proxy.setData(row, true, UINotificationsModel::isSeenRole));
    QCOMPARE(log.lines, QStringList{QStringLiteral("changed 3-3 [261]")});
    QVERIFY(f.model.getNotifications().at(1).seen);

    // Hiding is written even when unchanged; the built-in rows take it too.
    QVERIFY(f.model.setData(f.model.index(0, 0), true, UINotificationsModel::isHiddenRole));
    f.model.setFwUpdate(true);
    QCOMPARE(Shown(f.proxy), QStringList{"news 2"});
}

// Content, visibility and display roles cannot be written. Writes to an invalid index or to an
// index owned by the proxy are also refused, and none of these refusals may emit a change.
void TestNotificationsModel::writesThatAreRefused()
{
    Fixture f;
    f.model.setNotifications({Text(1)});
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    const QModelIndex row = f.model.getIndex(0);

    QVERIFY(!f.model.setData(row, QStringLiteral("other"), UINotificationsModel::dataRole));
    QVERIFY(!f.model.setData(row, true, UINotificationsModel::isVisibleRole));
    QVERIFY(!f.model.setData(row, true, Qt::DisplayRole));
    QVERIFY(!f.model.setData(QModelIndex(), true, UINotificationsModel::isSeenRole));
    QVERIFY(!f.model.setData(f.proxy.index(0, 0), true, UINotificationsModel::isSeenRole)); // another model's index
    QCOMPARE(changed.count(), 0);

    QVERIFY(!f.model.data(QModelIndex(), UINotificationsModel::typeRole).isValid());
    // With two notices and one record, the valid rows are 0 to 2, so row 3 yields no data.
    QVERIFY(!f.model.data(f.model.index(3, 0), UINotificationsModel::typeRole).isValid());
    QVERIFY(!f.model.data(row, Qt::UserRole + 100).isValid());
}

// The proxy keeps the firmware notice, then the app notice, then records newest first. An undated
// record counts as dated today. Equal dates keep their list order, as "new today", "today a",
// "undated" shows.
void TestNotificationsModel::newestFirstUpdatesOnTop()
{
    Fixture f;
    Notification older = Text(1, "older");
    older.createdAt = f.today.addDays(-3);
    Notification oldest = Text(2, "oldest");
    oldest.createdAt = f.today.addDays(-30);
    Notification todayA = Text(3, "today a");
    todayA.createdAt = f.today;
    Notification undated = Text(4, "undated");
    f.model.setNotifications({oldest, todayA, older, undated});
    f.model.setAppUpdate(true);
    f.model.setFwUpdate(true);

    QCOMPARE(Shown(f.proxy), (QStringList{"fw", "app", "today a", "undated", "older", "oldest"}));

    // A new list keeps the order rule.
    Notification newest = Text(5, "new today");
    f.model.setNotifications({newest, oldest, todayA, older, undated});
    QCOMPARE(Shown(f.proxy), (QStringList{"fw", "app", "new today", "today a", "undated", "older", "oldest"}));
}

// markAsSeen marks only rows the proxy shows. The hidden, not-yet-started and other-device records
// stay unseen, while the two plain records and the offered app notice become seen.
void TestNotificationsModel::markAsSeenOnlyShownRows()
{
    Fixture f;
    Notification hidden = Text(1);
    hidden.hidden = true;
    Notification future = Text(2);
    future.createdAt = f.today.addDays(2);
    Notification otherDevice = Text(3);
    otherDevice.devices = {DeviceType::kestrin_2_anc};
    f.model.setNotifications({hidden, future, otherDevice, Text(4), Text(5)});
    f.model.setAppUpdate(true);

    f.proxy.markAsSeen();

    QList<bool> seen;
    for (const Notification& n : f.model.getNotifications())
        seen.append(n.seen);
    QCOMPARE(seen, (QList<bool>{false, false, false, true, true}));
    // AppUpdateId and FwUpdateId are used directly as model row numbers here.
    QVERIFY(f.model.index(UINotificationsModel::AppUpdateId, 0).data(UINotificationsModel::isSeenRole).toBool());
    // The firmware notice was never offered, so it is not shown and stays unseen.
    QVERIFY(!f.model.index(UINotificationsModel::FwUpdateId, 0).data(UINotificationsModel::isSeenRole).toBool());
    // Three rows remain: the app notice and records 4 and 5.
    QCOMPARE(f.proxy.rowCount(), 3);
}

// What the drawer's cards call: the row is counted in the proxy's list, newest first.
void TestNotificationsModel::hideRowDismissesTheListedRow()
{
    Fixture f;
    Notification older = Text(1, "older");
    older.createdAt = f.today.addDays(-3);
    f.model.setNotifications({older, Text(2, "newer")});
    f.model.setAppUpdate(true);
    QCOMPARE(Shown(f.proxy), (QStringList{"app", "newer", "older"}));
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);

    // Row 2 in the proxy's list is "older", which is record 0 in the model, not model row 2.
    f.proxy.hideRow(2);
    QCOMPARE(Shown(f.proxy), (QStringList{"app", "newer"}));
    QVERIFY(f.model.getNotifications().at(0).hidden);
    QVERIFY(!f.model.getNotifications().at(1).hidden);

    // Proxy row 0 is the app notice, and hiding it sets the notice's own hidden flag.
    f.proxy.hideRow(0);
    QCOMPARE(Shown(f.proxy), QStringList{"newer"});
    QVERIFY(f.model.index(UINotificationsModel::AppUpdateId, 0).data(UINotificationsModel::isHiddenRole).toBool());

    changed.clear();
    // With one row left, rows 1 and -1 are out of range. Both calls are ignored without any data
    // change.
    f.proxy.hideRow(1);
    f.proxy.hideRow(-1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(Shown(f.proxy), QStringList{"newer"});
}

void TestNotificationsModel::qmlReadsAndDismissesThroughTheProxy()
{
    // The type is registered before the QML is compiled so its import and the enum names used in
    // the delegate resolve.
    UINotificationsModel::RegisterType();
    Fixture f;
    Notification link = Text(1, "with a link");
    link.link = QStringLiteral("https://example.com/news");
    f.model.setNotifications({link, Text(2, "plain")});
    f.model.setFwUpdate(true);

    QQmlEngine engine;
    // The QML sees the proxy, not the model, so the delegates get only shown rows, in the proxy's
    // order.
    engine.rootContext()->setContextProperty(QStringLiteral("news"), &f.proxy);
    QQmlComponent component(&engine);
    // Each delegate exposes the roles as properties. Its dismiss function writes isHiddenRole
    // through the model binding, the same path a card's close button would take.
    component.setData(R"(
        import QtQml
        import QtQml.Models
        import Velmor.Enums 1.0
        Instantiator {
            model: news
            delegate: QtObject {
                readonly property bool isFwNotice: model.typeRole === UINotificationsModel.FwUpdate
                readonly property bool isImage: model.typeRole === UINotificationsModel.Image
                readonly property string text: model.dataRole
                readonly property string link: model.linkRole
                readonly property string date: Qt.formatDate(model.dateRole, "dd MMM yyyy")
                function dismiss() { model.isHiddenRole = true }
            }
        }
    )",
                      QUrl());
    // The created root object is owned here, so it is deleted before the engine it came from.
    std::unique_ptr<QObject> instantiator(component.create());
    QVERIFY2(instantiator, qPrintable(component.errorString()));
    // Three delegates: the offered firmware notice and the two records.
    QCOMPARE(instantiator->property("count").toInt(), 3);

    // Fetches delegate i through the instantiator's objectAt.
    auto delegate = [&](int i) {
        QObject* object = nullptr;
        QMetaObject::invokeMethod(instantiator.get(), "objectAt", Q_RETURN_ARG(QObject*, object), Q_ARG(int, i));
        return object;
    };
    QVERIFY(delegate(0)->property("isFwNotice").toBool());
    QCOMPARE(delegate(1)->property("text").toString(), QStringLiteral("with a link"));
    QCOMPARE(delegate(1)->property("link").toString(), QStringLiteral("https://example.com/news"));
    QVERIFY(!delegate(1)->property("isImage").toBool());
    // The expected date text is built with the same format through the default locale, so the
    // comparison holds in any locale.
    QCOMPARE(delegate(1)->property("date").toString(), QLocale().toString(f.today, QStringLiteral("dd MMM yyyy")));

    // Closing a card writes the hidden mark through the proxy, which then drops the row.
    QSignalSpy visibles(&f.model, &UINotificationsModel::visiblesChanged);
    // Dismissing delegate 1 hides record id 1 through the proxy's setData, which the model reports
    // as one visiblesChanged.
    QVERIFY(QMetaObject::invokeMethod(delegate(1), "dismiss"));
    QCOMPARE(visibles.count(), 1);
    QVERIFY(f.model.getNotifications().at(0).hidden);
    // Polled until it holds, giving the instantiator time to drop the removed delegate.
    QTRY_COMPARE(instantiator->property("count").toInt(), 2);
    // With the linked record gone, the plain record moves up into delegate slot 1.
    QCOMPARE(delegate(1)->property("text").toString(), QStringLiteral("plain"));
}

// Runs the tests under a core application without a GUI, which is enough for the models and the
// QML engine used here.
QTEST_GUILESS_MAIN(TestNotificationsModel)
#include "tst_notifications_model.moc"
