/*
 * Accepts connections on a loopback port, cuts the bytes of each into HTTP requests, and answers
 * each request through a handler. Bytes run from accept() to readFrom(), which records every
 * complete request before answer() picks its handler and sends the response now, after a delay, or
 * on release(). Bytes short of a complete request wait in a property of their socket, so
 * connections do not mix. Everything is driven by socket and timer signals, so nothing is served
 * unless the event loop runs.
 */
#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace quorvel::test {

namespace {

const char *reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    // Any other code still gets a phrase, so 418 goes out as "HTTP/1.1 418 Status".
    default: return "Status";
    }
}

// Bytes received but not yet parsed into a complete request.
const char *bufferProperty = "quorvelPending";

} // namespace

std::optional<QByteArray> LoopbackHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    // Nothing means the header was absent; a header sent without a value gives an empty array
    // instead.
    return std::nullopt;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::json(const QByteArray &body, int status)
{
    Response response;
    response.status = status;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    response.body = body;
    return response;
}

LoopbackHttpServer::LoopbackHttpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    // Port 0 lets the system choose a free port, which port() then reports.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

quint16 LoopbackHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl LoopbackHttpServer::url(const QString &pathAndQuery) const
{
    // The path goes in last, so an escape such as %20 in it is not taken for a placeholder.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void LoopbackHttpServer::on(const QByteArray &path, Handler handler)
{
    for (auto &route : m_routes) {
        if (route.first == path) {
            route.second = std::move(handler);
            return;
        }
    }
    m_routes.append({path, std::move(handler)});
}

void LoopbackHttpServer::otherwise(Handler handler)
{
    m_fallback = std::move(handler);
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requestsTo(const QByteArray &path) const
{
    QList<Request> found;
    for (const Request &request : m_requests) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

void LoopbackHttpServer::release()
{
    // The list is emptied before sending, because a disconnect during send() removes entries from
    // m_held and would disturb this loop.
    const auto held = std::exchange(m_held, {});
    for (const auto &[socket, response] : held) {
        if (auto *tcp = qobject_cast<QTcpSocket *>(socket))
            send(tcp, response);
    }
}

int LoopbackHttpServer::heldCount() const
{
    return int(m_held.size());
}

void LoopbackHttpServer::accept()
{
    // One signal can stand for several waiting connections, so the queue is drained.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Held entries keep a plain pointer to the socket, so they must go before it is
            // deleted.
            m_held.removeIf([socket](const auto &entry) { return entry.first == socket; });
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::readFrom(QTcpSocket *socket)
{
    QByteArray buffer = socket->property(bufferProperty).toByteArray() + socket->readAll();
    // One read may bring part of a request or several at once; the loop takes out complete ones
    // and stops at the first incomplete one.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            break;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        const qsizetype question = request.target.indexOf('?');
        request.path = question < 0 ? request.target : request.target.left(question);
        request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
        // Without a Content-Length, or with one that is not a number, the request counts as having
        // no body.
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
            if (line.left(colon).compare("content-length", Qt::CaseInsensitive) == 0)
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        // With the blank line found at 40 and a length of 10, 54 bytes are needed. Until they are
        // there the buffer stays whole, and the headers are parsed again on the next read.
        if (buffer.size() < headerEnd + 4 + length)
            break;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);
        answer(socket, request);
    }
    socket->setProperty(bufferProperty, buffer);
}

void LoopbackHttpServer::answer(QTcpSocket *socket, const Request &request)
{
    // This is a copy, so a handler may replace its own route while it runs.
    Handler handler = m_fallback;
    for (const auto &route : m_routes) {
        if (route.first == request.path)
            handler = route.second;
    }
    Response response;
    if (handler)
        response = handler(request);
    else
        response.status = 404;
    // Holding is checked first, so a held response ignores its delayMs.
    if (response.held) {
        m_held.append({socket, response});
        return;
    }
    if (response.delayMs > 0) {
        // The client may close during the delay and the socket be deleted, hence the guarded
        // pointer.
        QTimer::singleShot(response.delayMs, this, [this, target = QPointer<QTcpSocket>(socket), response] {
            if (target)
                send(target, response);
        });
        return;
    }
    send(socket, response);
}

void LoopbackHttpServer::send(QTcpSocket *socket, const Response &response)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (response.raw) {
        socket->write(*response.raw);
        // Closing waits until the bytes written above have gone out.
        socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // The length is taken from the body, which lets the client find the end of the answer while
    // the connection stays open for its next request.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
    socket->write(head + response.body);
}

} // namespace quorvel::test
