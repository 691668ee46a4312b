/*
 * Checks how chat messages turn into widgets: the author and time above them, the find highlight,
 * shortened commands, the bubble of the user's text and the reply whose work steps open and close.
 * Rules that need no widget are checked as tables of cases against static functions. The others
 * build a widget, give it a width through `layOut` and then measure its parts, so positions and
 * heights mean something only after that call. Visible text is then checked for being cut off, and
 * highlights are read as pixels from a rendered image. The last test puts many turns in one column
 * to try the parts together.
 */
#include "Quorvel/Chats/CommandBox.h"
#include "Quorvel/Chats/MessageParts.h"
#include "Quorvel/Chats/MessageRow.h"
#include "Quorvel/Chats/ReplyBlock.h"
#include "Quorvel/Chats/WorkStep.h"
#include "Quorvel/MarkdownView/FormattedTextView.h"
#include "Quorvel/MarkdownView/MarkdownText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Agents/ChatTurn.h"
#include "QuorvelCore/Text/LocalizedSearch.h"

#include "support/QStringPrinter.h"
#include "support/WidgetParts.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTimeZone>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quorvel;
using Role = ClaudeMessage::Role;

namespace {

ClaudeMessage messageViewsMessage(qint64 id, Role role, const QString &text, QStringList tools = {},
    QStringList commands = {}, std::optional<QDateTime> date = std::nullopt)
{
    ClaudeMessage message;
    message.id = id;
    message.role = role;
    message.text = text;
    message.tools = std::move(tools);
    message.commands = std::move(commands);
    message.date = std::move(date);
    return message;
}

// A fixed day and UTC keep the expected times independent of the clock and zone of the machine. On
// this day New York is already on summer time, four hours behind UTC, while Berlin is still one
// hour ahead.
QDateTime messageViewsMoment(int hour, int minute)
{
    return QDateTime(QDate(2025, 3, 14), QTime(hour, minute), QTimeZone::utc());
}

// Every text view inside `widget` is given at least the height its width needs, and every
// part lies inside the widget: a height for width that is too small would cut text off.
void expectNothingCut(QWidget &widget, const char *name)
{
    for (FormattedTextView *view : widget.findChildren<FormattedTextView *>()) {
        // Visibility is asked relative to `widget`, so views in a closed part are skipped: they
        // take no space and their geometry may never have been set.
        if (!view->isVisibleTo(&widget))
            continue;
        // A view's own position is relative to its direct parent, which may be nested deeply, so
        // it is mapped to `widget` first. A QRect's bottom and right are the last pixels inside
        // it, hence the comparison with height and width less one.
        const QRect inWidget(view->mapTo(&widget, QPoint(0, 0)), view->size());
        EXPECT_GE(view->height(), view->heightForWidth(view->width()))
            << name << ": " << view->toPlainText().toStdString();
        EXPECT_LE(inWidget.bottom(), widget.height() - 1) << name << ": " << view->toPlainText().toStdString();
        EXPECT_LE(inWidget.right(), widget.width() - 1) << name << ": " << view->toPlainText().toStdString();
    }
}

void layOut(QWidget &widget, int width)
{
    // The widget gets exactly the height it asks for at this width, with nothing to spare. A
    // height for width that is too small therefore shows up as cut text instead of being hidden by
    // extra room.
    widget.resize(width, widget.heightForWidth(width));
    widget.show();
    // The parts' own layouts settle after the first show.
    for (QWidget *child : widget.findChildren<QWidget *>())
        if (child->layout())
            child->layout()->activate();
}

} // namespace

