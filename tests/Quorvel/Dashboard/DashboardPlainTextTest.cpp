/*
 * Checks that text from commits, sessions, plans and folders reaches the dashboard's widgets as
 * plain characters. The first test feeds markup, ampersands and a line break to three cards and
 * looks at their labels, line edit and tooltip. The second runs a table of widgets, each built on
 * a fixture of its own from text with direction controls, and gathers what their children show. It
 * also compares the values kept behind the display, since marks belong to the display and must not
 * get into stored data.
 */
#include "Quorvel/Dashboard/ClampedLabel.h"
#include "Quorvel/Dashboard/ClaudeCommandsCard.h"
#include "Quorvel/Dashboard/DashboardHeader.h"
#include "Quorvel/Dashboard/FoldersCard.h"
#include "Quorvel/Dashboard/NextStepRow.h"
#include "Quorvel/Dashboard/NumbersCard.h"
#include "Quorvel/Dashboard/PlanTaskRow.h"
#include "Quorvel/Dashboard/RecentCard.h"
#include "Quorvel/Dashboard/StatCard.h"

#include "PlanDashboardFixture.h"
#include "Quorvel/App/AppStateFixture.h"
#include "support/QStringPrinter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Whether the widget shows `text` in some label, and every label that holds it takes it as
// plain text.
bool dashboardShowsLiterally(const QWidget &widget, const QString &text)
{
    // Stays false when no label holds the text, so a card that drops or shortens it fails as well.
    // One label with another format is enough to fail, even if others are plain.
    bool found = false;
    for (const QLabel *label : widget.findChildren<QLabel *>()) {
        if (!label->text().contains(text))
            continue;
        if (label->textFormat() != Qt::PlainText)
            return false;
        found = true;
    }
    return found;
}

} // namespace

TEST(DashboardPlainTextTest, CommitSubjectsAndCommandsShowLiterally)
{
    test::AppStateFixture app;
    AppState &state = app.make();
    // Handed to the cards together with the data, so the ages they work out do not depend on a
    // second reading of the clock.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString subject = QStringLiteral("<b>x</b> & y");
    // Holds quotes, markup, ampersands and a newline, so that one command covers both the
    // single-line field and the tooltip.
    const QString command = QStringLiteral("echo \"<i>1</i>\" &&\nls");

    GitCommit commit;
    commit.hash = QString(40, u'b');
    commit.subject = subject;
    commit.date = now.addSecs(-120);
    ClaudeSession session;
    session.id = QStringLiteral("s1");
    session.title = QStringLiteral("<img src=x>");
    session.lastActivityAt = now.addSecs(-60);
    session.recentCommands = {{QStringLiteral("s1"), 0, command, std::nullopt, now.addSecs(-60)}};

    RecentCard recent(state);
    recent.resize(500, 300);
    recent.show();
    recent.setData({commit}, {session}, now);
    EXPECT_TRUE(dashboardShowsLiterally(recent, subject));
    EXPECT_TRUE(dashboardShowsLiterally(recent, session.title));

    Project project;
    project.id = QUuid::createUuid();
    project.folderPath = app.data.mkdir("Atlas");
    NumbersCard numbers(state, project);
    numbers.resize(1000, 200);
    numbers.show();
    DashboardState data;
    data.commits = {commit};
    numbers.setData(data, now);
    // The fourth tile is about the latest commit and has its subject as detail.
    EXPECT_EQ(numbers.tiles()[3]->detail(), subject);
    EXPECT_TRUE(dashboardShowsLiterally(numbers, subject));

    ClaudeCommandsCard commands(state);
    commands.resize(500, 300);
    commands.show();
    commands.setData({session}, now);
    // Guards the access to the first row in the lines below.
    ASSERT_EQ(commands.rowWidgets().size(), 1);
    const auto *line = commands.rowWidgets()[0]->findChild<QLineEdit *>();
    ASSERT_TRUE(line);
    // The field has a single line, so the newline after && turns into a space.
    EXPECT_EQ(line->text(), QStringLiteral("echo \"<i>1</i>\" && ls"));
    // The tooltip shows the two lines as written, its markup escaped.
    const QString toolTip = commands.rowWidgets()[0]->toolTip();
    // Tooltips can hold rich text, so the command is escaped for them: <i> becomes &lt;i&gt;, &&
    // becomes &amp;&amp;, and the newline becomes <br>.
    EXPECT_TRUE(toolTip.contains(QStringLiteral("&lt;i&gt;1&lt;/i&gt;"))) << toolTip.toStdString();
    EXPECT_TRUE(toolTip.contains(QStringLiteral("&amp;&amp;"))) << toolTip.toStdString();
    EXPECT_TRUE(toolTip.contains(QStringLiteral("<br>"))) << toolTip.toStdString();
}

