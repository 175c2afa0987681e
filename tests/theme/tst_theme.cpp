/*
 * Checks the dark theme and the resources it relies on. One table of expected values drives values
 * and declaresExactlyTheTableInOrder, which read the theme through its meta-object, the same way
 * QML does. Other tests check that QML can read but not write the properties, and that the
 * embedded fonts carry the theme's family names and are used without copying. They also check that
 * the named images exist at their natural sizes, and that the Fusion palette in
 * qtquickcontrols2.conf uses only theme colours with readable contrast. Most tests build their own
 * DarkTheme, but fonts added to the font database stay there for the rest of the process.
 */
#include "theme/ApplicationFonts.h"
#include "theme/DarkTheme.h"

#include <QColor>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QRawFont>
#include <QResource>
#include <QSettings>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// A "#RRGGBB" string gives an opaque colour, which is why the transparent entries below are
// written as QColor(0, 0, 0, 0) instead.
QColor rgb(const char* hex)
{
    return QColor(QLatin1String(hex));
}

// Every property of the theme, in declaration order, with the dark theme's value.
const QList<QPair<const char*, QVariant>>& ExpectedProperties()
{
    // Built once, on the first call. The order must match the properties' declaration order,
    // because declaresExactlyTheTableInOrder compares the two position by position. Each value's
    // type matters too: 14 is an int and 0.5 a double, and values compares these types with the
    // property types.
    static const QList<QPair<const char*, QVariant>> table = {
        {"colorTransparent", QColor(0, 0, 0, 0)},
        {"colorEmpty", rgb("#000000")},
        {"colorText", rgb("#B7B7B7")},
        {"colorTextDisabled", rgb("#555555")},
        {"colorTextHighlighted", rgb("#FFFFFF")},
        {"colorTextPreset", rgb("#E6E6E6")},
        {"colorTextWarning", rgb("#FFDD00")},
        {"colorTextSuccess", rgb("#00EA95")},
        {"colorTitle", rgb("#FFFFFF")},
        {"colorButton", rgb("#FFFFFF")},
        {"colorButtonHovered", rgb("#B7B7B7")},
        {"colorButtonPressed", rgb("#555555")},
        {"colorButtonDisabled", rgb("#242424")},
        {"colorButtonHidden", QColor(0, 0, 0, 0)},
        {"colorButtonHiddenHovered", rgb("#1F1F1F")},
        {"colorButtonHiddenPressed", rgb("#242424")},
        {"colorButtonGroup", rgb("#181818")},
        {"colorButtonGroupSelected", rgb("#FFFFFF")},
        {"colorHint", rgb("#8E8E8E")},
        {"colorPreset", rgb("#111111")},
        {"colorPresetActive", rgb("#1F1F1F")},
        {"colorPresetHovered", rgb("#242424")},
        {"colorMenuItemHovered", rgb("#181818")},
        {"colorTile", rgb("#111111")},
        {"colorStatusAvailable", rgb("#1A9FFF")},
        {"colorStatusNotConnected", rgb("#FFDD00")},
        {"colorProgressBarIndicator", rgb("#E6E6E6")},
        {"colorProgressBarBackground", rgb("#1F1F1F")},
        {"colorLegalTermsBackground", rgb("#181818")},
        {"fontFamily", QStringLiteral("Inter")},
        {"fontFamilyCaption", QStringLiteral("Roadgeek 2014 Series F")},
        {"fontSize", 14},
        {"fontSizeCaptionSmall", 12},
        {"fontSizeCaptionLarge", 20},
        {"fontSizeTitle", 16},
        {"fontSpacing", 0.5},
        {"controlHeight", 20},
        {"controlStatusHeight", 24},
        {"controlButtonHeight", 32},
        {"controlPadding", 6},
        {"controlRadius", 6},
        {"controlButtonGroupHeight", 24},
        {"layoutRowSpacingSmall", 8},
        {"layoutRowSpacingLarge", 20},
        {"sliderRadius", 2},
        {"sliderHandleWidth", 20},
        {"sliderHandleHeight", 12},
        {"sliderHandleBorder", 2},
        {"sliderHandleColor", rgb("#FFFFFF")},
        {"sliderHandleMarkWidth", 14},
        {"sliderHandleMarkHeight", 2},
        {"sliderHandleMarkColor", rgb("#E6E6E6")},
        {"sliderBackgroundWidth", 8},
        {"sliderBackgroundColor", rgb("#1F1F1F")},
        {"sliderBackgroundFilledColor", rgb("#B7B7B7")},
        {"sliderScaleWidth", 6},
        {"sliderScaleHeight", 3},
        {"textInputBackgroundColor", rgb("#1F1F1F")},
        {"textInputBackgroundColorDisabled", rgb("#181818")},
        {"textInputBackgroundColorHovered", rgb("#242424")},
        {"textInputBorderColor", rgb("#242424")},
        {"textInputBorderColorHovered", rgb("#555555")},
        {"textInputBorderColorActive", rgb("#FFFFFF")},
        {"switchColorActive", rgb("#E6E6E6")},
        {"switchColorRegular", rgb("#555555")},
        {"switchColorDisabled", rgb("#242424")},
        {"switchIndicatorColorRegular", rgb("#000000")},
        {"switchIndicatorColorDisabled", rgb("#181818")},
        {"switchIndicatorHeight", 20},
        {"switchIndicatorWidth", 36},
        {"switchIndicatorRadius", 6},
        {"switchIndicatorHandleSize", 16},
        {"switchIndicatorHandleRadius", 4},
        {"dialBackgroundColor", rgb("#111111")},
        {"dialBackgroundBorderColor", rgb("#1F1F1F")},
        {"dialHandleColor", rgb("#8A8A8A")},
        {"dialValueLabelColor", rgb("#8A8A8A")},
        {"dialValueInputColor", rgb("#B7B7B7")},
        {"dialValueInputHoveredColor", rgb("#FFFFFF")},
        {"dialArcColor", rgb("#555555")},
        {"dialArcIndicatorColor", rgb("#FFFFFF")},
        {"resourcesPath", QStringLiteral("qrc:/dark/")},
        {"titleBarSize", 32},
        {"windowBorderWidth", 1},
    };
    return table;
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void declaresExactlyTheTableInOrder();
    void offersNoSignalsSlotsOrInvokables();
    void usesTheBaseMetaObject();
    void transparentColoursHaveZeroAlpha();
    void qmlReadsValuesAndRejectsWrites_data();
    void qmlReadsValuesAndRejectsWrites();
    void imagesLiveBelowTheResourcesPath();
    void fontFamiliesMatchTheEmbeddedFonts();
    void embeddedFontsAreReadInPlace();
    void captionFaceDrawsEveryCaptionCharacter();
    void imagesNamedByTheInterfaceExist_data();
    void imagesNamedByTheInterfaceExist();
    void applicationIconExists();
    void noDevicePictureLeavesTheTextsPlainBlack();
    void noDevicePicturesDecodeAsDrawn_data();
    void noDevicePicturesDecodeAsDrawn();
    void qtDialogColoursAreThemeColours_data();
    void qtDialogColoursAreThemeColours();
    void qtDialogTextsAreReadable_data();
    void qtDialogTextsAreReadable();
};

