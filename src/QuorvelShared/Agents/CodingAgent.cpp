/*
 * Maps the two agents to and from their stored text and the wording shown for them; each getter
 * tests for codex and falls back to claude, so a further enum value would read as claude until the
 * getters are extended.
 */
#include "QuorvelShared/Agents/CodingAgent.h"

namespace quorvel {

QList<CodingAgent> CodingAgent::allCases()
{
    return {claude, codex};
}

std::optional<CodingAgent> CodingAgent::fromRawValue(const QString &text)
{
    if (text == QLatin1String("claude"))
        return CodingAgent(claude);
    if (text == QLatin1String("codex"))
        return CodingAgent(codex);
    return std::nullopt;
}

Expected<CodingAgent, QString> CodingAgent::decode(const QJsonValue &value)
{
    if (!value.isString())
        return unexpected(QStringLiteral("expected a string"));
    // Text that fromRawValue rejects, such as "Codex" with a capital, becomes claude here.
    return CodingAgent(value.toString() == QLatin1String("codex") ? codex : claude);
}

QString CodingAgent::program() const
{
    return m_value == codex ? QStringLiteral("codex") : QStringLiteral("claude");
}

QString CodingAgent::name() const
{
    return m_value == codex ? QStringLiteral("Codex") : QStringLiteral("Claude");
}

QString CodingAgent::productName() const
{
    return m_value == codex ? QStringLiteral("Codex CLI") : QStringLiteral("Claude Code");
}

QString CodingAgent::company() const
{
    return m_value == codex ? QStringLiteral("OpenAI") : QStringLiteral("Anthropic");
}

} // namespace quorvel
