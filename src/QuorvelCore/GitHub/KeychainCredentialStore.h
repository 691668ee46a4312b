#pragma once

#include "QuorvelCore/GitHub/CredentialStore.h"

namespace quorvel {

// CredentialStore on the desktop's Secret Service (through qtkeychain): one item per
// (service, account), its data always stored as binary, never in a file (the library's
// plain-text fallback is off). Calls block their caller while one process-wide keyring
// thread runs the job, so no nested event loop runs meanwhile; call from any thread but
// that one.
class KeychainCredentialStore : public CredentialStore {
public:
    KeychainCredentialStore(QString service, QString account);

    const QString &service() const { return m_service; }
    const QString &account() const { return m_account; }

    Expected<std::optional<QByteArray>, KeychainError> load() override;
    Expected<void, KeychainError> save(const QByteArray &data) override;
    Expected<void, KeychainError> remove() override;

private:
    QString m_service;
    QString m_account;
};

} // namespace quorvel
