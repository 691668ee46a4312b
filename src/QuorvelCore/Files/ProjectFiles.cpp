#include "QuorvelCore/Files/ProjectFiles.h"

#include "QuorvelCore/Files/FileTypes.h"

#include "QuorvelShared/Foundation/FileDescriptor.h"
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/FileWrite.h"
#include "QuorvelShared/Foundation/PathText.h"
#include "QuorvelShared/Foundation/SystemError.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

using namespace Qt::StringLiterals;

namespace {

struct ClosesProjectFolder {
    void operator()(DIR *folder) const { ::closedir(folder); }
};

// How much of a file above the size limit is read to tell text from binary data.
constexpr qint64 projectFileSniffBytes = 8'000;

QString notRegularFileText()
{
    return u"This isn’t a regular file."_s;
}

QSet<QString> projectNameSet(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    set.reserve(qsizetype(names.size()));
    for (const char *name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

const QSet<QString> &hiddenNameSet()
{
    static const QSet<QString> set(ProjectFiles::hiddenNames().cbegin(), ProjectFiles::hiddenNames().cend());
    return set;
}

// The path with "." and ".." components and repeated slashes removed, without asking the
// file system; ".." at the top stays at "/". QDir::cleanPath keeps a leading "/..".
QString lexicallyStandardized(const QString &path)
{
    QStringList kept;
    for (const QStringView component : QStringView(path).split(u'/', Qt::SkipEmptyParts)) {
        if (component == u".")
            continue;
        if (component == u"..") {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(component.toString());
    }
    return u'/' + kept.join(u'/');
}

// The path with every symbolic link resolved; nothing when an item on it is missing or
// cannot be examined.
std::optional<QString> realPathOf(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || native.contains('\0'))
        return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(native.constData(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return QFile::decodeName(resolved.get());
}

// A folder with its symbolic links resolved, then standardised; a folder that cannot be
// resolved (it is missing) only standardised.
QString resolvedFolder(const QString &path)
{
    return lexicallyStandardized(realPathOf(path).value_or(path));
}

// Whether `path` is `root` or lies below it; both standardised.
bool isFolderAtOrBelow(const QString &path, const QString &root)
{
    if (path == root)
        return true;
    return path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

QString linkDestination(const QByteArray &native)
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(native.constData(), buffer.data(), size_t(buffer.size()));
        if (length < 0)
            return u"unknown"_s;
        if (length < buffer.size())
            return QFile::decodeName(QByteArray(buffer.constData(), qsizetype(length)));
        buffer.resize(buffer.size() * 2);
    }
}

ProjectFileContent contentForReadError(const FileReadError &error, const QByteArray &native)
{
    switch (error.kind) {
    case FileReadError::Kind::symbolicLink:
        return {ProjectFileContent::SymbolicLink {linkDestination(native)}};
    case FileReadError::Kind::notRegularFile:
        return {ProjectFileContent::Unreadable {notRegularFileText()}};
    case FileReadError::Kind::missing:
    case FileReadError::Kind::tooLarge:
    case FileReadError::Kind::unreadable:
        break;
    }
    return {ProjectFileContent::Unreadable {error.text.isEmpty() ? systemErrorText(ENOENT) : error.text}};
}

// A file above the size limit: only its start is read, to tell binary data from text.
ProjectFileContent largeFileContent(const QByteArray &native)
{
    FileStamp stamp;
    Expected<FileDescriptor, FileReadError> file = openRegularNativeFile(native, &stamp);
    if (!file)
        return contentForReadError(file.error(), native);
    const Expected<QByteArray, int> head = readStart(*file, qsizetype(projectFileSniffBytes));
    if (!head)
        return {ProjectFileContent::Unreadable {systemErrorText(head.error())}};
    if (head->contains('\0'))
        return {ProjectFileContent::Binary {}};
    // A file that grew past the limit while it was read may show a smaller size here.
    return {ProjectFileContent::TooLarge {std::max(stamp.size, ProjectFiles::maxFileSize + 1)}};
}

// UTF-16 without a byte-order mark, as some Windows tools write it: among the first pairs
// of bytes at least half have a zero byte, always on the same side (the high byte of
// ASCII), and never on the other. Nothing for any other bytes.
std::optional<QStringConverter::Encoding> bomlessUtf16(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() % 2 != 0)
        return std::nullopt;
    const qsizetype pairs = std::min<qsizetype>(bytes.size(), projectFileSniffBytes) / 2;
    qsizetype zeroFirst = 0;
    qsizetype zeroSecond = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        zeroFirst += bytes[2 * i] == '\0';
        zeroSecond += bytes[2 * i + 1] == '\0';
    }
    if (zeroFirst == 0 && zeroSecond * 2 >= pairs)
        return QStringConverter::Utf16LE;
    if (zeroSecond == 0 && zeroFirst * 2 >= pairs)
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

// The text of a file in UTF-16 or UTF-32: by its byte-order mark, or UTF-16 without one.
// Nothing when the bytes are not such text: they do not decode, or decode to control
// characters that no text holds (binary data that happens to start like it).
std::optional<QString> wideText(const QByteArray &bytes)
{
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes);
    if (encoding == QStringConverter::Utf8)
        return std::nullopt;
    if (!encoding)
        encoding = bomlessUtf16(bytes);
    if (!encoding)
        return std::nullopt;
    QStringDecoder decoder(*encoding);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || !text.isValidUtf16())
        return std::nullopt;
    const bool controls = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f';
    });
    if (controls)
        return std::nullopt;
    return text;
}

