#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace quorvel::test {

// The JSON as Python writes it with sorted keys, no white space and no ASCII escaping: the
// reference for the bytes a shared payload must have.
inline QByteArray pythonCanonicalJson(const QByteArray &json)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
        {QStringLiteral("-c"),
            QStringLiteral("import json, sys; sys.stdout.buffer.write(json.dumps(json.loads(sys.stdin.buffer."
                           "read()), sort_keys=True, separators=(',', ':'), ensure_ascii=False).encode())")});
    python.write(json);
    python.closeWriteChannel();
    EXPECT_TRUE(python.waitForFinished(30000)) << python.errorString().toStdString();
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput();
}

} // namespace quorvel::test
