#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

// Named actions for widgets that paint themselves (cards, rows), and widgets read as one
// element whatever they hold (headers): the widget says which
// actions it offers, each a name and what it does, and assistive tools see them on the
// widget's accessible element (AT-SPI carries the names), beside its name and description.
// One interface factory, installed with the first `set`, makes that element for every
// widget given actions; other widgets keep the element Qt gives them. It suits widgets
// whose class has no element of its own in Qt (a QWidget subclass, not a button or a
// view), as the element it makes replaces Qt's. GUI thread.
namespace quorvel::AccessibleActions {

struct Action {
    QString name;
    std::function<void()> run;
};

// What the widget's element offers beyond the name and description it takes from the widget.
struct Element {
    // Asked each time an assistive tool reads or runs the actions, so names and presence
    // follow the widget's state. A disabled widget offers none.
    std::function<QList<Action>()> actions;
    // The element's value text ("Atlas, Next"); none when not given.
    std::function<QString()> value;
    QAccessible::Role role = QAccessible::Client;
    // Read as one element: the widget's child widgets are not offered to assistive tools
    // (a header of a title and a count reads as "Next, 20").
    bool childrenIgnored = false;
};

// Gives the widget these actions, replacing any it had; its element offers them from now
// on, also when an assistive tool read it before.
void set(QWidget *widget, Element element);
// The same with a fixed list.
void set(QWidget *widget, QList<Action> actions);
// Takes the actions away again.
void clear(QWidget *widget);

} // namespace quorvel::AccessibleActions
