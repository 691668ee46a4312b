#pragma once

#include "QuorvelCore/GitHub/CancellationToken.h"
#include "QuorvelShared/Foundation/Expected.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// The one seam for HTTP in the GitHub service: requests, answers and transfer failures as
// values. The types are plain values for any thread.
namespace quorvel {

using HTTPHeaderFields = QList<QPair<QByteArray, QByteArray>>;

struct URLRequest {
    QUrl url;
    QByteArray httpMethod = "GET";
    // Sent in this order.
    HTTPHeaderFields headerFields;
    QByteArray httpBody;
    std::chrono::milliseconds timeoutInterval{60'000};

    // The POST of an application/x-www-form-urlencoded form: fields as name=value joined
    // by "&" in the order given, each name and value percent-encoded (unreserved characters
    // kept, every other byte of the UTF-8 form as %XX, so "+" goes as "%2B"); a 30 s time-out;
    // Content-Type, Accept "application/json" and User-Agent "Quorvel", in this order.
    static URLRequest formPost(const QUrl &url, const QList<QPair<QString, QString>> &fields);

    // The value of a header of this request (names compared without regard to case).
    std::optional<QByteArray> value(const QByteArray &headerField) const;
};

struct HTTPResponse {
    int statusCode = 0;
    HTTPHeaderFields headerFields;

    // The first value of a header field, its name compared without regard to case.
    std::optional<QByteArray> value(const QByteArray &headerField) const;
};

// A failed transfer: no HTTP answer came back.
struct URLError {
    enum class Code {
        cancelled,
        timedOut,
        // Bytes came back that are not an HTTP answer.
        badServerResponse,
        // No connection, refused, a failed secure connection, a connection lost.
        other,
    };
    Code code = Code::other;
    // The transport's own wording ("The request timed out." for a time-out).
    QString localizedDescription;

    static URLError cancelledError();
    static URLError timedOutError();

    friend bool operator==(const URLError &, const URLError &) = default;
};

struct HTTPExchange {
    QByteArray body;
    HTTPResponse response;
};

using HTTPResult = Expected<HTTPExchange, URLError>;

// Sends one request and answers the body and the HTTP response, whatever its status;
// only a transfer that brought no HTTP answer is a URLError. May be called from any
// thread, by several callers at once. A cancelled token aborts the request, which then
// fails with Code::cancelled.
class HTTPClient {
public:
    virtual ~HTTPClient() = default;
    virtual QFuture<HTTPResult> send(const URLRequest &request,
                                     const CancellationToken &cancellation = CancellationToken()) const = 0;
};

} // namespace quorvel
