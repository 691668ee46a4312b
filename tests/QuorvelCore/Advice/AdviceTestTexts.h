#pragma once

#include "support/TestFiles.h"

#include <QString>
#include <QStringList>

namespace quorvel::test {

// stem1, stem2, … stem<count>.
inline QStringList numberedTexts(const QString &stem, int count)
{
    QStringList texts;
    for (int i = 1; i <= count; ++i)
        texts.append(stem + QString::number(i));
    return texts;
}

// A golden file of the advice tests (tests/QuorvelCore/Advice/golden/).
inline QString adviceGolden(const QString &name)
{
    return QString::fromUtf8(testFile(QStringLiteral("QuorvelCore/Advice/golden/") + name));
}

} // namespace quorvel::test
