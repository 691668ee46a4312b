#pragma once

#include "QuorvelCore/Update/UpdateFeed.h"
#include "QuorvelShared/Foundation/Expected.h"

#include <QObject>

#include <functional>

namespace quorvel {

class UpdateFetcher;

// Fetches a version the user chose to install and hands it over: the file is downloaded
// into a private folder of the cache (0700), checked against its size and SHA-256, and
// then either put in the Downloads folder (never over a file there) for the user's
// package manager, or, when Quorvel runs as a writable AppImage and the update is one,
// put in the AppImage's place. Quorvel never runs what it downloaded. GUI thread.
class UpdateInstaller : public QObject {
    Q_OBJECT
public:
    // Where the file went: the path, and whether it replaced the running AppImage.
    struct Installed {
        QString path;
        bool replacedAppImage = false;
    };
    using Done = std::function<void(Expected<Installed, QString>)>;

    explicit UpdateInstaller(UpdateFetcher &fetcher, QObject *parent = nullptr);

    void install(const UpdateItem &item, Done done);

    // The folder downloads wait in until they are checked (made 0700 when missing).
    static Expected<QString, QString> downloadFolder();
    // A plain file name for the update, from its address ("Quorvel-1.2.0" without one).
    static QString fileName(const UpdateItem &item);
    // `folder/name`, or "name (2)" and so on when that is taken.
    static QString freePath(const QString &folder, const QString &name);

private:
    void place(const UpdateItem &item, const QString &downloaded, Done done);

    UpdateFetcher &m_fetcher;
};

} // namespace quorvel
