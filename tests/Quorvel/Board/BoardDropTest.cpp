// Drops on a Board column over real project files: a task record moves its line within its
// own project's QUORVEL.md into the column's section, and everything else is refused with
// every file left byte for byte.
#include "../App/AppStateFixture.h"

#include "Quorvel/Board/BoardColumn.h"
#include "QuorvelCore/Board/BoardDrag.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Next holds two tasks so that a move inside the section shows: "p first" sent to the end leaves
// "p second" ahead of it. The ticked task in Done shows whether an arriving task lands after those
// already there.
const QByteArray boardDropFileP = "# P\n"
                                  "\n"
                                  "## Now\n"
                                  "- [ ] p now\n"
                                  "\n"
                                  "## Next\n"
                                  "- [ ] p first\n"
                                  "- [ ] p second\n"
                                  "\n"
                                  "## Done\n"
                                  "- [x] p old\n";
// Repeats P's task text on purpose: a move that went by the text alone could take the line out of
// this file instead.
const QByteArray boardDropFileQ = "# Q\n\n## Next\n- [ ] p first\n";

// Two projects, P and Q, whose files both hold a Next task "p first", scanned.
struct BoardDropFixture {
    // Holds the library, the data folder and the application state; the pointer below only borrows
    // that state.
    AppStateFixture app;
    AppState *state = nullptr;
    QUuid p;
    QUuid q;

    // The state has to exist before the first add(), which scans through it.
    BoardDropFixture()
    {
        state = &app.make();
        p = add("P", boardDropFileP);
        q = add("Q", boardDropFileQ);
    }
    // The name serves as both folder name and project name, which is how file() finds the
    // project's file again.
    QUuid add(const QString &name, const QByteArray &file)
    {
        const QUuid id = app.library->addProject(app.data.mkdir(name)).projectID;
        app.library->updateProject(id, [&](Project &project) { project.name = name; });
        // Written before the scan, so that the scan finds the tasks.
        app.data.write(name + "/QUORVEL.md", file);
        // The project is fetched again here because the rename above went to the library's own
        // entry.
        EXPECT_TRUE(finish(state->scanInsights(*app.library->project(id), true)));
        return id;
    }
    // Reads from disk on each call, so the checks compare stored bytes and not what the state
    // remembers.
    QByteArray file(const QString &name) const { return app.data.read(name + "/QUORVEL.md"); }
    // Lets a handed-on move run (it waits for the next turn of the event loop).
    void settle() const
    {
        runEventLoop(50);
    }
};

// The section is a plain string, not the enum, so that a test can also name one that does not
// exist, such as "later".
QString boardDropRecord(const QUuid &project, const QString &section, const QString &text)
{
    return BoardDrag {project, section, text}.dragText();
}

} // namespace

// Dropped on Done, "p first" leaves Next, lands after "p old" and has its box ticked. Dropped on
// Next, its own section, it stays open and only changes places with "p second".
TEST(BoardDrop, MovesTheTaskWithinItsProjectToTheEndOfTheColumnsSection)
{
    const struct {
        QuorvelFile::Section column;
        QByteArray expected;
    } cases[] = {
        {QuorvelFile::Section::done, "# P\n"
                                     "\n"
                                     "## Now\n"
                                     "- [ ] p now\n"
                                     "\n"
                                     "## Next\n"
                                     "- [ ] p second\n"
                                     "\n"
                                     "## Done\n"
                                     "- [x] p old\n"
                                     "- [x] p first\n"},
        {QuorvelFile::Section::next, "# P\n"
                                     "\n"
                                     "## Now\n"
                                     "- [ ] p now\n"
                                     "\n"
                                     "## Next\n"
                                     "- [ ] p second\n"
                                     "- [ ] p first\n"
                                     "\n"
                                     "## Done\n"
                                     "- [x] p old\n"},
    };
    for (const auto &c : cases) {
        // A fresh fixture for each case, since the move before it has rewritten P's file.
        BoardDropFixture board;
        BoardColumn column(*board.state, c.column);
        // Plain text from elsewhere ahead of the record is passed over.
        EXPECT_TRUE(column.drop({"hello", boardDropRecord(board.p, "next", "p first")}, std::nullopt));
        // An accepted drop only queues the move, so this check has to come before settle().
        EXPECT_EQ(board.file("P"), boardDropFileP) << "the move waits for the next turn of the event loop";
        board.settle();
        EXPECT_EQ(board.file("P"), c.expected) << QuorvelFile::rawValue(c.column).toStdString();
        EXPECT_EQ(board.file("Q"), boardDropFileQ) << "only the record's project changes";
    }
}

