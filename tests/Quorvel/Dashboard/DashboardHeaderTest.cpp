/*
 * Checks the header of a project's dashboard, from the rules that choose its name and description
 * to its status menu, details sheet and clamped text. A PlanDashboardFixture supplies the library,
 * the app state, a project folder and a recording desktop. Tests change the library or QUORVEL.md,
 * then hand the project and its scan to setData and read the widgets. Choices in the status menu
 * go the other way, from the header into the library and, where there is a parsed project file,
 * into that file.
 */
#include "PlanDashboardFixture.h"

#include "Quorvel/Dashboard/ClampedLabel.h"
#include "Quorvel/Dashboard/DashboardHeader.h"
#include "Quorvel/Dashboard/DetailsSheet.h"
#include "Quorvel/Dashboard/StatusMenu.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Keeps the order of the menu, so a comparison with a list checks the sequence as well as the
// entries.
QStringList dashboardHeaderMenuTexts(QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text());
    return texts;
}

// Picks a status without popping the menu up: it builds the menu, finds the action by its exact
// text and triggers it. A text that matches no action does nothing, so callers have to check the
// effect.
void dashboardHeaderChoose(StatusMenu &menu, const QString &status)
{
    // Made without a parent, so nothing else deletes the menu and the unique_ptr has to own it.
    std::unique_ptr<QMenu> items(menu.makeMenu(nullptr));
    for (QAction *action : items->actions())
        if (action->text() == status)
            action->trigger();
}

} // namespace

TEST(DashboardHeaderTest, NameAndDescriptionRules)
{
    // An unset scanDescription means the scan found none, while a set but empty QString means it
    // found an empty one. An unset expectedDescription means that there is no line to show.
    struct Case {
        const char *name;
        const char *summary;
        bool scanned;
        std::optional<QString> scanDescription;
        QString expectedName;
        std::optional<QString> expectedDescription;
    };
    const std::vector<Case> cases {
        {"Atlas", "From the library", false, std::nullopt, "Atlas", "From the library"},
        {"", "From the library", true, std::nullopt, "Untitled Project", "From the library"},
        {"Atlas", "From the library", true, "From the README", "Atlas", "From the README"},
        {"Atlas", "", true, "From the README", "Atlas", "From the README"},
        // Neither: no line at all, not an empty one.
        {"Atlas", "", true, std::nullopt, "Atlas", std::nullopt},
        {"Atlas", "", false, std::nullopt, "Atlas", std::nullopt},
        // A scan that found an empty description leaves the library's text.
        {"Atlas", "From the library", true, QString(), "Atlas", "From the library"},
    };
    for (const Case &c : cases) {
        Project project;
        project.name = QString::fromUtf8(c.name);
        project.summary = QString::fromUtf8(c.summary);
        ProjectInsights insights;
        insights.description = c.scanDescription;
        EXPECT_EQ(dashboardHeaderName(project), c.expectedName);
        // A null pointer stands for a project that has not been scanned, which differs from a scan
        // without a description.
        EXPECT_EQ(dashboardHeaderDescription(project, c.scanned ? &insights : nullptr), c.expectedDescription)
            << c.name << " / " << c.summary;
    }
}