// One row per table entry, named after the property, so a failure shows which property broke.
void TestTheme::values_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("expected");
    for (const auto& [name, value] : ExpectedProperties())
        QTest::newRow(name) << QByteArray(name) << value;
}

void TestTheme::values()
{
    QFETCH(QByteArray, name);
    QFETCH(QVariant, expected);

    Theme::DarkTheme theme;
    const QMetaObject* meta = theme.metaObject();
    // Looked up by name through the meta-object rather than through the getters, so the test
    // covers what QML sees.
    const int index = meta->indexOfProperty(name.constData());
    QVERIFY2(index >= 0, name.constData());
    const QMetaProperty property = meta->property(index);

    // Types must match exactly; for example, a fontSize declared as double would fail against the
    // table's int 14.
    QCOMPARE(property.metaType(), expected.metaType());
    QVERIFY(property.isReadable());
    QVERIFY(!property.isWritable());
    // Readable, not writable, constant and without a notify signal: QML then treats the value as
    // fixed and builds no bindings that watch it.
    QVERIFY(property.isConstant());
    QVERIFY(!property.hasNotifySignal());

    const QVariant actual = property.read(&theme);
    if (expected.metaType().id() == QMetaType::QColor) {
        // Compare every channel, alpha included, so "transparent" cannot pass as black.
        QCOMPARE(actual.value<QColor>().rgba(), expected.value<QColor>().rgba());
        // The packed value does not say whether the colour is valid, so validity is checked on its
        // own.
        QVERIFY(actual.value<QColor>().isValid());
    } else {
        // QVariant equality compares both the type and the value.
        QCOMPARE(actual, expected);
    }
}

