#include "QuorvelCore/Diagrams/ArchitectureFile.h"

#include <gtest/gtest.h>

using namespace quorvel;

// Callers put the prompts between single quotes as one shell word, unescaped.
TEST(ArchitectureFile, PromptsAreOneLineWithoutQuotes)
{
    for (const QString *prompt : {&ArchitectureFile::setupPrompt(), &ArchitectureFile::updatePrompt()}) {
        EXPECT_FALSE(prompt->isEmpty());
        for (const QChar c : {QChar(u'\''), QChar(u'\n'), QChar(u'\r'), QChar(u'\\')})
            EXPECT_FALSE(prompt->contains(c)) << qPrintable(*prompt);
        EXPECT_FALSE(prompt->contains(QStringLiteral("  ")));
    }
    EXPECT_TRUE(ArchitectureFile::setupPrompt().endsWith(u"whenever a change alters how one of these flows works."));
}
