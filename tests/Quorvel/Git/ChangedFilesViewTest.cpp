/*
 * Checks how diffs and new file names become the rows of a changed files list, and how the view
 * moves between that list and a single file's patch. The first tests use tables of cases on the
 * grouping, the row data and the model without any view; the later ones build a view on a
 * fixture's AppState and drive it by clicks, keys and direct calls. A diff is identified by its
 * group and path joined with a bar, so one path can be listed once per group. One test reads its
 * diffs from a real Git repository, while the others use made-up diffs whose patch is just a
 * header line.
 */
#include "Quorvel/Git/ChangedFilesView.h"
#include "Quorvel/App/AppStateFixture.h"
#include "Quorvel/Code/CodeTextView.h"
#include "Quorvel/Code/WrapLinesToggle.h"
#include "Quorvel/Git/ChangedFilesModel.h"
#include "Quorvel/Git/FileRow.h"
#include "Quorvel/Style/ElidedLabel.h"

#include "support/QStringPrinter.h"
#include "support/TempGitRepository.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::TempGitRepository;

namespace {

// Without a group the diff stands for a commit's file, which gets no section header. The patch is
// exactly "diff --git a/p b/p" for path p, and some tests compare against that text.
GitFileDiff changedFilesViewTestDiff(const QString &path, std::optional<QString> group = std::nullopt,
    GitCommitFile::Change change = GitCommitFile::Change::modified)
{
    return {path, change, std::move(group), QStringLiteral("diff --git a/%1 b/%1").arg(path)};
}

// The rows of the model as "kind:text", file rows as their accessible label.
QStringList changedFilesViewTestRows(const ChangedFilesModel &model)
{
    // Indexed by the numeric value of the row kind, so the names must keep the order of the enum
    // and cover all of it. A kind added there needs its name at the same position here.
    static const char *const names[] = {"message", "header", "diff", "newFile", "empty", "truncated"};
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        rows.append(
            QString::fromLatin1(names[int(model.kind(row))]) + u':' + index.data(Qt::AccessibleTextRole).toString());
    }
    return rows;
}

TEST(ChangedFilesView, SectionsFollowTheOrderEachGroupFirstOccurs)
{
    const QString staged = QStringLiteral("Staged");
    const QString notStaged = QStringLiteral("Not staged");
    // A section is a group plus the positions of its diffs in the given list. With Staged, Not
    // staged, Staged the third diff joins the first section, giving {0, 2} and {1}, instead of
    // opening a third section.
    const struct {
        const char *what;
        QList<GitFileDiff> diffs;
        QList<ChangedFileSection> sections;
    } cases[] = {
        {"nothing", {}, {}},
        {"a commit's files", {changedFilesViewTestDiff("a"), changedFilesViewTestDiff("b")}, {{QString(), {0, 1}}}},
        {"groups interleaved",
            {changedFilesViewTestDiff("a", staged), changedFilesViewTestDiff("b", notStaged),
                changedFilesViewTestDiff("c", staged)},
            {{staged, {0, 2}}, {notStaged, {1}}}},
        {"not staged first", {changedFilesViewTestDiff("a", notStaged), changedFilesViewTestDiff("a", staged)},
            {{notStaged, {0}}, {staged, {1}}}},
        {"an empty group joins the files without one",
            {changedFilesViewTestDiff("a"), changedFilesViewTestDiff("b", staged),
                changedFilesViewTestDiff("c", QString())},
            {{QString(), {0, 2}}, {staged, {1}}}},
    };
    for (const auto &each : cases)
        EXPECT_EQ(changedFileSections(each.diffs), each.sections) << each.what;
}

