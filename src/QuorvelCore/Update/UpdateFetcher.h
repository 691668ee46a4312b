#pragma once

#include "QuorvelCore/Update/UpdateFeed.h"
#include "QuorvelShared/Foundation/Expected.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quorvel {

// Fetches the update feed and, once the user agreed, the update file. Both transfers are
// capped (the feed at 1 MB, the file at its announced size) and aborted the moment more
// arrives; redirects never lead from HTTPS to plain HTTP, and addresses that are not
// HTTPS are refused before anything is sent. The file is written as it arrives and its
// SHA-256 checked at the end; a file that fails any check is removed. One transfer at a
// time; results arrive on the GUI thread, never after the fetcher is gone.
class UpdateFetcher : public QObject {
    Q_OBJECT
public:
    explicit UpdateFetcher(QObject *parent = nullptr);
    ~UpdateFetcher() override;

    // Tests on a plain loopback server turn the HTTPS rule off.
    void setRequiresHttps(bool required) { m_requiresHttps = required; }

    using FeedResult = std::function<void(Expected<QByteArray, QString>)>;
    using FileResult = std::function<void(Expected<void, QString>)>;

    void fetchFeed(const QUrl &url, FeedResult done);
    // Downloads the item's file to `path` (which must not exist yet).
    void downloadFile(const UpdateItem &item, const QString &path, FileResult done);
    // Stops the running transfer; its callback is not called.
    void cancel();
    bool isBusy() const { return !m_reply.isNull(); }

private:
    QNetworkReply *start(const QUrl &url, QString *refusal);

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    bool m_requiresHttps = true;
};

} // namespace quorvel
