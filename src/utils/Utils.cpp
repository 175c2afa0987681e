/*
 * Small helpers used across the application: reversing byte order, checking and cleaning strings,
 * resolving file-dialog results to local paths, building a log banner, and flagging the main
 * thread. The functions do not depend on each other. The only state they keep is the static empty
 * string and the thread-local flag, which reads false on a thread until SetUpMainThread runs
 * there.
 */
#include "utils/Utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>

#include <algorithm>

namespace Utils {

void Raw::ReverseEndianImpl(uint8_t* data, size_t length)
{
    if (length > 1)
        std::reverse(data, data + length);
}

const QString& GetDummyQString()
{
    // A function-local static is built once, on first call, so the returned reference stays valid
    // for the rest of the program.
    static const QString empty;
    return empty;
}

const char* GetStrSuccessFail(bool success)
{
    return success ? "success" : "fail";
}

bool IsAsciiOnly(const QString& text)
{
    // A non-ASCII code unit takes two or more UTF-8 bytes, so the counts differ: "é" is 1 unit but
    // 2 bytes.
    return text.toUtf8().size() == text.size();
}

QString WithoutInvisibleControls(const QString& text)
{
    auto invisible = [](char32_t code) {
        // Tab, line feed, ZWNJ and ZWJ fall inside the removed ranges or category, so they are
        // excluded first.
        if (code == U'\t' || code == U'\n' || code == 0x200C || code == 0x200D)
            return false;
        return code < 0x20 || (code >= 0x7F && code <= 0x9F) || QChar::category(code) == QChar::Other_Format;
    };
    QString shown;
    bool changed = false;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        // Format characters outside the basic plane (the tag characters) come as surrogate pairs.
        char32_t code = text[i].unicode();
        qsizetype length = 1;
        // An unpaired surrogate keeps length 1 and is judged by its own code unit.
        if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        if (invisible(code)) {
            // The copy is made lazily. Until the first invisible character, nothing is copied and
            // `text` itself is returned. Then the prefix is copied, and each kept character after
            // it is appended. Example: "ab" + U+202E + "c" gives "ab" at i=2, then "abc".
            if (!changed) {
                shown = text.left(i);
                shown.reserve(size);
                changed = true;
            }
        } else if (changed) {
            shown.append(text.constData() + i, length);
        }
        i += length;
    }
    return changed ? shown : text;
}

QString WithFileSuffix(const QString& path, const QString& suffix)
{
    // A folder (no file name after the last separator) stays as it is: writing to it fails as it
    // should, instead of making a hidden file named after the extension alone.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(suffix, Qt::CaseInsensitive))
        return path;
    return path + suffix;
}

QString LocalPathFromDialog(const QUrl& selected, const QUrl& folder)
{
    if (selected.isLocalFile())
        return QDir::cleanPath(selected.toLocalFile());
    QString path;
    if (selected.scheme().isEmpty())
        path = selected.path(QUrl::FullyDecoded);
    else if (selected.scheme().size() == 1)
        path = selected.toString(QUrl::FullyDecoded); // a Windows drive letter, not a scheme
    if (path.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    // A relative name belongs in the folder the dialog showed, never in the working directory.
    QString base;
    if (folder.isLocalFile())
        base = folder.toLocalFile();
    else if (folder.scheme().isEmpty())
        base = folder.path(QUrl::FullyDecoded);
    // A relative or missing base cannot anchor the name, so the result is empty.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return QString();
    return QDir::cleanPath(QDir(base).filePath(path));
}

QString GetApplicationInfo()
{
    QString info;
    info.reserve(200);
    info += QStringLiteral("OS: ") + QSysInfo::prettyProductName() + QStringLiteral("; ") + QSysInfo::kernelType() +
            QLatin1Char(' ') + QSysInfo::kernelVersion() + QLatin1Char('\n');
    info += QStringLiteral("Qt versions: compiled = ") + QStringLiteral(QT_VERSION_STR) +
            QStringLiteral("; linked = ") + QString::fromLatin1(qVersion()) + QLatin1Char('\n');
    info += QCoreApplication::applicationName() + QStringLiteral(" version: ") +
            QCoreApplication::applicationVersion() + QStringLiteral(" (") + QSysInfo::buildCpuArchitecture() +
            QStringLiteral(")\n");
    return info;
}

namespace {
// Each thread gets its own copy, starting false.
thread_local bool t_isMainThread = false;
}

void SetUpMainThread()
{
    t_isMainThread = true;
}

bool IsMainThread()
{
    return t_isMainThread;
}

} // namespace Utils