// Names, descriptions, tasks, next steps, commit subjects and folder names show their
// direction controls as marks, each on a run of its own; what the library keeps stays as
// written.
TEST(DashboardPlainTextTest, DirectionControlsShowAsMarksAndStayStored)
{
    // U+202E overrides the direction to right-to-left, so a display that obeyed it would run the
    // letters of txt.exe backwards. U+200F is the invisible right-to-left mark.
    const QString spoofed = QString::fromUtf16(u"\u202Etxt.exe\u200F right-to-left task");
    const QString mark = QString::fromUtf16(u"\u27E8U+202E\u27E9");
    struct Shown {
        std::unique_ptr<QWidget> widget;
        // What the library or the widget keeps, which stays as written.
        QStringList stored;
    };
    struct Case {
        const char *where;
        // Builds the widget on the fixture it is given, which must outlive the widget.
        std::function<Shown(test::PlanDashboardFixture &)> make;
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    GitCommit commit;
    commit.hash = QString(40, u'c');
    commit.subject = spoofed;
    commit.date = now.addSecs(-120);
    const Case cases[] = {
        {"header",
            [&](test::PlanDashboardFixture &f) {
                // The library is changed first, since the header takes the project in its
                // constructor.
                f.app.library->updateProject(f.id, [&](Project &project) {
                    project.name = spoofed;
                    project.summary = spoofed;
                });
                return Shown {std::make_unique<DashboardHeader>(f.state(), f.project()),
                    {f.project().name, f.project().summary}};
            }},
        {"next step",
            [&](test::PlanDashboardFixture &f) {
                auto row = std::make_unique<NextStepRow>(
                    f.state(), f.project(), NextStep {NextStep::Kind::of(NextStep::Kind::Case::planned), spoofed, spoofed});
                // Copied before the row is moved into the result: a braced list is evaluated from
                // left to right, so reading the row there would meet an empty pointer.
                const QStringList stored {row->titleLabel()->fullText(), row->detailLabel()->fullText()};
                return Shown {std::move(row), stored};
            }},
        {"plan task",
            [&](test::PlanDashboardFixture &f) {
                auto row = std::make_unique<PlanTaskRow>(f.state(), f.project(), QuorvelFile::Section::now,
                    QuorvelFile::Item {spoofed, true, false, 4}, QStringLiteral("circle"), DashboardTint::accent);
                const QStringList stored {row->textLabel()->fullText()};
                return Shown {std::move(row), stored};
            }},
        {"recent commit",
            [&](test::PlanDashboardFixture &f) {
                auto card = std::make_unique<RecentCard>(f.state());
                card->setData({commit}, {}, now);
                // Nothing to compare as stored, so just the displayed text is checked for this
                // card.
                return Shown {std::move(card), {}};
            }},
        {"latest commit tile",
            [&](test::PlanDashboardFixture &f) {
                auto card = std::make_unique<NumbersCard>(f.state(), f.project());
                DashboardState data;
                data.commits = {commit};
                card->setData(data, now);
                return Shown {std::move(card), {}};
            }},
        {"folder",
            [&](test::PlanDashboardFixture &f) {
                // Makes a real folder whose name holds the controls and adds it to the project as
                // its second.
                f.app.library->addFolder(f.app.data.mkdir(QStringLiteral("home/Projects/") + spoofed), f.id);
                const QList<ProjectFolder> folders = f.project().folders();
                // With any other number of folders the stored name is empty, so the comparison
                // fails in place of an index out of range.
                return Shown {std::make_unique<FoldersCard>(f.state(), f.project()),
                    {folders.size() == 2 ? folders[1].name : QString()}};
            }},
    };
    for (const Case &c : cases) {
        // Declared before the widget, so it is destroyed after it; a fresh one also keeps a case's
        // library changes out of the next.
        test::PlanDashboardFixture fixture;
        Shown shown = c.make(fixture);
        shown.widget->resize(900, 400);
        shown.widget->show();
        // Lets pending layout and paint events run before the texts are read.
        QApplication::processEvents();
        QString texts;
        for (const QWidget *child : shown.widget->findChildren<QWidget *>()) {
            // Asks whether the label would show along with the widget, which leaves out labels
            // hidden inside it.
            if (const auto *label = qobject_cast<const QLabel *>(child); label && label->isVisibleTo(shown.widget.get()))
                texts += label->text() + u'|';
            // Tooltips count even on hidden children. The separator keeps two neighbouring texts
            // from forming a match together.
            texts += child->toolTip() + u'|';
        }
        EXPECT_TRUE(texts.contains(mark)) << c.where << ": " << texts.toStdString();
        // One raw override anywhere fails the case, even if the mark appears elsewhere.
        EXPECT_FALSE(texts.contains(QChar(0x202E))) << c.where << ": " << texts.toStdString();
        for (const QString &stored : std::as_const(shown.stored))
            EXPECT_EQ(stored, spoofed) << c.where;
    }
}
