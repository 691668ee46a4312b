/*
 * Builds the About window from top to bottom and keeps the one instance that the static show()
 * hands out. Each credit paragraph goes through creditLine, and the link line starts there too
 * before it turns to rich text. Closing the window deletes it, so show() makes a new one from the
 * build's values the next time.
 */
#include "Quorvel/Shell/AboutPanel.h"

#include "Quorvel/BuildValues.h"
#include "Quorvel/Shell/LogoMark.h"
#include "Quorvel/Style/Style.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QLabel *creditLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // QLabel guesses the format by default; plain text shows any markup characters as they are.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // A fixed width lets the wrapped lines take the height they need.
    label->setFixedWidth(312);
    applyFont(label, FontRole::caption);
    makeSecondary(label);
    return label;
}

} // namespace

QStringList AboutPanel::credits()
{
    return {QStringLiteral("A home for your software projects."),
            QStringLiteral("Your projects, tasks, and ideas are kept on this computer. Quorvel has no accounts, "
                           "analytics, or tracking, and never copies or uploads your code. A summary of your projects "
                           "leaves this computer only when you ask: to your own Claude Code for Smart Schedule. Sync "
                           "writes one, encrypted, only into a folder of yours. If you sign in with GitHub, it only reads your username and "
                           "the repositories you choose, with their pull requests, issues, and checks.")};
}

AboutPanel::AboutPanel(const QString &version, const QString &siteHost, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QStringLiteral("About Quorvel"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(6);
    layout->addWidget(new LogoMarkView(64, this), 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    auto *name = new QLabel(QStringLiteral("Quorvel"), this);
    applyFont(name, FontRole::title2);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    auto *versionLine = new QLabel(QStringLiteral("Version %1").arg(version), this);
    versionLine->setAlignment(Qt::AlignCenter);
    applyFont(versionLine, FontRole::callout);
    layout->addWidget(versionLine);
    layout->addSpacing(8);
    for (const QString &paragraph : credits())
        layout->addWidget(creditLine(paragraph, this));
    // With an empty host no label is made, and linkLine() returns null.
    if (!siteHost.isEmpty()) {
        // The one rich text: a link to the site's secure address, without a path.
        m_link = creditLine(QString(), this);
        m_link->setTextFormat(Qt::RichText);
        // The host goes into markup, so characters such as an ampersand or a quote must be escaped
        // to stay text.
        m_link->setText(QStringLiteral("<a href=\"https://%1\">%1</a>").arg(siteHost.toHtmlEscaped()));
        m_link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        // With this off, a click emits linkActivated and the handler below opens the address; with
        // it on, QLabel would open the link itself and emit nothing.
        m_link->setOpenExternalLinks(false);
        connect(m_link, &QLabel::linkActivated, this,
                [siteHost] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + siteHost)); });
        layout->addWidget(m_link);
    }
    // The window takes the size the layout asks for and can't be resized. The credits set its
    // width to at least 312 + 2 × 24 = 360.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

AboutPanel *AboutPanel::show()
{
    // The QPointer turns null when the panel is deleted, so a closed window is never raised
    // through a dangling pointer.
    static QPointer<AboutPanel> panel;
    if (!panel) {
        panel = new AboutPanel(QString::fromLatin1(build::version), QString::fromUtf8(build::siteHost));
        panel->setAttribute(Qt::WA_DeleteOnClose);
    }
    // The static show() hides the one QDialog inherits; without the qualifier this line would call
    // this function again, without end.
    panel->QDialog::show();
    panel->raise();
    panel->activateWindow();
    return panel;
}

} // namespace quorvel