ProjectFileContent decodedContent(const QByteArray &bytes)
{
    // Wide text has zero bytes but is text: shown, not edited, since saving writes UTF-8.
    if (std::optional<QString> wide = wideText(bytes))
        return {ProjectFileContent::ReadOnlyText {std::move(*wide)}};
    if (QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), projectFileSniffBytes)).contains('\0'))
        return {ProjectFileContent::Binary {}};
    // The text is the bytes decoded one to one (a byte-order mark stays), so that saving it
    // unchanged writes the same bytes.
    if (isValidUtf8(bytes))
        return {ProjectFileContent::Text {decodeUtf8Repairing(bytes, false)}};
    return {ProjectFileContent::ReadOnlyText {decodeUtf8Repairing(bytes, false)}};
}

// Nanoseconds since the epoch, held at the ends of the range for a time centuries away.
qint64 nanosecondsSinceEpoch(qint64 seconds, qint64 nanoseconds)
{
    constexpr qint64 perSecond = 1'000'000'000;
    qint64 result = 0;
    if (__builtin_mul_overflow(seconds, perSecond, &result) || __builtin_add_overflow(result, nanoseconds, &result))
        return seconds < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return result;
}

// Percent escapes decoded; nothing when an escape is not "%" and two hex digits or the
// decoded bytes are not UTF-8.
std::optional<QString> percentDecodedLinkTarget(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    const QByteArray bytes = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            decoded.append(bytes[i]);
            continue;
        }
        if (i + 2 >= bytes.size() || !isxdigit(static_cast<unsigned char>(bytes[i + 1]))
            || !isxdigit(static_cast<unsigned char>(bytes[i + 2])))
            return std::nullopt;
        decoded.append(char(QByteArray(bytes.constData() + i + 1, 2).toInt(nullptr, 16)));
        i += 2;
    }
    if (!isValidUtf8(decoded))
        return std::nullopt;
    return decodeUtf8Repairing(decoded, false);
}

} // namespace

size_t qHash(const ProjectFileNode &node, size_t seed)
{
    return qHashMulti(seed, node.path, node.name, int(node.kind));
}

ProjectFileKind projectFileKind(const QString &fileName)
{
    const QString extension = pathExtension(fileName.toLower());
    if (extension == "md"_L1 || extension == "markdown"_L1 || extension == "mdx"_L1)
        return ProjectFileKind::markdown;
    if (extension == "svg"_L1)
        return ProjectFileKind::svg;
    if (imageExtensions().contains(extension))
        return ProjectFileKind::image;
    if (quickLookExtensions().contains(extension))
        return ProjectFileKind::quickLook;
    return ProjectFileKind::text;
}

const QSet<QString> &imageExtensions()
{
    static const QSet<QString> set
        = projectNameSet({"png", "jpg", "jpeg", "gif", "heic", "heif", "webp", "tiff", "tif", "bmp", "ico", "icns"});
    return set;
}

const QSet<QString> &quickLookExtensions()
{
    static const QSet<QString> set = projectNameSet(
        {"pdf", "mov", "mp4", "m4v", "avi", "mp3", "m4a", "wav", "aac", "aiff", "aif", "flac", "caf", "ttf", "otf",
            "ttc", "woff", "woff2", "pages", "numbers", "docx", "xlsx", "pptx", "doc", "xls", "ppt", "usdz"});
    return set;
}

