#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel::test {

// The bytes of a file kept beside the tests, named by its path below the tests folder
// ("QuorvelCore/Advice/fixtures/usage-logged-out.jsonl"); fails the test when it can't be read.
QByteArray testFile(const QString &relativePath);

} // namespace quorvel::test
