#pragma once

#include "QuorvelCore/GitHub/HTTPClient.h"

#include <QPointer>

class QNetworkAccessManager;

namespace quorvel {

// HTTPClient over one QNetworkAccessManager (its `session`, shared by reference and owned
// by whoever made it). Qt's defaults apply: the system proxy, TLS verification, cookies and
// caches in memory only. A request's time-out is a transfer time-out, told apart from a
// cancellation. Redirects are followed only within one origin (scheme, host, port), so a
// credential never reaches another host; a redirect elsewhere comes back as its 3xx answer.
// send() may be called from any thread: the request is started on the session's thread.
class URLSessionHTTPClient : public HTTPClient {
public:
    explicit URLSessionHTTPClient(QNetworkAccessManager *session);

    QNetworkAccessManager *session() const { return m_session; }

    QFuture<HTTPResult> send(const URLRequest &request,
                             const CancellationToken &cancellation = CancellationToken()) const override;

private:
    QPointer<QNetworkAccessManager> m_session;
};

} // namespace quorvel
