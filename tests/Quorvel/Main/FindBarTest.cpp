// The find bar offscreen over real text views: the keys and the table's shortcuts step
// through the matches and wrap round, Escape closes, and the count follows the field,
// the text and its edits, counted only once the typing pauses.
#include "Quorvel/Main/FindBar.h"
#include "Quorvel/Shell/KeyTable.h"

#include "support/ManualDebounceTimer.h"
#include "support/QStringPrinter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::ManualDebounceTimer;

namespace {

// A page holding a text view and its find bar, shown and active, the bar's shortcuts on
// the page and its pause in the test's hand.
struct FindPage {
    // Declared first because the initialisers below use it as the parent of the editor and the
    // bar. It also owns them, so they need no deletion here.
    QWidget page;
    QPlainTextEdit *editor = new QPlainTextEdit(&page);
    FindBar *bar = new FindBar(&page);
    // Not owned: the timer belongs to the bar once setPauseTimer has taken it, and this pointer
    // only lets a test fire it.
    ManualDebounceTimer *pause = nullptr;

    explicit FindPage(const QString &text)
    {
        auto *layout = new QVBoxLayout(&page);
        layout->addWidget(editor);
        layout->addWidget(bar);
        editor->setPlainText(text);
        bar->attach(editor);
        bar->installShortcuts(&page);
        auto timer = std::make_unique<ManualDebounceTimer>();
        // Taken before the move, which leaves timer empty.
        pause = timer.get();
        bar->setPauseTimer(std::move(timer));
        page.show();
        // Shortcuts depend on the active window and the focus, so both are settled before a test
        // sends a key. The check is an EXPECT because a fatal assertion cannot be used in a
        // constructor.
        QApplication::setActiveWindow(&page);
        editor->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }, 5000));
    }

    // Setting the text alone counts nothing yet. Firing the pause by hand makes the count happen
    // at once, so no test waits for real time.
    void search(const QString &needle)
    {
        bar->open();
        bar->field()->setText(needle);
        pause->fire();
    }
    QString selected() const { return editor->textCursor().selectedText(); }
    int selectionStart() const { return editor->textCursor().selectionStart(); }
};

