/*
 * Checks the sheet that asks whether a project should become a folder of another one, from its
 * sentences to what its keys and buttons do to the library. The first two tests call static text
 * functions with hand-made offers and need no workspace. The other two use a workspace where
 * adding one project's main folder to another leaves a pending offer in the app state, which opens
 * the sheet. Confirming, cancelling or clearing the offer closes it again, and the tests call
 * settle after such a change before they look at the result.
 */
#include "../Workspace/WorkspaceFixture.h"

#include "Quorvel/Dashboard/MoveInSheet.h"

#include "support/QStringPrinter.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::WorkspaceFixture;

namespace {

// The target's folder path ends in a slash and the source's does not, so a name taken from the
// folder has to cope with both. The task count and targetHasFile are independent, which allows an
// offer with three tasks and no file.
PendingMoveIn moveInOffer(const QString &sourceName, const QString &targetName, qsizetype openTasks, bool targetHasFile)
{
    PendingMoveIn pending;
    pending.source.id = QUuid::createUuid();
    pending.source.name = sourceName;
    pending.source.folderPath = QStringLiteral("/home/al/code/api-server");
    pending.target.id = QUuid::createUuid();
    pending.target.name = targetName;
    pending.target.folderPath = QStringLiteral("/home/al/code/shop/");
    pending.openTasks = openTasks;
    pending.targetHasFile = targetHasFile;
    return pending;
}

TEST(MoveInSheet, SaysWhatTheMoveDoes)
{
    const QString claude = u"Claude started in “Shop” can work in both folders."_qs;
    const QString removed = u"“API” is removed from Quorvel. Its folder and files are not touched."_qs;
    // Zero open tasks give no sentence about tasks, whether or not the target has its file.
    // Otherwise the file decides: with it the count is named, as "1 open task is" or "1234 open
    // tasks are"; without it the sentence has no number, so the 3 in the last case appears
    // nowhere.
    const struct Case {
        const char *name;
        qsizetype openTasks;
        bool targetHasFile;
        QStringList bullets;
    } cases[] = {
        {"no open tasks, target with its file", 0, true, {claude, removed}},
        {"no open tasks, target without its file", 0, false, {claude, removed}},
        {"one task", 1, true,
            {u"Its 1 open task is copied into the QUORVEL.md of “Shop”, as “API: …”."_qs, claude, removed}},
        {"many tasks, in plain digits", 1234, true,
            {u"Its 1234 open tasks are copied into the QUORVEL.md of “Shop”, as “API: …”."_qs, claude, removed}},
        {"a target without its file gives no count", 3, false,
            {u"Its tasks aren’t copied, because “Shop” has no QUORVEL.md yet. They stay in the folder’s own file."_qs,
                claude, removed}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MoveInSheet::bulletSentences(moveInOffer("API", "Shop", c.openTasks, c.targetHasFile)), c.bullets)
            << c.name;

    const PendingMoveIn offer = moveInOffer("API", "Shop", 2, true);
    EXPECT_EQ(MoveInSheet::title(offer), u"Move “API” into “Shop”?"_qs);
    EXPECT_EQ(MoveInSheet::explanation(offer),
        u"This folder is already its own project. Moving it in makes it a folder of “Shop”."_qs);
}

TEST(MoveInSheet, NamesAProjectWithoutANameByItsFolder)
{
    // Names are used verbatim, placeholders and markup included.
    const PendingMoveIn unnamed = moveInOffer("", "", 2, true);
    // An empty name falls back to the last part of the folder path, so "/home/al/code/shop/" gives
    // "shop" despite the closing slash.
    EXPECT_EQ(MoveInSheet::name(unnamed.source), u"api-server"_qs);
    EXPECT_EQ(MoveInSheet::name(unnamed.target), u"shop"_qs);
    EXPECT_EQ(MoveInSheet::title(unnamed), u"Move “api-server” into “shop”?"_qs);
    EXPECT_EQ(MoveInSheet::tasksSentence(unnamed),
        u"Its 2 open tasks are copied into the QUORVEL.md of “shop”, as “api-server: …”."_qs);

    // With chained QString::arg calls, the source's name would bring a second %2 into the
    // sentence, and the next call would replace it with the target's name. The expected texts hold
    // both names unchanged.
    const PendingMoveIn odd = moveInOffer("%2 <b>a</b>", "%1 & co", 1, true);
    EXPECT_EQ(MoveInSheet::title(odd), u"Move “%2 <b>a</b>” into “%1 & co”?"_qs);
    EXPECT_EQ(MoveInSheet::tasksSentence(odd),
        u"Its 1 open task is copied into the QUORVEL.md of “%1 & co”, as “%2 <b>a</b>: …”."_qs);
}

// An offer made the way the user makes it: a project's main folder added to another one.
struct MoveInSheetScene : WorkspaceFixture {
    // These are copies, so the ids and paths can still be used after the library has dropped the
    // source.
    Project source;
    Project target;

    MoveInSheetScene()
    {
        make();
        // Two open tasks in the source and an existing file in the target lead to the sentence
        // with a count, "Its 2 open tasks are copied", which the first scene test looks for.
        folders.write("api/QUORVEL.md", "## Now\n- [ ] one\n- [ ] two\n");
        folders.write("shop/QUORVEL.md", "## Now\n- [ ] mine\n");
        target = addProject(QStringLiteral("Shop"), folders.filePath("shop"));
        source = addProject(QStringLiteral("<b>API</b>"), folders.filePath("api"));
        show();
        // The folder already belongs to a project as its main folder, so the target does not gain
        // it yet: the state holds an offer until the sheet is answered.
        state->addFolder(source.folderPath, target.id);
        settle();
    }

    // The sheets open now (a closed one may wait for its deletion).
    QList<MoveInSheet *> openSheets() const
    {
        QList<MoveInSheet *> open;
        for (MoveInSheet *sheet : window->findChildren<MoveInSheet *>()) {
            if (sheet->isVisible())
                open.append(sheet);
        }
        return open;
    }
    // With no sheet open, value(0) gives a null pointer, which is what the checks for a closed
    // sheet rely on.
    MoveInSheet *sheet() const { return openSheets().value(0); }
};

TEST(MoveInSheet, EscapeCancelsAndReturnMovesTheProjectIn)
{
    MoveInSheetScene scene;
    MoveInSheet *sheet = scene.sheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), 440);
    // The height that wrapped text needs depends on the width, so the layout is asked for its
    // height at the 440 pixels checked above.
    EXPECT_GE(sheet->height(), sheet->layout()->totalHeightForWidth(440)) << "no sentence is cut short";
    QStringList texts;
    for (const QLabel *label : sheet->findChildren<QLabel *>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains(u"Move “<b>API</b>” into “Shop”?"_qs)) << qPrintable(texts.join('\n'));
    EXPECT_TRUE(texts.contains(u"Its 2 open tasks are copied into the QUORVEL.md of “Shop”, as “<b>API</b>: …”."_qs))
        << qPrintable(texts.join('\n'));

