// The Recently Deleted list over hand-made records: its rows in the given order, the
// scrolling area's limit, long and hostile titles, and the two buttons of a row (Show in
// Trash through the stand-in file manager on the test's bus, Put Back to the builder).
#include "Quorvel/Chats/TrashedChatsList.h"

#include "QuorvelShared/Foundation/LocalTime.h"

#include "support/EventLoopWait.h"
#include "support/FileManagerStandIn.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/TimeZoneGuard.h"
#include "support/WidgetParts.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A fixed present moment, passed to each list, so that relative times such as "yesterday" do not
// depend on when the tests run.
const QDateTime trashedListNow = QDateTime(QDate(2025, 6, 11), QTime(15, 0), QTimeZone::utc());

// The number is padded to twelve digits to complete the id: 1 becomes 000000000001, so different
// numbers give different ids. The single move pairs the original transcript path with its path in
// the Trash; neither file is created, which is enough for tests that only look at rows.
TrashedChat trashedListRecord(int n, const QString &title, const QDateTime &deletedAt)
{
    const QString id = QStringLiteral("0b1c2d3e-4f50-4617-8829-%1").arg(n, 12, 10, QLatin1Char('0'));
    return {id, title, QStringLiteral("/work/app"), deletedAt,
        {{"/home/u/.claude/projects/-work-app/" + id + ".jsonl", "/home/u/.local/share/Trash/files/" + id + ".jsonl"}}};
}

// Direct children only, so that a widget of the same name deeper inside a row could not be counted
// as a row.
QList<QWidget *> trashedListRows(const TrashedChatsList &list)
{
    return list.rowArea()->widget()->findChildren<QWidget *>(QStringLiteral("row"), Qt::FindDirectChildrenOnly);
}

