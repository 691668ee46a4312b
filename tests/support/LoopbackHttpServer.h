#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace quorvel::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks that need a real peer:
// it listens on a port the system picks (tests run in parallel), answers every request
// through the handler registered for its path, and records every request it received.
// It lives on the thread that made it and serves while that thread's event loop runs.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method;
        // The request target as sent: path and query ("/user?per_page=100").
        QByteArray target;
        QByteArray path;
        QByteArray query;
        // In the order received, names as sent.
        Headers headers;
        QByteArray body;

        // The first header of that name, compared without regard to case.
        std::optional<QByteArray> header(const QByteArray &name) const;
    };

    struct Response {
        int status = 200;
        Headers headers;
        QByteArray body;
        // Milliseconds to wait before answering (the connection stays open meanwhile).
        int delayMs = 0;
        // Held until release() (or the client gives up and closes).
        bool held = false;
        // When set, these bytes are sent instead of an HTTP answer and the connection closes.
        std::optional<QByteArray> raw;

        static Response json(const QByteArray &body, int status = 200);
    };

    using Handler = std::function<Response(const Request &)>;

    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by the path (and query) given.
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;

    // Answers requests for exactly this path (query ignored); later registrations of a
    // path replace earlier ones. Unrouted paths get 404.
    void on(const QByteArray &path, Handler handler);
    // Answers every request whose path no handler of on() takes.
    void otherwise(Handler handler);

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsTo(const QByteArray &path) const;
    // Answers every held request now.
    void release();
    // How many requests wait for release().
    int heldCount() const;

private:
    struct Connection;

    void accept();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);
    void send(QTcpSocket *socket, const Response &response);

    QTcpServer *m_server = nullptr;
    QList<QPair<QByteArray, Handler>> m_routes;
    Handler m_fallback;
    QList<Request> m_requests;
    QList<QPair<QObject *, Response>> m_held;
};

} // namespace quorvel::test
