#include "QuorvelShared/Foundation/UrlParts.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// "scheme|authority?|user|host|port|path|query|fragment", "-" for an absent part.
std::string describe(const std::optional<UrlParts> &parts)
{
    if (!parts)
        return "none";
    const auto text = [](const std::optional<QString> &value) {
        return value ? value->toStdString() : std::string("-");
    };
    return parts->scheme.toStdString() + '|' + (parts->hasAuthority ? "a" : "-") + '|'
        + text(parts->userInfo) + '|' + parts->host.toStdString() + '|'
        + (parts->port ? std::to_string(*parts->port) : std::string("-")) + '|'
        + parts->path.toStdString() + '|' + text(parts->query) + '|' + text(parts->fragment);
}

} // namespace

TEST(UrlParts, SplitsWithoutRepairing)
{
    const struct {
        const char *url;
        const char *expected;
    } cases[] = {
        {"https://API.GitHub.com/user?x=1", "https|a|-|API.GitHub.com|-|/user|x=1|-"},
        {"https://%61pi.github.com/", "https|a|-|%61pi.github.com|-|/|-|-"},
        {"http://127.0.0.1:8080/a/b#top", "http|a|-|127.0.0.1|8080|/a/b|-|top"},
        {"ssh://git@github.com:22/acme/tools.git", "ssh|a|git|github.com|22|/acme/tools.git|-|-"},
        {"https://user:pass@host", "https|a|user:pass|host|-||-|-"},
        {"https://a@b@host/", "https|a|a@b|host|-|/|-|-"},
        {"http://[::1]:9000/x", "http|a|-|[::1]|9000|/x|-|-"},
        {"http://[::1]/x", "http|a|-|[::1]|-|/x|-|-"},
        {"mailto:someone@example.com", "mailto|-|-||-|someone@example.com|-|-"},
        {"https://host:/p", "https|a|-|host|-|/p|-|-"},
        {"https://host?q#f?g", "https|a|-|host|-||q|f?g"},
        {"http://[::1/x", "none"},
        {"http://[::1]x/", "none"},
        {"https://host:80a/", "none"},
        {"https://host:65536/", "none"},
        {"1http://host/", "none"},
        {"://host/", "none"},
        {"no scheme", "none"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(splitUrl(QString::fromUtf8(c.url))), c.expected) << c.url;
}

TEST(UrlParts, DefaultPortsOfWebSchemes)
{
    EXPECT_EQ(defaultPort("https"), 443);
    EXPECT_EQ(defaultPort("HTTP"), 80);
    EXPECT_EQ(defaultPort("ssh"), std::nullopt);
}