TEST(DashboardHeaderTest, ShowsTheProjectAndItsScanAsPlainText)
{
    PlanDashboardFixture fixture;
    fixture.app.library->updateProject(fixture.id, [](Project &project) {
        project.name = QStringLiteral("<i>Atlas</i> & Co");
        project.summary = QStringLiteral("The library’s words");
    });
    DashboardHeader header(fixture.state(), fixture.project());
    header.resize(900, 300);
    // isVisible is true only once the window itself is shown, so without this the description
    // check below would fail and the chip check would prove nothing.
    header.show();

    // Before the first scan: the summary, no chips.
    EXPECT_EQ(static_cast<ElidedLabel *>(header.nameLabel())->fullText(), "<i>Atlas</i> & Co");
    // A QLabel left on its automatic format would take the <i> for markup and show the name in
    // italics, without the tags.
    EXPECT_EQ(header.nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(header.descriptionLabel()->isVisible());
    EXPECT_EQ(header.descriptionLabel()->text(), "The library’s words");
    EXPECT_FALSE(header.chips()->isVisible());
    EXPECT_EQ(header.pathLabel()->text(), "~/Projects/atlas");

    ProjectInsights insights;
    insights.description = QStringLiteral("<b>Maps</b> & routes");
    insights.technologies = {QStringLiteral("<img src=x>"), QStringLiteral("C++ & Qt")};
    // The scan's description now replaces the library's, and its technologies become chips in
    // their given order.
    header.setData(fixture.project(), insights);
    EXPECT_EQ(header.descriptionLabel()->text(), "<b>Maps</b> & routes");
    EXPECT_EQ(header.descriptionLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(header.chips()->isVisible());
    EXPECT_EQ(header.chipTexts(), (QStringList {"<img src=x>", "C++ & Qt"}));
    // Grabbing renders the header, so the painting code runs with markup in the chips.
    EXPECT_FALSE(header.grab().isNull());

    // No technologies: no chip row; no description anywhere: no description line.
    fixture.app.library->updateProject(fixture.id, [](Project &project) {
        // Both sources of a description have to be empty before the line goes away, so the summary
        // is cleared here and the scan below brings none.
        project.name.clear();
        project.summary.clear();
    });
    header.setData(fixture.project(), ProjectInsights {});
    EXPECT_EQ(static_cast<ElidedLabel *>(header.nameLabel())->fullText(), "Untitled Project");
    EXPECT_FALSE(header.chips()->isVisible());
    EXPECT_TRUE(header.chipTexts().isEmpty());
    EXPECT_FALSE(header.descriptionLabel()->isVisible());
}

TEST(DashboardHeaderTest, StatusMenuChangesTheLibraryAndTheProjectFileWhenThereIsOne)
{
    PlanDashboardFixture fixture;
    AppState &state = fixture.state();
    DashboardHeader header(state, fixture.project());
    StatusMenu &menu = *header.statusMenu();

    // No project file: the short tooltip, and a choice changes the library only.
    header.setData(fixture.project(), fixture.scan());
    EXPECT_EQ(menu.toolTip(), plainToolTip("Change status"));
    // Assistive technology gets the current status through this name, and it follows the project
    // given to setData.
    EXPECT_EQ(menu.accessibleName(), "Status: " + label(fixture.project().status));
    std::unique_ptr<QMenu> items(menu.makeMenu(nullptr));
    EXPECT_EQ(dashboardHeaderMenuTexts(items.get()),
        (QStringList {"Idea", "Planning", "Active", "Paused", "Shipped", "Archived"}));
    dashboardHeaderChoose(menu, "Active");
    // Triggering the action takes effect at once, so the library can be read without waiting.
    EXPECT_EQ(fixture.project().status, ProjectStatus::active);
    EXPECT_FALSE(QFile::exists(fixture.folder() + "/QUORVEL.md"));
    // Gives the header the changed project with the insights the state already holds; no new scan
    // is needed, as no file was written.
    header.setData(fixture.project(), state.insights().insights(fixture.project()));
    EXPECT_EQ(menu.accessibleName(), "Status: Active");

    // With a parsed project file: the long tooltip, and the file's status line changes too.
    fixture.writeProjectFile("---\nstatus: active\n---\n## Now\n- [ ] Draw the map\n");
    // The scan has to follow the writing of the file: the header learns from the insights that
    // there is a parsed project file, and the tooltip depends on it.
    header.setData(fixture.project(), fixture.scan());
    EXPECT_EQ(menu.toolTip(), plainToolTip("Change status (also changes QUORVEL.md)"));
    dashboardHeaderChoose(menu, "Paused");
    EXPECT_TRUE(fixture.projectFile().contains("status: paused"));
    EXPECT_EQ(fixture.project().status, ProjectStatus::paused);
    // The choice has rewritten the file, so the state scans again and the test waits for it. The
    // insights read next then match what is on disk.
    ASSERT_TRUE(finish(state.scanInsights(fixture.project(), true)));

    // The current status again changes nothing.
    header.setData(fixture.project(), state.insights().insights(fixture.project()));
    // Created after the earlier changes, so that it counts just the signals of the choice that
    // follows.
    QSignalSpy changed(fixture.app.library.get(), &ProjectLibrary::projectsChanged);
    dashboardHeaderChoose(menu, "Paused");
    EXPECT_EQ(changed.count(), 0);

    // A folder that has gone: the library changes, no file is written and nothing alerts.
    ASSERT_TRUE(QDir(fixture.folder()).removeRecursively());
    // Removing the folder does not tell the library, so its availability is refreshed; the
    // assertion after it makes sure the choice below really meets an unusable folder.
    fixture.app.library->refreshFolderAvailability(fixture.id);
    ASSERT_FALSE(fixture.app.library->availability(fixture.id).isUsable());
    dashboardHeaderChoose(menu, "Shipped");
    EXPECT_EQ(fixture.project().status, ProjectStatus::shipped);
    EXPECT_FALSE(state.alert());
    EXPECT_FALSE(QFile::exists(fixture.folder() + "/QUORVEL.md"));
}

TEST(DashboardHeaderTest, DetailsOpensTheSheetAndFileManagerOpensTheFolder)
{
    PlanDashboardFixture fixture;
    DashboardHeader header(fixture.state(), fixture.project());
    header.show();

    EXPECT_EQ(header.detailsButton()->toolTip(), plainToolTip("Name, description, status, and Git details"));
    // The click returns while the sheet is open, so the test can go on to inspect it; the sheet
    // blocks its window, not the caller.
    header.detailsButton()->click();
    DetailsSheet *sheet = header.detailsSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->minimumSize(), QSize(560, 560));
    EXPECT_EQ(sheet->size(), QSize(640, 720));
    // The default button answers Return, so the sheet can be closed from the keyboard.
    EXPECT_TRUE(sheet->doneButton()->isDefault());
    // A second click brings the same sheet forward.
    header.detailsButton()->click();
    EXPECT_EQ(header.detailsSheet(), sheet);
    sheet->doneButton()->click();
    // The header lets go of the sheet some time after the click, so the test runs the event loop
    // until the pointer is null. The local sheet must not be used after this.
    ASSERT_TRUE(waitUntil([&] { return !header.detailsSheet(); }));

    // Escape closes it as well.
    header.openDetails();
    ASSERT_TRUE(header.detailsSheet());
    QTest::keyClick(header.detailsSheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !header.detailsSheet(); }));

    EXPECT_EQ(header.fileManagerButton()->text(), "File Manager");
    EXPECT_EQ(header.fileManagerButton()->toolTip(), plainToolTip("Open in File Manager (Ctrl+Shift+O)"));
    header.fileManagerButton()->click();
    // The recording desktop notes the request in place of opening a window. Comparing the whole
    // list also shows that none of the earlier steps opened anything.
    EXPECT_EQ(fixture.desktop->calls, QStringList {"open " + QUrl::fromLocalFile(fixture.folder()).toString()});
}