TEST(ChangedFilesView, FileRowsByKindOfChange)
{
    using Change = GitCommitFile::Change;
    // A new file differs from a changed one in more than its letter: it has no tint, and no
    // chevron because clicking it opens nothing.
    const struct {
        FileRow row;
        const char *letter;
        std::optional<NamedColor> tint;
        const char *help;
        bool chevron;
    } cases[] = {
        {FileRow::forDiff(changedFilesViewTestDiff("p", {}, Change::added)), "A", NamedColor::green, "Added", true},
        {FileRow::forDiff(changedFilesViewTestDiff("p", {}, Change::modified)), "M", NamedColor::orange, "Modified",
            true},
        {FileRow::forDiff(changedFilesViewTestDiff("p", {}, Change::deleted)), "D", NamedColor::red, "Deleted", true},
        {FileRow::forDiff(changedFilesViewTestDiff("p", {}, Change::renamed)), "R", NamedColor::blue, "Renamed", true},
        {FileRow::forNewFile("p"), "N", std::nullopt, "Not added to Git yet", false},
    };
    for (const auto &each : cases) {
        EXPECT_EQ(each.row.letter, each.letter);
        EXPECT_EQ(each.row.tint, each.tint) << each.letter;
        EXPECT_EQ(each.row.help, each.help);
        EXPECT_EQ(each.row.showsChevron, each.chevron) << each.letter;
    }

    // The path is split at its last slash, so "src/app/main.cpp" gives "main.cpp" and "src/app". A
    // path without a slash has an empty folder.
    const struct {
        const char *path;
        const char *name;
        const char *folder;
    } paths[] = {
        {"top.txt", "top.txt", ""},
        {"src/app/main.cpp", "main.cpp", "src/app"},
        {"a b/c&d.txt", "c&d.txt", "a b"},
    };
    for (const auto &each : paths) {
        const FileRow row = FileRow::forNewFile(each.path);
        EXPECT_EQ(row.name(), each.name) << each.path;
        EXPECT_EQ(row.folder(), each.folder) << each.path;
    }
    // The label is the whole path, a comma and the help text. The expected rows of the model tests
    // are written in this form.
    EXPECT_EQ(FileRow::forNewFile("src/x.h").accessibleLabel(), "src/x.h, Not added to Git yet");
}

TEST(ChangedFilesView, ListRowsTopToBottom)
{
    const QString staged = QStringLiteral("Staged");
    const QString notStaged = QStringLiteral("Not staged");
    // The order is fixed: message, changed files by section, new files under their own header, and
    // last the note that the rest was cut. Ungrouped diffs get no header. In the working copy case
    // the input f, f, g has the groups Staged, Not staged, Staged, so g moves up under Staged,
    // ahead of the second f. The empty row appears when there are neither diffs nor new files,
    // even if the list was cut.
    const struct {
        const char *what;
        QList<GitFileDiff> diffs;
        QStringList newFiles;
        bool isTruncated;
        QString message;
        QStringList rows;
    } cases[] = {
        {"nothing", {}, {}, false, {}, {"empty:No file changes to show."}},
        {"nothing but cut", {}, {}, true, {},
            {"empty:No file changes to show.", "truncated:The rest is too long to show here."}},
        {"only new files", {}, {"n1", "d/n2"}, false, {},
            {"header:New files, not added to Git yet", "newFile:n1, Not added to Git yet",
                "newFile:d/n2, Not added to Git yet"}},
        {"a commit with its message",
            {changedFilesViewTestDiff("a.txt", {}, GitCommitFile::Change::added), changedFilesViewTestDiff("b/c")}, {},
            true, "Why this changed.",
            {"message:Why this changed.", "diff:a.txt, Added", "diff:b/c, Modified",
                "truncated:The rest is too long to show here."}},
        {"a working copy",
            {changedFilesViewTestDiff("f", staged), changedFilesViewTestDiff("f", notStaged),
                changedFilesViewTestDiff("g", staged, GitCommitFile::Change::deleted)},
            {"new"}, false, {},
            {"header:Staged", "diff:f, Modified", "diff:g, Deleted", "header:Not staged", "diff:f, Modified",
                "header:New files, not added to Git yet", "newFile:new, Not added to Git yet"}},
    };
    for (const auto &each : cases) {
        ChangedFilesModel model;
        model.setFiles(each.diffs, each.newFiles, each.isTruncated, each.message);
        EXPECT_EQ(changedFilesViewTestRows(model), each.rows) << each.what;
        // Only changed files can be chosen.
        for (int row = 0; row < model.rowCount(); ++row) {
            // flags() returns a flag set, so the masked value is turned into a bool before it is
            // compared with the kind check.
            EXPECT_EQ(bool(model.flags(model.index(row)) & Qt::ItemIsSelectable),
                model.kind(row) == ChangedFilesModel::Kind::diff)
                << each.what << " row " << row;
        }
    }
}

