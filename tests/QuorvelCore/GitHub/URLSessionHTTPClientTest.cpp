/*
 * Drives the real HTTP client against a server on the loopback interface and pins down where an
 * answer ends and an error begins. A test sets a handler for a path, sends a request, then checks
 * the result and, where it matters, what the server recorded. A result holds either a response,
 * whatever its status, or a URLError whose code tells cancellation, time-out, unreadable replies
 * and other transport failures apart.
 */
#include "QuorvelCore/GitHub/URLSessionHTTPClient.h"

#include "QuorvelCore/GitHub/Await.h"
#include "support/LoopbackHttpServer.h"

#include <QNetworkAccessManager>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::await;
using quorvel::test::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

namespace {

// The session is declared before the client, which is given a pointer to it, so it is built first
// and outlives the client. Each test gets new objects, with no handlers or recorded requests left
// over.
class URLSessionHTTPClientTest : public ::testing::Test {
protected:
    QNetworkAccessManager session;
    URLSessionHTTPClient client{&session};
    LoopbackHttpServer server;

    HTTPResult send(const URLRequest &request, const CancellationToken &token = {})
    {
        return *await(client.send(request, token));
    }

    URLRequest get(const QString &path, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        URLRequest request;
        request.url = server.url(path);
        request.timeoutInterval = timeout;
        return request;
    }
};

} // namespace

// Statuses such as 404 and 500 must come back as responses with their body, not as a URLError. A
// 204 carries no body, so its case expects an empty one.
TEST_F(URLSessionHTTPClientTest, EveryStatusIsAnAnswer)
{
    for (const int status : {200, 404, 500, 401, 204}) {
        server.on("/s", [status](const auto &) {
            Response response;
            response.status = status;
            response.headers = {{"X-RateLimit-Remaining", "7"}};
            response.body = status == 204 ? QByteArray() : "body " + QByteArray::number(status);
            return response;
        });
        const HTTPResult result = send(get("/s"));
        ASSERT_TRUE(result) << status;
        EXPECT_EQ(result->response.statusCode, status);
        EXPECT_EQ(result->body, status == 204 ? QByteArray() : "body " + QByteArray::number(status));
        // Sent as X-RateLimit-Remaining but looked up in lower case: header names match without
        // regard to case.
        EXPECT_EQ(result->response.value("x-ratelimit-remaining"), QByteArray("7"));
    }
}

