#pragma once

#include "QuorvelCore/Launcher/WorkspaceOpening.h"

#include <QStringList>

namespace quorvel::test {

// Records what the launcher asks of the desktop: the installed applications are the IDs in
// `installed`, and every opening fails while `fails` is set. (Header only: for tests of
// modules that link QuorvelCore.)
struct RecordingWorkspace : WorkspaceOpening {
    QStringList installed;
    QStringList calls;
    bool fails = false;

    std::optional<QString> urlForApplication(const QString &identifier) override
    {
        return installed.contains(identifier) ? std::optional("/apps/" + identifier) : std::nullopt;
    }
    Expected<void, QString> open(const QList<QUrl> &urls, const QString &application) override
    {
        calls << "open " + urls.first().toString() + " with " + application;
        return fails ? Expected<void, QString>(unexpected(QStringLiteral("It crashed."))) : Expected<void, QString>();
    }
    bool open(const QUrl &url) override
    {
        calls << "open " + url.toString();
        return !fails;
    }
    Expected<void, QString> openApplication(const QString &application) override
    {
        calls << "start " + application;
        return {};
    }
};

} // namespace quorvel::test
