#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace quorvel {

enum class NamedColor;

// A notice strip: a symbol, a text that can be selected and wraps, and a Dismiss button,
// on the tint at 10 % opacity. It never hides itself: Dismiss only calls `dismiss`.
class Banner : public QWidget {
    Q_OBJECT
public:
    Banner(const QString &systemImage, NamedColor tint, std::function<void()> dismiss, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTint();

    QString m_systemImage;
    NamedColor m_tint;
    QLabel *m_symbol;
    QLabel *m_text;
};

} // namespace quorvel
