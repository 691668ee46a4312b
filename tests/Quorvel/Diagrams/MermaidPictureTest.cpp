/*
 * Drives a Mermaid picture widget and checks when it draws, what it shows for an image or an
 * error, and how its copy actions and context menu behave. The tests hand the widget a draw
 * function that logs its calls or blocks on demand; one test sets none and so uses the widget's
 * own drawing. Drawing starts once the picture is shown, so a draw function is set before that.
 * Results arrive through the event loop, so the tests wait until a result is present and no draw
 * is running before they look at it.
 */
#include "Quorvel/Diagrams/MermaidPicture.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/WidgetParts.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace quorvel;
using mermaid::MermaidTheme;

namespace {

QPalette mermaidPictureDarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
    return dark;
}

// A drawing that records what it was asked for and gives a picture of `size` points (a
// failure for sources starting with "bad").
struct MermaidPictureRecordingDraw {
    struct Call {
        QString source;
        MermaidTheme theme;
    };
    // Copied into the lambda when function() is called, so a new size must be set before that; a
    // later change does not reach a draw function already handed out.
    QSizeF size {300, 100};
    // Shared with the returned lambda, so calls logged through any copy of the draw function show
    // up in this struct, and the list lives as long as either side needs it.
    std::shared_ptr<QList<Call>> calls = std::make_shared<QList<Call>>();
    std::shared_ptr<QMutex> mutex = std::make_shared<QMutex>();

    MermaidPicture::Draw function() const
    {
        return [calls = calls, mutex = mutex, size = size](const QString &source, MermaidTheme theme) {
            {
                // The lock covers only the append. The image is built outside it, so count() never
                // waits for a drawing to finish.
                QMutexLocker locker(mutex.get());
                calls->append({source, theme});
            }
            if (source.startsWith("bad"))
                return MermaidPicture::Result(unexpected(DiagramError("Bad: " + source)));
            // Two pixels per point: the default 300 by 100 points gives 600 by 200 pixels, and the
            // device pixel ratio of 2 set below brings the logical size back to 300 by 100.
            QImage image(qCeil(size.width() * 2), qCeil(size.height() * 2), QImage::Format_ARGB32_Premultiplied);
            image.fill(theme == MermaidTheme::dark ? Qt::black : Qt::white);
            image.setDevicePixelRatio(2);
            return MermaidPicture::Result(DiagramImage {image, size});
        };
    }
    qsizetype count() const
    {
        QMutexLocker locker(mutex.get());
        return calls->size();
    }
};

// True for an image and for an error alike, since drawing() holds either. Both conditions matter:
// an earlier result stays in place during a redraw, so having a value does not by itself mean the
// widget is idle.
bool mermaidPictureDrawnOnce(const MermaidPicture &picture)
{
    return test::waitUntil([&] { return picture.drawing().has_value() && !picture.isDrawing(); });
}

TEST(MermaidPicture, AnOlderSlowDrawNeverReplacesANewerOne)
{
    // Starts with no permits, so the draw of "first" blocks until the test releases one. The
    // lambda holds the semaphore and the counter by shared pointer, which keeps them alive for a
    // draw that is still running.
    auto gate = std::make_shared<QSemaphore>();
    auto started = std::make_shared<std::atomic<int>>(0);
    MermaidPicture picture("first", true);
    picture.setDraw([gate, started](const QString &source, MermaidTheme) {
        ++*started;
        if (source == "first")
            gate->acquire(); // the first draw is slow
        return MermaidPicture::Result(unexpected(DiagramError("drew " + source)));
    });
    QStringList shown;
    // Every draw in this test ends in an error that names its source, so the collected messages
    // tell which results were shown and in what order.
    QObject::connect(
        &picture, &MermaidPicture::drawingChanged, [&] { shown.append(picture.drawing()->error().message); });
    picture.resize(400, 300);
    picture.show();
    EXPECT_TRUE(test::widgetPartShows(picture, "diagramProgress")) << "busy until the first result";
    // The first draw must already be running and blocked before the source changes; otherwise
    // there would be no stale result to drop.
    ASSERT_TRUE(test::waitUntil([&] { return started->load() == 1; }));
    picture.setSource("second");
    picture.setSource("third");
    gate->release();
    ASSERT_TRUE(test::waitUntil([&] { return !shown.isEmpty() && !picture.isDrawing(); }));
    // Gives a late result from the stale draw time to arrive, so that it would still land in the
    // list compared below.
    test::runEventLoop(50);
    EXPECT_EQ(shown, QStringList {"drew third"})
        << "the stale draw is dropped; the queued one serves the latest source";
    // "first" and "third" were drawn. "second" was replaced while the first draw was still
    // blocked, so it never started.
    EXPECT_EQ(picture.drawsStarted(), 2);
}

