#pragma once

#include <QLabel>

namespace quorvel {

// One line of plain text that leaves part of itself out ("…") when it is wider than the
// room it is given; line breaks in it show as spaces. It asks for its whole text's width
// and makes do with none.
//
//   auto *path = new ElidedLabel(Qt::ElideMiddle, parent);
//   path->setFullText(folder);
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(Qt::TextElideMode mode = Qt::ElideRight, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    Qt::TextElideMode m_mode;
    QString m_full;
    QString m_line;
};

} // namespace quorvel