    // The keys reach the sheet from its focused button, as they do when typed.
    QTest::keyClick(sheet->moveButton(), Qt::Key_Escape);
    WorkspaceFixture::settle();
    EXPECT_EQ(scene.state->pendingMoveIn(), std::nullopt);
    EXPECT_TRUE(scene.library->project(scene.source.id)) << "cancelling moves nothing";
    EXPECT_FALSE(scene.library->project(scene.target.id)->isMultiFolder());
    EXPECT_FALSE(scene.sheet()) << "the sheet is closed";

    // The same offer again; Return confirms, and the move is done before the sheet closes.
    scene.state->addFolder(scene.source.folderPath, scene.target.id);
    WorkspaceFixture::settle();
    sheet = scene.sheet();
    ASSERT_TRUE(sheet);
    // The empty optional tells "finished was not emitted" apart from "finished came before the
    // move", which would store false. In the same way -1 is neither Accepted nor Rejected.
    std::optional<bool> movedWhenClosing;
    int result = -1;
    QObject::connect(sheet, &QDialog::finished, [&](int code) {
        movedWhenClosing = !scene.library->project(scene.source.id);
        result = code;
    });
    // Return arrives at the Cancel button and must still confirm, just as Escape on the Move
    // button cancelled above. The keys keep their meaning whichever of the two buttons has the
    // focus.
    QTest::keyClick(sheet->cancelButton(), Qt::Key_Return);
    WorkspaceFixture::settle();
    EXPECT_EQ(movedWhenClosing, true);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(scene.sheet());
    EXPECT_EQ(scene.state->pendingMoveIn(), std::nullopt);
    EXPECT_TRUE(scene.library->project(scene.target.id)->isMultiFolder());
    // The copied task carries the source's name in front, so two projects' tasks can be told apart
    // in one file.
    EXPECT_TRUE(scene.folders.read("shop/QUORVEL.md").contains("<b>API</b>: one"));
}

TEST(MoveInSheet, AnOfferThatCanNoLongerBeCarriedOutClosesAndIsCleared)
{
    MoveInSheetScene scene;
    MoveInSheet *sheet = scene.sheet();
    ASSERT_TRUE(sheet);
    // The source leaves the library behind the sheet's back: confirming moves nothing,
    // and the offer does not stay pending behind the closed sheet.
    scene.library->removeProject(scene.source.id);
    sheet->moveButton()->click();
    WorkspaceFixture::settle();
    EXPECT_FALSE(scene.sheet());
    EXPECT_EQ(scene.state->pendingMoveIn(), std::nullopt);
    EXPECT_FALSE(scene.library->project(scene.target.id)->isMultiFolder());

    // An offer cleared elsewhere closes the sheet; a new offer replaces the open one's content.
    const Project other = scene.addProject(QStringLiteral("Other"));
    // An offer needs a source that is a project of its own. The scene's first source has left the
    // library, so two new ones are added, one for the open offer and one to replace it.
    const Project third = scene.addProject(QStringLiteral("Third"));
    scene.state->addFolder(other.folderPath, scene.target.id);
    WorkspaceFixture::settle();
    sheet = scene.sheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    scene.state->addFolder(third.folderPath, scene.target.id);
    WorkspaceFixture::settle();
    EXPECT_EQ(scene.openSheets().size(), 1) << "one sheet at a time";
    // The pointer was taken before the second offer. It can be used here because the open sheet is
    // kept and given the new content.
    EXPECT_EQ(sheet->pending().source.id, third.id);
    // No button is pressed: clearing the offer in the state is enough to close the sheet.
    scene.state->setPendingMoveIn(std::nullopt);
    WorkspaceFixture::settle();
    EXPECT_FALSE(scene.sheet());
}

} // namespace
