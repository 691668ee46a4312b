/*
 * Checks the texts, bar widths and behaviour of CodeCard, which sums up a project's languages by
 * lines. Static functions are tested first with fixed insights in two locales. The last test puts
 * the card on an AppState and replaces the insights stored under the project's folder path, so the
 * card passes from waiting to filled to empty, while the tab layout decides whether its button
 * shows.
 */
#include "Quorvel/Dashboard/CodeCard.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelCore/Pages/WorkspaceTabs.h"

#include "Quorvel/App/AppStateFixture.h"
#include "support/QStringPrinter.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// The partial flag stands for a scan that did not cover the whole project; the headline then says
// so in brackets.
ProjectInsights codeCardInsights(const QList<ProjectInsights::Language> &languages, bool partial = false)
{
    ProjectInsights insights;
    insights.languages = languages;
    insights.isPartial = partial;
    return insights;
}

// The numbers are files, then lines. They add up to 97 files and 1,248,321 lines, and there are
// two languages more than the card has rows for.
const QList<ProjectInsights::Language> codeCardSeven {
    {"Swift", 40, 1'234'567},
    {"TypeScript", 30, 12'345},
    {"Python", 20, 1'234},
    {"Shell", 3, 120},
    {"CSS", 2, 40},
    {"HTML", 1, 10},
    {"Makefile", 1, 5},
};

} // namespace

TEST(CodeCardTest, HeadlineAndRowsInEnglishAndGerman)
{
    const ProjectInsights seven = codeCardInsights(codeCardSeven);
    // The headline counts all seven languages; the rows are the first five.
    EXPECT_EQ(CodeCard::headline(seven, "en_US"), "1,248,321 lines in 97 files");
    EXPECT_EQ(CodeCard::headline(seven, "de_DE"), "1.248.321 lines in 97 files");
    EXPECT_EQ(CodeCard::headline(codeCardInsights({{"C", 1, 1}}, true), "en_US"),
        "1 lines in 1 files (partial — very large project)");

    const QList<CodeCard::Row> english = CodeCard::rows(seven, "en_US");
    const QList<CodeCard::Row> german = CodeCard::rows(seven, "de_DE");
    ASSERT_EQ(english.size(), 5);
    ASSERT_EQ(german.size(), 5);
    // Short counts depend on the locale: English shortens from the thousands on, while German
    // writes 12.345 in full and shortens the millions. The accessible value keeps the exact number
    // where the visible one is rounded.
    const struct {
        QString name;
        QString english;
        QString german;
        QString englishValue;
    } rows[] = {
        {"Swift", "1.2M", u"1,2\u00A0Mio."_qs, "1,234,567 lines in 40 files"},
        {"TypeScript", "12K", "12.345", "12,345 lines in 30 files"},
        {"Python", "1.2K", "1234", "1,234 lines in 20 files"},
        {"Shell", "120", "120", "120 lines in 3 files"},
        {"CSS", "40", "40", "40 lines in 2 files"},
    };
    for (int index = 0; index < 5; ++index) {
        EXPECT_EQ(english[index].name, rows[index].name);
        EXPECT_EQ(english[index].count, rows[index].english) << index;
        EXPECT_EQ(german[index].count, rows[index].german) << index;
        EXPECT_EQ(english[index].accessibleValue, rows[index].englishValue) << index;
    }
    // The exact value follows the locale's digit grouping too; the words around it stay English.
    EXPECT_EQ(german[0].accessibleValue, "1.234.567 lines in 40 files");
}

TEST(CodeCardTest, BarsAreSharesOfTheFirstLanguageAndNeverThinnerThanThree)
{
    EXPECT_EQ(CodeCard::referenceLines(codeCardInsights(codeCardSeven)), 1'234'567);
    // Bar widths divide by this number, so it is at least 1 even when the first language has no
    // lines or there are no languages.
    EXPECT_EQ(CodeCard::referenceLines(codeCardInsights({{"C", 1, 0}, {"D", 1, 0}})), 1);
    EXPECT_EQ(CodeCard::referenceLines(codeCardInsights({})), 1);
    // The width is area × lines / reference, with a floor of 3: 200 × 500 / 1000 gives 100, while
    // 200 × 1 / 1000 gives 0.2 and is raised to 3. The floor also covers an area of zero or below,
    // which a very narrow card could produce.
    const struct {
        qreal area;
        qint64 lines;
        qint64 reference;
        qreal width;
    } cases[] = {
        {200, 1000, 1000, 200},
        {200, 500, 1000, 100},
        {200, 1, 1000, 3},
        {200, 0, 1, 3},
        {0, 1000, 1000, 3},
        {-5, 10, 10, 3},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(CodeCard::barWidth(c.area, c.lines, c.reference), c.width)
            << c.area << " " << c.lines << " " << c.reference;
}

TEST(CodeCardTest, CardFollowsTheScanAndTheCodeTab)
{
    test::AppStateFixture app;
    AppState &state = app.make();
    Project project;
    project.id = QUuid::createUuid();
    // The insights are looked up by this path, so the entries stored below must use the same
    // string as their key.
    project.folderPath = app.data.mkdir("Atlas");
    CodeCard card(state, project);
    card.resize(380, 300);
    card.show();

    // Before the first scan: only the spinner, whatever the tab settings.
    EXPECT_TRUE(card.isWaiting());
    EXPECT_FALSE(card.showsBrowseCode());
    EXPECT_TRUE(card.shownLanguages().isEmpty());

    // No call is made on the card itself; it has to notice the new insights through the state.
    state.insights().setByPath({{project.folderPath, codeCardInsights(codeCardSeven)}});
    EXPECT_FALSE(card.isWaiting());
    EXPECT_EQ(card.shownLanguages(), QStringList({"Swift", "TypeScript", "Python", "Shell", "CSS"}));
    EXPECT_FALSE(card.shownHeadline().isEmpty());
    EXPECT_FALSE(card.showsNoSourceFiles());
    EXPECT_TRUE(card.showsBrowseCode());
    // The rows have just been created; pending layout events must run before their widths can be
    // measured.
    QCoreApplication::processEvents();
    // The name keeps its 100 wide, the count its 44; the bar takes what is left between.
    const QWidget *name = card.findChild<QWidget *>(QStringLiteral("languageName"));
    const QWidget *bar = card.findChild<QWidget *>(QStringLiteral("languageBar"));
    ASSERT_TRUE(name && bar);
    EXPECT_EQ(name->width(), CodeCard::nameWidth);
    EXPECT_EQ(bar->x(), CodeCard::nameWidth + 8);
    // The 16 are two gaps of 8, one on each side of the bar. At a card width of 380 that leaves
    // 380 - 100 - 44 - 16 = 220.
    EXPECT_EQ(bar->width(), card.width() - CodeCard::nameWidth - CodeCard::countWidth - 16);

    // Both settings are put where the Code tab would not be seen, so the click has to change the
    // tab and also leave the terminal-only view.
    state.setWorkspaceTab(WorkspaceTab::overview);
    state.setShowsOnlyTerminal(true);
    card.findChild<QPushButton *>()->click();
    EXPECT_EQ(state.workspaceTab(), WorkspaceTab::code);
    EXPECT_FALSE(state.showsOnlyTerminal());

    // Losing the Code tab removes the button alone; the five languages stay.
    state.setTabLayout(WorkspaceTabLayout({WorkspaceTab::code}));
    EXPECT_FALSE(card.showsBrowseCode());
    EXPECT_EQ(card.shownLanguages().size(), 5);

    // An entry without languages is a finished scan that found nothing, unlike a missing entry,
    // which keeps the card waiting.
    state.insights().setByPath({{project.folderPath, codeCardInsights({})}});
    EXPECT_TRUE(card.showsNoSourceFiles());
    EXPECT_TRUE(card.shownLanguages().isEmpty());
    EXPECT_TRUE(card.shownHeadline().isEmpty());
    state.setTabLayout(WorkspaceTabLayout());
    EXPECT_TRUE(card.showsBrowseCode());
}
