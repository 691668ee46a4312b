#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace quorvel::test {

// A temporary folder removed with everything in it when the object goes.
// path() is absolute, canonical (no symbolic links) and has no trailing slash.
class TempDir {
public:
    TempDir();

    QString path() const { return m_path; }
    // The absolute path of a relative name inside the folder.
    QString filePath(const QString &relative) const;
    // Writes bytes to a file, creating its folders; fails the test when it cannot.
    QString write(const QString &relative, const QByteArray &bytes) const;
    // Creates a folder (and its parents) and returns its path.
    QString mkdir(const QString &relative) const;
    // The bytes of a file, or an empty array when it cannot be read.
    QByteArray read(const QString &relative) const;

    // Makes a symbolic link at `link` (absolute) holding `destination`; fails the test when
    // it cannot.
    static void makeLink(const QString &destination, const QString &link);

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace quorvel::test
