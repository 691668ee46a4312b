// Named actions on a widget's accessible element: assistive tools read the names the widget
// gives and run each, the names follow the widget's state, and widgets without actions keep
// the element Qt gives them.
#include "Quorvel/Main/AccessibleActions.h"

#include "support/QStringPrinter.h"

#include <QAccessible>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

// Asks Qt for the element afresh on each call, so a test sees the element that is current after
// AccessibleActions::set. Null stands for two cases, no element for the widget or an element
// without an action interface.
QAccessibleActionInterface *accessibleActionsOf(QWidget *widget)
{
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(widget);
    return element ? element->actionInterface() : nullptr;
}

TEST(AccessibleActions, ListsTheNamesAndRunsEach)
{
    QWidget card;
    card.setAccessibleName(u"Write the release notes"_s);
    // The lambdas append by reference, so this list records both which actions ran and in what
    // order.
    QStringList ran;
    AccessibleActions::set(&card,
        {
            {u"Move to Now"_s, [&] { ran.append(u"now"_s); }},
            {u"Open Project"_s, [&] { ran.append(u"open"_s); }},
            {u"Add to Today’s Schedule"_s, [&] { ran.append(u"today"_s); }},
        });

    QAccessibleActionInterface *actions = accessibleActionsOf(&card);
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(
        actions->actionNames(), (QStringList {u"Move to Now"_s, u"Open Project"_s, u"Add to Today’s Schedule"_s}));
    // The names go back to doAction just as the interface reported them, so this also shows that
    // each listed name finds its action.
    for (const QString &name : actions->actionNames())
        actions->doAction(name);
    // A name that is not in the list must run nothing: ran still holds exactly three entries
    // below.
    actions->doAction(u"No such action"_s);
    EXPECT_EQ(ran, (QStringList {u"now"_s, u"open"_s, u"today"_s}));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&card)->text(QAccessible::Name), u"Write the release notes"_s);
}

TEST(AccessibleActions, NamesRoleAndValueFollowTheWidget)
{
    QWidget card;
    // A focus policy is what makes Qt offer its own focus action, the last entry in the lists
    // expected below. Without one, as for the plain widget in a later test, that entry is missing.
    card.setFocusPolicy(Qt::ClickFocus);
    bool open = true;
    QString project = u"Atlas"_s;
    AccessibleActions::set(&card,
        AccessibleActions::Element {
            [&] {
                // The functions are left empty because this test reads only the names and never
                // runs an action.
                QList<AccessibleActions::Action> list {{u"Open Project"_s, {}}};
                if (open)
                    list.append({u"Add to This Week’s Schedule"_s, {}});
                return list;
            },
            [&] { return project + u", Next"_s; },
            QAccessible::ListItem,
        });
    // This one pointer serves the whole test, so the later checks also show that the element stays
    // valid and current through the state changes, disabling and clear.
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&card);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::ListItem);
    EXPECT_EQ(element->text(QAccessible::Value), u"Atlas, Next"_s);
    // Qt's own focus action stays after the widget's actions.
    const QString focus = QAccessibleActionInterface::setFocusAction();
    EXPECT_EQ(element->actionInterface()->actionNames(),
        (QStringList {u"Open Project"_s, u"Add to This Week’s Schedule"_s, focus}));

    // Only the captured locals change here, with no new call to set. The shorter list and the new
    // value therefore prove that both callbacks are asked again at each read.
    open = false;
    project = u"Beacon"_s;
    EXPECT_EQ(element->text(QAccessible::Value), u"Beacon, Next"_s);
    EXPECT_EQ(element->actionInterface()->actionNames(), (QStringList {u"Open Project"_s, focus}));

    // A disabled widget offers nothing at all: its own actions and Qt's focus action both go.
    card.setEnabled(false);
    EXPECT_EQ(element->actionInterface()->actionNames(), QStringList());

    // Enabled again before clear, as otherwise the list would be empty for the wrong reason. After
    // clear the same element falls back to what Qt gives a bare widget: the focus action alone and
    // the Client role.
    card.setEnabled(true);
    AccessibleActions::clear(&card);
    EXPECT_EQ(element->actionInterface()->actionNames(), QStringList {focus});
    EXPECT_EQ(element->role(), QAccessible::Client);
}

