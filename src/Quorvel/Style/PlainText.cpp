/*
 * Turns arbitrary text into widgets and strings that show it literally, fixing the plain format
 * before a text is set.
 */
#include "Quorvel/Style/PlainText.h"

#include <QLabel>
#include <QTextDocument>

namespace quorvel {

QString mnemonicSafe(const QString &text)
{
    QString safe = text;
    // For example, "R&D" becomes "R&&D", which a button shows as "R&D".
    safe.replace(u'&', QStringLiteral("&&"));
    safe.replace(u'\t', u' ');
    return safe;
}

QString plainToolTip(const QString &text)
{
    // An empty text stays empty, so that no tooltip appears instead of an empty rich-text one.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QMessageBox *plainMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                             const QString &informativeText, QMessageBox::StandardButtons buttons)
{
    auto *box = new QMessageBox(icon, QStringLiteral("Quorvel"), QString(), buttons, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    // Comes before the search below, because the box creates the informative label here, when the
    // text is not empty.
    box->setInformativeText(informativeText);
    // The informative label is made by the box with automatic format and open links.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    return box;
}

} // namespace quorvel
