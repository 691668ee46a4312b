#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One secret block of bytes kept for the GitHub service, and the keyring failure that
// stands for every way of not reaching it.
namespace quorvel {

struct KeychainError {
    // The keyring library's error code (never 0).
    int status = 0;
    // The keyring's own words for the failure; may be empty.
    QString message;

    // "The keyring couldn’t be used: " followed by the keyring's message, or by "Error "
    // and the status when it gave none.
    QString errorDescription() const;

    friend bool operator==(const KeychainError &a, const KeychainError &b) { return a.status == b.status; }
};

// load, save and delete of one secret block. Every call is synchronous: it returns when the
// keyring has answered, so callers keep it off hot paths.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // The stored bytes, or nothing when there is no item.
    virtual Expected<std::optional<QByteArray>, KeychainError> load() = 0;
    // Afterwards the item holds exactly these bytes (one item, never a second).
    virtual Expected<void, KeychainError> save(const QByteArray &data) = 0;
    // Afterwards there is no item; deleting a missing item succeeds.
    virtual Expected<void, KeychainError> remove() = 0;
};

} // namespace quorvel
