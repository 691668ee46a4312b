#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quorvel {

// The signed update feed: a JSON object {"items": [...]}, at most 1 MB, fetched over
// HTTPS. Each item names a version, its notes, the address of the file, the file's size
// and SHA-256, and an Ed25519 signature (Base64) over
//   "quorvel-update-1\n" + version + "\n" + size + "\n" + sha256
// made with the key whose public half the build carries. An item counts only when that
// signature verifies; nothing else of the feed is trusted. Pure functions; any thread.
struct UpdateItem {
    QString version;
    QString notes;
    QUrl url;
    qint64 size = 0;
    // 64 lower-case hexadecimal digits, as in the feed.
    QString sha256;
    // 64 bytes.
    QByteArray signature;

    friend bool operator==(const UpdateItem &, const UpdateItem &) = default;
};

class UpdateFeed {
public:
    UpdateFeed() = delete;

    static constexpr qint64 maxFeedSize = 1024 * 1024;
    static constexpr qsizetype publicKeySize = 32;

    // The feed's items that are well formed (with an HTTPS address, a positive size, a
    // hexadecimal digest and a 64-byte signature); fails with a sentence when the bytes
    // are not a feed at all. Items that do not read are left out.
    static Expected<QList<UpdateItem>, QString> parse(const QByteArray &bytes);
    // The exact bytes an item's signature covers.
    static QByteArray signedText(const UpdateItem &item);
    // Whether the item's signature verifies with the 32-byte public key.
    static bool isSigned(const UpdateItem &item, const QByteArray &publicKey);
    // The newest item that verifies, is above `currentVersion` and is not `skippedVersion`.
    static std::optional<UpdateItem> newestOffer(const QList<UpdateItem> &items, const QString &currentVersion,
                                                 const QString &skippedVersion, const QByteArray &publicKey);

    // Versions are dot-separated decimal numbers ("1.10.2"); -1, 0 or 1 like a <=> b, and
    // nothing when either is not such a version. Missing trailing numbers count as 0.
    static std::optional<int> compareVersions(const QString &a, const QString &b);
};

} // namespace quorvel
