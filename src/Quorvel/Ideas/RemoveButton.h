#pragma once

#include <QToolButton>

#include <functional>

namespace quorvel {

// A small borderless button with the "xmark.circle.fill" symbol in the tertiary colour;
// `help` is its tooltip and its name for assistive tools.
class RemoveButton : public QToolButton {
    Q_OBJECT
public:
    RemoveButton(const QString &help, std::function<void()> action, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
};

} // namespace quorvel