void TestTheme::declaresExactlyTheTableInOrder()
{
    Theme::DarkTheme theme;
    const QMetaObject* meta = theme.metaObject();
    const auto& table = ExpectedProperties();
    // propertyOffset skips the properties inherited from QObject, so only the interface's own
    // properties are counted against the table's size.
    QCOMPARE(meta->propertyCount() - meta->propertyOffset(), table.size());
    // Names are compared at each position, so a property added, removed or reordered on either
    // side fails here.
    for (int i = 0; i < table.size(); ++i)
        QCOMPARE(meta->property(meta->propertyOffset() + i).name(), table.at(i).first);
}

void TestTheme::offersNoSignalsSlotsOrInvokables()
{
    Theme::DarkTheme theme;
    const QMetaObject* meta = theme.metaObject();
    // Equal counts mean the class adds no signals, slots or invokable methods beyond QObject's.
    QCOMPARE(meta->methodCount(), meta->methodOffset());
}

void TestTheme::usesTheBaseMetaObject()
{
    Theme::DarkTheme theme;
    // DarkTheme returns the interface's static meta-object, so it declares no meta-object of its
    // own, and every property read above comes from the interface's declarations.
    QCOMPARE(theme.metaObject(), &Theme::ITheme::staticMetaObject);
    QVERIFY(qobject_cast<Theme::ITheme*>(&theme));
}

void TestTheme::transparentColoursHaveZeroAlpha()
{
    Theme::DarkTheme theme;
    QCOMPARE(theme.colorTransparent().alpha(), 0);
    QCOMPARE(theme.colorButtonHidden().alpha(), 0);
    // Empty must be opaque black, unlike the two transparent colours checked just above.
    QCOMPARE(theme.colorEmpty(), QColor(Qt::black));
    QCOMPARE(theme.colorEmpty().alpha(), 255);
}

void TestTheme::qmlReadsValuesAndRejectsWrites_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The expected strings are what JavaScript's String() gives: a colour becomes lower-case
    // "#b7b7b7", and 0.5 stays "0.5".
    QTest::newRow("colour") << "colorText"
                            << "#b7b7b7";
    QTest::newRow("int") << "controlButtonHeight"
                         << "32";
    QTest::newRow("real") << "fontSpacing"
                          << "0.5";
    QTest::newRow("string") << "resourcesPath"
                            << "qrc:/dark/";
    QTest::newRow("switch radius") << "switchIndicatorRadius"
                                   << "6";
}

void TestTheme::qmlReadsValuesAndRejectsWrites()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);

    QQmlEngine engine;
    Theme::DarkTheme theme;
    engine.rootContext()->setContextProperty(QStringLiteral("theme"), &theme);

    // There is no scope object, so the name "theme" resolves through the context property set just
    // above.
    QQmlExpression read(engine.rootContext(), nullptr, QStringLiteral("String(theme.%1)").arg(name));
    QCOMPARE(read.evaluate().toString(), expected);
    QVERIFY(!read.hasError());

    // Assigning the value to itself changes nothing, so the only possible error is that the
    // property cannot be written.
    QQmlExpression write(engine.rootContext(), nullptr, QStringLiteral("theme.%1 = theme.%1").arg(name));
    write.evaluate();
    QVERIFY(write.hasError());
    // The message must say "read-only", so some other error, such as an unknown name, does not let
    // the test pass.
    QVERIFY2(write.error().description().contains(QLatin1String("read-only")), qPrintable(write.error().description()));
}

void TestTheme::imagesLiveBelowTheResourcesPath()
{
    Theme::DarkTheme theme;
    // The resources path and the relative path are joined as strings: "qrc:/dark/" +
    // "images/edit.svg" gives "qrc:/dark/images/edit.svg", whose path is "/dark/images/edit.svg".
    const QUrl url(theme.resourcesPath() + QLatin1String("images/edit.svg"));
    QCOMPARE(url.scheme(), QStringLiteral("qrc"));
    QCOMPARE(url.path(), QStringLiteral("/dark/images/edit.svg"));
    // A ':' before the URL's path turns it into Qt's resource file name ":/dark/images/edit.svg".
    QVERIFY(QFile::exists(QLatin1Char(':') + url.path()));
}

void TestTheme::fontFamiliesMatchTheEmbeddedFonts()
{
    Theme::DarkTheme theme;
    const QStringList files = Theme::ApplicationFontFiles();
    QCOMPARE(files.size(), 4);
    // Demi-bold, medium and regular of the body family, then the display family. A file may
    // also report its legacy per-weight family name ("Inter Semi Bold"); the theme's must be there.
    const QStringList expectedFamilies = {theme.fontFamily(), theme.fontFamily(), theme.fontFamily(),
                                          theme.fontFamilyCaption()};
    // Files and expected families line up by index. addApplicationFont returns -1 when a file
    // cannot be loaded.
    for (int i = 0; i < files.size(); ++i) {
        QVERIFY2(QFile::exists(files.at(i)), qPrintable(files.at(i)));
        const int id = QFontDatabase::addApplicationFont(files.at(i));
        QVERIFY2(id >= 0, qPrintable(files.at(i)));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        QVERIFY2(families.contains(expectedFamilies.at(i)), qPrintable(families.join(u',')));
    }

    // The styles come from the fonts registered in the loop above; without that registration the
    // family might not be known at all.
    const QStringList bodyStyles = QFontDatabase::styles(theme.fontFamily());
    for (const char* style : {"Regular", "Medium", "Semi Bold"})
        QVERIFY2(bodyStyles.contains(QLatin1String(style)), qPrintable(bodyStyles.join(u',')));
}

// The font database reads the embedded fonts where they lie: no copy of a whole file on the heap.
void TestTheme::embeddedFontsAreReadInPlace()
{
    for (const QString& file : Theme::ApplicationFontFiles()) {
        const QResource resource(file);
        QVERIFY2(resource.isValid(), qPrintable(file));
        const QByteArray data = Theme::ApplicationFontData(file);
        QCOMPARE(data.size(), resource.size());
        // A copy would sit at a different address, so equal pointers show the bytes are used where
        // the resource holds them.
        QVERIFY2(data.constData() == reinterpret_cast<const char*>(resource.data()), qPrintable(file));
    }
    // A file that does not exist gives an empty array.
    QVERIFY(Theme::ApplicationFontData(QStringLiteral(":/fonts/missing.ttf")).isEmpty());
}

// Captions, menu entries, dial figures and slider ends are drawn in the display face: each of
// their characters must come from it, not from whatever fallback font a machine has.
void TestTheme::captionFaceDrawsEveryCaptionCharacter()
{
    // The display face is the last file, the same order that fontFamiliesMatchTheEmbeddedFonts
    // checks.
    const QString file = Theme::ApplicationFontFiles().constLast();
    QFile font(file);
    QVERIFY(font.open(QIODevice::ReadOnly));
    // Built from the file's bytes at size 12, apart from the font database, so any fallback font a
    // machine has cannot step in.
    const QRawFont raw(font.readAll(), 12);
    QVERIFY(raw.isValid());
    // The file's family name must be the one the theme asks for, or the interface would never
    // select this face.
    QCOMPARE(raw.familyName(), Theme::DarkTheme().fontFamilyCaption());
    const QString characters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 +-/.,:()'&?!");
    // Each character, the space included, must be in the font itself.
    for (const QChar character : characters)
        QVERIFY2(raw.supportsCharacter(character), qPrintable(QString(character)));
}

