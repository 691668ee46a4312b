/*
 * Generates a fresh Ed25519 key pair with libsodium and uses it to build signed feed items for
 * tests. The constructor fills both key buffers; item() hashes the file, gets the text to sign
 * from UpdateFeed::signedText and has sign() sign it with the secret key.
 */
#pragma once

#include "QuorvelCore/Update/UpdateFeed.h"

#include <QCryptographicHash>
#include <QJsonObject>

#include <sodium.h>

namespace quorvel::test {

// An Ed25519 key pair made for one test, and feed items signed with it.
struct UpdateKeys {
    // Sized up front because crypto_sign_keypair writes through raw pointers and cannot grow the
    // arrays.
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');

    UpdateKeys()
    {
        // A repeated sodium_init returns 1, so only a negative result counts as failure and one
        // process can make several key pairs.
        if (::sodium_init() < 0)
            std::abort();
        ::crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                              reinterpret_cast<unsigned char *>(secretKey.data()));
    }

    QByteArray sign(const QByteArray &text) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        ::crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                               reinterpret_cast<const unsigned char *>(text.constData()), quint64(text.size()),
                               reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature;
    }

    // A feed item for `file`, signed over what it says.
    QJsonObject item(const QString &version, const QString &url, const QByteArray &file) const
    {
        // signedText takes an UpdateItem, so the signed values are set here and repeated unchanged
        // in the JSON.
        UpdateItem update;
        update.version = version;
        update.size = file.size();
        update.sha256 = QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex());
        return QJsonObject {{"version", version},
                            {"notes", QStringLiteral("Notes for %1").arg(version)},
                            {"url", url},
                            {"size", update.size},
                            {"sha256", update.sha256},
                            {"signature", QString::fromLatin1(sign(UpdateFeed::signedText(update)).toBase64())}};
    }
};

} // namespace quorvel::test