TEST(DashboardHeaderTest, DescriptionStaysWithinThreeLinesWhateverItsBreaks)
{
    PlanDashboardFixture fixture;
    DashboardHeader header(fixture.state(), fixture.project());
    header.resize(500, 300);
    header.show();
    // Forty words, word0 to word39, make 270 characters, more than three lines hold at this width.
    QString long_;
    for (int index = 0; index < 40; ++index)
        long_ += QStringLiteral("word%1 ").arg(index);
    // The first text has five kinds of line break, with CRLF as one of them, and would make six
    // lines. The long one must stay last, because the check after the loop reads the label as the
    // final round left it.
    for (const QString &description : {QStringLiteral("One\nTwo\r\nThree\u2028Four\u2029Five\u0085Six"), long_}) {
        ProjectInsights insights;
        insights.description = description;
        header.setData(fixture.project(), insights);
        auto *label = static_cast<ClampedLabel *>(header.descriptionLabel());
        const QStringList lines = label->shownLines();
        EXPECT_LE(lines.size(), 3);
        // The shown lines are joined by newlines, so three lines hold exactly two.
        EXPECT_EQ(label->text().count(u'\n'), lines.size() - 1);
        for (const QString &line : lines)
            for (QChar character : line)
                EXPECT_FALSE(isLineBreak(character.unicode())) << qPrintable(line);
        // The height follows the lines shown, so a short description leaves no blank space and a
        // clamped one is not cut off.
        EXPECT_EQ(label->heightForWidth(label->width()), lines.size() * label->fontMetrics().lineSpacing());
    }
    EXPECT_TRUE(static_cast<ClampedLabel *>(header.descriptionLabel())->shownLines().last().endsWith(u'…'));
}