void TestTheme::imagesNamedByTheInterfaceExist_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // An empty size is invalid, so that image is only checked for existence; its size is not
    // compared.
    const QList<QPair<const char*, QSize>> images = {
        {"images/edit.svg", {20, 20}},
        {"images/arrow-down.svg", {20, 20}},
        {"images/checkbox/on.svg", {20, 20}},
        {"images/checkbox/off.svg", {20, 20}},
        {"images/close_regular.svg", {20, 20}},
        {"images/close_hovered.svg", {20, 20}},
        {"images/info-terms.svg", {20, 20}},
        {"images/logo-terms.svg", {96, 80}},
        {"images/cable.svg", {10, 14}},
        {"images/cable_warn.svg", {10, 14}},
        {"images/other/bell.svg", {}},
        {"images/other/collapse.svg", {20, 20}},
        {"images/other/expand.svg", {20, 20}},
        {"images/dialog/update.svg", {16, 16}},
        {"images/dialog/success.svg", {16, 16}},
        {"images/dialog/warning.svg", {16, 16}},
        {"images/dialog/error.svg", {16, 16}},
        {"images/menu/logo.svg", {32, 24}},
        {"images/menu/logo-wide.svg", {150, 24}},
        {"images/menu/arrow-right.svg", {32, 32}},
        {"images/menu/arrow-left.svg", {32, 32}},
        {"images/menu/sound.svg", {32, 32}},
        {"images/menu/equalizer.svg", {32, 32}},
        {"images/menu/microphone.svg", {32, 32}},
        {"images/menu/head-tracking.svg", {32, 32}},
        {"images/menu/product-settings.svg", {32, 32}},
        {"images/menu/support.svg", {32, 32}},
        {"images/status/headset.svg", {24, 24}},
        {"images/status/dongle.svg", {24, 24}},
        {"images/status/cable.svg", {24, 24}},
        {"images/status/no-connection.svg", {24, 24}},
        {"images/status/no-device.svg", {24, 24}},
        {"images/status/microphone-on.svg", {24, 24}},
        {"images/status/microphone-off.svg", {24, 24}},
        {"images/status/battery/full.svg", {24, 24}},
        {"images/status/battery/middle.svg", {24, 24}},
        {"images/status/battery/low.svg", {24, 24}},
        {"images/status/battery/critical.svg", {24, 24}},
        {"images/status/connection/normal.svg", {12, 12}},
        {"images/status/connection/available.svg", {12, 12}},
        {"images/status/connection/not-connected.svg", {12, 12}},
        {"images/devices/no_device.png", {1472, 480}},
    };
    for (const auto& [path, size] : images)
        QTest::newRow(path) << QString::fromLatin1(path) << size;
    // Three states times five files gives fifteen 16 x 16 title bar images.
    for (const char* state : {"regular", "hovered", "pressed"}) {
        for (const char* file : {"settings.svg", "bell.svg", "minimize.svg", "zoom.svg", "close.svg"}) {
            const QString path = QStringLiteral("images/titlebar/%1/%2").arg(QLatin1String(state), QLatin1String(file));
            QTest::newRow(qPrintable(path)) << path << QSize(16, 16);
        }
    }
}

void TestTheme::imagesNamedByTheInterfaceExist()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);

    Theme::DarkTheme theme;
    const QUrl url(theme.resourcesPath() + path);
    // The resources path is turned into a resource file name, as in
    // imagesLiveBelowTheResourcesPath.
    QImageReader reader(QLatin1Char(':') + url.path());
    // canRead fails when the file is missing or its format has no reader, and errorString says
    // which.
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    // Layouts depend on the natural size of these pictures.
    if (size.isValid())
        QCOMPARE(reader.size(), size);
}

void TestTheme::applicationIconExists()
{
    QImageReader reader(QStringLiteral(":/icons/velmor.png"));
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    // At least 64 pixels wide, with an alpha channel, so the icon is not a small or square-backed
    // placeholder.
    QVERIFY(reader.size().width() >= 64);
    const QImage icon = reader.read();
    QVERIFY(icon.hasAlphaChannel());
}

