// A reminder row: its date line, the overdue look, which controls and menu items it offers
// and what each of them asks for; and the day-and-time picker.
#include "Quorvel/Reminders/ReminderDatePicker.h"
#include "Quorvel/Reminders/ReminderRow.h"

#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Reminders/ReminderTimes.h"
#include "support/QStringPrinter.h"
#include "support/TimeZoneGuard.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QTimeZone>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// The offset in the string fixes the instant, so the result doesn't depend on the zone of the
// machine running the test. A malformed string gives an invalid QDateTime rather than an error, so
// a typo here only shows up in a later comparison.
QDateTime reminderRowAt(const char *isoWithOffset)
{
    return QDateTime::fromString(QString::fromLatin1(isoWithOffset), Qt::ISODate);
}

// What the row asked for, one line per call.
struct ReminderRowCalls {
    QStringList calls;

    // The callbacks are matched by position: send, done, reschedule. Each one captures this
    // recorder, so it has to outlive the row that holds them; the tests declare it before the row,
    // which destroys it after.
    ReminderRow::Actions actions()
    {
        return {
            [this](const QString &key) { calls.append(u"send "_qs + key); },
            [this](const QString &key) { calls.append(u"done "_qs + key); },
            [this](const QString &key, const QDateTime &to) {
                // Converting to Berlin time first makes the logged text the same whichever zone
                // the row used for the new time, so it can be compared as a plain string.
                calls.append(u"reschedule "_qs + key + u" to "_qs + to.toTimeZone(QTimeZone("Europe/Berlin")).toString(Qt::ISODate));
            },
        };
    }
};

// Separators become a dash, so a single list comparison checks the titles, their order and the
// grouping.
QStringList reminderRowItems(QMenu *menu)
{
    QStringList items;
    for (const QAction *action : menu->actions())
        items.append(action->isSeparator() ? u"—"_qs : action->text());
    return items;
}

// Returns the first action whose text matches exactly. Without a match it records a failure, lets
// the test go on and returns null, so callers have to check the result before triggering it.
QAction *reminderRowItem(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    ADD_FAILURE() << text.toStdString();
    return nullptr;
}

// QImage equality also compares size and pixel format, so the expected symbol is rendered at the
// size of the label's pixmap and converted to its format before the two are compared.
QImage reminderRowSymbolImage(const QLabel *label, const QString &symbol, const QColor &color)
{
    const QImage drawn = label->pixmap().toImage();
    return symbolIcon(symbol, color).pixmap(drawn.size()).toImage().convertToFormat(drawn.format());
}

} // namespace

TEST(ReminderRow, WhenTextPutsClaudeAndOverdueBeforeTheLabel)
{
    const QTimeZone berlin("Europe/Berlin");
    // Berlin's clocks go forward on this day, which is why earlier dates carry +01:00 and later
    // ones +02:00. Day names have to follow calendar days, not spans of 24 hours: 23:30 the
    // evening before is only nine and a half hours back, yet reads "Yesterday".
    const QDateTime now = reminderRowAt("2024-03-31T10:00:30+02:00");
    const struct {
        const char *date;
        bool toClaude;
        const char *locale;
        // The en_US times have U+202F, a narrow no-break space, before AM and PM; an ordinary
        // space would not compare equal.
        QString expected;
    } cases[] = {
        {"2024-03-31T11:00:00+02:00", false, "en_US", u"Today 11:00\u202FAM"_qs},
        {"2024-04-01T09:00:00+02:00", true, "de_DE", u"For Claude · Tomorrow 09:00"_qs},
        // Due this very minute: overdue.
        {"2024-03-31T10:00:00+02:00", false, "de_DE", u"Overdue · Today 10:00"_qs},
        {"2024-03-30T23:30:00+01:00", true, "en_US", u"For Claude · Overdue · Yesterday 11:30\u202FPM"_qs},
        {"2024-03-27T08:15:00+01:00", true, "en_US", u"For Claude · Overdue · Wed, Mar 27, 8:15\u202FAM"_qs},
    };
    for (const auto &c : cases) {
        const Reminder reminder(reminderRowAt(c.date), u"Water the plants"_qs, c.toClaude, berlin);
        EXPECT_EQ(ReminderRow::whenText(reminder, now, c.locale, berlin), c.expected) << c.date;
    }
}

