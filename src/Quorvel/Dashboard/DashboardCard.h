#pragma once

#include <QWidget>

class QLabel;

namespace quorvel {

// The frame every card of the Dashboard shares: a heading of a symbol and a title in the
// secondary text colour, above the card's content, on a rounded background that takes the
// full width. The card is as tall as its heading, content and margins. It has no state or
// actions of its own. GUI thread.
class DashboardCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 14;
    static constexpr int spacing = 10;
    static constexpr qreal cornerRadius = 12;

    // Takes the content over as its child; the title is shown as plain text.
    DashboardCard(const QString &title, const QString &systemImage, QWidget *content, QWidget *parent = nullptr);

    QString title() const;
    QWidget *content() const { return m_content; }
    // The background's fill for the palette.
    static QColor fill(const QPalette &palette);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    QString m_systemImage;
    QLabel *m_symbol;
    QLabel *m_title;
    QWidget *m_content;
};

} // namespace quorvel
