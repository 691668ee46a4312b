// Addresses GitHub sends: the Link header of a paged answer and the verification page of a
// sign-in, and the URL splitting both rely on. A next page or a page is only ever an address
// on the expected host, scheme and port, as the network request will see it (QUrl's reading
// of the address, not only ours). Splitting a URL and writing its parts back gives a text
// that splits into the same parts.
//   input: <base pick> header or address text
#include "support/FuzzTarget.h"

#include "QuorvelCore/GitHub/GitHubAPI.h"
#include "QuorvelCore/GitHub/GitHubAuth.h"
#include "QuorvelShared/Foundation/UrlParts.h"

using namespace quorvel;

namespace {

QString written(const UrlParts &parts)
{
    QString text = parts.scheme + u':';
    if (parts.hasAuthority) {
        text += QStringLiteral("//");
        if (parts.userInfo)
            text += *parts.userInfo + u'@';
        text += parts.host;
        if (parts.port)
            text += u':' + QString::number(*parts.port);
    }
    text += parts.path;
    if (parts.query)
        text += u'?' + *parts.query;
    if (parts.fragment)
        text += u'#' + *parts.fragment;
    return text;
}

bool isOn(const QUrl &url, const QUrl &base)
{
    const int basePort = base.port(defaultPort(base.scheme()).value_or(-1));
    return url.isValid() && url.scheme() == base.scheme() && url.host() == base.host()
           && url.port(defaultPort(url.scheme()).value_or(-1)) == basePort;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const bool loopback = input.byte() & 1;
    const QString text = input.textRest();

    if (const std::optional<UrlParts> parts = splitUrl(text)) {
        FUZZ_CHECK(text.startsWith(parts->scheme + u':'));
        FUZZ_CHECK(splitUrl(written(*parts)) == parts);
    }

    const QUrl apiBase(loopback ? QStringLiteral("http://127.0.0.1:8080") : QStringLiteral("https://api.github.com"));
    if (const std::optional<QUrl> next = GitHubAPI::nextPage(text, apiBase))
        FUZZ_CHECK(isOn(*next, apiBase));
    const QUrl webBase(loopback ? QStringLiteral("http://127.0.0.1:8080") : QStringLiteral("https://github.com"));
    if (const std::optional<QUrl> page = GitHubAuthenticator::gitHubPage(text, webBase))
        FUZZ_CHECK(isOn(*page, webBase));
    return 0;
}