TEST(MermaidPicture, DrawsOncePerSourceAndSchemeAndRelaysOutWithoutDrawing)
{
    MermaidPictureRecordingDraw draw;
    draw.size = {1000, 100};
    MermaidPicture picture("graph TD", true);
    picture.setDraw(draw.function());
    picture.resize(400, 300);
    EXPECT_EQ(draw.count(), 0) << "nothing draws before the picture shows";
    picture.show();
    ASSERT_TRUE(mermaidPictureDrawnOnce(picture));
    EXPECT_EQ(draw.calls->first().theme, MermaidTheme::defaultTheme);

    // Fit Width shrinks the wide picture to the width offered, keeping its aspect.
    auto *bitmap = test::widgetPart<QWidget>(picture, "diagramBitmap");
    ASSERT_TRUE(bitmap);
    // 1000 by 100 points fitted into a width of 400 gives a height of 100 * 400 / 1000 = 40.
    EXPECT_EQ(bitmap->heightForWidth(400), 40);
    EXPECT_EQ(bitmap->heightForWidth(2000), 100) << "never larger than its own size";

    // Actual Size scrolls sideways at the picture's size; neither switch draws.
    picture.setFitsWidth(false);
    QApplication::processEvents();
    auto *scroll = test::widgetPart<QScrollArea>(picture, "diagramScroll");
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->widget()->size(), QSize(1000, 100));
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    picture.setFitsWidth(true);

    // Shown again with a picture for its identity: no draw.
    picture.hide();
    picture.show();
    // Leaves time for an unwanted draw to reach the recorder; reading the count at once could miss
    // it.
    test::runEventLoop(50);
    EXPECT_EQ(draw.count(), 1);

    // The dark palette is another identity: drawn again in the dark theme.
    picture.setPalette(mermaidPictureDarkPalette());
    ASSERT_TRUE(test::waitUntil([&] { return draw.count() == 2 && !picture.isDrawing(); }));
    EXPECT_EQ(draw.calls->last().theme, MermaidTheme::dark);
}

TEST(MermaidPicture, AFailureShowsItsSentenceAndSourceAsPlainTextAndDrawsAgainWhenShown)
{
    MermaidPictureRecordingDraw draw;
    const QString source = "bad <b>x</b>\nline two";
    MermaidPicture picture(source, true);
    picture.setDraw(draw.function());
    picture.resize(400, 300);
    picture.show();
    ASSERT_TRUE(mermaidPictureDrawnOnce(picture));
    auto *message = test::widgetPart<QLabel>(picture, "diagramFailureMessage");
    auto *shownSource = test::widgetPart<QPlainTextEdit>(picture, "diagramSource");
    ASSERT_TRUE(message && shownSource);
    EXPECT_EQ(message->text(), "Bad: " + source);
    // QLabel::text() returns the string as it was set, whether or not its tags are interpreted, so
    // the format has to be checked separately.
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(shownSource->toPlainText(), source);
    EXPECT_TRUE(shownSource->isReadOnly());

    picture.hide();
    picture.show();
    // Unlike a finished picture, which is kept when shown again, a failure is retried, so a second
    // call is expected.
    ASSERT_TRUE(test::waitUntil([&] { return draw.count() == 2 && !picture.isDrawing(); }));
    EXPECT_FALSE(picture.findChild<QWidget *>("diagramProgress")) << "the failure stays while drawing again";
}

TEST(MermaidPicture, CopiesTheBitmapAndTheSource)
{
    MermaidPicture picture("graph TD\nA --> B", true);
    picture.show();
    ASSERT_TRUE(mermaidPictureDrawnOnce(picture));
    ASSERT_TRUE(picture.drawing()->hasValue()) << qPrintable(picture.drawing()->error().message);
    const QSizeF size = picture.drawing()->value().size;

    // Emptied first so that an image left by earlier work cannot pass for the copied one.
    QApplication::clipboard()->clear();
    picture.copyImage();
    const QImage pasted = QApplication::clipboard()->image();
    EXPECT_EQ(pasted.size(), QSize(qCeil(size.width() * 2), qCeil(size.height() * 2)));

    picture.copySource();
    EXPECT_EQ(QApplication::clipboard()->text(), "graph TD\nA --> B");
}

TEST(MermaidPicture, ItsContextMenuOffersBothCopiesAndGoesWithThePictureWhenARefreshDeletesIt)
{
    MermaidPictureRecordingDraw draw;
    QPointer<MermaidPicture> picture = new MermaidPicture("graph TD\nA --> B", true);
    picture->setDraw(draw.function());
    picture->resize(400, 300);
    picture->show();
    ASSERT_TRUE(mermaidPictureDrawnOnce(*picture));

    // A page refresh deleting the picture while its menu is still open.
    QPointer<QMenu> menu;
    // Runs on a later turn of the event loop, inside the wait below: the menu request returns
    // while the menu is still open, as the second half of this test relies on too.
    QTimer::singleShot(0, [&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        delete picture;
    });
    emit picture->customContextMenuRequested(QPoint(10, 10));
    ASSERT_TRUE(test::waitUntil([&] { return picture.isNull(); }));
    EXPECT_TRUE(menu.isNull());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    MermaidPicture shown("graph TD\nA --> B", true);
    shown.setDraw(draw.function());
    shown.show();
    ASSERT_TRUE(mermaidPictureDrawnOnce(shown));
    emit shown.customContextMenuRequested(QPoint(10, 10));
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction *action : menu->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList {"Copy Image", "Copy Mermaid Source"}));
    menu->close();
    EXPECT_TRUE(test::waitUntil([&] { return menu.isNull(); })) << "a closed menu is deleted";
}

} // namespace
