/*
 * Builds form requests and looks up header fields for requests and responses alike. formPost()
 * passes each name and value through formEncoded() before joining them, and both value() methods
 * share one search, so the two sides match names by the same rule.
 */
#include "QuorvelCore/GitHub/HTTPClient.h"

namespace quorvel {

namespace {

bool isUnreserved(char c)
{
    // Plain ASCII ranges, so the result doesn't depend on the locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

QByteArray formEncoded(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray encoded;
    for (const char c : text.toUtf8()) {
        if (isUnreserved(c)) {
            encoded += c;
        } else {
            // `char` may be signed: byte C3 would then be negative and index outside `hex`. As
            // unsigned, "é" (C3 A9) becomes "%C3%A9".
            const auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0xF];
        }
    }
    return encoded;
}

std::optional<QByteArray> valueIn(const HTTPHeaderFields &fields, const QByteArray &name)
{
    for (const auto &[key, value] : fields) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    // Nothing means the field is absent; a field present with an empty value returns an empty
    // array.
    return std::nullopt;
}

} // namespace

URLRequest URLRequest::formPost(const QUrl &url, const QList<QPair<QString, QString>> &fields)
{
    URLRequest request;
    request.url = url;
    request.timeoutInterval = std::chrono::seconds(30);
    request.httpMethod = "POST";
    request.headerFields = {
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Accept", "application/json"},
        {"User-Agent", "Quorvel"},
    };
    QByteArrayList pairs;
    // The separators are added after encoding, so an "&" inside a value goes as "%26" and can't
    // split the pair.
    for (const auto &[name, value] : fields)
        pairs.append(formEncoded(name) + '=' + formEncoded(value));
    request.httpBody = pairs.join('&');
    return request;
}

std::optional<QByteArray> URLRequest::value(const QByteArray &headerField) const
{
    return valueIn(headerFields, headerField);
}

std::optional<QByteArray> HTTPResponse::value(const QByteArray &headerField) const
{
    return valueIn(headerFields, headerField);
}

URLError URLError::cancelledError()
{
    return {Code::cancelled, QStringLiteral("cancelled")};
}

URLError URLError::timedOutError()
{
    return {Code::timedOut, QStringLiteral("The request timed out.")};
}

} // namespace quorvel
