#include "QuorvelCore/Phone/PhoneCommandRules.h"

namespace quorvel::PhoneCommandRules {

PhoneCommandDecisionValue decide(const PhoneCommand &, const Context &)
{
    return PhoneCommandDecision::Refuse{QStringLiteral("Commands from the sync folder are off.")};
}

QString cleaned(const QString &text)
{
    return text;
}

std::optional<QDateTime> reminderDate(const std::optional<QDateTime> &date, const QDateTime &)
{
    return date;
}

} // namespace quorvel::PhoneCommandRules