TEST(ReminderRow, OverdueRowsAreOrangeAndOthersSecondary)
{
    test::TimeZoneGuard zone("Europe/Berlin");
    // The half minute puts the boundary between two cases: 10:00:00 is 30 seconds past and
    // overdue, 10:01:00 is 30 seconds ahead and is not.
    const QDateTime now = reminderRowAt("2024-03-31T10:00:30+02:00");
    const struct {
        const char *date;
        bool toClaude;
        bool overdue;
        QString symbol;
    } cases[] = {
        {"2024-03-31T10:00:00+02:00", false, true, u"bell"_qs},
        {"2024-03-30T10:00:00+01:00", true, true, u"sparkles"_qs},
        {"2024-03-31T10:01:00+02:00", false, false, u"bell"_qs},
        {"2024-04-03T10:00:00+02:00", true, false, u"sparkles"_qs},
    };
    for (const auto &c : cases) {
        ReminderRowCalls calls;
        ReminderRow row(Reminder(reminderRowAt(c.date), u"Call the bank"_qs, c.toClaude), calls.actions(),
                        [now] { return now; });
        row.show();
        EXPECT_EQ(row.isOverdue(), c.overdue) << c.date;
        // The expected colour is resolved against the row's own palette, so the check holds under
        // a light or a dark one.
        const QColor color = c.overdue ? namedColor(NamedColor::orange, row.palette()) : secondaryTextColor(row.palette());
        EXPECT_EQ(row.whenLabel()->palette().color(QPalette::WindowText), color) << c.date;
        EXPECT_EQ(row.symbol()->pixmap().toImage(), reminderRowSymbolImage(row.symbol(), c.symbol, color)) << c.date;
        // Comparing with the flag works both ways: an overdue row must have the word first or
        // right after "For Claude", and a row that isn't overdue must have it in neither place.
        EXPECT_EQ(row.whenLabel()->text().startsWith(u"Overdue · "_qs) || row.whenLabel()->text().startsWith(u"For Claude · Overdue · "_qs), c.overdue);
    }
}

TEST(ReminderRow, MenusAndControlsAskForTheEdits)
{
    test::TimeZoneGuard zone("Europe/Berlin");
    const QDateTime now = reminderRowAt("2024-03-31T10:00:30+02:00");
    const auto clock = [now] { return now; };
    const struct {
        const char *date;
        bool toClaude;
        const char *item;
        // The key in each line is the reminder's date and minute, then "Claude: " if it is for
        // Claude, then its text. Delete is logged as "done" because it uses the same callback as
        // Done. Snoozing an overdue row keeps the seconds of the clock: 10:00:30 becomes 11:00:30.
        QString expected;
    } cases[] = {
        {"2024-04-01T09:00:00+02:00", true, "Send to Claude", u"send 2024-04-01 09:00 Claude: Pay rent"_qs},
        {"2024-04-01T09:00:00+02:00", false, "Done", u"done 2024-04-01 09:00 Pay rent"_qs},
        {"2024-04-01T09:00:00+02:00", false, "Delete", u"done 2024-04-01 09:00 Pay rent"_qs},
        // A reminder still ahead moves an hour past its own time, an overdue one to an hour from now.
        {"2024-04-01T09:00:00+02:00", false, "In 1 Hour", u"reschedule 2024-04-01 09:00 Pay rent to 2024-04-01T10:00:00+02:00"_qs},
        {"2024-03-30T09:00:00+01:00", false, "In 1 Hour", u"reschedule 2024-03-30 09:00 Pay rent to 2024-03-31T11:00:30+02:00"_qs},
        // Next week's reminder moves earlier, to tomorrow morning.
        {"2024-04-07T12:00:00+02:00", true, "Tomorrow at 9:00", u"reschedule 2024-04-07 12:00 Claude: Pay rent to 2024-04-01T09:00:00+02:00"_qs},
    };
    for (const auto &c : cases) {
        ReminderRowCalls calls;
        ReminderRow row(Reminder(reminderRowAt(c.date), u"Pay rent"_qs, c.toClaude), calls.actions(), clock);
        QMenu *menu = row.makeMenu(&row);
        const QStringList claude = c.toClaude ? QStringList{u"Send to Claude"_qs} : QStringList{};
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(reminderRowItems(menu),
                  (claude + QStringList{u"Done"_qs, u"In 1 Hour"_qs, u"Tomorrow at 9:00"_qs, u"—"_qs, u"Delete"_qs}));
        if (QAction *action = reminderRowItem(menu, QString::fromUtf8(c.item)))
            action->trigger();
        EXPECT_EQ(calls.calls, QStringList{c.expected}) << c.item;
    }
}

