/*
 * Checks how the status of a scheduled task's run is turned into what its row shows, without
 * creating any row widget. The first test takes each status through the leading mark, the status
 * line, the buttons and the menu, using one table. The second calls look(), which joins these with
 * the schedule item, a possible problem and the facts the buttons ask for. Small helpers flatten
 * buttons and menu items into strings, so a whole row of expectations compares as a list and a
 * failure is readable.
 */
#include "Quorvel/Board/ScheduledTaskRowContent.h"

#include "Quorvel/Style/Style.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::ScheduledTaskRowContent;

namespace {

// The ampersand is deliberate: Qt reads it as a shortcut marker in some labels. The help texts
// here are expected to carry the name exactly as written.
const QString rowProject = QStringLiteral("Atlas & Co");

// A button as one line: its title (or [symbol]), its help after "—" and "(off)" when disabled.
QString describeRowButton(const Button &button)
{
    // A symbol takes precedence over a title, so the button that leaves the line reads
    // "[xmark.circle.fill] — Take it out of the line".
    QString text = button.symbol.isEmpty() ? button.title : "[" + button.symbol + "]";
    if (!button.help.isEmpty())
        text += QStringLiteral(" — ") + button.help;
    if (!button.enabled)
        text += QStringLiteral(" (off)");
    return text;
}

QStringList describeRowButtons(const QList<Button> &buttons)
{
    QStringList texts;
    for (const Button &button : buttons)
        texts << describeRowButton(button);
    return texts;
}

QStringList describeRowMenu(const QList<MenuItem> &items)
{
    QStringList texts;
    // The brackets around the first choice matter: + binds tighter than ?:, so without them the
    // "(off)" suffix would reach the titles but not the divider. As written, a divider that is
    // disabled shows up as a difference too.
    for (const MenuItem &item : items)
        texts << (item.entry == MenuEntry::divider ? QStringLiteral("—") : item.title) + (item.enabled ? "" : " (off)");
    return texts;
}

} // namespace

