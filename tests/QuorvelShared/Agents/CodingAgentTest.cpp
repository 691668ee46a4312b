/*
 * Pins down how a coding agent is named, read from text and stored as JSON. fromRawValue accepts
 * an exact program name, while decode is laxer: it turns an unknown string into claude and keeps
 * its error for values that are not strings. The last test joins both directions, since whatever
 * encode writes must decode to the same agent.
 */
#include "QuorvelShared/Agents/CodingAgent.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace quorvel;

TEST(CodingAgent, NamesBothAgentsInDeclaredOrder)
{
    ASSERT_EQ(CodingAgent::allCases(), (QList<CodingAgent>{CodingAgent::claude, CodingAgent::codex}));
    const CodingAgent claude = CodingAgent::claude;
    const CodingAgent codex = CodingAgent::codex;
    EXPECT_EQ(claude.program(), "claude");
    EXPECT_EQ(claude.name(), "Claude");
    EXPECT_EQ(claude.productName(), "Claude Code");
    EXPECT_EQ(claude.company(), "Anthropic");
    EXPECT_EQ(codex.program(), "codex");
    EXPECT_EQ(codex.name(), "Codex");
    EXPECT_EQ(codex.productName(), "Codex CLI");
    EXPECT_EQ(codex.company(), "OpenAI");
}

TEST(CodingAgent, RawValueIsStrictWhileDecodingFallsBackToClaude)
{
    // The two expectations part ways for unknown text: "aider" has no raw value, yet it decodes to
    // claude. A number, a null or an object gives neither.
    struct Case {
        QJsonValue value;
        std::optional<CodingAgent> rawValue; // CodingAgent::fromRawValue of a text value
        std::optional<CodingAgent> decoded;  // nothing: a decoding error
    };
    const Case cases[] = {
        {QStringLiteral("claude"), CodingAgent::claude, CodingAgent::claude},
        {QStringLiteral("codex"), CodingAgent::codex, CodingAgent::codex},
        {QStringLiteral("Codex"), std::nullopt, CodingAgent::claude},
        {QStringLiteral("CODEX"), std::nullopt, CodingAgent::claude},
        {QStringLiteral(""), std::nullopt, CodingAgent::claude},
        {QStringLiteral("aider"), std::nullopt, CodingAgent::claude},
        {1, std::nullopt, std::nullopt},
        {QJsonValue(QJsonValue::Null), std::nullopt, std::nullopt},
        {QJsonObject{{"agent", "codex"}}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const QString shown = QString::fromUtf8(QJsonDocument(QJsonArray{c.value}).toJson(QJsonDocument::Compact));
        // fromRawValue takes text, so the rawValue column of the non-string rows is not compared.
        // Calling toString on the number 1 would give an empty string and check a different input.
        if (c.value.isString()) {
            EXPECT_EQ(CodingAgent::fromRawValue(c.value.toString()), c.rawValue) << shown.toStdString();
        }
        const Expected<CodingAgent, QString> decoded = CodingAgent::decode(c.value);
        EXPECT_EQ(decoded.hasValue(), c.decoded.has_value()) << shown.toStdString();
        // Both sides must hold a value before they are dereferenced; a mismatch has already been
        // reported above.
        if (decoded && c.decoded) {
            EXPECT_EQ(*decoded, *c.decoded) << shown.toStdString();
        }
    }
}

TEST(CodingAgent, EncodesItsRawValue)
{
    for (const CodingAgent agent : CodingAgent::allCases()) {
        // The stored text is the program name itself, so renaming a program would also change what
        // gets written.
        EXPECT_EQ(agent.encode(), QJsonValue(agent.program()));
        EXPECT_EQ(CodingAgent::decode(agent.encode()).value(), agent);
    }
}
