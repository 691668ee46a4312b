#pragma once

#include <QWidget>

namespace quorvel {

// A hairline across its parent in the separator colour: under a heading, between a header
// and its content, as a Markdown rule. GUI thread.
class DividerLine : public QWidget {
    Q_OBJECT
public:
    explicit DividerLine(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorvel
