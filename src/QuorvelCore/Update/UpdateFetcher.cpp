/*
 * Runs one HTTP transfer at a time and hands its outcome to a callback. Both kinds of fetch go
 * through start(), which ends the previous transfer, checks the address and keeps the new reply in
 * m_reply; readyRead then takes in bytes up to a cap, and finished settles on success or a failure
 * sentence. What the two handlers share lives in shared pointers held by their lambdas, so it goes
 * when the connections do.
 */
#include "QuorvelCore/Update/UpdateFetcher.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace quorvel {

namespace {

// Expects a reply with a network error or a status of at least 400. The status is named when no
// error is set, since errorString() would then describe no failure.
QString transferError(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 400)
        return QStringLiteral("The server answered with status %1.").arg(status);
    return reply->errorString();
}

} // namespace

UpdateFetcher::UpdateFetcher(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_network->setCache(nullptr);
}

UpdateFetcher::~UpdateFetcher()
{
    cancel();
}

QNetworkReply *UpdateFetcher::start(const QUrl &url, QString *refusal)
{
    // Comes before the address check, so even a refused request ends the running transfer, without
    // its callback.
    cancel();
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && (m_requiresHttps || url.scheme() != QLatin1String("http")))) {
        *refusal = QStringLiteral("The update address “%1” isn’t a secure (https) address.")
                       .arg(url.toDisplayString());
        return nullptr;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Counts time in which no bytes move, not the whole transfer, so a slow but steady download
    // may take longer than a minute.
    request.setTransferTimeout(60000);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply *reply = m_network->get(request);
    if (m_requiresHttps) {
        // A redirect may only lead to another secure address.
        connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
            if (target.scheme() != QLatin1String("https"))
                reply->abort();
        });
    }
    m_reply = reply;
    return reply;
}

void UpdateFetcher::cancel()
{
    if (QNetworkReply *reply = m_reply.data()) {
        m_reply.clear();
        // abort() emits finished at once, so the handlers are disconnected first; otherwise the
        // cancelled transfer's callback would run from here.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void UpdateFetcher::fetchFeed(const QUrl &url, FeedResult done)
{
    QString refusal;
    QNetworkReply *reply = start(url, &refusal);
    if (!reply) {
        done(unexpected(refusal));
        return;
    }
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::readyRead, this, [reply, body, tooLarge] {
        // Asks for at most one byte beyond the cap, enough to tell a full feed from an oversized
        // one: with 1,048,576 bytes held it reads one more, and 1,048,577 trips the check below.
        body->append(reply->read(UpdateFeed::maxFeedSize + 1 - body->size()));
        if (body->size() > UpdateFeed::maxFeedSize) {
            *tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, tooLarge, done] {
        // Cleared before the callback runs, so that isBusy() is false there and it can start the
        // next transfer.
        m_reply.clear();
        reply->deleteLater();
        if (*tooLarge)
            done(unexpected(QStringLiteral("The update feed is larger than 1 MB.")));
        else if (reply->error() != QNetworkReply::NoError
                 || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400)
            done(unexpected(transferError(reply)));
        else
            done(*body);
    });
}

void UpdateFetcher::downloadFile(const UpdateItem &item, const QString &path, FileResult done)
{
    auto file = std::make_shared<QFile>(path);
    // NewOnly fails on an existing file, so the later remove() calls delete a file made here.
    // Opening comes before start(), so a failure at this point leaves a running transfer alone.
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        done(unexpected(QStringLiteral("The update couldn’t be saved: %1").arg(file->errorString())));
        return;
    }
    QString refusal;
    QNetworkReply *reply = start(item.url, &refusal);
    if (!reply) {
        file->remove();
        done(unexpected(refusal));
        return;
    }
    struct Progress {
        qint64 received = 0;
        QCryptographicHash hash {QCryptographicHash::Sha256};
        QString failure;
    };
    auto progress = std::make_shared<Progress>();
    const qint64 size = item.size;
    connect(reply, &QNetworkReply::readyRead, this, [reply, file, progress, size] {
        const QByteArray chunk = reply->read(size + 1 - progress->received);
        progress->received += chunk.size();
        if (progress->received > size) {
            progress->failure = QStringLiteral("The update is larger than announced.");
            reply->abort();
            return;
        }
        progress->hash.addData(chunk);
        if (file->write(chunk) != chunk.size()) {
            progress->failure = QStringLiteral("The update couldn’t be saved: %1").arg(file->errorString());
            reply->abort();
        }
    });
    const QString expectedDigest = item.sha256;
    connect(reply, &QNetworkReply::finished, this, [this, reply, file, progress, size, expectedDigest, done] {
        m_reply.clear();
        reply->deleteLater();
        // A reason recorded before abort() takes precedence, because the aborted reply itself
        // would merely report a cancelled operation.
        QString failure = progress->failure;
        if (failure.isEmpty() && (reply->error() != QNetworkReply::NoError
                                  || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400))
            failure = transferError(reply);
        if (failure.isEmpty() && progress->received != size)
            failure = QStringLiteral("The update was cut short.");
        if (failure.isEmpty() && QString::fromLatin1(progress->hash.result().toHex()) != expectedDigest)
            failure = QStringLiteral("The update doesn’t match its signature.");
        // QFile buffers its writes, so a full disk may show only now, after the last write()
        // reported success.
        if (failure.isEmpty() && !file->flush())
            failure = QStringLiteral("The update couldn’t be saved: %1").arg(file->errorString());
        file->close();
        if (!failure.isEmpty()) {
            file->remove();
            done(unexpected(failure));
            return;
        }
        done({});
    });
}

} // namespace quorvel
