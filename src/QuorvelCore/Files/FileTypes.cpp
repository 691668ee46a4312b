#include "QuorvelCore/Files/FileTypes.h"

#include "QuorvelShared/Foundation/FileRead.h"

#include <QMimeDatabase>

#include <cerrno>
#include <unistd.h>

namespace quorvel {

namespace {

using namespace Qt::StringLiterals;

// Types that run, install or launch something when the desktop opens them: programs and
// libraries (the ELF types, Windows programs for Wine), scripts, desktop entries,
// AppImages, packages, extensions and Java programs. Some of them inherit an allowed type
// (a Java archive is a zip, a desktop entry and a shell script are plain text).
const QStringList &typesThatRun()
{
    static const QStringList types = {
        u"application/x-executable"_s,
        u"application/x-sharedlib"_s,
        u"application/x-pie-executable"_s,
        u"application/x-core"_s,
        u"application/x-object"_s,
        u"application/x-shellscript"_s,
        u"application/x-desktop"_s,
        u"application/vnd.appimage"_s,
        u"application/x-iso9660-appimage"_s,
        u"application/vnd.debian.binary-package"_s,
        u"application/x-rpm"_s,
        u"application/x-source-rpm"_s,
        u"application/vnd.flatpak"_s,
        u"application/vnd.flatpak.ref"_s,
        u"application/vnd.flatpak.repo"_s,
        u"application/vnd.snap"_s,
        u"application/x-msi"_s,
        u"application/x-ms-dos-executable"_s,
        u"application/x-msdownload"_s,
        u"application/x-ms-shortcut"_s,
        u"application/x-java-archive"_s,
        u"application/x-java-jnlp-file"_s,
        u"application/x-java"_s,
        // Zip archives that install what they hold: Android packages, browser and office
        // suite extensions.
        u"application/vnd.android.package-archive"_s,
        u"application/x-xpinstall"_s,
        u"application/vnd.openofficeorg.extension"_s,
    };
    return types;
}

// Documents, e-books and archives that the allowed families (text, pictures, sound,
// video, fonts) leave out.
const QStringList &allowedApplicationTypes()
{
    static const QStringList types = {
        u"application/pdf"_s,
        // Office documents: OpenDocument, Office Open XML, the older Office formats, RTF.
        u"application/vnd.oasis.opendocument.text"_s,
        u"application/vnd.oasis.opendocument.spreadsheet"_s,
        u"application/vnd.oasis.opendocument.presentation"_s,
        u"application/vnd.oasis.opendocument.graphics"_s,
        u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s,
        u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s,
        u"application/vnd.openxmlformats-officedocument.presentationml.presentation"_s,
        u"application/msword"_s,
        u"application/vnd.ms-excel"_s,
        u"application/vnd.ms-powerpoint"_s,
        u"application/rtf"_s,
        u"application/vnd.apple.pages"_s,
        u"application/vnd.apple.numbers"_s,
        u"application/vnd.apple.keynote"_s,
        // E-books.
        u"application/epub+zip"_s,
        u"application/x-mobipocket-ebook"_s,
        u"application/vnd.amazon.mobi8-ebook"_s,
        u"application/x-fictionbook+xml"_s,
        // Archives, and the compressed tar files that inherit them.
        u"application/zip"_s,
        u"application/x-tar"_s,
        u"application/gzip"_s,
        u"application/x-xz"_s,
        u"application/x-bzip"_s,
        u"application/x-bzip2"_s,
        u"application/zstd"_s,
        u"application/x-7z-compressed"_s,
    };
    return types;
}

bool inheritsAny(const QMimeType &type, const QStringList &names)
{
    for (const QString &name : names) {
        if (type.inherits(name))
            return true;
    }
    return false;
}

bool isAllowedFamily(const QMimeType &type)
{
    const QString name = type.name();
    for (const QLatin1StringView family : {"text/"_L1, "image/"_L1, "audio/"_L1, "video/"_L1, "font/"_L1}) {
        if (name.startsWith(family))
            return true;
    }
    return false;
}

std::optional<QByteArray> sniffedHead(const QString &path)
{
    Expected<FileDescriptor, FileReadError> file = openRegularFile(path);
    if (!file)
        return std::nullopt;
    Expected<QByteArray, int> head = readStart(*file, qsizetype(FileTypes::sniffedBytes));
    if (!head)
        return std::nullopt;
    return std::move(head).value();
}

} // namespace

QMimeType FileTypes::ofName(const QString &fileName)
{
    return QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
}

QMimeType FileTypes::ofData(const QByteArray &head)
{
    return QMimeDatabase().mimeTypeForData(head.left(qsizetype(sniffedBytes)));
}

std::optional<QMimeType> FileTypes::ofContent(const QString &path)
{
    const std::optional<QByteArray> head = sniffedHead(path);
    if (!head)
        return std::nullopt;
    return ofData(*head);
}

QMimeType FileTypes::of(const QString &path)
{
    const QString name = path.section(u'/', -1);
    const std::optional<QByteArray> head = sniffedHead(path);
    if (!head)
        return ofName(name);
    return QMimeDatabase().mimeTypeForFileNameAndData(name, *head);
}

bool FileTypes::allowsOpeningName(const QMimeType &type)
{
    if (!type.isValid() || inheritsAny(type, typesThatRun()))
        return false;
    return isAllowedFamily(type) || inheritsAny(type, allowedApplicationTypes());
}

bool FileTypes::allowsOpeningContent(const QMimeType &type)
{
    const QString name = type.name();
    if (name == "application/octet-stream"_L1 || name == "application/x-zerosize"_L1
        || name == "application/x-ole-storage"_L1)
        return true;
    return allowsOpeningName(type);
}

bool FileTypes::opensInDefaultApplication(const QString &path)
{
    if (!allowsOpeningName(ofName(path.section(u'/', -1))))
        return false;
    const std::optional<QMimeType> content = ofContent(path);
    return content && allowsOpeningContent(*content);
}

} // namespace quorvel
