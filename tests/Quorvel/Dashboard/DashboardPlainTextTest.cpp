#include "Quorvel/Dashboard/ClaudeCommandsCard.h"
#include "Quorvel/Dashboard/NumbersCard.h"
#include "Quorvel/Dashboard/RecentCard.h"
#include "Quorvel/Dashboard/StatCard.h"

#include "Quorvel/App/AppStateFixture.h"
#include "support/QStringPrinter.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Whether the widget shows `text` in some label, and every label that holds it takes it as
// plain text.
bool dashboardShowsLiterally(const QWidget &widget, const QString &text)
{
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
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString subject = QStringLiteral("<b>x</b> & y");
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
    EXPECT_EQ(numbers.tiles()[3]->detail(), subject);
    EXPECT_TRUE(dashboardShowsLiterally(numbers, subject));

    ClaudeCommandsCard commands(state);
    commands.resize(500, 300);
    commands.show();
    commands.setData({session}, now);
    ASSERT_EQ(commands.rowWidgets().size(), 1);
    const auto *line = commands.rowWidgets()[0]->findChild<QLineEdit *>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), QStringLiteral("echo \"<i>1</i>\" && ls"));
    // The tooltip shows the two lines as written, its markup escaped.
    const QString toolTip = commands.rowWidgets()[0]->toolTip();
    EXPECT_TRUE(toolTip.contains(QStringLiteral("&lt;i&gt;1&lt;/i&gt;"))) << toolTip.toStdString();
    EXPECT_TRUE(toolTip.contains(QStringLiteral("&amp;&amp;"))) << toolTip.toStdString();
    EXPECT_TRUE(toolTip.contains(QStringLiteral("<br>"))) << toolTip.toStdString();
}
