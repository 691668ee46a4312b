// The Reminders card over a real project file and the real state: what it lists, what its
// controls show, what Add writes, and that a row's own action never pulls the row away
// while it runs.
#include "Quorvel/Reminders/RemindersCard.h"

#include "../App/ReminderProjectFixture.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Reminders/ReminderDatePicker.h"
#include "Quorvel/Reminders/ReminderRow.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "QuorvelCore/Reminders/ReminderTimes.h"

#include "support/EnvironmentGuard.h"
#include "support/QStringPrinter.h"
#include "support/TimeZoneGuard.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QTimeZone>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QDateTime remindersCardAt(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2030, 1, day), QTime(hour, minute), QTimeZone::utc());
}

// The project of the given reminder lines, the state's clock at 2030-01-02 10:03 UTC, and
// its card, shown.
struct RemindersCardFixture : ReminderProjectFixture {
    std::unique_ptr<RemindersCard> card;

    explicit RemindersCardFixture(const QStringList &lines) : ReminderProjectFixture(remindersCardAt(2, 10, 3))
    {
        open(lines);
        card = std::make_unique<RemindersCard>(state(), project());
        card->resize(480, 400);
        card->show();
    }

    QStringList rowKeys() const
    {
        QStringList keys;
        for (ReminderRow *row : card->rows())
            keys.append(row->reminder().key);
        return keys;
    }
    void type(const QString &text)
    {
        card->textField()->setText(text);
    }
};

} // namespace

TEST(RemindersCard, ListsEveryReminderByTimeWithTheEmptyTextOnlyForNone)
{
    {
        RemindersCardFixture f({});
        EXPECT_TRUE(f.rowKeys().isEmpty());
        EXPECT_TRUE(f.card->emptyLabel()->isVisible());
        EXPECT_EQ(f.card->emptyLabel()->text(),
                  "Nothing scheduled. Add one here, or ask Claude: “remind me in 2 hours to check the build”.");
        EXPECT_EQ(f.card->title(), "Reminders");
        EXPECT_EQ(f.card->footnoteLabel()->text(), "You get a notification on this computer while Quorvel is running.");
    }
    // Past ones stay, marked overdue; two at one minute keep the file's order.
    RemindersCardFixture f({"2030-01-03 09:00 Pay rent", "2030-01-01 08:00 Old one",
                            "2030-01-02 12:00 Second at noon", "2030-01-02 12:00 First… no, also noon"});
    EXPECT_EQ(f.rowKeys(), (QStringList{"2030-01-01 08:00 Old one", "2030-01-02 12:00 Second at noon",
                                        "2030-01-02 12:00 First… no, also noon", "2030-01-03 09:00 Pay rent"}));
    EXPECT_FALSE(f.card->emptyLabel()->isVisible());
    const QList<ReminderRow *> rows = f.card->rows();
    EXPECT_TRUE(rows[0]->isOverdue());
    EXPECT_FALSE(rows[1]->isOverdue());
    for (ReminderRow *row : rows)
        EXPECT_TRUE(row->isVisible());
}

TEST(RemindersCard, LinesThatHoldNoReminderShowAsUnreadableUntilMended)
{
    RemindersCardFixture f({"2030-01-03 09:00 Pay rent", "2030-02-30 09:00 Call the bank", "2030-01-04 Water plants"});
    EXPECT_EQ(f.rowKeys(), QStringList {"2030-01-03 09:00 Pay rent"});
    const auto shown = [&] {
        QStringList texts;
        // The label class has no meta-object of its own: found as a label, by its name.
        for (QLabel *line : f.card->unreadableBox()->findChildren<QLabel *>(QStringLiteral("unreadableLine")))
            texts.append(dynamic_cast<ElidedLabel &>(*line).fullText());
        for (QLabel *caption : f.card->unreadableBox()->findChildren<QLabel *>(QStringLiteral("unreadableCaption")))
            texts.append(caption->text());
        return texts;
    };
    EXPECT_TRUE(f.card->unreadableBox()->isVisible());
    EXPECT_EQ(shown(), (QStringList {"- 2030-02-30 09:00 Call the bank", "- 2030-01-04 Water plants", "Can’t be read",
                           "Can’t be read"}));

    f.writeLines({"2030-01-03 09:00 Pay rent", "2030-02-28 09:00 Call the bank", "2030-01-04 09:00 Water plants"});
    EXPECT_TRUE(finish(f.state().scanInsights(f.project(), true)));
    EXPECT_EQ(f.rowKeys().size(), 3);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(f.card->unreadableBox()->isVisible());
}