// A working copy whose one file is changed both in the index and again in the working
// tree, read from real git as the working copy's diffs are.
struct ChangedFilesViewTestWorkingCopy {
    TempGitRepository repository;
    QList<GitFileDiff> diffs;

    // The order of writing, adding and writing again is what produces two different diffs for one
    // file.
    ChangedFilesViewTestWorkingCopy()
    {
        repository.write("src/notes.txt", "one\ntwo\n");
        repository.commitAll("First");
        repository.write("src/notes.txt", "one\ntwo\nstaged\n");
        repository.git({"add", "src/notes.txt"});
        // The index now ends in "staged" and the file on disk has one more line. The cached diff
        // compares the commit with the index and adds only "staged"; the plain diff compares the
        // index with the disk and adds only "not staged".
        repository.write("src/notes.txt", "one\ntwo\nstaged\nnot staged\n");
        // Git's output does not say which comparison it came from, so the group is supplied here.
        // Parsing the staged diff first also puts the Staged section first in the list.
        diffs = GitFileDiff::parse(QString::fromUtf8(repository.git({"diff", "--cached"})), QStringLiteral("Staged"));
        diffs += GitFileDiff::parse(QString::fromUtf8(repository.git({"diff"})), QStringLiteral("Not staged"));
    }
};

// visualRect() is in viewport coordinates, so the click goes to the viewport and not to the list
// itself. The row has to be laid out and within the visible area, so show the view before calling
// this.
void changedFilesViewTestClickRow(ChangedFilesView &view, int row)
{
    QListView *list = view.fileList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
}

TEST(ChangedFilesView, OpensAPatchAndGoesBackWithEscape)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ChangedFilesViewTestWorkingCopy workingCopy;
    // The row numbers used below depend on this count: 0 is the Staged header, 1 its file, 2 the
    // Not staged header, 3 its file, 4 the header for new files and 5 fresh.txt.
    ASSERT_EQ(workingCopy.diffs.size(), 2);

    ChangedFilesView view(state, workingCopy.diffs, {"fresh.txt"}, false, {});
    view.resize(600, 400);
    view.show();
    QApplication::setActiveWindow(&view);
    // Keyboard focus takes effect only in an active window, and the Escape step below begins by
    // focusing the patch text.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    EXPECT_FALSE(view.showsPatch());

    // A new file opens nothing, nor does a header.
    changedFilesViewTestClickRow(view, 5);
    changedFilesViewTestClickRow(view, 0);
    EXPECT_FALSE(view.showsPatch());
    EXPECT_EQ(view.opened(), std::nullopt);

    // The same file in both sections opens its two patches.
    const struct {
        int row;
        const char *group;
        const char *added;
    } rows[] = {{1, "Staged", "+staged"}, {3, "Not staged", "+not staged"}};
    for (const auto &each : rows) {
        changedFilesViewTestClickRow(view, each.row);
        ASSERT_TRUE(view.showsPatch()) << each.group;
        EXPECT_EQ(view.opened(), QString(each.group) + "|src/notes.txt");
        EXPECT_EQ(view.pathLabel()->fullText(), "src/notes.txt");
        // isVisibleTo() asks whether the label is hidden relative to the view, so the answer does
        // not depend on the window being on screen.
        EXPECT_TRUE(view.groupLabel()->isVisibleTo(&view));
        EXPECT_EQ(view.groupLabel()->text(), each.group);
        // Both rows have the same path, so only the added line proves that the patch of the right
        // section was opened.
        EXPECT_TRUE(view.patchView()->text().contains(each.added)) << each.group;
        EXPECT_TRUE(view.patchView()->textEdit()->isReadOnly());

        view.patchView()->textEdit()->setFocus();
        // The key is sent to the text, which has the focus while someone reads a patch, so this
        // also covers Escape getting from there to the view.
        QTest::keyClick(view.patchView()->textEdit(), Qt::Key_Escape);
        EXPECT_FALSE(view.showsPatch()) << each.group;
        EXPECT_EQ(view.opened(), std::nullopt);
    }

    // "All Files" goes back too, and a commit's file has no group.
    view.setFiles({changedFilesViewTestDiff("top.txt")}, {}, false, {});
    changedFilesViewTestClickRow(view, 0);
    ASSERT_TRUE(view.showsPatch());
    EXPECT_FALSE(view.groupLabel()->isVisibleTo(&view));
    EXPECT_EQ(view.allFilesButton()->text(), "All Files");
    QTest::mouseClick(view.allFilesButton(), Qt::LeftButton);
    EXPECT_FALSE(view.showsPatch());
}