QString SaveFailure::message() const
{
    switch (kind) {
    case Kind::outsideProject:
        return u"This file isn’t inside the project folder."_s;
    case Kind::symbolicLink:
        return u"This is a link to another file, so it can’t be saved here."_s;
    case Kind::gone:
        return u"This file was deleted or moved."_s;
    case Kind::changedOnDisk:
        return u"This file changed on disk after you opened it, maybe by Claude."_s;
    case Kind::writeFailed:
        break;
    }
    return systemText;
}

const QStringList &ProjectFiles::hiddenNames()
{
    static const QStringList names = {u".git"_s, u".DS_Store"_s, u".build"_s, u".swiftpm"_s, u"DerivedData"_s,
        u"Pods"_s, u"node_modules"_s, u"__pycache__"_s, u".venv"_s};
    return names;
}

const QSet<QString> &ProjectFiles::launchingExtensions()
{
    static const QSet<QString> set = projectNameSet(
        {"app", "command", "tool", "terminal", "webloc", "inetloc", "fileloc", "url", "workflow", "action", "scpt",
            "scptd", "applescript", "shortcut", "pkg", "mpkg", "mobileconfig", "prefpane", "saver", "bundle", "plugin",
            "kext", "osax", "qlgenerator", "service", "xpc", "jar", "jnlp", "dmg", "sparseimage", "terminalprofile",
            "itermcolors", "py", "pyw", "pyc", "afploc", "ftploc", "vncloc", "smbloc", "nfsloc", "atloc", "rdp"});
    return set;
}

Expected<QList<ProjectFileNode>, QString> ProjectFiles::children(const QString &folderPath)
{
    const QByteArray native = QFile::encodeName(folderPath);
    if (native.isEmpty() || native.contains('\0'))
        return unexpected(systemErrorText(ENOENT));
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return unexpected(systemErrorText(errno));
    std::unique_ptr<DIR, ClosesProjectFolder> folder(::fdopendir(fd));
    if (!folder) {
        const int error = errno;
        ::close(fd);
        return unexpected(systemErrorText(error));
    }

    QList<ProjectFileNode> nodes;
    // The cut comes before the sort: the entries kept are the first the system gives.
    while (nodes.size() < maxChildren) {
        errno = 0;
        const dirent *entry = ::readdir(folder.get());
        if (!entry) {
            if (errno != 0)
                return unexpected(systemErrorText(errno));
            break;
        }
        const char *rawName = entry->d_name;
        if (qstrcmp(rawName, ".") == 0 || qstrcmp(rawName, "..") == 0)
            continue;
        const QString name = QFile::decodeName(rawName);
        if (hiddenNameSet().contains(name))
            continue;
        // The entry's type as the folder records it, the item itself unfollowed; only file
        // systems that record none make us examine the item.
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat item {};
            if (::fstatat(fd, rawName, &item, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISLNK(item.st_mode) ? DT_LNK : S_ISDIR(item.st_mode) ? DT_DIR : DT_REG;
        }
        const ProjectFileNode::Kind kind = type == DT_LNK ? ProjectFileNode::Kind::symbolicLink
                                           : type == DT_DIR ? ProjectFileNode::Kind::folder
                                                            : ProjectFileNode::Kind::file;
        nodes.append({joinedPath(folderPath, name), name, kind});
    }

    std::stable_sort(nodes.begin(), nodes.end(), [](const ProjectFileNode &a, const ProjectFileNode &b) {
        const bool aIsFolder = a.kind == ProjectFileNode::Kind::folder;
        const bool bIsFolder = b.kind == ProjectFileNode::Kind::folder;
        if (aIsFolder != bIsFolder)
            return aIsFolder;
        return naturalLess(a.name, b.name);
    });
    return nodes;
}

ProjectFileContent ProjectFiles::content(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || native.contains('\0'))
        return {ProjectFileContent::Unreadable {systemErrorText(ENOENT)}};
    struct stat item {};
    if (::lstat(native.constData(), &item) != 0)
        return {ProjectFileContent::Unreadable {systemErrorText(errno)}};
    if (S_ISLNK(item.st_mode))
        return {ProjectFileContent::SymbolicLink {linkDestination(native)}};
    // A FIFO would wait for a writer and a device never end: only regular files are read.
    if (!S_ISREG(item.st_mode))
        return {ProjectFileContent::Unreadable {notRegularFileText()}};
    if (item.st_size > maxFileSize)
        return largeFileContent(native);

    const Expected<QByteArray, FileReadError> bytes = readRegularNativeFile(native, maxFileSize);
    if (!bytes) {
        // It grew past the limit since it was examined.
        if (bytes.error().kind == FileReadError::Kind::tooLarge)
            return largeFileContent(native);
        return contentForReadError(bytes.error(), native);
    }
    return decodedContent(*bytes);
}

