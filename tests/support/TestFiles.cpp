/*
 * Loads a whole file from under a folder fixed at compile time; a failed open records a non-fatal
 * failure and yields empty bytes.
 */
#include "support/TestFiles.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quorvel::test {

QByteArray testFile(const QString &relativePath)
{
    QFile file(QStringLiteral(QUORVEL_TESTS_SOURCE_DIR "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "can't read " << file.fileName().toStdString();
        return {};
    }
    return file.readAll();
}

} // namespace quorvel::test