TEST(MessageViews, AuthorByRoleAnswersAndSender)
{
    // The text is left empty and only the answers are set, so the author "Your answers" can come
    // from nothing but the answers.
    ClaudeMessage answered = messageViewsMessage(0, Role::user, QString());
    answered.answers = {{QStringLiteral("Which file?"), QStringLiteral("main.cpp")}};
    ClaudeMessage fromOther = messageViewsMessage(1, Role::otherSession, QStringLiteral("hello"));
    ClaudeMessage named = fromOther;
    // The line break inside the name must come out as one space, or the author label would grow to
    // two lines.
    named.sender = QStringLiteral("review\nbot");
    ClaudeMessage blankSender = fromOther;
    // A sender of spaces only counts as no sender; otherwise the label would end in "Message from"
    // and nothing after it.
    blankSender.sender = QStringLiteral("  ");
    const struct {
        const char *name;
        ClaudeMessage message;
        CodingAgent agent;
        QString author;
    } cases[] = {
        {"user", messageViewsMessage(0, Role::user, QStringLiteral("hi")), CodingAgent::claude, QStringLiteral("You")},
        {"user with answers", answered, CodingAgent::codex, QStringLiteral("Your answers")},
        {"Claude", messageViewsMessage(0, Role::assistant, QStringLiteral("x")), CodingAgent::claude,
            QStringLiteral("Claude")},
        {"Codex", messageViewsMessage(0, Role::assistant, QStringLiteral("x")), CodingAgent::codex,
            QStringLiteral("Codex")},
        {"other session without sender", fromOther, CodingAgent::claude,
            QStringLiteral("Message from another session")},
        {"blank sender", blankSender, CodingAgent::claude, QStringLiteral("Message from another session")},
        // On one line, as every label of outside text.
        {"named sender", named, CodingAgent::claude, QStringLiteral("Message from review bot")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MessageRow::author(c.message, c.agent), c.author) << c.name;
}

TEST(MessageViews, TimeIsTheLocalesTimeOfDayAndAReplyTakesItsEarliestDate)
{
    const QDateTime moment = messageViewsMoment(15, 7);
    const QTimeZone newYork("America/New_York");
    // 15:07 UTC is 11:07 in New York and 16:07 in Berlin. The English text has a narrow no-break
    // space before AM, and an ordinary space would not compare equal.
    EXPECT_EQ(messageTimeText(moment, newYork, "en_US"), QStringLiteral("11:07\u202FAM"));
    EXPECT_EQ(messageTimeText(moment, QTimeZone("Europe/Berlin"), "de_DE"), QStringLiteral("16:07"));
    EXPECT_EQ(messageTimeText(std::nullopt, newYork, "en_US"), QString());

    const auto at = [](qint64 id, std::optional<QDateTime> date) {
        return messageViewsMessage(id, Role::assistant, QStringLiteral("x"), {}, {}, std::move(date));
    };
    // The earliest date wins wherever it stands, and messages without one are passed over. With
    // steps at 10:02 and undated and an answer at 10:05, the reply is dated 10:02; if nothing has
    // a date, neither has the reply.
    const struct {
        const char *name;
        std::optional<ClaudeMessage> answer;
        QList<ClaudeMessage> work;
        std::optional<QDateTime> date;
    } cases[] = {
        {"no dates", at(3, std::nullopt), {at(1, std::nullopt)}, std::nullopt},
        {"nothing at all", std::nullopt, {}, std::nullopt},
        {"a step is earliest", at(3, messageViewsMoment(10, 5)),
            {at(1, messageViewsMoment(10, 2)), at(2, std::nullopt)}, messageViewsMoment(10, 2)},
        {"the answer is earliest", at(3, messageViewsMoment(9, 0)), {at(1, messageViewsMoment(10, 2))},
            messageViewsMoment(9, 0)},
        {"only a later step has one", std::nullopt, {at(1, std::nullopt), at(2, messageViewsMoment(11, 0))},
            messageViewsMoment(11, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplyBlock::date(c.answer, c.work), c.date) << c.name;

    // A message without a date shows its author alone.
    const MessageRow undated(messageViewsMessage(0, Role::user, QStringLiteral("hi")), CodingAgent::claude);
    // The label must be absent altogether, not merely empty, since an empty label could still take
    // up space in the header.
    EXPECT_EQ(undated.findChild<QLabel *>(QStringLiteral("time")), nullptr);
    const MessageRow dated(
        messageViewsMessage(0, Role::user, QStringLiteral("hi"), {}, {}, moment), CodingAgent::claude);
    // An assertion and not an expectation, because the next line reads through the pointer.
    ASSERT_NE(dated.findChild<QLabel *>(QStringLiteral("time")), nullptr);
    // The expected text uses the default zone and locale, so this holds under whatever settings
    // the machine has.
    EXPECT_EQ(dated.findChild<QLabel *>(QStringLiteral("time"))->text(), messageTimeText(moment));
}

TEST(MessageViews, HighlightNeedsTheIdInTheMatchSetAndTheMessageItself)
{
    // Answer and step share the id 4 on purpose. An id in the match set is then not enough to tell
    // them apart, and the search has to look into each message itself.
    const ClaudeMessage answer = messageViewsMessage(4, Role::assistant, QStringLiteral("The build is green now."));
    const ClaudeMessage step = messageViewsMessage(
        4, Role::assistant, QString(), {QStringLiteral("Bash")}, {QStringLiteral("cmake --build build")});
    const LocalizedSearch green(QStringLiteral("GREEN"));
    const LocalizedSearch cmake(QStringLiteral("cmake"));
    const QSet<qint64> matches {4, 9};
    const struct {
        const char *name;
        // A reference, so the messages must outlive the table; both are locals declared above it.
        const ClaudeMessage &message;
        const LocalizedSearch *search;
        QSet<qint64> matchSet;
        std::optional<qint64> current;
        std::optional<qreal> opacity;
    } cases[] = {
        {"current match", answer, &green, matches, 4, 0.22},
        {"another match is current", answer, &green, matches, 9, 0.08},
        {"no current match", answer, &green, matches, std::nullopt, 0.08},
        {"blank find text", answer, nullptr, matches, 4, std::nullopt},
        {"id not among the matches", answer, &green, {9}, 9, std::nullopt},
        // The turn matched through its step; the answer itself does not hold the text.
        {"the answer lacks the text", answer, &cmake, matches, 4, std::nullopt},
        {"the step holds it", step, &cmake, matches, 4, 0.22},
    };
    // A value comes back only if there is a search, the id is in the set and the message holds the
    // text. The current id then picks the strength: with id 4, current 4 gives 0.22, while current
    // 9 or none gives 0.08.
    for (const auto &c : cases)
        EXPECT_EQ(ReplyBlock::highlightOpacity(c.message, c.search, c.matchSet, c.current), c.opacity) << c.name;

    // A row is told its two states as flags, matching and current, and must use the same two
    // strengths as a reply so that both kinds of turn look alike.
    EXPECT_EQ(MessageRow::highlightOpacity(true, true), 0.22);
    EXPECT_EQ(MessageRow::highlightOpacity(true, false), 0.08);
    EXPECT_EQ(MessageRow::highlightOpacity(false, false), std::nullopt);
}

TEST(MessageViews, CommandShowsAtMostFourLines)
{
    const QFont font = messageCommandFont();
    const QFontMetrics metrics(font);
    // The width is measured in the commands' own font, so the short cases never wrap and their
    // line breaks are just those in the command.
    const int width = metrics.horizontalAdvance(QLatin1Char('x')) * 40;
    const QString sixLines = QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix");
    const QString fourLines = QStringLiteral("one\ntwo\nthree\nfour");
    // 200 characters without a space: it must break inside the word.
    const QString longWord = QStringLiteral("/very/long/path").repeated(14);
    // The "$ " belongs to the first line and the ellipsis is put at the end of the fourth. "a",
    // three empty lines and "b" make five lines, so "b" is dropped and the ellipsis stands alone
    // on the fourth line. Exactly four lines are not cut and get no ellipsis.
    const struct {
        const char *name;
        QString command;
        QString shown;
    } cases[] = {
        {"one line", QStringLiteral("ls -la"), QStringLiteral("$ ls -la")},
        {"exactly four lines", fourLines, QStringLiteral("$ ") + fourLines},
        {"six lines", sixLines, QStringLiteral("$ one\ntwo\nthree\nfour\u2026")},
        {"blank lines count", QStringLiteral("a\n\n\n\nb"), QStringLiteral("$ a\n\n\n\u2026")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommandBox::shownCommand(c.command, font, width), c.shown) << c.name;

    // A word too long for a line breaks anywhere; the fourth line ends in "…" within the width.
    const QString cut = CommandBox::shownCommand(longWord, font, width);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    // Without its ellipsis the cut must be a plain beginning of the command: breaking inside the
    // word may not put any line break or other character into the text.
    EXPECT_TRUE((QStringLiteral("$ ") + longWord).startsWith(cut.chopped(1))) << cut.toStdString();
    EXPECT_LT(cut.size(), longWord.size());
    // A line holds about 40 characters, so more than 76 shows that the word ran on past the first
    // line and was not cut at its end.
    EXPECT_GT(cut.size(), 2 * 38);

    // The box is as tall as four lines at most, and shows the cut for its width.
    CommandBox six(sixLines);
    CommandBox four(fourLines);
    CommandBox one(QStringLiteral("ls"));
    // The box needs 12 pixels more than its text, 6 on each side, so the text is laid out at the
    // same width as in the cases above.
    const int boxWidth = width + 12;
    EXPECT_EQ(six.heightForWidth(boxWidth), four.heightForWidth(boxWidth));
    // Three boxes of one line count their padding three times and the box of four lines counts it
    // once, so 18 pixels are taken off to compare mainly the lines.
    EXPECT_GT(four.heightForWidth(boxWidth), 3 * one.heightForWidth(boxWidth) - 3 * 6);
    // The shown text depends on the width, so the box is laid out before it is read.
    layOut(six, boxWidth);
    EXPECT_EQ(six.shownText(), QStringLiteral("$ one\ntwo\nthree\nfour\u2026"));
    expectNothingCut(six, "six lines");
    layOut(one, boxWidth);
    EXPECT_EQ(one.shownText(), QStringLiteral("$ ls"));
}

TEST(MessageViews, UserTextShowsAsTypedInATrailingBubble)
{
    // This holds a heading, bold, code, a list number, an HTML tag and a bare ampersand. It comes
    // back unchanged only if the view treats it neither as Markdown nor as HTML.
    const QString typed = QStringLiteral("# Not a heading\n**not bold** and `not code`\n1. <b>literally</b> & so on");
    MessageRow user(messageViewsMessage(0, Role::user, typed), CodingAgent::claude);
    auto *text = test::widgetPart<FormattedTextView>(user, "text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), typed);
    EXPECT_EQ(user.findChild<MarkdownText *>(), nullptr);
    layOut(user, 700);
    expectNothingCut(user, "user");
    // Trailing: the text ends near the right edge; the 48-pixel margin lies on the left.
    const QRect textRect(text->mapTo(&user, QPoint(0, 0)), text->size());
    EXPECT_GE(textRect.left(), chatTurnOutset + chatTurnMargin);
    // The text ends 10 pixels inside its bubble, and the bubble ends `chatTurnOutset` before the
    // edge of the row. The outset is the room around a turn where its highlight can be painted.
    EXPECT_EQ(textRect.right(), user.width() - 1 - chatTurnOutset - 10);
    // The bubble hugs a short text without wrapping it.
    EXPECT_LT(textRect.width(), 500);
    MessageRow oneLine(
        messageViewsMessage(2, Role::user, QStringLiteral("Fix the flaky test in tests/foo.cpp, please")),
        CodingAgent::claude);
    layOut(oneLine, 700);
    auto *line = test::widgetPart<FormattedTextView>(oneLine, "text");
    ASSERT_TRUE(line);
    // At 5000 pixels the sentence fits on one line, so that height is the height of a single line.
    // An equal height here means the bubble did not wrap it, even though the bubble is far
    // narrower than the row.
    EXPECT_EQ(line->height(), line->heightForWidth(5000));
    EXPECT_LT(line->width(), 500);

    // Someone else's message is Markdown on the leading side, with the margin on the right.
    MessageRow other(
        messageViewsMessage(1, Role::otherSession, QStringLiteral("**Build** finished")), CodingAgent::claude);
    // The part has the same object name as in a user's row but another type, so the type is what
    // shows that Markdown is in use.
    auto *markdown = test::widgetPart<MarkdownText>(other, "text");
    ASSERT_TRUE(markdown);
    layOut(other, 700);
    const QRect markdownRect(markdown->mapTo(&other, QPoint(0, 0)), markdown->size());
    // The same 10 pixels of padding as in the user's bubble, now counted from the left edge.
    EXPECT_EQ(markdownRect.left(), chatTurnOutset + 10);
    EXPECT_LE(markdownRect.right(), other.width() - 1 - chatTurnOutset - chatTurnMargin);
}

TEST(MessageViews, MessageBodyInOrderAndHeightFollowsWidth)
{
    ClaudeMessage message = messageViewsMessage(0, Role::user, QString());
    message.answers = {{QStringLiteral("Which database should the service use in production?"),
                           QStringLiteral("PostgreSQL, with the read replica in the second region")},
        {QStringLiteral("Deploy now?"), QStringLiteral("Yes")}};
    MessageRow answers(message, CodingAgent::claude);
    // Only the question and answer pairs, in order.
    EXPECT_EQ(answers.findChild<QWidget *>(QStringLiteral("text")), nullptr);
    const QList<QWidget *> pairs = answers.findChildren<QWidget *>(QStringLiteral("answer"));
    // Asserted, since a wrong number of pairs would make the order check below hard to read.
    ASSERT_EQ(pairs.size(), 2);
    QStringList shown;
    for (QWidget *pair : pairs)
        for (FormattedTextView *view : pair->findChildren<FormattedTextView *>())
            shown.append(view->toPlainText());
    // The views are gathered pair by pair, so this list fails on a swapped pair as well as on an
    // answer placed before its question.
    EXPECT_EQ(shown,
        (QStringList {message.answers[0].question, message.answers[0].answer, message.answers[1].question,
            message.answers[1].answer}));

    // The text is long enough to wrap, and tools and two commands follow it, so every kind of part
    // adds to the height that is checked below.
    ClaudeMessage busy = messageViewsMessage(1, Role::otherSession, QStringLiteral("Ran the tests ").repeated(30),
        {QStringLiteral("Read"), QStringLiteral("Read"), QStringLiteral("Edit")},
        {QStringLiteral("ctest --output-on-failure"), QStringLiteral("git status")});
    MessageRow row(busy, CodingAgent::codex);
    auto *tools = test::widgetPart<QWidget>(row, "tools");
    ASSERT_TRUE(tools);
    // Labels without text are left out, so one that shows only a picture would not disturb the
    // comparison.
    QStringList labels;
    for (QLabel *label : tools->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            labels.append(label->text());
    // Repeated tools are joined at the place of their first use with a count; a tool used once
    // gets none. Read, Read, Edit becomes "Read ×2, Edit".
    EXPECT_EQ(labels, QStringList {QStringLiteral("Used Read \u00D72, Edit")});
    const QList<CommandBox *> boxes = row.findChildren<CommandBox *>();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]->command(), busy.commands[0]);
    EXPECT_EQ(boxes[1]->command(), busy.commands[1]);

    // Narrower is taller, and at every width nothing is cut off.
    EXPECT_GT(row.heightForWidth(300), row.heightForWidth(900));
    // The same widgets are laid out again at each width, so a height remembered from the narrower
    // width would be noticed as well as a wrong first one.
    for (const int width : {300, 520, 900}) {
        layOut(row, width);
        expectNothingCut(row, "busy row");
        layOut(answers, width);
        expectNothingCut(answers, "answers");
    }
}

TEST(MessageViews, WorkRowOpensTheStepsAndTwoClicksRestoreIt)
{
    // Three messages make 3 steps. Only the last has a command, hence the singular "1 command",
    // and the tools Read, Read and Bash are summed up over all steps.
    const QList<ClaudeMessage> work {
        messageViewsMessage(1, Role::assistant, QStringLiteral("Reading the sources"), {QStringLiteral("Read")}),
        messageViewsMessage(2, Role::assistant, QString(), {QStringLiteral("Read")}),
        messageViewsMessage(3, Role::assistant, QString(), {QStringLiteral("Bash")}, {QStringLiteral("make test")}),
    };
    const ClaudeMessage answer = messageViewsMessage(4, Role::assistant, QStringLiteral("All **done**."));
    ReplyBlock block(CodingAgent::codex, answer, work);
    auto *row = test::widgetPart<QAbstractButton>(block, "workRow");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(), QStringLiteral("Show work \u00B7 3 steps \u00B7 1 command \u00B7 Read \u00D72, Bash"));
    EXPECT_EQ(row->toolTip(), QStringLiteral("Show the steps, tools, and commands"));
    // The steps are made the first time they show.
    EXPECT_TRUE(block.findChildren<WorkStep *>().isEmpty());
    layOut(block, 800);
    // Kept to show later that closing gives back exactly the height the steps took.
    const int closedHeight = block.height();

    // The spy is attached before the first click, so it records both toggles from the start.
    QSignalSpy toggled(&block, &ReplyBlock::openToggled);
    row->click();
    EXPECT_TRUE(block.isOpen());
    EXPECT_EQ(row->text(), QStringLiteral("Hide work \u00B7 3 steps \u00B7 1 command \u00B7 Read \u00D72, Bash"));
    EXPECT_EQ(row->toolTip(), QStringLiteral("Hide the steps, tools, and commands"));
    EXPECT_EQ(block.findChildren<WorkStep *>().size(), 3);
    // The wanted height must grow at once on opening, before any new layout; a column that asks
    // for it would otherwise leave too little room for the steps.
    EXPECT_GT(block.heightForWidth(800), closedHeight);
    // The block still has its closed height, so it is laid out anew before anything is measured.
    layOut(block, 800);
    expectNothingCut(block, "open reply");
    // The steps stand between the work row and the answer.
    auto *list = test::widgetPart<QWidget>(block, "workList");
    auto *answerView = test::widgetPart<MarkdownText>(block, "answer");
    ASSERT_TRUE(list && answerView);
    EXPECT_TRUE(list->isVisible());
    // Each position is relative to the widget's own parent, so these comparisons hold only while
    // the row, the list and the answer are children of the same widget.
    EXPECT_GT(list->y(), row->geometry().bottom());
    EXPECT_GT(answerView->y(), list->geometry().bottom());

    row->click();
    EXPECT_FALSE(block.isOpen());
    // The list is hidden and not destroyed, which is why the pointer found earlier can still be
    // used here and after the block opens again.
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(row->text(), QStringLiteral("Show work \u00B7 3 steps \u00B7 1 command \u00B7 Read \u00D72, Bash"));
    EXPECT_EQ(block.heightForWidth(800), closedHeight);
    ASSERT_EQ(toggled.size(), 2);
    // The signal carries the new state: true for the click that opened the steps, false for the
    // one that closed them.
    EXPECT_EQ(toggled[0][0].toBool(), true);
    EXPECT_EQ(toggled[1][0].toBool(), false);

    // The reader's own state shows without being reported back.
    block.setOpen(true);
    EXPECT_TRUE(list->isVisible());
    // Still two signals: `setOpen` changes what is shown but stays silent. If it reported too, an
    // owner that answers the signal by calling it would be called back for its own change.
    EXPECT_EQ(toggled.size(), 2);

    // No work, no row; no answer, no answer view.
    const ReplyBlock answerOnly(CodingAgent::claude, answer, {});
    EXPECT_EQ(answerOnly.findChild<QAbstractButton *>(), nullptr);
    // A reply may still be at work and have no answer yet; its steps must be reachable all the
    // same.
    const ReplyBlock workOnly(CodingAgent::claude, std::nullopt, work);
    EXPECT_EQ(workOnly.findChild<MarkdownText *>(), nullptr);
    EXPECT_NE(workOnly.findChild<QAbstractButton *>(), nullptr);
}

TEST(MessageViews, FindHighlightsArePaintedBehindTheMatchingMessages)
{
    const ClaudeMessage answer = messageViewsMessage(7, Role::assistant, QStringLiteral("Renamed the helper."));
    const QList<ClaudeMessage> work {
        messageViewsMessage(5, Role::assistant, QStringLiteral("Looking for helper uses"), {QStringLiteral("Grep")}),
    };
    ReplyBlock block(CodingAgent::claude, answer, work);
    // The steps are made when they first show, so without this there would be no WorkStep to find
    // below.
    block.setOpen(true);
    // A fixed palette with a white background, so the colours compared do not follow the theme of
    // the desktop.
    QPalette light(Qt::black, Qt::white);
    block.setPalette(light);
    layOut(block, 700);
    auto *answerView = test::widgetPart<MarkdownText>(block, "answer");
    auto *step = block.findChild<WorkStep *>();
    ASSERT_TRUE(answerView && step);
    // Just outside a view's top left corner, inside the rounded highlight.
    const auto besideAnswer = [&] { return answerView->geometry().topLeft() + QPoint(-2, 3); };
    // The step lies deeper in the block than the answer, so its point is mapped up to the block,
    // whereas the answer's geometry already is in the block's coordinates.
    const auto besideStep = [&] { return step->mapTo(&block, QPoint(-2, 3)); };
    // Each call renders the block afresh and reads one pixel, so it shows the state as it is now
    // without waiting for a repaint on the screen. The image starts white, which makes white mean
    // that nothing was painted there.
    const auto shade = [&](QPoint at) {
        QImage image(block.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        block.render(&image);
        return image.pixelColor(at);
    };
    // Checked before any find is set, so that a colour seen later can come only from the
    // highlight.
    EXPECT_EQ(shade(besideAnswer()), QColor(Qt::white));

    const LocalizedSearch helper(QStringLiteral("helper"));
    // Both messages hold "helper" and both ids are in the set; 7 makes the answer the current
    // match and leaves the step an ordinary one.
    block.setFind(&helper, {5, 7}, 7);
    const QColor current = shade(besideAnswer());
    const QColor other = shade(besideStep());
    EXPECT_NE(current, QColor(Qt::white));
    EXPECT_NE(other, QColor(Qt::white));
    // The current match is the stronger yellow.
    EXPECT_LT(current.blue(), other.blue());
    EXPECT_GT(current.red(), current.blue());

    // A blank find text highlights nothing.
    block.setFind(nullptr, {5, 7}, 7);
    EXPECT_EQ(shade(besideAnswer()), QColor(Qt::white));
    EXPECT_EQ(shade(besideStep()), QColor(Qt::white));
}

TEST(MessageViews, LongChatRendersEveryTurn)
{
    QList<ClaudeMessage> messages;
    qint64 id = 0;
    // Ids run on through all rounds and are never used twice, as matches are told apart by id.
    for (int round = 0; round < 60; ++round) {
        // The hour runs from 8 to 13 and the minute from 0 to 59, so each time is valid: round 59
        // gives 13:59.
        messages.append(
            messageViewsMessage(id++, Role::user, QStringLiteral("Step %1: fix the *flaky* test").arg(round), {}, {},
                messageViewsMoment(8 + round / 10, round % 60)));
        messages.append(messageViewsMessage(id++, Role::assistant, QString(), {QStringLiteral("Read")}));
        messages.append(messageViewsMessage(id++, Role::assistant, QString(), {QStringLiteral("Bash")},
            {QStringLiteral("ctest -R Flaky\nctest -R Flaky --repeat 10")}));
        messages.append(messageViewsMessage(id++, Role::assistant,
            QStringLiteral("## Result\n\nThe test now passes:\n\n- one\n- two\n\n```\ncode\n```\n\n| a | b "
                           "|\n|---|---|\n| 1 | 2 |")));
        // Rounds 0, 7, 14 and so on up to 56 add a message from another session, so the column
        // also holds rows on the leading side.
        if (round % 7 == 0) {
            ClaudeMessage other = messageViewsMessage(id++, Role::otherSession, QStringLiteral("ping"));
            other.sender = QStringLiteral("lead");
            messages.append(other);
        }
    }
    const QList<ChatTurn> turns = ChatTurn::turns(messages);
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    // Each turn brings its own outset above and below, so twice that is taken off the spacing and
    // the visible gap between two turns stays 20 pixels.
    layout->setSpacing(20 - 2 * chatTurnOutset);
    int index = 0;
    for (const ChatTurn &turn : turns) {
        if (const auto *reply = std::get_if<ChatTurn::Reply>(&turn.value())) {
            // The column is the parent and owns the block, so nothing has to be deleted here.
            auto *block = new ReplyBlock(CodingAgent::claude, reply->answer, reply->work, &column);
            // The counter moves on only for replies, so the first, fourth, seventh and so on are
            // open, and both open and closed ones get laid out.
            block->setOpen(index++ % 3 == 0);
            layout->addWidget(block);
        } else {
            // What is not a reply is taken to be a user's or another session's turn. A further
            // kind of turn would make `std::get` throw here, so it would need a branch of its own.
            const ClaudeMessage &message = std::holds_alternative<ChatTurn::User>(turn.value())
                ? std::get<ChatTurn::User>(turn.value()).message
                : std::get<ChatTurn::Other>(turn.value()).message;
            auto *row = new MessageRow(message, CodingAgent::claude, &column);
            // Message 0 is the current match and other rows whose id divides by 5, such as 5, are
            // ordinary matches, so both highlight strengths get painted.
            row->setMatch(message.id % 5 == 0, message.id == 0);
            layout->addWidget(row);
        }
    }
    // The height is asked for after all turns are added and the column gets exactly that, so a
    // turn that reports too little shows up as cut text below.
    const int height = layout->totalHeightForWidth(720);
    // An average of more than 30 pixels a turn rules out a layout in which turns collapsed to
    // almost nothing.
    EXPECT_GT(height, int(turns.size()) * 30);
    column.resize(720, height);
    column.show();
    // Lays the column out at once; otherwise that would wait for the event loop, which the test
    // does not run.
    layout->activate();
    // Only the top 2000 pixels are painted, which keeps the picture small while covering rows and
    // replies of different kinds.
    const QPixmap picture = column.grab(QRect(0, 0, 720, 2000));
    EXPECT_FALSE(picture.isNull());
    expectNothingCut(column, "long chat");
}
