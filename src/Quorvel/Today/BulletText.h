#pragma once

#include <QWidget>

class QLabel;

namespace quorvel {

// A bulleted line of outside text in the callout font and the secondary colour. GUI thread.
class BulletText : public QWidget {
    Q_OBJECT
public:
    explicit BulletText(const QString &text, QWidget *parent = nullptr);

    QString text() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateColors();

    QLabel *m_bullet;
    QLabel *m_text;
};

} // namespace quorvel