TEST(ChangedFilesView, WrappingFollowsTheSharedSettingBothWays)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ChangedFilesView view(state, {changedFilesViewTestDiff("a.txt")}, {}, false, {});
    view.resize(500, 300);
    view.show();
    // The id of an ungrouped file begins with the bar, as the part before it is empty.
    view.open(QStringLiteral("|a.txt"));
    ASSERT_TRUE(view.showsPatch());
    QPlainTextEdit *text = view.patchView()->textEdit();
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    // The toggle in the patch header turns wrapping off for the code browser too.
    QTest::mouseClick(view.wrapToggle(), Qt::LeftButton);
    EXPECT_FALSE(state.wrapsLongLines());
    // Besides the running state, the stored setting has to change too.
    EXPECT_EQ(fixture.settings->boolValue("wrapsLongLines"), false);
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);

    // A change made elsewhere reaches the open patch and its toggle.
    state.setWrapsLongLines(true);
    EXPECT_TRUE(view.wrapToggle()->isChecked());
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

TEST(ChangedFilesView, NewDiffsKeepOrCloseTheOpenedFile)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    const QString staged = QStringLiteral("Staged");
    GitFileDiff first = changedFilesViewTestDiff("a.txt", staged);
    // The list holds a copy of the diff, so the later edits to `first` reach the view only through
    // the next setFiles().
    ChangedFilesView view(state, {first, changedFilesViewTestDiff("b.txt", staged)}, {}, false, {});
    view.open(first.id());
    ASSERT_TRUE(view.showsPatch());

    // Still there with a new patch: the new patch shows.
    first.patch += QStringLiteral("\n+more");
    // The opened file also moves from position 0 to 1, so it stays open only if it is matched by
    // id and not by row.
    view.setFiles({changedFilesViewTestDiff("b.txt", staged), first}, {}, false, {});
    EXPECT_TRUE(view.showsPatch());
    EXPECT_EQ(view.opened(), first.id());
    EXPECT_EQ(view.patchView()->text(), first.patch);

    // The same path in another group is another file: the list comes back.
    first.group = QStringLiteral("Not staged");
    view.setFiles({first}, {}, false, {});
    EXPECT_FALSE(view.showsPatch());
    EXPECT_EQ(view.opened(), std::nullopt);

    // An id no diff has opens nothing.
    view.open(QStringLiteral("Staged|a.txt"));
    EXPECT_FALSE(view.showsPatch());
    EXPECT_EQ(view.opened(), std::nullopt);
}

TEST(ChangedFilesView, OutsideTextShowsAsPlainText)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    // The texts mix tags, ampersands and line breaks, which would come out changed if they were
    // read as rich text or if an ampersand were taken as a shortcut marker.
    const QString path = QStringLiteral("<b>bold</b> & co/line\nbreak.txt");
    const QString group = QStringLiteral("<i>Staged</i> &x");
    const QString message = QStringLiteral("<b>Not bold</b> & <a href=\"x\">link</a>\nsecond line");
    ChangedFilesView view(
        state, {changedFilesViewTestDiff(path, group)}, {QStringLiteral("<u>n</u>&m")}, false, message);
    view.resize(500, 300);
    view.show();

    ASSERT_TRUE(view.messageLabel());
    EXPECT_EQ(view.messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.messageLabel()->text(), message);
    EXPECT_TRUE(view.messageLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(changedFilesViewTestRows(*view.model()),
        QStringList({"message:" + message, "header:" + group, "diff:" + path + ", Modified",
            "header:New files, not added to Git yet", "newFile:<u>n</u>&m, Not added to Git yet"}));
    // The rows paint without trouble.
    EXPECT_FALSE(view.grab().isNull());

    // Row 0 is the message and row 1 the group header, so the file is row 2.
    changedFilesViewTestClickRow(view, 2);
    ASSERT_TRUE(view.showsPatch());
    EXPECT_EQ(view.pathLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.pathLabel()->fullText(), path);
    EXPECT_EQ(view.groupLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.groupLabel()->text(), group);
    EXPECT_EQ(view.patchView()->text(), "diff --git a/" + path + " b/" + path);
}

} // namespace