// Six lists of texts are tried on each of the four columns. All 24 drops can share one fixture
// because none may change a file.
TEST(BoardDrop, RefusesWhatIsNoTaskOfTheLibraryAndChangesNoFile)
{
    BoardDropFixture board;
    // R's file stays on disk with a matching task after the project leaves the library, so a
    // missing file cannot be the reason for the refusal.
    const QUuid removed = board.add("R", "# R\n\n## Next\n- [ ] p first\n");
    board.app.library->removeProject(removed);
    const QByteArray fileR = board.file("R");

    QString padded = boardDropRecord(board.p, "next", "p first");
    // A space is one byte in UTF-8, so the number of bytes still missing is also the number of
    // spaces to add: a record of 150 bytes would get 1,850. The text ends exactly at the limit,
    // and that length is already refused.
    padded += QString(BoardDrag::maxTextBytes - padded.toUtf8().size(), u' ');
    ASSERT_EQ(padded.toUtf8().size(), 2000);
    // In the last case a valid record follows one with an unknown section and is not reached. Text
    // that is no record is skipped, as "hello" is in the test above, but the first record settles
    // the drop.
    const struct {
        const char *what;
        QStringList texts;
    } cases[] = {
        {"plain text", {"hello"}},
        {"nothing", {}},
        {"a section that is none", {boardDropRecord(board.p, "later", "p first")}},
        {"a removed project", {boardDropRecord(removed, "next", "p first")}},
        {"2,000 bytes", {padded}},
        {"the first record decides", {boardDropRecord(board.p, "later", "p first"),
                                      boardDropRecord(board.p, "next", "p first")}},
    };
    for (const auto &c : cases) {
        for (const QuorvelFile::Section section : BoardCard::sections) {
            BoardColumn column(*board.state, section);
            EXPECT_FALSE(column.drop(c.texts, std::nullopt)) << c.what;
        }
    }
    // Gives a move queued by mistake time to run, so that the comparisons below would catch it.
    board.settle();
    EXPECT_EQ(board.file("P"), boardDropFileP);
    EXPECT_EQ(board.file("Q"), boardDropFileQ);
    EXPECT_EQ(board.file("R"), fileR);
}

// Entering is judged by the kind of data alone, and the content only counts at the drop. The three
// drags share one column, so each must leave the hover cleared for the next.
TEST(BoardDrop, TheColumnTakesDragsOfOurTypeAndOfPlainText)
{
    BoardDropFixture board;
    BoardColumn column(*board.state, QuorvelFile::Section::now);
    column.resize(300, 500);
    column.show();
    QApplication::processEvents();
    const QPointF inside(150, 250);

    // Plain text that is no record: the hover shows, the drop is refused and the hover goes.
    QMimeData plain;
    plain.setText("hello");
    QDragEnterEvent enter(inside.toPoint(), Qt::MoveAction, &plain, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&column, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(column.isTargeted());
    QDropEvent refused(inside, Qt::MoveAction, &plain, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&column, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(column.isTargeted());

    // Something that cannot be text is not taken at all.
    QMimeData image;
    image.setData("image/png", "png");
    QDragEnterEvent other(inside.toPoint(), Qt::MoveAction, &image, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&column, &other);
    EXPECT_FALSE(other.isAccepted());
    EXPECT_FALSE(column.isTargeted());

    // A card's drag, under our type only: the task moves to the end of Now.
    QMimeData card;
    // No plain text is set, so the column has to accept the drag and read the record through this
    // type alone.
    card.setData(QString(BoardDrag::mimeType), boardDropRecord(board.p, "next", "p second").toUtf8());
    QDragEnterEvent cardEnter(inside.toPoint(), Qt::MoveAction, &card, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&column, &cardEnter);
    EXPECT_TRUE(column.isTargeted());
    QDropEvent dropped(inside, Qt::MoveAction, &card, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&column, &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    EXPECT_FALSE(column.isTargeted());
    board.settle();
    // "p second" now stands after "p now" with its box still open, and "p first" stays behind in
    // Next.
    EXPECT_EQ(board.file("P"), "# P\n"
                               "\n"
                               "## Now\n"
                               "- [ ] p now\n"
                               "- [ ] p second\n"
                               "\n"
                               "## Next\n"
                               "- [ ] p first\n"
                               "\n"
                               "## Done\n"
                               "- [x] p old\n");
}