// The no-device screen centres its two texts over the picture, which covers the area from its
// top-left corner. For windows from the minimum size up to a 16:9 screen the texts' top edge
// falls at picture row 520 or lower (at the default size, row 572). Only the band with the drawing
// is stored (columns 240 to 1712, rows 0 to 480 of the 1840 x 1312 picture); the screen draws the
// rest in its own plain black, so the texts read clearly and the band's edges must be black too,
// or a seam would show.
void TestTheme::noDevicePictureLeavesTheTextsPlainBlack()
{
    // Converted to RGB32 so that pixel() gives opaque values whatever format the file is stored
    // in.
    const QImage band =
        QImage(QStringLiteral(":/dark/images/devices/no_device.png")).convertToFormat(QImage::Format_RGB32);
    // 1472 x 480 is columns 240 to 1712 and rows 0 to 480, the band described above.
    QCOMPARE(band.size(), QSize(1472, 480));
    // A grey level of 8 or less out of 255 counts as black.
    const auto black = [&band](int x, int y) { return qGray(band.pixel(x, y)) <= 8; };
    // Only the bottom row and the two side columns meet the black the screen draws around the
    // band; the band's top is the picture's own top row.
    for (int x = 0; x < band.width(); ++x) {
        if (!black(x, band.height() - 1))
            QFAIL(qPrintable(QStringLiteral("drawn at %1 on the bottom edge").arg(x)));
    }
    for (int y = 0; y < band.height(); ++y) {
        if (!black(0, y) || !black(band.width() - 1, y))
            QFAIL(qPrintable(QStringLiteral("drawn on a side edge at row %1").arg(y)));
    }
    // The drawing itself is there.
    int drawn = 0;
    // An all-black band would pass the edge checks, so more than 5000 pixels brighter than
    // mid-grey must show the drawing is there.
    for (int y = 0; y < band.height(); ++y) {
        for (int x = 0; x < band.width(); ++x)
            drawn += qGray(band.pixel(x, y)) > 128;
    }
    QVERIFY(drawn > 5000);
}

// The pictures decode to the form the window draws (opaque 32-bit): any other form is converted
// when shown, which costs time and keeps a second full-size copy.
void TestTheme::noDevicePicturesDecodeAsDrawn_data()
{
    QTest::addColumn<QString>("path");
    // Both stored sizes of the picture are checked.
    QTest::newRow("large") << QStringLiteral(":/dark/images/devices/no_device.png");
    QTest::newRow("small copy") << QStringLiteral(":/dark/images/devices/920x656/no_device.png");
}

void TestTheme::noDevicePicturesDecodeAsDrawn()
{
    QFETCH(QString, path);
    QImageReader reader(path);
    // imageFormat reads the format from the file's header without decoding; the decoded image is
    // checked too.
    QCOMPARE(reader.imageFormat(), QImage::Format_RGB32);
    const QImage picture = reader.read();
    QCOMPARE(picture.format(), QImage::Format_RGB32);
}

// Each key names a palette role under Fusion/Palette in the style file; keys with a Disabled/
// prefix are looked up as written.
void TestTheme::qtDialogColoursAreThemeColours_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("themeColour");
    const QList<QPair<const char*, const char*>> roles = {
        {"Window", "colorPreset"},
        {"Base", "colorPresetActive"},
        {"AlternateBase", "colorMenuItemHovered"},
        {"ToolTipBase", "colorPresetActive"},
        {"Button", "colorButtonPressed"},
        {"ButtonText", "colorTextPreset"},
        {"Light", "colorPreset"},
        {"Midlight", "colorPresetHovered"},
        {"Mid", "colorButtonPressed"},
        {"Dark", "colorHint"},
        {"Shadow", "colorEmpty"},
        {"WindowText", "colorTextPreset"},
        {"Text", "colorTextPreset"},
        {"ToolTipText", "colorTextPreset"},
        {"BrightText", "colorTextHighlighted"},
        {"HighlightedText", "colorEmpty"},
        {"PlaceholderText", "colorHint"},
        {"Highlight", "colorStatusAvailable"},
        {"Link", "colorStatusAvailable"},
        {"LinkVisited", "colorStatusAvailable"},
        {"Disabled/WindowText", "colorTextDisabled"},
        {"Disabled/Text", "colorTextDisabled"},
        {"Disabled/ButtonText", "colorTextDisabled"},
        {"Disabled/Button", "colorButtonDisabled"},
    };
    for (const auto& [key, colour] : roles)
        QTest::newRow(key) << QString::fromLatin1(key) << QByteArray(colour);
}

