#pragma once

#include <QString>

#include <optional>

// Splitting an absolute URL as RFC 3986 does, without QUrl's repairs: QUrl decodes some
// escapes, fixes input in tolerant mode and lower-cases the host, but checks against a
// known host must see the host exactly as written. Pure; any thread.
namespace quorvel {

struct UrlParts {
    QString scheme;
    // True when "//" follows the scheme's colon.
    bool hasAuthority = false;
    // Everything before the last "@" of the authority; absent without one.
    std::optional<QString> userInfo;
    // As written: letter case and percent escapes kept; an IPv6 literal keeps its brackets.
    QString host;
    // The port's digits read as a number; absent when none is written (or "host:").
    std::optional<int> port;
    QString path;
    // The text after "?" (up to "#"), absent without "?"; the same for the fragment.
    std::optional<QString> query;
    std::optional<QString> fragment;

    friend bool operator==(const UrlParts &, const UrlParts &) = default;
};

// The parts of an absolute URL. Nothing when the text has no valid scheme, an IPv6 literal
// lacks its "]", or the port is not made of digits or exceeds 65535.
std::optional<UrlParts> splitUrl(const QString &text);

// The port a URL of this scheme uses when it names none: 443 for "https", 80 for "http"
// (letter case ignored), else nothing.
std::optional<int> defaultPort(const QString &scheme);

} // namespace quorvel
