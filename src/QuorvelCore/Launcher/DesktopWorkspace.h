#pragma once

#include "QuorvelCore/Launcher/WorkspaceOpening.h"

#include <functional>

namespace quorvel {

// The desktop's side of opening things: applications are found by their desktop entries
// and started with their Exec line as an argument vector (never through a shell), in the
// folder they open (or the first folder given), detached from the application. Debian's
// x-terminal-emulator is an alternative, not an entry: installed when its program exists.
// Addresses without an application go to `openDefault` (the desktop's handler). GUI thread.
class DesktopWorkspace : public WorkspaceOpening {
public:
    explicit DesktopWorkspace(std::function<bool(const QUrl &)> openDefault);

    std::optional<QString> urlForApplication(const QString &identifier) override;
    Expected<void, QString> open(const QList<QUrl> &urls, const QString &application) override;
    bool open(const QUrl &url) override;
    Expected<void, QString> openApplication(const QString &application) override;

    // The program of the x-terminal-emulator alternative.
    static QString terminalEmulatorProgram();

private:
    std::function<bool(const QUrl &)> m_openDefault;
};

} // namespace quorvel
