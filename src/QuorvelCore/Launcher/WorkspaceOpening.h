#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quorvel {

// How the launcher reaches the desktop: finding an installed application by its ID,
// opening addresses with it or with the default handler, and starting it alone. Tests
// pass a recording stand-in. GUI thread.
class WorkspaceOpening {
public:
    virtual ~WorkspaceOpening() = default;
    // Where the installed application with this ID is (its desktop entry), or nothing.
    virtual std::optional<QString> urlForApplication(const QString &identifier) = 0;
    // Opens the addresses with the application; the error is the system's description.
    virtual Expected<void, QString> open(const QList<QUrl> &urls, const QString &application) = 0;
    // Opens the address with the default handler (a folder in the file manager).
    virtual bool open(const QUrl &url) = 0;
    virtual Expected<void, QString> openApplication(const QString &application) = 0;
};

} // namespace quorvel
