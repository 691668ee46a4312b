/*
 * Shows the user what the Updater reports and carries an accepted offer through to its result. An
 * offer leads to skip, later or install; install goes out as installRequested, which this object
 * also receives and passes to the installer. The installer's answer, like a check that ended
 * without an offer, becomes a message box. The windows are shown without blocking and delete
 * themselves on close, so control returns to the event loop while they are open.
 */
#include "Quorvel/Update/UpdateWindows.h"

#include "Quorvel/Style/Style.h"
#include "Quorvel/Shell/FileManager.h"
#include "Quorvel/Update/UpdateInstaller.h"
#include "Quorvel/Update/Updater.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

// The parent widget is what the windows attach to, while the owner decides how long this object
// and its installer live.
UpdateWindows::UpdateWindows(Updater &updater, QWidget *parent, QObject *owner)
    : QObject(owner), m_updater(updater), m_installer(new UpdateInstaller(updater.fetcher(), this)), m_parent(parent)
{
    connect(this, &UpdateWindows::installRequested, this, &UpdateWindows::install);
    connect(&updater, &Updater::updateFound, this, &UpdateWindows::showOffer);
    connect(&updater, &Updater::checkFinishedWithoutOffer, this, &UpdateWindows::showOutcome);
}

void UpdateWindows::showOffer(const UpdateItem &item)
{
    // A new offer takes the place of the one still open, so two offers do not stand side by side.
    if (m_offer)
        m_offer->close();
    auto *dialog = new QDialog(m_parent);
    dialog->setObjectName(QStringLiteral("updateOffer"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Software Update"));
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(QStringLiteral("Quorvel %1 is available.").arg(item.version), dialog);
    // The version comes from the feed; as plain text, any markup in it is shown literally instead
    // of being rendered.
    title->setTextFormat(Qt::PlainText);
    applyFont(title, FontRole::headline);
    auto *current = new QLabel(QStringLiteral("You have %1.").arg(m_updater.currentVersion()), dialog);
    current->setTextFormat(Qt::PlainText);
    makeSecondary(current);
    auto *notes = new QPlainTextEdit(item.notes, dialog);
    notes->setReadOnly(true);
    notes->setMinimumSize(420, 180);
    auto *buttons = new QDialogButtonBox(dialog);
    // The roles only arrange the buttons here: the box's accepted and rejected signals are not
    // connected, so each button closes the dialog through its own handler.
    QPushButton *skip = buttons->addButton(QStringLiteral("Skip This Version"), QDialogButtonBox::DestructiveRole);
    QPushButton *later = buttons->addButton(QStringLiteral("Later"), QDialogButtonBox::RejectRole);
    QPushButton *install = buttons->addButton(QStringLiteral("Install Update"), QDialogButtonBox::AcceptRole);
    install->setDefault(true);
    layout->addWidget(title);
    layout->addWidget(current);
    layout->addWidget(notes, 1);
    layout->addWidget(buttons);
    // The version is copied because the item is only a reference and the click comes after this
    // method has returned.
    connect(skip, &QPushButton::clicked, dialog, [this, dialog, version = item.version] {
        m_updater.skipVersion(version);
        dialog->close();
    });
    // Later records nothing, unlike Skip, which tells the Updater the version.
    connect(later, &QPushButton::clicked, dialog, &QDialog::close);
    connect(install, &QPushButton::clicked, dialog, [this, dialog, item] {
        // Closing only schedules the deletion, so the captured item is still valid for the emit
        // that follows.
        dialog->close();
        emit installRequested(item);
    });
    m_offer = dialog;
    dialog->show();
    dialog->raise();
}

void UpdateWindows::install(const UpdateItem &item)
{
    // Only the version is kept for the message, as the item may be gone when the installer
    // answers.
    m_installer->install(item, [this, version = item.version](Expected<UpdateInstaller::Installed, QString> installed) {
        auto *box = new QMessageBox(m_parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowTitle(QStringLiteral("Software Update"));
        box->setTextFormat(Qt::PlainText);
        if (!installed) {
            box->setIcon(QMessageBox::Warning);
            box->setText(QStringLiteral("The update couldn’t be installed."));
            box->setInformativeText(installed.error());
        } else if (installed->replacedAppImage) {
            box->setIcon(QMessageBox::Information);
            box->setText(QStringLiteral("Quorvel %1 is installed.").arg(version));
            // The running process still uses the old file, so the new version takes effect only at
            // the next start.
            box->setInformativeText(QStringLiteral("Quit and open Quorvel again to use it."));
        } else {
            box->setIcon(QMessageBox::Information);
            box->setText(QStringLiteral("Quorvel %1 is in your Downloads folder.").arg(version));
            box->setInformativeText(QStringLiteral("Install it with your package manager."));
            // The file is only revealed; installing it is left to the user.
            showInFileManager(installed->path);
        }
        box->show();
    });
}

void UpdateWindows::showOutcome(const QString &failure)
{
    auto *box = new QMessageBox(m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Software Update"));
    box->setTextFormat(Qt::PlainText);
    // An empty failure means the check worked and found nothing to offer; any other text is the
    // reason it failed and is shown as it came.
    if (failure.isEmpty()) {
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("You’re up to date."));
        box->setInformativeText(QStringLiteral("Quorvel %1 is the newest version.").arg(m_updater.currentVersion()));
    } else {
        box->setIcon(QMessageBox::Warning);
        box->setText(QStringLiteral("Quorvel couldn’t check for updates."));
        box->setInformativeText(failure);
    }
    box->show();
}

} // namespace quorvel
