#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace quorvel {

// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F": upper case, no braces.
QString uuidText(const QUuid &uuid);

// Reads the 36-character form (8-4-4-4-12 hexadecimal digits, either case, no braces).
// Anything else, braces included, gives nothing.
std::optional<QUuid> parseUuid(const QString &text);

} // namespace quorvel
