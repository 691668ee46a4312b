/*
 * Gives a test its own folder and helpers that take names relative to it, resolved through
 * filePath. Failures to create or write are reported as test failures, while read answers an
 * unreadable file with an empty array.
 */
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quorvel::test {

TempDir::TempDir()
    : m_dir(QDir::tempPath() + QStringLiteral("/quorvel-test-XXXXXX"))
{
    EXPECT_TRUE(m_dir.isValid()) << "cannot create a temporary folder";
    // Resolved only after the folder is made, since canonicalFilePath is empty for a path that
    // does not exist.
    m_path = QFileInfo(m_dir.path()).canonicalFilePath();
}

QString TempDir::filePath(const QString &relative) const
{
    return relative.isEmpty() ? m_path : m_path + QLatin1Char('/') + relative;
}

QString TempDir::write(const QString &relative, const QByteArray &bytes) const
{
    const QString path = filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // EXPECT does not stop the test, so the path is returned even after a failure.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

QString TempDir::mkdir(const QString &relative) const
{
    const QString path = filePath(relative);
    EXPECT_TRUE(QDir().mkpath(path)) << qPrintable(path);
    return path;
}

QByteArray TempDir::read(const QString &relative) const
{
    QFile file(filePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TempDir::makeLink(const QString &destination, const QString &link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(destination).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

} // namespace quorvel::test