TEST(RemindersCard, ControlsFollowTheTextTheCheckboxAndTheTime)
{
    RemindersCardFixture f({});
    RemindersCard &card = *f.card;
    // The first time is an hour ahead, rounded up to five minutes.
    EXPECT_EQ(card.date(), remindersCardAt(2, 11, 5));
    EXPECT_EQ(card.dateButton()->text(), ReminderTimes::label(card.date(), f.now, QTimeZone::utc()));
    EXPECT_TRUE(card.dateButton()->text().startsWith("Today "));
    EXPECT_EQ(card.dateButton()->toolTip(), "Pick the day and time");
    EXPECT_FALSE(card.warningLabel()->isVisible());

    EXPECT_EQ(card.textField()->placeholderText(), "What to remember");
    card.forClaudeBox()->setChecked(true);
    EXPECT_EQ(card.textField()->placeholderText(), "Message for Claude");
    card.forClaudeBox()->setChecked(false);
    EXPECT_EQ(card.textField()->placeholderText(), "What to remember");

    const struct {
        const char *text;
        bool enabled;
    } texts[] = {{"", false}, {"   ", false}, {"Claude:", false}, {"**", false}, {"Call Anna", true}};
    for (const auto &entry : texts) {
        f.type(QString::fromUtf8(entry.text));
        EXPECT_EQ(card.addButton()->isEnabled(), entry.enabled) << entry.text;
    }
    // Return with no reminder text adds nothing.
    f.type(QStringLiteral("  "));
    const QString before = f.file();
    QTest::keyClick(card.textField(), Qt::Key_Return);
    EXPECT_EQ(f.file(), before);

    // A quick time sets the time and nothing else.
    QMenu *quick = card.quickButton()->menu();
    ASSERT_NE(quick, nullptr);
    emit quick->aboutToShow();
    QStringList titles;
    for (QAction *item : quick->actions())
        titles.append(item->text());
    EXPECT_EQ(titles, (QStringList{"In 1 hour", "This evening, 18:00", "Tomorrow, 9:00", "Next Monday, 9:00"}));
    quick->actions()[2]->trigger();
    EXPECT_EQ(card.date(), remindersCardAt(3, 9));
    EXPECT_TRUE(card.dateButton()->text().startsWith("Tomorrow ")) << card.dateButton()->text().toStdString();
    EXPECT_EQ(f.file(), before);
    EXPECT_TRUE(f.rowKeys().isEmpty());

    // A time already passed warns, also when it passes while the card is away.
    f.now = remindersCardAt(3, 9, 30);
    card.hide();
    card.show();
    EXPECT_TRUE(card.warningLabel()->isVisible());
    EXPECT_EQ(card.warningLabel()->text(), "That time has passed. Pick a later one.");
}

TEST(RemindersCard, AddWritesOneCleanLineAndResetsTheFieldAndTime)
{
    RemindersCardFixture f({});
    RemindersCard &card = *f.card;
    QSignalSpy alerts(f.app.state.get(), &AppState::alertChanged);

    // Two pasted lines become one; Return adds.
    card.setDate(remindersCardAt(4, 8, 30));
    f.type(QStringLiteral("Check the build\nthen deploy"));
    QTest::keyClick(card.textField(), Qt::Key_Return);
    EXPECT_TRUE(f.file().contains("- 2030-01-04 08:30 Check the build then deploy\n")) << f.file().toStdString();
    EXPECT_EQ(card.textField()->text(), "");
    EXPECT_EQ(card.date(), remindersCardAt(2, 11, 5));
    EXPECT_EQ(f.rowKeys(), QStringList{"2030-01-04 08:30 Check the build then deploy"});

    // A "Claude:" prefix is only text: without the box the reminder is not for Claude.
    f.type(QStringLiteral("Claude: water the plants"));
    card.addButton()->click();
    EXPECT_TRUE(f.file().contains("- 2030-01-02 11:05 water the plants\n")) << f.file().toStdString();

    // With the box, the line is for Claude, and the box stays on after.
    card.forClaudeBox()->setChecked(true);
    f.type(QStringLiteral("run the tests"));
    card.addButton()->click();
    EXPECT_TRUE(f.file().contains("- 2030-01-02 11:05 Claude: run the tests\n")) << f.file().toStdString();
    EXPECT_TRUE(card.forClaude());

    // A passed time is replaced by the next in-one-hour time, silently.
    card.forClaudeBox()->setChecked(false);
    card.setDate(remindersCardAt(2, 9, 0));
    EXPECT_TRUE(card.warningLabel()->isVisible());
    f.now = remindersCardAt(2, 10, 58);
    f.type(QStringLiteral("late one"));
    card.addButton()->click();
    EXPECT_TRUE(f.file().contains("- 2030-01-02 12:00 late one\n")) << f.file().toStdString();
    EXPECT_FALSE(card.warningLabel()->isVisible());
    EXPECT_EQ(alerts.count(), 0);

    // A folder that is gone: nothing written, nothing said, the field cleared all the same.
    QDir(f.app.data.filePath("app")).removeRecursively();
    f.app.library->refreshFolderAvailability(f.id);
    f.type(QStringLiteral("lost"));
    card.addButton()->click();
    EXPECT_EQ(card.textField()->text(), "");
    EXPECT_EQ(alerts.count(), 0);
}

