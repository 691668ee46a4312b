// The Scheduled page's add bar offscreen over real project folders: which projects it
// offers, which one it chooses and remembers, adding a task to the file and the plan, the
// failed add's message, and the add that outlives its bar.
#include "../App/AppStateFixture.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Board/AddTaskBar.h"
#include "Quorvel/Main/SegmentedPicker.h"
#include "Quorvel/Style/PlainText.h"

#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/WidgetParts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Projects in temporary folders, each with a QUORVEL.md (or none) scanned into the insights
// store, and a bar shown in a window of its own.
struct AddBarFixture {
    // The bar is declared after the app fixture and so destroyed before it, while the state it was
    // built over still exists.
    AppStateFixture app;
    AppState *state = nullptr;
    std::unique_ptr<AddTaskBar> bar;

    // Settings written before the state reads them.
    explicit AddBarFixture(const std::optional<QString> &remembered = std::nullopt)
    {
        // Without a value the key is not written at all, which is a different start from a stored
        // text that names no project.
        if (remembered)
            app.settings->setString("scheduled.addProject", *remembered);
        state = &app.make();
    }

    // A project of that name; with a file, its QUORVEL.md lists `next` under Next. Scanned.
    QUuid addProject(const QString &name, bool withFile = true, const QStringList &next = {"first"})
    {
        const QString folder = app.data.mkdir(name);
        const QUuid id = app.library->addProject(folder).projectID;
        app.library->updateProject(id, [&](Project &project) { project.name = name; });
        if (withFile) {
            // With the default list the file has an empty Now, "- [ ] first" under Next and an
            // empty Done, so an added task has a section to go into.
            QByteArray text = "# " + name.toUtf8() + "\n\n## Now\n\n## Next\n";
            for (const QString &task : next)
                text += "- [ ] " + task.toUtf8() + "\n";
            text += "\n## Done\n";
            app.data.write(name + "/QUORVEL.md", text);
        }
        // A file on disk is not enough for the bar to offer the project; the scan result has to be
        // in the insights store first.
        rescan(id);
        return id;
    }
    void rescan(const QUuid &id) { EXPECT_TRUE(finish(state->scanInsights(project(id), true))); }
    Project project(const QUuid &id) const { return *app.library->project(id); }
    QString file(const QString &name) const { return QString::fromUtf8(app.data.read(name + "/QUORVEL.md")); }

    AddTaskBar &show(const std::optional<QUuid> &boardProject = std::nullopt)
    {
        bar = std::make_unique<AddTaskBar>(*state, boardProject);
        bar->resize(700, 80);
        bar->show();
        // The window is made active so that the focus and key presses the tests send reach its
        // fields.
        QApplication::setActiveWindow(bar.get());
        settle();
        return *bar;
    }
    void settle() const
    {
        // Queued signals are delivered first, then the bar is made to apply what they left
        // pending. Before show() there is no bar, and only the events are run.
        QApplication::processEvents();
        if (bar)
            bar->flush();
    }
    bool waitForAdd() const
    {
        // Needs a bar: call it only after show() and before the bar is reset.
        return waitUntil([&] { return !bar->isAdding(); });
    }

    QStringList offeredNames() const
    {
        QStringList names;
        for (const Project &project : bar->projects())
            names.append(project.name);
        return names;
    }
    QStringList pickerEntries() const
    {
        QStringList entries;
        // Reads the entries as displayed, so unlike offeredNames() it includes the prompt shown
        // when no project is chosen.
        for (int index = 0; index < bar->projectPicker()->count(); ++index)
            entries.append(bar->projectPicker()->itemText(index));
        return entries;
    }
    std::optional<QString> remembered() const { return app.settings->stringValue("scheduled.addProject"); }
    // The user picks the entry of that text.
    void pick(const QString &entry) const
    {
        QComboBox *picker = bar->projectPicker();
        const int index = picker->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        picker->setCurrentIndex(index);
        // Qt emits activated only for a user's own choice, not for setCurrentIndex, so the signal
        // is sent by hand to stand for the click.
        emit picker->activated(index);
    }
    QStringList planned() const
    {
        QStringList tasks;
        // There may be no schedule before the first task is planned; the list is then empty. The
        // prefix tells which of the two lists a task landed in.
        if (const auto &schedule = state->advice().schedule()) {
            for (const ClaudeAdvice::ScheduleItem &item : schedule->plan.today)
                tasks << "today: " + item.task;
            for (const ClaudeAdvice::ScheduleItem &item : schedule->plan.week)
                tasks << "week: " + item.task;
        }
        return tasks;
    }
};