TEST(AccessibleActions, AnElementReadBeforeTheActionsIsMadeAnew)
{
    QWidget row;
    // Qt keeps the element it makes for a widget, so this query leaves one that knows of no
    // actions. The later query must not be answered with it.
    ASSERT_NE(QAccessible::queryAccessibleInterface(&row), nullptr);
    int runs = 0;
    AccessibleActions::set(&row, {{u"Remove"_s, [&] { ++runs; }}});
    QAccessibleActionInterface *actions = accessibleActionsOf(&row);
    ASSERT_NE(actions, nullptr);
    // The list is exactly one name long because row has no focus policy and so gets no focus
    // action from Qt.
    EXPECT_EQ(actions->actionNames(), QStringList {u"Remove"_s});
    actions->doAction(u"Remove"_s);
    EXPECT_EQ(runs, 1);
}

TEST(AccessibleActions, AnActionMayDeleteItsWidget)
{
    // On the heap, since the action deletes it; a widget on the stack would be destroyed a second
    // time at the end of the test.
    auto *card = new QWidget;
    // Turns null when the widget is destroyed, so the result can be checked without touching the
    // deleted card.
    QPointer<QWidget> watched(card);
    AccessibleActions::set(card, {{u"Move to Done"_s, [card] { delete card; }}});
    // The callback deletes the card while doAction is still on the stack, so nothing that belongs
    // to the card may be used once the callback returns.
    accessibleActionsOf(card)->doAction(u"Move to Done"_s);
    EXPECT_TRUE(watched.isNull());
}

TEST(AccessibleActions, WidgetsWithoutActionsAreUnaffected)
{
    QWidget card;
    // One widget gets an action first, so that the checks below can show it does not reach the
    // elements of others.
    AccessibleActions::set(&card, {{u"Open Project"_s, [] {}}});

    QPushButton button(u"Start"_s);
    QAccessibleInterface *buttonElement = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(buttonElement, nullptr);
    EXPECT_EQ(buttonElement->role(), QAccessible::Button);
    EXPECT_EQ(buttonElement->text(QAccessible::Name), u"Start"_s);
    EXPECT_TRUE(buttonElement->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_FALSE(buttonElement->actionInterface()->actionNames().contains(u"Open Project"_s));

    QWidget plain;
    QAccessibleInterface *plainElement = QAccessible::queryAccessibleInterface(&plain);
    ASSERT_NE(plainElement, nullptr);
    EXPECT_EQ(plainElement->role(), QAccessible::Client);
    EXPECT_EQ(plainElement->actionInterface()->actionNames(), QStringList());
}

} // namespace

namespace {

TEST(AccessibleActions, AWidgetCanReadAsOneElement)
{
    QWidget header;
    header.setAccessibleName(u"Next, 20"_s);
    new QPushButton(u"Next"_s, &header);
    new QPushButton(u"20"_s, &header);
    // Shows that both buttons are children to assistive tools beforehand, so the zero further down
    // is the work of childrenIgnored.
    ASSERT_EQ(QAccessible::queryAccessibleInterface(&header)->childCount(), 2);

    // The callbacks stay unset: an Element may give just a role and the flag, and the name still
    // comes from the widget.
    AccessibleActions::Element element;
    element.role = QAccessible::StaticText;
    element.childrenIgnored = true;
    AccessibleActions::set(&header, element);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&header);
    EXPECT_EQ(read->childCount(), 0);
    // Asking for a child directly must agree with the count, since a caller need not look at
    // childCount first.
    EXPECT_EQ(read->child(0), nullptr);
    EXPECT_EQ(read->role(), QAccessible::StaticText);
    EXPECT_EQ(read->text(QAccessible::Name), u"Next, 20"_s);
}

} // namespace