TEST(RemindersCard, ARowsActionChangesTheListOnlyAfterItReturns)
{
    RemindersCardFixture f({"2030-01-02 12:00 Lunch", "2030-01-03 09:00 Pay rent"});
    QList<ReminderRow *> rows = f.card->rows();
    ASSERT_EQ(rows.size(), 2);
    QPointer<ReminderRow> lunch = rows[0];
    QPointer<ReminderRow> rent = rows[1];

    // Done on the row: the file and cache change at once; the row goes after the turn.
    lunch->doneButton()->click();
    EXPECT_FALSE(f.file().contains("Lunch"));
    ASSERT_TRUE(lunch);
    EXPECT_EQ(f.rowKeys(), QStringList{"2030-01-03 09:00 Pay rent"});
    EXPECT_FALSE(lunch->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(lunch);
    // The other row is the same widget, kept.
    EXPECT_EQ(f.card->rows(), QList<ReminderRow *>{rent.data()});

    // Snoozed from its menu: a new key, so a new row in its place.
    std::unique_ptr<QMenu> menu(rent->makeMenu(nullptr));
    for (QAction *item : menu->actions())
        if (item->text() == u"In 1 Hour")
            item->trigger();
    EXPECT_TRUE(f.file().contains("- 2030-01-03 10:00 Pay rent\n")) << f.file().toStdString();
    EXPECT_EQ(f.rowKeys(), QStringList{"2030-01-03 10:00 Pay rent"});
}

TEST(RemindersCard, ThePopoverEditsTheCardsTime)
{
    RemindersCardFixture f({});
    RemindersCard &card = *f.card;
    card.dateButton()->click();
    ASSERT_TRUE(card.showsPicker());
    ReminderDatePicker *picker = card.picker();
    EXPECT_EQ(picker->anchor(), card.dateButton());
    // An earlier time today warns; Add then stores the next in-one-hour time.
    picker->timeEdit()->setTime(QTime(9, 15));
    EXPECT_EQ(card.date(), remindersCardAt(2, 9, 15));
    EXPECT_TRUE(card.warningLabel()->isVisible());
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_FALSE(card.showsPicker());
    f.type(QStringLiteral("Stand-up"));
    card.addButton()->click();
    EXPECT_TRUE(f.file().contains("- 2030-01-02 11:05 Stand-up\n")) << f.file().toStdString();

    // The button toggles it.
    card.dateButton()->click();
    EXPECT_TRUE(card.showsPicker());
    card.dateButton()->click();
    EXPECT_FALSE(card.showsPicker());
}

// A reminder's text and an unreadable line show their direction controls as marks, each on
// a run of its own; the reminder and the file keep them as written.
TEST(RemindersCard, DirectionControlsShowAsMarksAndStayInTheFile)
{
    const QString spoofed = QString::fromUtf16(u"\u202Etxt.exe\u200F right-to-left task");
    const QString mark = QString::fromUtf16(u"\u27E8U+202E\u27E9");
    RemindersCardFixture f({"2030-01-03 09:00 " + spoofed, "2030-02-30 09:00 " + spoofed});
    const QString before = f.file();
    ASSERT_EQ(f.card->rows().size(), 1);
    const ReminderRow *row = f.card->rows().first();
    const auto *unreadable = f.card->unreadableBox()->findChild<QLabel *>(QStringLiteral("unreadableLine"));
    ASSERT_TRUE(unreadable);
    for (const auto &[where, shown] : {std::pair("reminder", row->shownLines().join(u'\n')),
             std::pair("unreadable line", unreadable->text()), std::pair("its tooltip", unreadable->toolTip())}) {
        EXPECT_TRUE(shown.contains(mark)) << where << ": " << shown.toStdString();
        EXPECT_FALSE(shown.contains(QChar(0x202E))) << where << ": " << shown.toStdString();
    }
    EXPECT_EQ(row->reminder().text, spoofed);
    EXPECT_TRUE(row->accessibleName().startsWith(spoofed));
    EXPECT_EQ(f.file(), before);
    EXPECT_TRUE(before.contains(spoofed));
}