// Belongs to no library and has no folder, which is enough for the rules that take their input as
// arguments.
Project addBarProject(const QString &name, ProjectStatus status)
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = name;
    project.status = status;
    return project;
}

TEST(AddTaskBar, OffersOpenProjectsWithAUsableFolderAndAScannedFile)
{
    // The rows from "shipped" on each change one thing from the "active" row, so a wrong answer
    // points at the status, the folder or the scan. A moved folder still counts as usable.
    const struct {
        const char *name;
        ProjectStatus status;
        FolderAvailability availability;
        bool scannedFile;
        bool offered;
    } cases[] = {
        {"active", ProjectStatus::active, FolderAvailability::available(), true, true},
        {"idea", ProjectStatus::idea, FolderAvailability::available(), true, true},
        {"planning", ProjectStatus::planning, FolderAvailability::available(), true, true},
        {"paused", ProjectStatus::paused, FolderAvailability::available(), true, true},
        {"moved", ProjectStatus::active, FolderAvailability::moved("/elsewhere/Atlas"), true, true},
        {"shipped", ProjectStatus::shipped, FolderAvailability::available(), true, false},
        {"archived", ProjectStatus::archived, FolderAvailability::available(), true, false},
        {"missing", ProjectStatus::active, FolderAvailability::missing(), true, false},
        {"not a folder", ProjectStatus::active, FolderAvailability::notADirectory(), true, false},
        {"unreadable", ProjectStatus::active, FolderAvailability::unreadable("Permission denied"), true, false},
        {"no file found", ProjectStatus::active, FolderAvailability::available(), false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AddTaskBar::offers(addBarProject("Atlas", c.status), c.availability, c.scannedFile), c.offered)
            << c.name;

    // The same over real folders, in library order.
    AddBarFixture fixture;
    fixture.addProject("Atlas");
    const QUuid shipped = fixture.addProject("Beacon");
    fixture.app.library->updateProject(shipped, [](Project &p) { p.status = ProjectStatus::shipped; });
    fixture.addProject("Comet", false);
    const QUuid gone = fixture.addProject("Dune");
    const QUuid notAFolder = fixture.addProject("Ember");
    fixture.addProject("Fable");
    // Goes to the library directly instead of through addProject(), which would scan: the file
    // exists, but no scan has seen it yet.
    const QUuid unscanned = fixture.app.library->addProject(fixture.app.data.mkdir("Grove")).projectID;
    fixture.app.data.write("Grove/QUORVEL.md", "## Next\n- [ ] first\n");
    ASSERT_TRUE(QDir(fixture.project(gone).folderPath).removeRecursively());
    ASSERT_TRUE(QDir(fixture.project(notAFolder).folderPath).removeRecursively());
    // Possible only after the folder is removed, since the file takes the same path.
    fixture.app.data.write("Ember", "a file where the folder was");
    // Availability is kept by the library, so the changes made on disk above count only after this
    // refresh.
    fixture.app.library->refreshFolderAvailability();
    AddTaskBar &bar = fixture.show();
    EXPECT_EQ(fixture.offeredNames(), QStringList({"Atlas", "Fable"}));
    EXPECT_EQ(fixture.pickerEntries(), QStringList({"Atlas", "Fable"}));

    // A scan that finds the file offers the project from then on.
    fixture.rescan(unscanned);
    fixture.settle();
    // Atlas, Fable and now Grove; the bar takes the change in without being shown again.
    EXPECT_EQ(bar.projects().size(), 3);
}

TEST(AddTaskBar, ThePreferredProjectIsTheFilterThenTheRememberedThenTheFirst)
{
    const Project a = addBarProject("A", ProjectStatus::active);
    const Project b = addBarProject("B", ProjectStatus::active);
    const Project c = addBarProject("C", ProjectStatus::active);
    // Stands for a project that is not in the offered list, as a filter or remembered id can be.
    const QUuid other = QUuid::createUuid();
    const QList<Project> offered {a, b, c};
    const struct {
        const char *name;
        std::optional<QUuid> board;
        std::optional<QUuid> last;
        QList<Project> offered;
        std::optional<QUuid> chosen;
    } cases[] = {
        {"the filter over the remembered", c.id, b.id, offered, c.id},
        {"a filter not offered", other, b.id, offered, b.id},
        {"nothing remembered", std::nullopt, std::nullopt, offered, a.id},
        {"neither offered", other, other, offered, a.id},
        {"the remembered alone", std::nullopt, c.id, offered, c.id},
        {"nothing offered", a.id, a.id, {}, std::nullopt},
    };
    // The order is the filter, then the remembered project, then the first offered, and an id
    // missing from the list is passed over. With an unknown filter and B remembered the answer is
    // B; with both unknown it is A; with an empty list there is none.
    for (const auto &k : cases)
        EXPECT_EQ(AddTaskBar::preferredProject(k.board, k.last, k.offered), k.chosen) << k.name;
}

TEST(AddTaskBar, ChoosesWhenShownAndOnEachNewFilterAndRemembersEveryChoice)
{
    AddBarFixture fixture;
    const QUuid atlas = fixture.addProject("Atlas");
    const QUuid beacon = fixture.addProject("Beacon");
    const QUuid comet = fixture.addProject("Comet");
    // Set before the bar exists, so the remembered project and the filter compete in its very
    // first choice.
    fixture.state->setScheduledAddProject(beacon);

    // The filter wins over the remembered project, and is remembered in turn.
    AddTaskBar &bar = fixture.show(comet);
    EXPECT_EQ(bar.projectID(), comet);
    EXPECT_EQ(fixture.remembered(), uuidText(comet));
    EXPECT_EQ(fixture.pickerEntries(), QStringList({"Atlas", "Beacon", "Comet"})) << "no empty entry once chosen";
    EXPECT_EQ(bar.projectPicker()->currentText(), "Comet");

    bar.setBoardProject(atlas);
    EXPECT_EQ(bar.projectID(), atlas);
    EXPECT_EQ(fixture.remembered(), uuidText(atlas));

    // The user's pick stands until the next choice, and is remembered.
    fixture.pick("Beacon");
    EXPECT_EQ(bar.projectID(), beacon);
    EXPECT_EQ(fixture.remembered(), uuidText(beacon));
    fixture.addProject("Dune");
    fixture.settle();
    EXPECT_EQ(bar.projectID(), beacon) << "a new offered project leaves a chosen one alone";

    // A filter that is not offered falls back to the remembered project.
    bar.setBoardProject(QUuid::createUuid());
    // Beacon is not the first offered project, so this answer can only come from the remembered
    // pick and not from the last fallback, which would give Atlas.
    EXPECT_EQ(bar.projectID(), beacon);

    // The chosen project stops being offered: the bar chooses again.
    fixture.app.library->updateProject(beacon, [](Project &p) { p.status = ProjectStatus::archived; });
    fixture.settle();
    // Neither the unknown filter nor the archived Beacon is offered now, so the first in library
    // order is taken.
    EXPECT_EQ(bar.projectID(), atlas);
    EXPECT_EQ(fixture.remembered(), uuidText(atlas));
    QFile::remove(fixture.project(atlas).folderPath + "/QUORVEL.md");
    // The store still holds the old result until this scan finds the file gone; only then does
    // Atlas drop out and leave Comet first.
    fixture.rescan(atlas);
    fixture.settle();
    EXPECT_EQ(bar.projectID(), comet);

    // Coming on screen again chooses again, over the user's pick.
    bar.setBoardProject(comet);
    // Dune differs from the filter, so the next showing has something to overrule.
    fixture.pick("Dune");
    EXPECT_NE(bar.projectID(), comet);
    bar.hide();
    bar.show();
    EXPECT_EQ(bar.projectID(), comet);
    EXPECT_EQ(bar.projectPicker()->currentText(), "Comet");
}

TEST(AddTaskBar, WithoutAUsableRememberedProjectTheFirstOfferedIsChosenAndRemembered)
{
    // None of the three leads to a project: a text without an id, a name where an id belongs, and
    // a fresh id that no project has.
    for (const QString &remembered : {QString(), QStringLiteral("Atlas"), QUuid::createUuid().toString()}) {
        AddBarFixture fixture(remembered);
        const QUuid untitled = fixture.addProject("Untitled");
        // The name is cleared afterwards because addProject() also uses it for the folder. The
        // picker then shows a substitute title, while the choice still goes by id.
        fixture.app.library->updateProject(untitled, [](Project &p) { p.name.clear(); });
        fixture.addProject("Beacon");
        AddTaskBar &bar = fixture.show();
        EXPECT_EQ(bar.projectID(), untitled) << remembered.toStdString();
        EXPECT_EQ(fixture.remembered(), uuidText(untitled)) << remembered.toStdString();
        EXPECT_EQ(fixture.pickerEntries(), QStringList({"Untitled Project", "Beacon"}));
    }
}

TEST(AddTaskBar, WithNothingOfferedThePickerAsksForAProjectAndNothingAdds)
{
    AddBarFixture fixture;
    // Scanned but without a file, so the library has a project and the bar still has none to
    // offer.
    const QUuid atlas = fixture.addProject("Atlas", false);
    AddTaskBar &bar = fixture.show();
    EXPECT_EQ(bar.projectID(), std::nullopt);
    EXPECT_EQ(fixture.pickerEntries(), QStringList {"Choose a Project"});
    EXPECT_EQ(fixture.remembered(), std::nullopt) << "no choice, nothing remembered";

    QTest::keyClicks(bar.taskField(), "Write the docs");
    EXPECT_FALSE(bar.addButton()->isEnabled());
    // With no project chosen, Return does not even start an add, so there is no message and the
    // typed text stays.
    QTest::keyClick(bar.taskField(), Qt::Key_Return);
    EXPECT_FALSE(bar.isAdding());
    EXPECT_EQ(bar.problem(), std::nullopt);
    EXPECT_EQ(bar.text(), "Write the docs");

    // Once a scan finds the file, the list changes and the project is chosen.
    fixture.app.data.write("Atlas/QUORVEL.md", "## Next\n");
    fixture.rescan(atlas);
    fixture.settle();
    EXPECT_EQ(bar.projectID(), atlas);
    EXPECT_EQ(fixture.pickerEntries(), QStringList {"Atlas"});
    // The text typed earlier is still in the field, so choosing the project is all that was
    // missing for the button.
    EXPECT_TRUE(bar.addButton()->isEnabled());
    EXPECT_EQ(
        bar.addButton()->toolTip(), plainToolTip("Add it under Next in the project’s QUORVEL.md, and to the schedule"));
}

TEST(AddTaskBar, AddIsUsableForTextBeyondSpacesAndTabs)
{
    AddBarFixture fixture;
    fixture.addProject("Atlas");
    AddTaskBar &bar = fixture.show();
    const struct {
        QString text;
        bool enabled;
    } cases[] = {
        {"", false},
        {" \t  \t", false},
        {"a", true},
        {" \t a \t", true},
        // Only spaces and tabs are trimmed: other white space is left to the state's rule.
        {"\u00A0", true},
        {"\u2003", true},
    };
    for (const auto &c : cases) {
        bar.taskField()->setText(c.text);
        // Read straight after setText, with no settle(): the button has to follow the text at
        // once.
        EXPECT_EQ(bar.addButton()->isEnabled(), c.enabled) << c.text.toStdString();
    }
}

TEST(AddTaskBar, AddingWritesUnderNextAndIntoThePlanOnceAtATime)
{
    AddBarFixture fixture;
    fixture.addProject("Atlas");
    AddTaskBar &bar = fixture.show();
    // Kept to prove that a refused add leaves the file exactly as it was.
    const QString before = fixture.file("Atlas");

    // Return with an empty text still asks the state, whose message shows under the row.
    bar.taskField()->setFocus();
    QTest::keyClick(bar.taskField(), Qt::Key_Return);
    // The refusal arrives through the event loop too, so the message can be read only after the
    // add has ended.
    ASSERT_TRUE(fixture.waitForAdd());
    EXPECT_EQ(bar.problem(), "The task must be one line of plain text, up to 200 characters.");
    EXPECT_TRUE(widgetPartShows(bar, "problem"));
    EXPECT_EQ(bar.problemText()->text(), *bar.problem());

    // A failed add keeps the text for correction; nothing is written.
    bar.taskField()->setText(QString(201, 'x'));
    bar.addButton()->click();
    ASSERT_TRUE(fixture.waitForAdd());
    EXPECT_EQ(bar.text(), QString(201, 'x'));
    EXPECT_EQ(fixture.file("Atlas"), before);
    EXPECT_TRUE(fixture.planned().isEmpty());

    // This Week, from the picker with Return: the text goes in trimmed; while the add runs,
    // the button is off and further adds do nothing.
    bar.whenPicker()->segmentButton(1)->click();
    EXPECT_FALSE(bar.today());
    bar.taskField()->setText("  Write the docs\t");
    bar.projectPicker()->setFocus();
    // Return on the picker acts like the button, so it works here because the button is enabled.
    QTest::keyClick(bar.projectPicker(), Qt::Key_Return);
    // The add is marked as running before the key press returns, which is what shuts out the
    // attempts below.
    ASSERT_TRUE(bar.isAdding());
    EXPECT_FALSE(bar.addButton()->isEnabled());
    EXPECT_EQ(bar.problem(), "The task must be one line of plain text, up to 200 characters.")
        << "the message stays until the add finishes";
    // Text changed during the add is not part of it: "Write the docs" is what gets written, and
    // the success then clears the field, "Second" included.
    bar.taskField()->setText("Second");
    bar.add();
    QTest::keyClick(bar.taskField(), Qt::Key_Return);
    ASSERT_TRUE(fixture.waitForAdd());
    EXPECT_EQ(bar.problem(), std::nullopt);
    EXPECT_FALSE(widgetPartShows(bar, "problem"));
    EXPECT_EQ(bar.text(), QString()) << "a success empties the field";
    // The file is parsed again rather than compared as text, so the check is on the tasks under
    // Next and their order: the new one comes after "first".
    const QuorvelFile file = QuorvelFile::parse(fixture.file("Atlas"));
    QStringList next;
    for (const QuorvelFile::Item &item : file.upcoming())
        next.append(item.text);
    EXPECT_EQ(next, QStringList({"first", "Write the docs"}));
    EXPECT_EQ(fixture.planned(), QStringList {"week: Write the docs"});

    // Return on the picker with an empty text is the disabled button's key: nothing.
    bar.projectPicker()->setFocus();
    // In the text field the same key with the same empty text does ask the state and shows its
    // message; from the picker no add starts.
    QTest::keyClick(bar.projectPicker(), Qt::Key_Return);
    EXPECT_FALSE(bar.isAdding());
    EXPECT_EQ(bar.problem(), std::nullopt);
}

TEST(AddTaskBar, TheBarMayGoWhileItsAddRuns)
{
    AddBarFixture fixture;
    fixture.addProject("Atlas");
    AddTaskBar &bar = fixture.show();
    bar.taskField()->setText("Ship it");
    bar.add();
    ASSERT_TRUE(bar.isAdding());
    // Connected after the fixture's own scan, so a recorded signal can only come from the scan
    // that the add causes.
    QSignalSpy scanned(&fixture.state->insights(), &InsightsStore::byPathChanged);
    // Destroys the bar in the middle of its add; the state goes on with the work and must not
    // depend on the bar for it.
    fixture.bar.reset();

    // The forced scan lands, and the answer that follows finds no bar.
    ASSERT_TRUE(waitUntil([&] { return !scanned.isEmpty(); }));
    // The scan's signal comes before the add's answer, so the event loop runs on to let that
    // answer arrive with the bar gone.
    runEventLoop(200);
    // The when picker was never touched, so the task goes to today. Both the plan and the file
    // must have it although nobody was left to hear the result.
    EXPECT_EQ(fixture.planned(), QStringList {"today: Ship it"});
    EXPECT_TRUE(fixture.file("Atlas").contains("- [ ] Ship it\n"));
}

} // namespace
