#pragma once

#include "QuorvelCore/Update/UpdateFeed.h"

#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

namespace quorvel {

class Updater;
class UpdateInstaller;

// The windows of updating: the offer of a new version (its version and notes as plain
// text, with "Install Update", "Later" and "Skip This Version"), and the outcome of a
// check the user started that offered nothing, and where an installed update went.
// GUI thread.
class UpdateWindows : public QObject {
    Q_OBJECT
public:
    UpdateWindows(Updater &updater, QWidget *parent, QObject *owner = nullptr);

    // The offer window while it is open.
    QDialog *offer() const { return m_offer; }
    // Downloads and places the version, then says where it went.
    void install(const UpdateItem &item);

signals:
    // The user chose to install the version.
    void installRequested(const quorvel::UpdateItem &item);

private:
    void showOffer(const UpdateItem &item);
    void showOutcome(const QString &failure);

    Updater &m_updater;
    UpdateInstaller *m_installer;
    QPointer<QWidget> m_parent;
    QPointer<QDialog> m_offer;
};

} // namespace quorvel
