#include "QuorvelCore/GitHub/URLSessionHTTPClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>

#include <atomic>

namespace quorvel {

namespace {

// Finishes its promise exactly once; a request that never started (its session went away
// first) still answers, as a cancellation.
class Answer {
public:
    Answer() { m_promise.start(); }
    ~Answer()
    {
        if (!m_done)
            finish(unexpected(URLError::cancelledError()));
    }
    QFuture<HTTPResult> future() { return m_promise.future(); }
    void finish(HTTPResult result)
    {
        if (std::exchange(m_done, true))
            return;
        m_promise.addResult(std::move(result));
        m_promise.finish();
    }

private:
    QPromise<HTTPResult> m_promise;
    bool m_done = false;
};

QNetworkRequest networkRequest(const URLRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::SameOriginRedirectPolicy);
    networkRequest.setTransferTimeout(int(request.timeoutInterval.count()));
    for (const auto &[name, value] : request.headerFields)
        networkRequest.setRawHeader(name, value);
    return networkRequest;
}

// Network-layer and proxy failures (codes below 200) end a transfer even after a status
// line came (a body cut short); content and server errors (4xx, 5xx) are answers, and so is
// a redirect the same-origin policy did not follow.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error != QNetworkReply::InsecureRedirectError
        && error < QNetworkReply::ContentAccessDenied;
}

HTTPResult resultOf(QNetworkReply *reply, bool cancelled)
{
    if (cancelled)
        return unexpected(URLError::cancelledError());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (status.isValid() && !isTransportFailure(error)) {
        HTTPExchange exchange;
        exchange.body = reply->readAll();
        exchange.response.statusCode = status.toInt();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            exchange.response.headerFields.append({name, value});
        return exchange;
    }
    switch (error) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        // Nobody aborted it: the transfer time-out did.
        return unexpected(URLError::timedOutError());
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::UnknownContentError:
        // The peer answered with something that is not HTTP, or closed without an answer.
        if (!status.isValid())
            return unexpected(URLError{URLError::Code::badServerResponse, reply->errorString()});
        break;
    default:
        break;
    }
    return unexpected(URLError{URLError::Code::other, reply->errorString()});
}

void start(QNetworkAccessManager *session, const URLRequest &request, const CancellationToken &cancellation,
           const std::shared_ptr<Answer> &answer)
{
    if (cancellation.isCancelled()) {
        answer->finish(unexpected(URLError::cancelledError()));
        return;
    }
    QNetworkReply *reply = session->sendCustomRequest(networkRequest(request), request.httpMethod, request.httpBody);
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    auto subscription = std::make_shared<CancellationToken::Subscription>(cancellation.subscribe([reply, cancelled] {
        cancelled->store(true);
        // Queued: the reply belongs to the session's thread. It is deleted only after the
        // subscription is reset, so the posted call finds it or was dropped with it.
        QMetaObject::invokeMethod(reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
    }));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, cancelled, subscription, answer] {
        subscription->reset();
        answer->finish(resultOf(reply, cancelled->load()));
        reply->deleteLater();
    });
}

} // namespace

URLSessionHTTPClient::URLSessionHTTPClient(QNetworkAccessManager *session) : m_session(session) {}

QFuture<HTTPResult> URLSessionHTTPClient::send(const URLRequest &request, const CancellationToken &cancellation) const
{
    auto answer = std::make_shared<Answer>();
    QFuture<HTTPResult> future = answer->future();
    QNetworkAccessManager *session = m_session.data();
    if (!session)
        return future; // answered as cancelled when `answer` goes
    QMetaObject::invokeMethod(session, [session, request, cancellation, answer] {
        start(session, request, cancellation, answer);
    }, Qt::AutoConnection);
    return future;
}

} // namespace quorvel
