/*
 * Decides once, at construction, whether updates are offered, and passes calls on to the Updater
 * if one was made. The settings or the build supply the address, and the build alone supplies the
 * key. Afterwards the controller's state is mirrored here, so callers can ask and write without
 * checking for a controller.
 */
#include "Quorvel/Update/AppUpdater.h"

#include "Quorvel/BuildValues.h"
#include "Quorvel/Update/Updater.h"
#include "QuorvelShared/Foundation/Settings.h"

namespace quorvel {

namespace {

AppUpdater::BuildValues buildValues()
{
    AppUpdater::BuildValues values;
    values.feedURL = QString::fromUtf8(build::updateFeedURL);
    values.publicKey = QString::fromLatin1(build::updatePublicKey);
    values.version = QString::fromLatin1(build::version);
    return values;
}

} // namespace

AppUpdater::AppUpdater(Settings &settings, QObject *parent)
    : AppUpdater(settings, buildValues(), parent)
{
}

AppUpdater::AppUpdater(Settings &settings, const BuildValues &build, QObject *parent)
    : QObject(parent)
{
    // A stored key decides alone: the build's address is used only when the key is missing, not
    // when its value is unusable.
    const std::optional<QString> feedURL = settings.contains(Updater::feedURLKey)
        ? settings.stringValue(Updater::feedURLKey)
        : build.feedURL;
    // Malformed Base64 gives an empty array here, which then fails the size test below.
    const QByteArray publicKey =
        QByteArray::fromBase64(build.publicKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!feedURL || publicKey.size() != UpdateFeed::publicKeySize)
        return;
    m_controller = new Updater(settings, QUrl(*feedURL), publicKey, build.version, this);
    // The signal reports only later changes, so the starting value is copied by hand.
    setCanCheckForUpdates(m_controller->canCheckForUpdates());
    connect(m_controller, &Updater::canCheckForUpdatesChanged, this, &AppUpdater::setCanCheckForUpdates);
}

AppUpdater::~AppUpdater() = default;

bool AppUpdater::checksAutomatically() const
{
    return m_controller && m_controller->automaticallyChecksForUpdates();
}

void AppUpdater::setChecksAutomatically(bool on)
{
    if (m_controller)
        m_controller->setAutomaticallyChecksForUpdates(on);
    // Sent without a controller too, so a switch the user just turned on can read back false.
    emit checksAutomaticallyChanged();
}

void AppUpdater::checkForUpdates()
{
    if (m_controller)
        m_controller->checkForUpdates();
}

void AppUpdater::setCanCheckForUpdates(bool value)
{
    if (m_canCheckForUpdates == value)
        return;
    m_canCheckForUpdates = value;
    emit canCheckForUpdatesChanged();
}

} // namespace quorvel
