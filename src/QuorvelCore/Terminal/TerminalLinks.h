#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Which links from terminal output may be opened. Pure; any thread.
namespace quorvel::TerminalLinks {

// The text trimmed of white space and line breaks; refused when it still holds a scalar
// below U+0020 or U+007F; parsed strictly (RFC 3986); only http and https (any case) with
// a non-empty host pass. The address is given as written (QUrl would lower-case the
// scheme and host): open it with QUrl(address, QUrl::StrictMode).
std::optional<QString> webURL(const QString &text);

} // namespace quorvel::TerminalLinks
