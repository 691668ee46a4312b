// The turn list over its model with rows of known heights: widgets only near the visible
// part, measured heights replacing estimates without moving what shows, centring a far row,
// and a reload that keeps the widgets of the unchanged leading turns.
#include "Quorvel/Chats/ChatTurnList.h"
#include "Quorvel/Chats/ChatTurnModel.h"

#include <QApplication>
#include <QPointer>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// A row as tall as 100 pixels plus one per character of its turn's first message, whatever
// its width.
class ChatTurnListRow : public QWidget {
public:
    ChatTurnListRow(int height, QWidget *parent)
        : QWidget(parent)
        , m_height(height)
    {
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return m_height; }
    QSize sizeHint() const override { return {100, m_height}; }

private:
    int m_height;
};

QList<ClaudeMessage> chatTurnListMessages(int prompts, int from = 0)
{
    QList<ClaudeMessage> messages;
    for (int i = 0; i < prompts; ++i) {
        ClaudeMessage prompt;
        prompt.id = messages.size() + from;
        prompt.text = QStringLiteral("Prompt %1").arg(i);
        messages.append(prompt);
        ClaudeMessage reply;
        reply.id = messages.size() + from;
        reply.role = ClaudeMessage::Role::assistant;
        reply.text = QStringLiteral("Reply %1 ").arg(i) + QString(i % 7 * 40, QLatin1Char('x'));
        messages.append(reply);
    }
    return messages;
}

struct ChatTurnListPage {
    ChatTurnModel model;
    int built = 0;
    ChatTurnList list {&model, [this](int row, QWidget *parent) {
                           ++built;
                           return new ChatTurnListRow(
                               100 + int(model.turn(row).messages().first().text.size()), parent);
                       }};

    ChatTurnListPage()
    {
        list.resize(600, 500);
        list.show();
    }
    // The row widgets alive now, once the retired ones are gone.
    qsizetype liveRows()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return list.widget()->findChildren<ChatTurnListRow *>(Qt::FindDirectChildrenOnly).size();
    }
};

} // namespace

TEST(ChatTurnList, BuildsOnlyTheRowsNearTheVisiblePartWhereverItScrolls)
{
    ChatTurnListPage page;
    page.model.setMessages(chatTurnListMessages(1000));
    page.list.flush();
    ASSERT_EQ(page.model.rowCount(), 2000);
    // A 500-pixel viewport shows a few rows of 100 to 380 pixels; the neighbourhood is a
    // screen above and two below.
    const qsizetype bound = 4 * 500 / 100;
    EXPECT_GT(page.liveRows(), 0);
    EXPECT_LE(page.liveRows(), bound);
    QScrollBar *bar = page.list.verticalScrollBar();
    for (const int at : {bar->maximum() / 3, bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(at);
        page.list.flush();
        EXPECT_LE(page.liveRows(), bound) << at;
        // What shows is built.
        for (int row = 0; row < page.model.rowCount(); ++row) {
            const int top = page.list.rowTop(row) - bar->value();
            if (top < 500 && top + page.list.rowHeight(row) > 0)
                EXPECT_NE(page.list.rowWidget(row), nullptr) << row;
        }
    }
    EXPECT_LT(page.built, 200) << "scrolling builds rows as they come near, not all of them";
}

TEST(ChatTurnList, MeasuredRowsReplaceEstimatesAndTheRowsInViewStayPut)
{
    ChatTurnListPage page;
    page.model.setMessages(chatTurnListMessages(300));
    page.list.flush();
    QScrollBar *bar = page.list.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    page.list.flush();
    // The first row in view keeps its place on screen while later fills measure rows.
    const QList<int> built = page.list.builtRows();
    ASSERT_FALSE(built.isEmpty());
    int inView = -1;
    for (const int row : built) {
        if (page.list.rowTop(row) >= bar->value()) {
            inView = row;
            break;
        }
    }
    ASSERT_GE(inView, 0);
    const int onScreen = page.list.rowTop(inView) - bar->value();
    page.list.flush();
    EXPECT_EQ(page.list.rowTop(inView) - bar->value(), onScreen);
    // Built rows are laid out at their measured heights, spaced evenly.
    for (const int row : built) {
        EXPECT_EQ(page.list.rowHeight(row), page.list.rowWidget(row)->heightForWidth(0)) << row;
        EXPECT_EQ(page.list.rowWidget(row)->geometry().top(), page.list.rowTop(row));
        if (row + 1 < page.model.rowCount())
            EXPECT_EQ(
                page.list.rowTop(row + 1), page.list.rowTop(row) + page.list.rowHeight(row) + ChatTurnList::spacing);
    }
}

TEST(ChatTurnList, CentresAFarRowOrComesAsNearAsTheEndsAllow)
{
    ChatTurnListPage page;
    page.model.setMessages(chatTurnListMessages(500));
    page.list.flush();
    QScrollBar *bar = page.list.verticalScrollBar();
    const int row = 777;
    page.list.centreRow(row);
    ASSERT_NE(page.list.rowWidget(row), nullptr);
    const int middle = page.list.rowTop(row) + page.list.rowHeight(row) / 2 - bar->value();
    EXPECT_NEAR(middle, page.list.viewport()->height() / 2, 1);

    page.list.centreRow(0);
    EXPECT_EQ(bar->value(), 0);
    page.list.centreRow(page.model.rowCount() - 1);
    EXPECT_EQ(bar->value(), bar->maximum());
    page.list.centreRow(page.model.rowCount()); // no such row: nothing happens
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(ChatTurnList, AReloadKeepsTheUnchangedLeadingRowsAndTheScrollPosition)
{
    ChatTurnListPage page;
    QList<ClaudeMessage> messages = chatTurnListMessages(40);
    page.model.setMessages(messages);
    page.list.flush();
    QScrollBar *bar = page.list.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    page.list.flush();
    const QList<int> built = page.list.builtRows();
    QList<QPointer<QWidget>> widgets;
    for (const int row : built)
        widgets.append(page.list.rowWidget(row));
    const int scrolled = bar->value();

    // The chat went on: the last reply grew and new turns followed.
    messages.last().text += QStringLiteral(" and more");
    messages.append(chatTurnListMessages(3, int(messages.size())));
    page.model.setMessages(messages);
    page.list.flush();
    EXPECT_EQ(page.model.rowCount(), 86);
    EXPECT_EQ(bar->value(), scrolled);
    for (qsizetype i = 0; i < built.size(); ++i)
        EXPECT_EQ(page.list.rowWidget(built[i]), widgets[i].data()) << built[i];

    // Another chat: nothing of the old one stays.
    page.model.setMessages(chatTurnListMessages(2));
    page.list.flush();
    EXPECT_EQ(page.liveRows(), 4);
    for (const QPointer<QWidget> &widget : widgets)
        EXPECT_TRUE(widget.isNull());
}