// One table from a run's status (and what the buttons ask of the state) to everything the
// row chooses by it: the mark of a numbered row, the status line, the buttons with their
// help texts and enabled states, and the menu of a row of today's list.
TEST(ScheduledTaskRowContentTest, StatusChoosesMarkLineButtonsAndMenu)
{
    // The first three fields are the input, the rest the expected result. `mark` holds either the
    // row's number as text or the name of a symbol, and `removable` decides the end of the menu.
    struct Case {
        TaskRunStatus status;
        bool terminalOpen = false;
        bool projectBusy = false;
        const char *mark;
        const char *symbol;
        Tint tint;
        const char *text;
        QStringList buttons;
        bool removable;
    };
    const QString start = "Start — Start Claude with this task in a new terminal of " + rowProject;
    const QString takeOut = QStringLiteral("[xmark.circle.fill] — Take it out of the line");
    const QString show = QStringLiteral("Show — Open its terminal");
    const QString stop = QStringLiteral("Stop — Stop Claude and close its terminal");
    // A busy project turns off only "Start Now" of a waiting run; "Start" and "Start Again" stay
    // enabled. Once a run is done, ended or stopped, "Show" appears only while its terminal is
    // open. From starting to needing the user, a run can be shown and stopped but not removed.
    const Case cases[] = {
        {TaskRunStatus::notStarted, false, false, "3", "circle", Tint::secondary, "Not started", {start}, true},
        // "Start" is never held back by a busy project: the runner puts it first in line.
        {TaskRunStatus::notStarted, true, true, "3", "circle", Tint::secondary, "Not started", {start}, true},
        {TaskRunStatus::waiting, false, false, "3", "hourglass", Tint::secondary, "Waiting in line",
            {"Start Now — Start it now, without waiting in line", takeOut}, true},
        {TaskRunStatus::waiting, false, true, "3", "hourglass", Tint::secondary, "Waiting in line",
            {"Start Now — Another task of " + rowProject + " is running (off)", takeOut}, true},
        {TaskRunStatus::starting, true, true, "3", "ellipsis.circle", Tint::secondary, "Starting Claude…", {show, stop},
            false},
        {TaskRunStatus::working, true, true, "3", "circle.fill", Tint::blue, "Claude is working", {show, stop}, false},
        {TaskRunStatus::ready, true, true, "3", "circle.fill", Tint::green, "Claude answered and waits for you",
            {show, stop}, false},
        {TaskRunStatus::needsYou, true, true, "3", "exclamationmark.circle.fill", Tint::orange, "Needs you",
            {show, stop}, false},
        {TaskRunStatus(TaskRunStatus::needsYou, QStringLiteral("Allow “rm -rf build”?")), true, true, "3",
            "exclamationmark.circle.fill", Tint::orange, "Needs you: Allow “rm -rf build”?", {show, stop}, false},
        {TaskRunStatus::done, true, false, "checkmark.circle.fill", "checkmark", Tint::secondary, "Done", {show}, true},
        {TaskRunStatus::done, false, false, "checkmark.circle.fill", "checkmark", Tint::secondary, "Done", {}, true},
        {TaskRunStatus::ended, true, false, "3", "stop.circle", Tint::secondary, "Ended before it was checked off",
            {"Show", "Start Again"}, true},
        {TaskRunStatus::ended, false, true, "3", "stop.circle", Tint::secondary, "Ended before it was checked off",
            {"Start Again"}, true},
        {TaskRunStatus::stopped, true, false, "3", "stop.circle", Tint::secondary, "Stopped", {"Show", "Start Again"},
            true},
        {TaskRunStatus::stopped, false, false, "3", "stop.circle", Tint::secondary, "Stopped", {"Start Again"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            testing::Message() << int(c.status.kind()) << " open " << c.terminalOpen << " busy " << c.projectBusy);
        // Each case is numbered 3, which is the "3" in the table. Only a finished run gives up its
        // number for a checkmark.
        const LeadingMark mark = leadingMark(3, c.status);
        // The number is read only when there is no symbol, so a mark with neither would break the
        // test here: one of the two has to be set.
        EXPECT_EQ(mark.symbol.isEmpty() ? QString::number(*mark.number) : mark.symbol, QString::fromUtf8(c.mark));
        // The mark stays neutral while the run is going on, even when the status line is blue,
        // green or orange. It turns green only when the task is done.
        EXPECT_EQ(mark.tint, c.status == TaskRunStatus::done ? Tint::green : Tint::secondary);

        const StatusLine line = statusLine(c.status);
        EXPECT_EQ(line.symbol, QString::fromUtf8(c.symbol));
        EXPECT_EQ(line.tint, c.tint);
        EXPECT_EQ(line.text, QString::fromUtf8(c.text));
        // Every symbol is drawn by the style, never left out for a plain stand-in.
        EXPECT_FALSE(symbolIcon(line.symbol, Qt::black).isNull());
        // A numbered mark has no symbol to draw, so "circle.dashed" is checked in its place, the
        // mark that look() gives a row without a number.
        EXPECT_FALSE(
            symbolIcon(mark.symbol.isEmpty() ? QStringLiteral("circle.dashed") : mark.symbol, Qt::black).isNull());

        // The facts are passed as functions, so buttons() can ask for them as it needs them. They
        // capture `c` by reference and must not outlive this pass of the loop.
        const ButtonFacts facts {[&] { return c.terminalOpen; }, [&] { return c.projectBusy; }};
        const QList<Button> shown = buttons(c.status, rowProject, facts);
        EXPECT_EQ(describeRowButtons(shown), c.buttons);
        for (const Button &button : shown) {
            if (!button.symbol.isEmpty()) {
                EXPECT_FALSE(symbolIcon(button.symbol, Qt::black).isNull());
                // A button that shows only a symbol has no title for a screen reader to speak, so
                // it needs a name of its own.
                EXPECT_EQ(button.accessibleName, QStringLiteral("Take it out of the line"));
            }
        }

        // The first item offers the other list: a row of today can move to this week and the
        // reverse. A run that is going on keeps its Remove item, but disabled, and gets a further
        // disabled line that gives the reason.
        QStringList menu {QStringLiteral("Move to This Week"), QStringLiteral("—"),
            c.removable ? QStringLiteral("Remove from Schedule") : QStringLiteral("Remove from Schedule (off)")};
        if (!c.removable)
            menu << QStringLiteral("Stop it first to remove it. (off)");
        EXPECT_EQ(describeRowMenu(menuItems(true, c.status)), menu);
        menu[0] = QStringLiteral("Move to Today");
        EXPECT_EQ(describeRowMenu(menuItems(false, c.status)), menu);
        // Without a list the row belongs to neither today nor this week, so there is nothing to
        // move or remove and the menu is empty.
        EXPECT_TRUE(menuItems(std::nullopt, c.status).isEmpty());
    }
}

TEST(ScheduledTaskRowContentTest, LookShowsItemMarkAndProblem)
{
    ClaudeAdvice::ScheduleItem item;
    item.project = rowProject;
    // The markup is there to show that look() hands the text on literally: the expected task
    // equals the input, tags included.
    item.task = QStringLiteral("Ship <b>1.0</b>");
    item.reasons = {QStringLiteral("Due Friday"), QStringLiteral("Blocks the release")};
    const ButtonFacts facts {[] { return false; }, [] { return false; }};

    Look shown = look(2, item, true, TaskRunStatus::working, std::nullopt, facts);
    // The fields are symbol, number and tint. A working run keeps its number and has an empty
    // symbol.
    EXPECT_EQ(shown.mark, (LeadingMark {QString(), 2, Tint::secondary}));
    EXPECT_EQ(shown.project, rowProject);
    EXPECT_EQ(shown.task, item.task);
    EXPECT_FALSE(shown.taskIsDone);
    EXPECT_EQ(shown.reasons, QStringLiteral("Due Friday\nBlocks the release"));
    EXPECT_FALSE(shown.problem);
    EXPECT_TRUE(shown.hasMenu);

    // A run of an earlier plan: a dashed circle, no menu; the problem shows whatever the status.
    shown = look(std::nullopt, item, std::nullopt, TaskRunStatus::waiting,
        QStringLiteral("Its project folder wasn’t found."), facts);
    EXPECT_EQ(shown.mark, (LeadingMark {QStringLiteral("circle.dashed"), std::nullopt, Tint::secondary}));
    EXPECT_EQ(shown.problem, QStringLiteral("Can’t start: Its project folder wasn’t found."));
    EXPECT_FALSE(shown.hasMenu);

    // The same position 2 as before, but the done status replaces the number with the checkmark
    // and also sets `taskIsDone`.
    shown = look(2, item, false, TaskRunStatus::done, std::nullopt, facts);
    EXPECT_TRUE(shown.taskIsDone);
    EXPECT_EQ(shown.mark.symbol, QStringLiteral("checkmark.circle.fill"));

    // Only a true "added by you" shows; no reasons give no help.
    struct Case {
        std::optional<bool> addedByYou;
        bool shows;
    };
    // An unset value and false are treated alike, so items that do not say who added them show no
    // such label.
    for (const Case &c : {Case {std::nullopt, false}, Case {false, false}, Case {true, true}}) {
        item.addedByYou = c.addedByYou;
        item.reasons.clear();
        shown = look(1, item, true, TaskRunStatus::notStarted, std::nullopt, facts);
        EXPECT_EQ(shown.addedByYou, c.shows);
        EXPECT_TRUE(shown.reasons.isEmpty());
    }

    // Direction controls in the task and its reasons show as marks, each text on its own.
    item.task = QString::fromUtf8("\u202Etxt.exe task");
    item.reasons = {QString::fromUtf8("due \u2067soon"), QStringLiteral("plain")};
    shown = look(1, item, true, TaskRunStatus::notStarted, std::nullopt, facts);
    // The right-to-left override would reorder the characters after it, so it is spelled out as
    // ⟨U+202E⟩. The text is also enclosed in U+2068 and U+2069, which keep its direction from
    // affecting its surroundings.
    EXPECT_EQ(shown.task, QString::fromUtf8("\u2068\u27E8U+202E\u27E9txt.exe task\u2069"));
    // Each reason is treated before they are joined: the first is enclosed and ends before the
    // line break, while "plain" has no control character and stays as it is.
    EXPECT_EQ(shown.reasons, QString::fromUtf8("\u2068due \u27E8U+2067\u27E9soon\u2069\nplain"));
}