TEST(TrashedChatsList, ShowsEachRecordInTheGivenOrder)
{
    // Set before the list is built, so that the row texts and the expectation below, which asks
    // for userTimeZone(), are worked out in the same zone.
    TimeZoneGuard zone("Europe/Berlin");
    const QList<TrashedChat> chats {
        trashedListRecord(1, "Fix the <b>login</b> & signup", trashedListNow.addSecs(-3 * 3600)),
        trashedListRecord(2, "Older chat", trashedListNow.addDays(-1)),
    };
    // No Put Back button is clicked here, so the test needs no callback.
    TrashedChatsList list(chats, nullptr, trashedListNow);
    EXPECT_EQ(list.width(), 360);
    EXPECT_EQ(widgetPart<QLabel>(list, "heading")->text(), "Recently Deleted");
    EXPECT_EQ(widgetPart<QLabel>(list, "explanation")->text(),
        "Chats you moved to the Trash from here. Put Back returns one to this list and to Claude Code’s "
        "resume list.");

    const QList<QWidget *> rows = trashedListRows(list);
    ASSERT_EQ(rows.size(), 2);
    for (int n = 0; n < 2; ++n) {
        auto *title = rows[n]->findChild<QLabel *>(QStringLiteral("title"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->textFormat(), Qt::PlainText) << "titles are outside text";
        auto *deleted = rows[n]->findChild<QLabel *>(QStringLiteral("deleted"));
        ASSERT_TRUE(deleted);
        // The expectation comes from deletedText itself, so this only proves that the row passes
        // on its own time, the given present and the user's zone. The wording is checked at the
        // end with fixed locales.
        EXPECT_EQ(deleted->text(), TrashedChatsList::deletedText(chats[n].deletedAt, trashedListNow, userTimeZone()));
        auto *show = rows[n]->findChild<QToolButton *>(QStringLiteral("showInTrash"));
        ASSERT_TRUE(show);
        EXPECT_EQ(show->accessibleName(), "Show in Trash");
        EXPECT_EQ(show->toolTip(), "Show its file in the Trash in the file manager");
        EXPECT_FALSE(show->icon().isNull());
        EXPECT_EQ(rows[n]->findChild<QPushButton *>(QStringLiteral("putBack"))->text(), "Put Back");
    }
    // A title is fitted to the width it gets, so the text is read again once the list has its real
    // size: this one must still be whole.
    list.resize(list.sizeHint());
    list.show();
    EXPECT_EQ(rows[0]->findChild<QLabel *>(QStringLiteral("title"))->text(), "Fix the <b>login</b> & signup");
    // One day before 11 June is 10 June, hence "yesterday". The other record is three hours old,
    // 12:00 on the same day. In German only the relative part is translated; "Deleted" stays
    // English.
    EXPECT_EQ(TrashedChatsList::deletedText(chats[1].deletedAt, trashedListNow, QTimeZone::utc(), "en_US"),
        "Deleted yesterday");
    EXPECT_EQ(TrashedChatsList::deletedText(chats[0].deletedAt, trashedListNow, QTimeZone::utc(), "de_DE"),
        "Deleted vor 3 Stunden");
}

TEST(TrashedChatsList, TheRowsScrollPastTheLimitUnderAFixedHeading)
{
    // No rows, a few that fit, and enough to pass the limit of 320 pixels.
    for (const int count : {0, 2, 40}) {
        QList<TrashedChat> chats;
        for (int n = 0; n < count; ++n)
            chats.append(trashedListRecord(n, QStringLiteral("Chat %1").arg(n), trashedListNow.addSecs(-60 * n)));
        TrashedChatsList list(chats, nullptr, trashedListNow);
        list.resize(list.sizeHint());
        list.show();
        ASSERT_EQ(trashedListRows(list).size(), count);
        QScrollArea *area = list.rowArea();
        const int rowsHeight = area->widget()->sizeHint().height();
        // The area is as tall as its rows up to 320 pixels, so an empty list gives it no height at
        // all.
        EXPECT_EQ(area->height(), std::min(rowsHeight, 320)) << count << " rows";
        // A scroll bar whose maximum is above 0 has something to scroll, which must be so for 40
        // rows and for neither smaller count.
        EXPECT_EQ(area->verticalScrollBar()->maximum() > 0, count == 40) << count << " rows";
        // The heading and the explanation are outside the scrolling area, shown whole.
        auto *explanation = widgetPart<QLabel>(list, "explanation");
        EXPECT_FALSE(area->isAncestorOf(explanation));
        // The explanation wraps, so the height it needs depends on its width; less than that would
        // cut off its last line.
        EXPECT_GE(explanation->height(), explanation->heightForWidth(explanation->width())) << count << " rows";
        // The explanation's lower edge already includes the heading above it. Adding the area's
        // 320 pixels leaves the list one spare pixel.
        EXPECT_LE(list.height(), 320 + explanation->y() + explanation->height() + 1) << count << " rows";
    }
}

TEST(TrashedChatsList, ALongTitleIsCutAtItsEndAndTheButtonsKeepTheirSize)
{
    // The second title has 225 characters and ends in "END", so a text that ends in an ellipsis
    // has lost its tail and not its middle. The short one is the measure for the row and its
    // buttons.
    const QList<TrashedChat> chats {
        trashedListRecord(1, "Short", trashedListNow),
        trashedListRecord(2, "A title far too long " + QString(200, u'x') + " END", trashedListNow),
    };
    TrashedChatsList list(chats, nullptr, trashedListNow);
    list.resize(list.sizeHint());
    list.show();
    const QList<QWidget *> rows = trashedListRows(list);
    ASSERT_EQ(rows.size(), 2);
    auto *title = rows[1]->findChild<QLabel *>(QStringLiteral("title"));
    EXPECT_TRUE(title->text().startsWith("A title far too long")) << title->text().toStdString();
    EXPECT_TRUE(title->text().endsWith(u'…')) << title->text().toStdString();
    EXPECT_EQ(rows[1]->height(), rows[0]->height()) << "one line";
    for (const char *button : {"putBack", "showInTrash"}) {
        const QWidget *shortRow = rows[0]->findChild<QWidget *>(QString::fromLatin1(button));
        const QWidget *longRow = rows[1]->findChild<QWidget *>(QString::fromLatin1(button));
        EXPECT_EQ(longRow->size(), shortRow->size()) << button;
        // Geometry is relative to the parent row, so equal values mean the buttons stand in the
        // same columns of both rows.
        EXPECT_EQ(longRow->geometry(), shortRow->geometry()) << button;
        // QRect::right() is the last column inside the rectangle: in a row 360 wide it may be 348
        // at most, which leaves 11 free columns.
        EXPECT_LE(longRow->geometry().right(), rows[1]->width() - 12) << button;
    }
}

TEST(TrashedChatsList, TheButtonsShowTheTranscriptInTheTrashAndHandPutBackToTheBuilder)
{
    TempDir dir;
    TrashedChat chat = trashedListRecord(1, "Trashed", trashedListNow);
    // The first move is the transcript, the second a folder that was moved along with it. The
    // space in the file name makes the URL encoding matter: it has to arrive as %20.
    chat.moves = {{dir.filePath("old.jsonl"), dir.write("Trash/files/a b.jsonl", "{}")},
        {dir.filePath("old"), dir.mkdir("Trash/files/old")}};
    TrashedChat withoutMoves = trashedListRecord(2, "No moves", trashedListNow);
    withoutMoves.moves.clear();

    // Declared before the list, whose callback refers to it, so it outlives the list.
    QList<TrashedChat> putBack;
    TrashedChatsList list(
        {chat, withoutMoves}, [&](const TrashedChat &record) { putBack.append(record); }, trashedListNow);
    const QList<QWidget *> rows = trashedListRows(list);
    ASSERT_EQ(rows.size(), 2);

    FileManagerStandIn fileManager;
    ASSERT_TRUE(fileManager.isRegistered()) << fileManager.problem().toStdString();
    OpenedUrls opened;
    rows[0]->findChild<QToolButton *>(QStringLiteral("showInTrash"))->click();
    // The call travels over the bus and arrives only while the event loop runs.
    ASSERT_TRUE(waitUntil([&] { return !fileManager.calls().isEmpty(); }, 10000));
    // Only the first move's file is shown; the folder from the second move is not in the request.
    EXPECT_EQ(fileManager.calls().first().uris,
        QStringList {QString::fromLatin1(QUrl::fromLocalFile(chat.moves[0].trashed).toEncoded())});

    // Without moves there is no file to show.
    auto *showNothing = rows[1]->findChild<QToolButton *>(QStringLiteral("showInTrash"));
    EXPECT_FALSE(showNothing->isEnabled());
    showNothing->click();
    // A disabled button ignores click(). The wait gives a call that was sent all the same time to
    // arrive before the count is compared.
    runEventLoop(200);
    EXPECT_EQ(fileManager.calls().size(), 1);
    EXPECT_TRUE(opened.urls().isEmpty());

    // Clicked in the reverse of the row order, so the result shows that each button hands over its
    // own record and not simply the next one.
    rows[1]->findChild<QPushButton *>(QStringLiteral("putBack"))->click();
    rows[0]->findChild<QPushButton *>(QStringLiteral("putBack"))->click();
    EXPECT_EQ(putBack, (QList<TrashedChat> {withoutMoves, chat}));
    EXPECT_EQ(trashedListRows(list).size(), 2) << "the list itself removes nothing";
}

} // namespace
