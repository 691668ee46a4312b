/*
 * Checks that uuidText and parseUuid undo each other, with upper-case output and either case
 * accepted as input.
 */
#include "QuorvelShared/Foundation/UuidText.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(UuidText, WritesUpperCaseWithoutBraces)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));
    EXPECT_EQ(uuidText(uuid), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_EQ(parseUuid(uuidText(uuid)), uuid);
}

TEST(UuidText, ParsesOnlyThePlainForm)
{
    const QUuid expected = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    EXPECT_EQ(parseUuid("e621e1f8-c36c-495a-93fc-0C247A3E6E5F"), expected);
    EXPECT_EQ(parseUuid("00000000-0000-0000-0000-000000000000"), QUuid());
    // Each string breaks one part of the 8-4-4-4-12 form: braces, missing hyphens, the non-hex g,
    // an underscore for a hyphen, or a leading blank, which is not trimmed.
    for (const char *bad : {"", "{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}",
                            "e621e1f8c36c495a93fc0c247a3e6e5f", "e621e1f8-c36c-495a-93fc-0c247a3e6e5g",
                            "e621e1f8-c36c-495a-93fc_0c247a3e6e5f", " e621e1f8-c36c-495a-93fc-0c247a3e6e5f"})
        EXPECT_EQ(parseUuid(QString::fromLatin1(bad)), std::nullopt) << bad;
}