TEST(ReminderRow, ControlsShowOnHoverAndScreenReadersGetDoneAndDelete)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const bool toClaude : {false, true}) {
        ReminderRowCalls calls;
        ReminderRow row(Reminder(now.addDays(2), u"Renew the certificate"_qs, toClaude), calls.actions(),
                        [now] { return now; });
        row.resize(400, 40);
        row.show();
        // A row that isn't for Claude has no send button at all, so the pointer is null and later
        // uses of it are guarded by the same flag.
        EXPECT_EQ(row.sendButton() != nullptr, toClaude);
        EXPECT_EQ(row.doneButton()->toolTip(), u"Done (removes it from QUORVEL.md)"_qs);
        EXPECT_FALSE(row.isHovered());
        EXPECT_FALSE(row.doneButton()->isVisible());
        // The enter event is built and sent by hand, so the hover state doesn't depend on where
        // the real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&row, &enter);
        EXPECT_TRUE(row.doneButton()->isVisible());
        EXPECT_TRUE(row.snoozeButton()->isVisible());
        row.deleteButton()->click();
        if (toClaude)
            row.sendButton()->click();

        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&row);
        ASSERT_TRUE(element && element->actionInterface());
        // Beside the focus action every focusable element has.
        const QStringList names = element->actionInterface()->actionNames();
        EXPECT_EQ(names.mid(0, 2), (QStringList{u"Done"_qs, u"Delete"_qs}));
        EXPECT_TRUE(names.size() == 2 || names.mid(2) == QStringList{QAccessibleActionInterface::setFocusAction()}) << names.join(u',').toStdString();
        // The row is a single element to a screen reader, with no child elements for its buttons,
        // so its own action list has to offer Done and Delete.
        EXPECT_EQ(element->childCount(), 0);
        element->actionInterface()->doAction(u"Done"_qs);
        // The log follows the order of the calls above: the Delete click, the Send click if there
        // is one, then Done through the accessibility interface.
        QStringList expected{u"done "_qs + row.reminder().key};
        if (toClaude)
            expected.append(u"send "_qs + row.reminder().key);
        expected.append(u"done "_qs + row.reminder().key);
        EXPECT_EQ(calls.calls, expected);
    }
}

TEST(ReminderRow, LongTextsShowInTwoLines)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The repeated sentence makes 190 characters, far more than two lines at a width of 150. The
    // callbacks can stay empty because nothing in this test triggers one.
    ReminderRow row(Reminder(now.addDays(1), QString(u"Ask about the quarterly numbers again "_qs).repeated(5), false), {},
                    [now] { return now; });
    const QWidget *text = row.findChild<QWidget *>(u"reminderText"_qs);
    ASSERT_TRUE(text);
    // The height stops at two lines however much text is left, and falls to one when the text
    // fits.
    EXPECT_EQ(text->heightForWidth(150), 2 * text->fontMetrics().lineSpacing());
    EXPECT_EQ(text->heightForWidth(10000), text->fontMetrics().lineSpacing());
}

TEST(ReminderDatePicker, ChoosesFromTodayOnAndReturnIsDone)
{
    test::TimeZoneGuard zone("Europe/Berlin");
    const QDateTime now = reminderRowAt("2024-03-31T10:00:30+02:00");
    QWidget anchor;
    anchor.resize(100, 30);
    anchor.show();
    ReminderDatePicker picker(&anchor, reminderRowAt("2024-03-31T11:05:00+02:00"), now);
    QSignalSpy changed(&picker, &ReminderDatePicker::dateChanged);
    QSignalSpy closed(&picker, &Popover::closed);
    picker.open();
    EXPECT_EQ(picker.width(), 260);
    EXPECT_EQ(picker.calendar()->minimumDate(), QDate(2024, 3, 31));
    // The day before the minimum is not accepted: the calendar moves the selection to the nearest
    // allowed day, 31 March.
    picker.calendar()->setSelectedDate(QDate(2024, 3, 30));
    EXPECT_EQ(picker.calendar()->selectedDate(), QDate(2024, 3, 31));

    picker.calendar()->setSelectedDate(QDate(2024, 4, 2));
    picker.timeEdit()->setTime(QTime(7, 45));
    ASSERT_FALSE(changed.isEmpty());
    // Day and time are set in separate steps and may each emit a change, so only the last value is
    // compared.
    EXPECT_EQ(changed.last().first().toDateTime(), reminderRowAt("2024-04-02T07:45:00+02:00"));
    EXPECT_EQ(picker.date(), reminderRowAt("2024-04-02T07:45:00+02:00"));
    EXPECT_TRUE(picker.doneButton()->isDefault());

    // Return is pressed in the time field, not on the button, so this also checks that the field
    // lets the key through to the default button.
    QTest::keyClick(picker.timeEdit(), Qt::Key_Return);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(closed.count(), 1);
}

TEST(ReminderRow, AKeyboardRequestOpensTheContextMenu)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ReminderRow row(Reminder(now.addDays(1), u"Renew the certificate"_qs, false), {}, [now] { return now; });
    row.show();
    row.setFocus();
    // What Qt sends for the Menu key (or Shift+F10) pressed on the focused row.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(0, 0));
    // sendEvent returns only when the handler does, so the lines below are reached only if the row
    // opens its menu without blocking.
    QApplication::sendEvent(&row, &request);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    EXPECT_EQ(reminderRowItems(menu), (QStringList{u"Done"_qs, u"In 1 Hour"_qs, u"Tomorrow at 9:00"_qs, u"—"_qs, u"Delete"_qs}));
    // Closed here so that the popup doesn't stay active after the test.
    menu->close();
}
