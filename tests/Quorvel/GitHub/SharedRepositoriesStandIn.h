#pragma once

#include "QuorvelCore/GitHub/FakeGitHub.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/GitHub/GitHubTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace quorvel::test {

// Real GitHub accounts, signed in as the logins given, over the loopback stand-in, which
// lists for each login the repositories in `shared` (JSON objects as GitHub writes them).
// Its web pages are GitHub's own addresses (no sign-in runs here).
struct SharedRepositoriesStandIn {
    StandIn standIn;
    FakeGitHub gitHub {standIn.server};
    FixedClock clock;
    RecordingSleep sleep;
    QHash<QString, QList<QByteArray>> shared;
    // How many listings began, and whether their answers wait for standIn.server.release().
    int listings = 0;
    bool hold = false;
    std::unique_ptr<GitHubAccounts> accounts;

    explicit SharedRepositoriesStandIn(const QStringList &logins, bool configured = true)
    {
        auto store = std::make_shared<MemoryStore>();
        QStringList items;
        for (const QString &login : logins) {
            gitHub.adopt(QStringLiteral("token-") + login, login);
            items.append(QStringLiteral(R"({"login":"%1","token":{"accessToken":"token-%1"}})").arg(login));
        }
        store->data = (QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']')).toUtf8();
        gitHub.route = [this](const LoopbackHttpServer::Request &request, const QString &login) {
            if (request.path == "/user/installations") {
                ++listings;
                LoopbackHttpServer::Response response
                    = LoopbackHttpServer::Response::json(R"({"installations":[{"id":1}]})");
                response.held = hold;
                return response;
            }
            if (request.path == "/user/installations/1/repositories")
                return LoopbackHttpServer::Response::json(
                    "{\"repositories\":[" + QList<QByteArray>(shared.value(login)).join(',') + "]}");
            LoopbackHttpServer::Response missing;
            missing.status = 404;
            return missing;
        };
        accounts
            = std::make_unique<GitHubAccounts>(configured ? std::optional<GitHubAppConfiguration>(
                                                   {QStringLiteral("Iv1.0123456789abcdef"), QStringLiteral("quorvel")})
                                                          : std::nullopt,
                standIn.http, store, sleep.function(), clock.function(),
                GitHubHosts {QUrl(QStringLiteral("https://github.com")), standIn.base()});
    }

    // A repository as GitHub lists it; `pushedAt` is a JSON value (a quoted time or null).
    static QByteArray repository(qint64 id, const QString &owner, const QString &name, const QString &description,
        const char *pushedAt = "null", bool isPrivate = false)
    {
        QJsonObject object {{QStringLiteral("id"), id}, {QStringLiteral("name"), name},
            {QStringLiteral("owner"), QJsonObject {{QStringLiteral("login"), owner}}},
            {QStringLiteral("private"), isPrivate},
            {QStringLiteral("description"), description.isEmpty() ? QJsonValue() : QJsonValue(description)}};
        QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
        text.chop(1);
        return text + ",\"pushed_at\":" + pushedAt + "}";
    }

    // Loads the lists and waits for the answer.
    bool load()
    {
        const QFuture<void> loading = accounts->loadRepositories();
        QDeadlineTimer deadline(30000);
        while (!loading.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return loading.isFinished();
    }
};

} // namespace quorvel::test