TEST_F(URLSessionHTTPClientTest, FormPostSendsFieldsInOrderWithItsHeaders)
{
    server.on("/form", [](const auto &) { return Response::json("{}"); });
    const URLRequest request = URLRequest::formPost(
        server.url("/form"), {{"client_id", "Iv1.abc"}, {"grant_type", "a+b c&d=e/é"}, {"empty", ""}});
    EXPECT_EQ(request.timeoutInterval, std::chrono::seconds(30));
    ASSERT_TRUE(send(request));

    ASSERT_EQ(server.requests().size(), 1);
    const auto &received = server.requests().first();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.body, "client_id=Iv1.abc&grant_type=a%2Bb%20c%26d%3De%2F%C3%A9&empty=");
    // Form decoding reads a plus sign as a space, so a real plus has to travel as %2B, and a space
    // goes out as %20.
    EXPECT_FALSE(received.body.contains('+'));
    // The body decodes under the form rules to exactly the fields given.
    const QUrlQuery decoded(QString::fromUtf8(received.body));
    EXPECT_EQ(decoded.queryItemValue("grant_type", QUrl::FullyDecoded), QStringLiteral("a+b c&d=e/é"));
    EXPECT_EQ(received.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(received.header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(received.header("User-Agent"), QByteArray("Quorvel"));
    // Our three headers in the order set.
    QByteArrayList names;
    // The network layer adds headers of its own, such as Host, so the order is compared among
    // these three only.
    for (const auto &[name, value] : received.headers) {
        if (name == "Content-Type" || name == "Accept" || name == "User-Agent")
            names.append(name);
    }
    EXPECT_EQ(names, (QByteArrayList{"Content-Type", "Accept", "User-Agent"}));

    const URLRequest empty = URLRequest::formPost(server.url("/form"), {});
    EXPECT_TRUE(empty.httpBody.isEmpty());
    EXPECT_EQ(empty.headerFields.size(), 3);
}

TEST_F(URLSessionHTTPClientTest, BytesThatAreNotHttpAreABadServerResponse)
{
    const struct {
        QByteArray bytes;
        URLError::Code code;
    } cases[] = {
        {"SSH-2.0-OpenSSH_9.2\r\n", URLError::Code::badServerResponse},
        {"HTTP/1.1 abc\r\n\r\n", URLError::Code::badServerResponse},
        {QByteArray(5000, 'x'), URLError::Code::badServerResponse},
        {"", URLError::Code::badServerResponse},
        // A body cut short is a failed transfer, never a complete answer.
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", URLError::Code::other},
    };
    // The bytes go out raw in place of a built response. The last case has a valid status line but
    // announces 10 bytes and delivers 3, hence the code other and not badServerResponse.
    for (const auto &c : cases) {
        server.on("/junk", [&c](const auto &) {
            Response response;
            response.raw = c.bytes;
            return response;
        });
        const HTTPResult result = send(get("/junk"));
        ASSERT_FALSE(result) << c.bytes.left(30).toStdString();
        EXPECT_EQ(result.error().code, c.code) << c.bytes.left(30).toStdString();
        EXPECT_FALSE(result.error().localizedDescription.isEmpty());
    }
}

TEST_F(URLSessionHTTPClientTest, TimeOutAndCancellationAreToldApart)
{
    server.on("/slow", [](const auto &) {
        Response response;
        response.held = true;
        return response;
    });
    const HTTPResult timedOut = send(get("/slow", std::chrono::milliseconds(300)));
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(timedOut.error(), URLError::timedOutError());
    EXPECT_EQ(timedOut.error().localizedDescription, QStringLiteral("The request timed out."));

    CancellationToken token;
    QFuture<HTTPResult> pending = client.send(get("/slow"), token);
    // qWaitFor runs the event loop, which lets the request go out before the token is cancelled.
    // Cancelling at once could end up testing the same thing as the case below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() > 0; }, 5000));
    token.cancel();
    const HTTPResult cancelled = *await(pending);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().code, URLError::Code::cancelled);

    // A token cancelled beforehand sends nothing.
    const qsizetype before = server.requests().size();
    EXPECT_EQ(send(get("/slow"), token).error().code, URLError::Code::cancelled);
    EXPECT_EQ(server.requests().size(), before);
}

// A redirect within the origin is followed to its end, so the caller sees the 200 and not the 301.
// One that leads to another server is handed back as the answer itself, here the 302.
TEST_F(URLSessionHTTPClientTest, RedirectsStayWithinOneOrigin)
{
    LoopbackHttpServer elsewhere;
    // Answers on any path, so a redirect that was followed would come back as 200 and fail the
    // check for 302.
    elsewhere.otherwise([](const auto &) { return Response::json("{\"stolen\":true}"); });
    server.on("/renamed", [this](const auto &) {
        Response response;
        response.status = 301;
        response.headers = {{"Location", server.url("/repositories/42").toEncoded()}};
        return response;
    });
    server.on("/repositories/42", [](const auto &) { return Response::json("{\"id\":42}"); });
    server.on("/away", [&elsewhere](const auto &) {
        Response response;
        response.status = 302;
        response.headers = {{"Location", elsewhere.url("/collect").toEncoded()}};
        response.body = "moved";
        return response;
    });

    URLRequest followed = get("/renamed");
    followed.headerFields = {{"Authorization", "Bearer secret"}};
    const HTTPResult renamed = send(followed);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->response.statusCode, 200);
    EXPECT_EQ(renamed->body, "{\"id\":42}");
    ASSERT_EQ(server.requestsTo("/repositories/42").size(), 1);

    URLRequest away = get("/away");
    away.headerFields = {{"Authorization", "Bearer secret"}};
    const HTTPResult redirected = send(away);
    ASSERT_TRUE(redirected) << redirected.error().localizedDescription.toStdString();
    EXPECT_EQ(redirected->response.statusCode, 302);
    // Gives a request sent late the time to arrive; without the wait an empty list would prove
    // little.
    QTest::qWait(100);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(URLSessionHTTPClientTest, RefusedConnectionIsATransportError)
{
    URLRequest request;
    {
        // The server lives only in this block. Once it is destroyed nothing listens on its port,
        // while the URL kept in request still points there.
        LoopbackHttpServer gone;
        request.url = gone.url("/x");
    }
    const HTTPResult result = send(request);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, URLError::Code::other);
    EXPECT_FALSE(result.error().localizedDescription.isEmpty());
}
