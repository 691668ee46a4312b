#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// One of the command-line coding agents the application runs in its terminal tabs:
// Claude Code or Codex CLI. Shared with the phone, so both read the same values: the
// per-tab agent state, the agent records and alerts, the `codingAgent` setting and the
// phone's choice of agent. A plain value; equality goes by the raw value.
class CodingAgent {
public:
    enum Value : unsigned char { claude, codex };

    constexpr CodingAgent(Value value = claude) : m_value(value) {}
    constexpr Value value() const { return m_value; }

    // claude, codex: the declared order.
    static QList<CodingAgent> allCases();

    // "claude" or "codex", compared exactly (case-sensitive); any other text gives nothing.
    static std::optional<CodingAgent> fromRawValue(const QString &text);

    // The lenient decoding of a stored value: "codex" gives codex and every other text
    // gives claude; a value that is not text fails with a sentence saying so.
    static Expected<CodingAgent, QString> decode(const QJsonValue &value);
    // The raw value as a JSON string.
    QJsonValue encode() const { return program(); }

    // The command that starts the agent in a shell, which is also its raw value.
    QString program() const;
    // The short name put before " is working", " is ready" and " needs you".
    QString name() const;
    // The tool's full product name, for titles and explanations.
    QString productName() const;
    // The tool's maker, for explanations.
    QString company() const;

    friend constexpr bool operator==(CodingAgent, CodingAgent) = default;

private:
    Value m_value;
};

inline size_t qHash(CodingAgent agent, size_t seed = 0)
{
    return ::qHash(int(agent.value()), seed);
}

} // namespace quorvel
