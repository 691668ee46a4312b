#pragma once

#include "QuorvelCore/Update/UpdateFeed.h"

#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

namespace quorvel {

class Updater;

// The windows of updating: the offer of a new version (its version and notes as plain
// text, with "Install Update", "Later" and "Skip This Version"), and the outcome of a
// check the user started that offered nothing. GUI thread.
class UpdateWindows : public QObject {
    Q_OBJECT
public:
    UpdateWindows(Updater &updater, QWidget *parent, QObject *owner = nullptr);

    // The offer window while it is open.
    QDialog *offer() const { return m_offer; }

signals:
    // The user chose to install the version.
    void installRequested(const quorvel::UpdateItem &item);

private:
    void showOffer(const UpdateItem &item);
    void showOutcome(const QString &failure);

    Updater &m_updater;
    QPointer<QWidget> m_parent;
    QPointer<QDialog> m_offer;
};

} // namespace quorvel
