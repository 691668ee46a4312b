#include "Quorvel/Main/AccessibleActions.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

namespace quorvel::AccessibleActions {

namespace {

// Keeps a widget's element description as a child of the widget, so that it goes with it.
class AccessibleElementHolder final : public QObject {
public:
    AccessibleElementHolder(QWidget *widget, Element element)
        : QObject(widget)
        , element(std::move(element))
    {
    }
    Element element;
};

AccessibleElementHolder *accessibleElementHolder(const QObject *object)
{
    if (!object)
        return nullptr;
    for (QObject *child : object->children()) {
        if (auto *holder = dynamic_cast<AccessibleElementHolder *>(child))
            return holder;
    }
    return nullptr;
}

// The element of a widget given actions. It reads the widget's description afresh at each
// call, so it stays right when the actions change or are taken away.
class ActionsAccessibleWidget final : public QAccessibleWidget {
public:
    explicit ActionsAccessibleWidget(QWidget *widget)
        : QAccessibleWidget(widget)
    {
    }

    QAccessible::Role role() const override
    {
        if (const AccessibleElementHolder *holder = accessibleElementHolder(object()))
            return holder->element.role;
        return QAccessibleWidget::role();
    }

    int childCount() const override { return ignoresChildren() ? 0 : QAccessibleWidget::childCount(); }

    QAccessibleInterface *child(int index) const override
    {
        return ignoresChildren() ? nullptr : QAccessibleWidget::child(index);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return ignoresChildren() ? -1 : QAccessibleWidget::indexOfChild(child);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            if (const AccessibleElementHolder *holder = accessibleElementHolder(object());
                holder && holder->element.value)
                return holder->element.value();
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        QStringList names;
        for (const Action &action : ownActions())
            names.append(action.name);
        for (const QString &name : QAccessibleWidget::actionNames()) {
            if (!names.contains(name))
                names.append(name);
        }
        return names;
    }

    void doAction(const QString &name) override
    {
        for (const Action &action : ownActions()) {
            if (action.name == name) {
                // The action may delete the widget, and this element with it: nothing of
                // either is touched after it ran.
                const std::function<void()> run = action.run;
                if (run)
                    run();
                return;
            }
        }
        QAccessibleWidget::doAction(name);
    }

    QStringList keyBindingsForAction(const QString &name) const override
    {
        for (const Action &action : ownActions()) {
            if (action.name == name)
                return {};
        }
        return QAccessibleWidget::keyBindingsForAction(name);
    }

private:
    bool ignoresChildren() const
    {
        const AccessibleElementHolder *holder = accessibleElementHolder(object());
        return holder && holder->element.childrenIgnored;
    }

    QList<Action> ownActions() const
    {
        const QWidget *shown = widget();
        if (!shown || !shown->isEnabled())
            return {};
        const AccessibleElementHolder *holder = accessibleElementHolder(shown);
        if (!holder || !holder->element.actions)
            return {};
        return holder->element.actions();
    }
};

QAccessibleInterface *accessibleActionsFactory(const QString &, QObject *object)
{
    // Called first with the most derived class's name, so a widget given actions gets
    // this element whatever its class.
    if (!object || !object->isWidgetType() || !accessibleElementHolder(object))
        return nullptr;
    return new ActionsAccessibleWidget(static_cast<QWidget *>(object));
}

} // namespace

void set(QWidget *widget, Element element)
{
    if (!widget)
        return;
    // Qt keeps the factory list until the application object goes and ignores a second
    // install, so installing at every call also covers an application made anew.
    QAccessible::installFactory(accessibleActionsFactory);
    if (AccessibleElementHolder *holder = accessibleElementHolder(widget)) {
        holder->element = std::move(element);
        return;
    }
    new AccessibleElementHolder(widget, std::move(element));
    // An element made before the widget had actions is kept in Qt's cache; it is dropped,
    // so that the next query makes this widget's element through the factory.
    QAccessibleInterface *known = QAccessible::queryAccessibleInterface(widget);
    if (known && !dynamic_cast<ActionsAccessibleWidget *>(known))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

void set(QWidget *widget, QList<Action> actions)
{
    set(widget, Element {[actions = std::move(actions)] { return actions; }, {}, QAccessible::Client});
}

void clear(QWidget *widget)
{
    delete accessibleElementHolder(widget);
}

} // namespace quorvel::AccessibleActions