TEST(FindBar, KeysStepThroughTheMatchesWrapRoundAndEscapeCloses)
{
    // "alpha" four times, in three cases; positions 0, 11, 17, 29.
    FindPage find("alpha beta Alpha\nALPHA gamma alphabet");
    EXPECT_FALSE(find.bar->isVisible());

    QTest::keyClick(find.editor, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(find.bar->isVisible()) << "Ctrl+F opens the bar";
    EXPECT_TRUE(find.bar->field()->hasFocus());
    // Typed key by key, unlike in search(), with the pause not yet fired. The count must stay
    // empty and the text unselected until it is.
    QTest::keyClicks(find.bar->field(), "alpha");
    EXPECT_EQ(find.bar->countText(), "") << "nothing is counted while the typing goes on";
    EXPECT_FALSE(find.editor->textCursor().hasSelection());
    find.pause->fire();
    EXPECT_EQ(find.bar->countText(), "1 of 4");
    EXPECT_EQ(find.selected(), "alpha");

    // Each row starts from the match the row before it reached, so their order matters. From match
    // 1 at position 0, three steps reach 29; the next wraps to 0, and Shift+Return from there
    // wraps back to 29. The last row leaves 17 selected, which the checks after the loop rely on.
    const struct {
        const char *what;
        QWidget *target;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int start;
        const char *count;
    } steps[] = {
        {"Return", find.bar->field(), Qt::Key_Return, Qt::NoModifier, 11, "2 of 4"},
        {"Enter", find.bar->field(), Qt::Key_Enter, Qt::KeypadModifier, 17, "3 of 4"},
        {"Return", find.bar->field(), Qt::Key_Return, Qt::NoModifier, 29, "4 of 4"},
        {"Return past the end", find.bar->field(), Qt::Key_Return, Qt::NoModifier, 0, "1 of 4"},
        {"Shift+Return before the start", find.bar->field(), Qt::Key_Return, Qt::ShiftModifier, 29, "4 of 4"},
        {"Shift+Return", find.bar->field(), Qt::Key_Return, Qt::ShiftModifier, 17, "3 of 4"},
        {"Ctrl+G in the text", find.editor, Qt::Key_G, Qt::ControlModifier, 29, "4 of 4"},
        {"F3 in the text", find.editor, Qt::Key_F3, Qt::NoModifier, 0, "1 of 4"},
        {"Ctrl+Shift+G in the text", find.editor, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier, 29, "4 of 4"},
        {"Shift+F3 in the field", find.bar->field(), Qt::Key_F3, Qt::ShiftModifier, 17, "3 of 4"},
    };
    for (const auto &step : steps) {
        step.target->setFocus();
        QTest::keyClick(step.target, step.key, step.modifiers);
        EXPECT_EQ(find.selectionStart(), step.start) << step.what;
        // Lowered because the matches differ in case: position 11 selects "Alpha" and 17 selects
        // "ALPHA".
        EXPECT_EQ(find.selected().toLower(), "alpha") << step.what;
        EXPECT_EQ(find.bar->countText(), step.count) << step.what;
    }

    find.bar->field()->setFocus();
    QTest::keyClick(find.bar->field(), Qt::Key_Escape);
    EXPECT_FALSE(find.bar->isVisible()) << "Escape closes";
    EXPECT_TRUE(find.editor->hasFocus()) << "the text has the focus back";
    EXPECT_EQ(find.selectionStart(), 17) << "the match stays selected";

    // Stepping goes on from the selection that closing left at 17, so the next match is 29 and not
    // the first one.
    QTest::keyClick(find.editor, Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(find.bar->isVisible()) << "Find Next shows the bar again";
    EXPECT_EQ(find.selectionStart(), 29);
    // Takes the focus away from the field, so that the next check can show Ctrl+F bringing it
    // back.
    find.editor->setFocus();
    QTest::keyClick(find.editor, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(find.bar->field()->hasFocus());
    EXPECT_EQ(find.bar->field()->selectedText(), "alpha") << "Find selects the field's text to type over";
}

TEST(FindBar, CountsPlainTextWithoutRegardToCase)
{
    // Positions count characters, not UTF-8 bytes: "über " is five characters, so the second match
    // is at 5, though its first letter takes two bytes in the source. An empty needle gives an
    // empty count, while a needle that is not found gives "No matches".
    const struct {
        const char *text;
        const char *needle;
        const char *count;
        QList<int> matches;
    } cases[] = {
        {"Apple apple APPLE", "apple", "1 of 3", {0, 6, 12}},
        {"aaaa", "aa", "1 of 2", {0, 2}}, // matches do not overlap
        {"a.b axb", "a.b", "1 of 1", {0}}, // no pattern syntax
        {"über Über ÜBER", "über", "1 of 3", {0, 5, 10}},
        {"nothing here", "absent", "No matches", {}},
        {"", "x", "No matches", {}},
        {"some text", "", "", {}},
    };
    for (const auto &c : cases) {
        FindPage find(QString::fromUtf8(c.text));
        find.search(QString::fromUtf8(c.needle));
        EXPECT_EQ(find.bar->countText(), c.count) << c.text << " / " << c.needle;
        EXPECT_EQ(find.bar->matches(), c.matches) << c.text << " / " << c.needle;
    }
}

TEST(FindBar, TheCountFollowsEditsOnlyWhileShownAndTheCaret)
{
    FindPage find("cat dog cat");
    find.search("cat");
    EXPECT_EQ(find.bar->countText(), "1 of 2");

    // Moving the caret drops the selection, so no match is the current one and the count loses its
    // position. This shows at once, without the pause.
    find.editor->moveCursor(QTextCursor::End);
    EXPECT_EQ(find.bar->countText(), "2 matches") << "the caret left the match";
    find.editor->insertPlainText(" Cat");
    EXPECT_TRUE(find.pause->isActive()) << "an edit counts again after a pause";
    EXPECT_EQ(find.bar->countText(), "2 matches") << "not before";
    // The added " Cat" makes a third match. The caret stands after it with nothing selected, so
    // only the total is shown.
    find.pause->fire();
    EXPECT_EQ(find.bar->countText(), "3 matches");

    find.bar->dismiss();
    // Replaces the text while the bar is hidden. No pause starts, so the old total is out of date
    // until F3 asks for a step, which has to count by itself: one "cat", hence "1 of 1".
    find.editor->setPlainText("cat");
    EXPECT_FALSE(find.pause->isActive()) << "a hidden bar counts nothing";
    QTest::keyClick(find.editor, Qt::Key_F3);
    EXPECT_EQ(find.bar->countText(), "1 of 1") << "a step counts what is out of date at once";
}

TEST(FindBar, SearchesReadOnlyAndRichTextToo)
{
    FindPage find("Read me, read me again");
    find.editor->setReadOnly(true);
    find.search("READ");
    // search() has selected the match at 0. "Read me," and the space take positions 0 to 8, so the
    // second match starts at 9.
    find.bar->findNext();
    EXPECT_EQ(find.selectionStart(), 9);
    EXPECT_EQ(find.bar->countText(), "2 of 2");

    // The second match lies in a table cell, so a total of 3 shows that the search goes into
    // tables and out again.
    QTextEdit rich;
    rich.setHtml("<p>First <b>word</b></p><table><tr><td>word</td></tr></table><p>last Word</p>");
    // Declared after rich and therefore destroyed before it, while the attached view still exists.
    FindBar bar;
    bar.attach(&rich);
    bar.open();
    bar.field()->setText("word");
    // No pause is fired here: the step itself counts the new needle, then goes back past the start
    // to the last match, "Word".
    bar.findPrevious();
    EXPECT_EQ(bar.countText(), "3 of 3");
    EXPECT_EQ(rich.textCursor().selectedText(), "Word");
}

TEST(FindBar, AFocusedTerminalKeepsTheFindKeys)
{
    FindPage find("text");
    auto *terminal = new QLineEdit(&find.page);
    // This property alone marks the plain line edit as a terminal for the find keys, so no real
    // terminal is needed.
    terminal->setProperty(KeyTable::terminalProperty, true);
    terminal->show();
    terminal->setFocus();
    // The key below proves something only if the marked widget really has the focus, so the test
    // stops here if it does not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal->hasFocus(); }, 5000));
    QTest::keyClick(terminal, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(find.bar->isVisible());
    find.editor->setFocus();
    QTest::keyClick(find.editor, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(find.bar->isVisible()) << "the keys come back with the focus";
}

} // namespace