// The style file that colours Qt's own dialogs names only theme colours, and picks the style
// whose section it fills.
void TestTheme::qtDialogColoursAreThemeColours()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, themeColour);
    QSettings conf(QStringLiteral(":/qtquickcontrols2.conf"), QSettings::IniFormat);
    // The palette is read from the Fusion section, so the file must also select Fusion, or those
    // colours would never be applied.
    QCOMPARE(conf.value(QStringLiteral("Controls/Style")).toString(), QStringLiteral("Fusion"));
    const QString value = conf.value(QStringLiteral("Fusion/Palette/") + key).toString();
    Theme::DarkTheme theme;
    // A missing key gives an empty string and an invalid colour, which never equals a valid theme
    // colour. The theme colour is read by property name through the meta-object.
    QCOMPARE(QColor(value), theme.property(themeColour.constData()).value<QColor>());
}

namespace {

// WCAG relative luminance and contrast ratio.
double Luminance(const QColor& colour)
{
    // Turns an sRGB channel from 0 to 1 into a linear one: below the threshold it is scaled, above
    // it a power curve is applied.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // Green weighs most, then red, then blue; white gives 1 and black gives 0.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The lighter colour always goes on top, so argument order does not matter. Example: white on
    // black gives (1 + 0.05) / (0 + 0.05) = 21, the highest possible ratio.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

void TestTheme::qtDialogTextsAreReadable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("background");
    // The least ratio that passes is 4.5 for texts and 3.0 for icons.
    QTest::addColumn<double>("least");
    // Where Qt's own file dialog (Fusion) draws each text.
    QTest::newRow("title and labels") << "WindowText"
                                      << "Window" << 4.5;
    QTest::newRow("file list") << "Text"
                               << "Base" << 4.5;
    QTest::newRow("file list, other rows") << "Text"
                                           << "AlternateBase" << 4.5;
    QTest::newRow("chosen file") << "HighlightedText"
                                 << "Highlight" << 4.5;
    QTest::newRow("buttons") << "ButtonText"
                             << "Button" << 4.5;
    QTest::newRow("path bar folders (flat buttons)") << "ButtonText"
                                                     << "Light" << 4.5;
    QTest::newRow("path bar separators (icons)") << "Dark"
                                                 << "Light" << 3.0;
    QTest::newRow("file name field") << "Text"
                                     << "Base" << 4.5;
    QTest::newRow("placeholder") << "PlaceholderText"
                                 << "Base" << 4.5;
    QTest::newRow("tool tips") << "ToolTipText"
                               << "ToolTipBase" << 4.5;
}

// The texts of Qt's own dialogs can be read: 4.5:1 against what they are drawn on (3:1 for icons).
void TestTheme::qtDialogTextsAreReadable()
{
    QFETCH(QString, text);
    QFETCH(QString, background);
    QFETCH(double, least);
    QSettings conf(QStringLiteral(":/qtquickcontrols2.conf"), QSettings::IniFormat);
    const QColor fg(conf.value(QStringLiteral("Fusion/Palette/") + text).toString());
    const QColor bg(conf.value(QStringLiteral("Fusion/Palette/") + background).toString());
    // A missing key gives an invalid colour, which is caught here rather than compared.
    QVERIFY(fg.isValid() && bg.isValid());
    const double ratio = Contrast(fg, bg);
    // On failure the message names both colours and the ratio, rounded to two decimals.
    QVERIFY2(ratio >= least,
             qPrintable(QStringLiteral("%1 on %2: %3:1").arg(fg.name(), bg.name()).arg(ratio, 0, 'f', 2)));
}

// Creates the application object that the font, image and QML tests need, and runs each private
// slot in order. The moc include is needed because the Q_OBJECT class is declared in this source
// file.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
