#pragma once

#include "QuorvelShared/GitHub/GitHubRepository.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// One remote of a repository with its fetch address.
struct GitRemote {
    QString name;
    // The fetch address exactly as Git prints it.
    QString url;

    // The GitHub repository the address names, if any.
    std::optional<GitHubRepository> gitHubRepository() const;

    friend bool operator==(const GitRemote &, const GitRemote &) = default;

    // The output of `git remote -v`: one remote per fetch line, in order; push lines are not read.
    static QList<GitRemote> parse(const QByteArray &remoteVerbose);
};

} // namespace quorvel
