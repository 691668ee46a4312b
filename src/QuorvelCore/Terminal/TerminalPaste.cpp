/*
 * Turns file paths, dictated text and picture bytes into things that can be put on a shell's
 * command line. The text side works scalar by scalar: escapedPath chooses one form of escaping for
 * a whole path, textForFiles strings the results together, and dictatedText flattens its input to
 * one line. On the file side, savePastedImage makes the folder, clears out old pictures and only
 * then creates a file under a free name, which it removes again when writing fails. Nothing is
 * remembered between calls, so the folder's own entries decide which names are free.
 */
#include "QuorvelCore/Terminal/TerminalPaste.h"

#include "QuorvelShared/Foundation/SystemError.h"

#include "QuorvelShared/Foundation/CacheFolder.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::TerminalPaste {

namespace {

bool isSpecial(char32_t c)
{
    switch (c) {
    case U' ': case U'\t': case U'!': case U'"': case U'#': case U'$': case U'&': case U'\'':
    case U'(': case U')': case U'*': case U',': case U';': case U'<': case U'=': case U'>':
    case U'?': case U'[': case U'\\': case U']': case U'^': case U'`': case U'{': case U'|':
    case U'}': case U'~':
        return true;
    default:
        return false;
    }
}

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

QString hex(unsigned value, int digits)
{
    // The digit count is a minimum width, not a limit: 0x0A with 2 digits gives "0A", while 0x100
    // would give three. Callers must pass a count that fits the value.
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

void appendScalar(QString &text, char32_t c)
{
    // A scalar above U+FFFF takes two UTF-16 units, so it can't be appended as a single QChar.
    text.append(QString::fromUcs4(&c, 1));
}

// bash, zsh, ksh: $'…' with \' and \\, and \xHH for each UTF-8 byte of a control scalar.
QString ansiQuoted(const std::u32string &scalars)
{
    QString result = QStringLiteral("$'");
    for (const char32_t c : scalars) {
        if (c == U'\'')
            result += QStringLiteral("\\'");
        else if (c == U'\\')
            result += QStringLiteral("\\\\");
        else if (isControl(c)) {
            // U+0085 is C2 85 in UTF-8 and comes out as \xC2\x85. Without the cast, a signed char
            // would widen C2 to FFFFFFC2.
            for (const char byte : QString::fromUcs4(&c, 1).toUtf8())
                result += QStringLiteral("\\x") + hex(static_cast<unsigned char>(byte), 2);
        } else
            appendScalar(result, c);
    }
    return result + QLatin1Char('\'');
}

// fish: the backslash form, with \xHH for an ASCII control and \uHHHH for a C1 control.
// Both escapes read a fixed number of digits here, so a following letter is never taken.
QString fishEscaped(const std::u32string &scalars)
{
    QString result;
    for (const char32_t c : scalars) {
        // Tested before isSpecial because a tab is in both sets: it must become \x09, not a
        // backslash and a raw tab.
        if (isControl(c))
            result += c < 0x80 ? QStringLiteral("\\x") + hex(c, 2) : QStringLiteral("\\u") + hex(c, 4);
        else {
            if (isSpecial(c))
                result += QLatin1Char('\\');
            appendScalar(result, c);
        }
    }
    return result;
}

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

std::optional<QString> escapedPath(const QString &path, LoginShell::Dialect dialect)
{
    const std::u32string scalars = codePoints(path);
    bool hasControl = false;
    for (const char32_t c : scalars)
        hasControl = hasControl || isControl(c);
    if (hasControl) {
        switch (dialect) {
        case LoginShell::Dialect::ansiC:
            return ansiQuoted(scalars);
        case LoginShell::Dialect::fish:
            return fishEscaped(scalars);
        case LoginShell::Dialect::plain:
            return std::nullopt;
        }
    }
    QString result;
    result.reserve(path.size());
    for (const char32_t c : scalars) {
        if (isSpecial(c))
            result += QLatin1Char('\\');
        appendScalar(result, c);
    }
    return result;
}

std::optional<QString> textForFiles(const QStringList &paths, LoginShell::Dialect dialect)
{
    QString result;
    for (const QString &path : paths) {
        const auto escaped = escapedPath(path, dialect);
        // One path that can't be typed discards those already escaped, so no caller gets a list
        // with a file silently missing.
        if (!escaped)
            return std::nullopt;
        result += *escaped + QLatin1Char(' ');
    }
    return result;
}

QString dictatedText(const QString &text)
{
    QString spaced;
    spaced.reserve(text.size());
    for (const char32_t c : codePoints(text)) {
        const auto category = QChar::category(c);
        // A blank replaces the character so that words on separate lines stay apart: "one\r\ntwo"
        // has two blanks after this loop and one after the split and join.
        if (category == QChar::Other_Control || category == QChar::Other_Format || c == 0x2028 || c == 0x2029)
            spaced += QLatin1Char(' ');
        else
            appendScalar(spaced, c);
    }
    return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

Expected<QString, QString> imagesFolder()
{
    return privateCacheFolder(QStringLiteral("Quorvel-Pasted-Images"));
}

void deleteOldPastedImages(const QString &folder, const QDateTime &now)
{
    removeOldImages(folder, now.addSecs(-keepImagesFor));
}

void removeOldImages(const QString &folder, const QDateTime &cutOff)
{
    // The descriptor ties the listing, fstatat and unlinkat to one directory, even if the path is
    // renamed or replaced meanwhile.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    DIR *listing = ::fdopendir(folderFd);
    // After success the stream owns the descriptor and closedir closes it; only on failure must it
    // be closed here.
    if (!listing) {
        ::close(folderFd);
        return;
    }
    const qint64 cutOffNanoseconds = cutOff.toMSecsSinceEpoch() * 1000000;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        // Any name with this ending qualifies, not just those savePastedImage makes, so the folder
        // must not hold other PNG files meant to last.
        if (!name.endsWith(".png"))
            continue;
        struct stat status {};
        // Only regular files go: a link or folder planted under a picture's name stays.
        if (::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        if (nanoseconds(status.st_mtim) < cutOffNanoseconds)
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(listing);
}

Expected<QString, QString> savePastedImage(const QByteArray &png, const QString &folder, const QDateTime &now)
{
    if (auto made = makePrivateFolderPath(folder); !made)
        return unexpected(made.error());
    removeOldImages(folder, now.addSecs(-keepImagesFor));

    // The C locale keeps the name's digits ASCII whatever the user's language.
    const QString base = QStringLiteral("Pasted-Image-")
                         + QLocale::c().toString(now.toLocalTime(), QStringLiteral("yyyy-MM-dd-HHmmss"));
    for (int counter = 1; counter < 100000; ++counter) {
        const QString name = counter == 1 ? base + QStringLiteral(".png")
                                          : base + QStringLiteral("-%1.png").arg(counter);
        const QString path = folder + QLatin1Char('/') + name;
        // O_EXCL makes the check for a free name and the creation one step, so two savers in the
        // same second can't share a file. A link under the name, even a dangling one, also gives
        // EEXIST and moves on to the next counter.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return unexpected(QStringLiteral("The picture couldn’t be saved in %1: %2.").arg(folder, systemErrorText(errno)));
        }
        qsizetype written = 0;
        // One write may take only part of the bytes, so the loop goes on from where it stopped.
        // Empty data skips it and leaves an empty file.
        while (written < png.size()) {
            const ssize_t result = ::write(fd, png.constData() + written, size_t(png.size() - written));
            if (result < 0 && errno == EINTR)
                continue;
            if (result <= 0) {
                // The error is kept before close and unlink can overwrite errno. A write of zero
                // bytes sets none, so EIO stands in.
                const int error = result < 0 ? errno : EIO;
                ::close(fd);
                ::unlink(QFile::encodeName(path).constData());
                return unexpected(QStringLiteral("The picture couldn’t be saved in %1: %2.").arg(folder, systemErrorText(error)));
            }
            written += result;
        }
        // Some file systems report a failed write only on close, so the path is returned only
        // after close succeeds.
        if (::close(fd) != 0) {
            const int error = errno;
            ::unlink(QFile::encodeName(path).constData());
            return unexpected(QStringLiteral("The picture couldn’t be saved in %1: %2.").arg(folder, systemErrorText(error)));
        }
        return path;
    }
    return unexpected(QStringLiteral("The picture couldn’t be saved in %1: every name is taken.").arg(folder));
}

} // namespace quorvel::TerminalPaste