bool ProjectFiles::opensSafely(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || native.contains('\0'))
        return false;
    struct stat item {};
    if (::lstat(native.constData(), &item) != 0 || !S_ISREG(item.st_mode))
        return false;
    if (launchingExtensions().contains(pathExtension(path).toLower()))
        return false;
    if (::access(native.constData(), X_OK) == 0)
        return false;
    return FileTypes::opensInDefaultApplication(path);
}

std::optional<FileVersion> ProjectFiles::version(const QString &path)
{
    const std::optional<FileStamp> stamp = fileStamp(path);
    if (!stamp)
        return std::nullopt;
    return FileVersion {nanosecondsSinceEpoch(stamp->modifiedSeconds, stamp->modifiedNanoseconds), stamp->size};
}

ProjectFiles::Read ProjectFiles::read(const QString &path)
{
    Read result;
    result.version = version(path);
    result.content = content(path);
    return result;
}

std::optional<QString> ProjectFiles::resolveLink(const QString &target, const QString &fromFile, const QString &root)
{
    QString text = trimmed(target);
    if (text.size() >= 2 && text.startsWith(u'<') && text.endsWith(u'>'))
        text = text.mid(1, text.size() - 2);
    const auto cut = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'#' || c == u'?'; });
    text.truncate(cut - text.cbegin());
    text = percentDecodedLinkTarget(text).value_or(text);

    // A scheme before the first colon (a web or mail address, a drive letter) is no file
    // of the project; "./a:b.txt" is.
    const qsizetype colon = text.indexOf(u':');
    if (colon >= 0 && !QStringView(text).first(colon).contains(u'/'))
        return std::nullopt;
    if (text.isEmpty() || text.contains(QChar(u'\0')))
        return std::nullopt;

    const QString base = text.startsWith(u'/') ? root : parentPath(fromFile);
    const std::optional<QString> candidate = realPathOf(lexicallyStandardized(base + u'/' + text));
    const std::optional<QString> resolvedRoot = realPathOf(root);
    if (!candidate || !resolvedRoot)
        return std::nullopt;
    const QString rootPath = lexicallyStandardized(*resolvedRoot);
    const QString prefix = rootPath.endsWith(u'/') ? rootPath : rootPath + u'/';
    if (!candidate->startsWith(prefix))
        return std::nullopt;
    struct stat item {};
    if (::stat(QFile::encodeName(*candidate).constData(), &item) != 0 || S_ISDIR(item.st_mode))
        return std::nullopt;
    return joinedPath(root, candidate->mid(prefix.size()));
}

Expected<FileVersion, SaveFailure> ProjectFiles::save(const QString &text, const QString &path, const QString &root,
    const std::optional<FileVersion> &expecting, bool overwrite)
{
    const QString folder = resolvedFolder(parentPath(path));
    if (!isFolderAtOrBelow(folder, resolvedFolder(root)))
        return unexpected(SaveFailure {SaveFailure::Kind::outsideProject, {}});

    const QByteArray native = QFile::encodeName(path);
    struct stat item {};
    if (native.contains('\0') || ::lstat(native.constData(), &item) != 0)
        return unexpected(SaveFailure {SaveFailure::Kind::gone, {}});
    if (S_ISLNK(item.st_mode))
        return unexpected(SaveFailure {SaveFailure::Kind::symbolicLink, {}});
    if (!overwrite && (!expecting || version(path) != expecting))
        return unexpected(SaveFailure {SaveFailure::Kind::changedOnDisk, {}});

    // The real location when the project path runs through a link to a folder. The write
    // refuses a link that appears there after the checks instead of writing through it,
    // and keeps the file's permission bits.
    const QString target = joinedPath(folder, path.section(u'/', -1));
    if (const Expected<void, QString> written = writeFileAtomically(target, text.toUtf8()); !written)
        return unexpected(SaveFailure {SaveFailure::Kind::writeFailed, written.error()});
    const std::optional<FileVersion> saved = version(target);
    if (!saved)
        return unexpected(SaveFailure {SaveFailure::Kind::gone, {}});
    return *saved;
}

} // namespace quorvel
