#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;

namespace quorvel {

// The About window: the mark, the name, the version and the credits, centred, the
// credits small and in the secondary colour, with the web site's host as a link line
// below them when the build names one. One window, not modal, raised when opened again.
class AboutPanel : public QDialog {
    Q_OBJECT
public:
    // Shows the one About window (made on first use) and brings it to the front.
    static AboutPanel *show();

    // The two paragraphs of the credits.
    static QStringList credits();

    AboutPanel(const QString &version, const QString &siteHost, QWidget *parent = nullptr);
    // The link line; absent without a site host.
    QLabel *linkLine() const { return m_link; }

private:
    QLabel *m_link = nullptr;
};

} // namespace quorvel
