#pragma once

#include <QMessageBox>
#include <QString>

class QLabel;
class QWidget;

// Text from outside the application (project and folder names, command lines, error
// texts) shown exactly as it is: labels and message boxes never guess rich text or open
// links, tooltips are escaped, and a `&` in a button, action, menu or tab text stays a
// character instead of marking a mnemonic. GUI thread.
namespace quorvel {

// The text for a button, action, menu or tab title: `&` doubled, and a tab (which would
// start an action's shortcut column) turned into a space.
QString mnemonicSafe(const QString &text);
// A tooltip that shows the text literally.
QString plainToolTip(const QString &text);
// A label showing the text as plain text.
QLabel *plainLabel(const QString &text, QWidget *parent = nullptr);
// A window-modal message box titled "Quorvel" with `text` above `informativeText`, both
// plain text; deleted when it closes. The caller adds the buttons and opens it.
QMessageBox *plainMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                             const QString &informativeText,
                             QMessageBox::StandardButtons buttons = QMessageBox::NoButton);

} // namespace quorvel
