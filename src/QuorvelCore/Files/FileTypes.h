#pragma once

#include <QByteArray>
#include <QMimeType>
#include <QString>

#include <optional>

// The MIME types of files, from the shared MIME database, and which files may be handed to
// the desktop's default application: only documents, pictures, sound, video, fonts and
// archives, never anything that the opening application would run or install. Any thread.
namespace quorvel {

class FileTypes {
public:
    FileTypes() = delete;

    // How much of a file's start is read to tell its type by content.
    static constexpr qint64 sniffedBytes = 16 * 1024;

    // The type a file name's extension or pattern gives; "application/octet-stream" when
    // the name says nothing. The disk is not touched.
    static QMimeType ofName(const QString &fileName);
    // The type the bytes of a file's start give.
    static QMimeType ofData(const QByteArray &head);
    // The type the first 16 KB of the regular file at the path give; nothing when it is not
    // a regular file or cannot be read.
    static std::optional<QMimeType> ofContent(const QString &path);
    // The type of the file at the path from its name and its content together, as a file
    // manager shows it; the name's alone when the content cannot be read.
    static QMimeType of(const QString &path);

    // Whether a file whose name gives this type may be opened in the default application.
    static bool allowsOpeningName(const QMimeType &type);
    // The same for the type its content gives: the allowed types, and the generic ones a
    // document's content may show (unknown bytes, an empty file, an OLE container).
    static bool allowsOpeningContent(const QMimeType &type);
    // Both, for the regular file at the path.
    static bool opensInDefaultApplication(const QString &path);
};

} // namespace quorvel
