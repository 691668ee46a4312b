/*
 * Checks the widget that draws SVG text: the size it gives the drawing, which text ends up on
 * display, what it shows when nothing can be drawn, and that pictures named by a text stay out of
 * the drawing. Drawing is asynchronous: setText starts it, and the tests run the event loop until
 * showsDrawing or showsFailure answers. The frame follows the setting and the widget's size at
 * once, the bitmap later, so the two are checked apart. Colours are read from a rendering of the
 * widget itself.
 */
#include "Quorvel/Previews/SVGPreview.h"

#include "Quorvel/Main/Pages.h"
#include "Quorvel/Previews/PictureCanvas.h"

#include "Quorvel/Previews/PreviewFixtures.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A drawing of `width` × `height` points filled with `color`, with whatever `inside` adds on top.
QString svgPreviewTestText(int width, int height, const char *color, const QString &inside = QString())
{
    // The two numbers replace both uses of %1 and %2. The last call fills %3 and %4 in one pass,
    // so a percent sign in `inside` is not taken for a placeholder.
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                          R"(width="%1" height="%2"><rect width="%1" height="%2" fill="%3"/>%4</svg>)")
        .arg(width)
        .arg(height)
        .arg(QLatin1String(color), inside);
}

// The colour shown in the middle of the drawing, read back from the widget.
QColor svgPreviewTestMiddle(SVGPreview &preview)
{
    // The frame's centre is in canvas coordinates, so the pixel is right as long as the canvas
    // starts at the widget's top left corner.
    QImage shot(preview.size(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    preview.render(&shot);
    return shot.pixelColor(preview.canvas()->pictureFrame().center().toPoint());
}

} // namespace

TEST(SVGPreview, FramesAndDrawsByTheFitSettingAndAgainOnceAResizeSettles)
{
    // A preview of 532 × 532 leaves 500 × 500 after the margin: 100 × 50 grows by 5 and 2000 ×
    // 1000 shrinks by 4, both to 500 × 250.
    const struct {
        QSize picture;
        bool fits;
        QSizeF frame;
    } cases[] = {
        {{100, 50}, true, {500, 250}}, // fitted, a small drawing grows
        {{100, 50}, false, {100, 50}}, // else it keeps its own size
        {{2000, 1000}, true, {500, 250}}, // a large one shrinks either way
        {{2000, 1000}, false, {500, 250}},
    };
    AppStateFixture fixture;
    AppState &state = fixture.make();
    for (const auto &c : cases) {
        state.setImagePreviewFits(c.fits);
        SVGPreview preview(state);
        preview.resize(532, 532);
        preview.show();
        EXPECT_TRUE(preview.isLoading());
        preview.setText(svgPreviewTestText(c.picture.width(), c.picture.height(), "red"));
        ASSERT_TRUE(waitUntil([&] { return preview.showsDrawing(); }));
        EXPECT_EQ(preview.canvas()->pictureFrame().size(), c.frame) << c.picture.width() << " fits " << c.fits;
        // The bitmap counts device pixels: at a ratio of 2, a frame of 500 × 250 needs 1000 × 500.
        EXPECT_EQ(QSizeF(preview.bitmap().size()), c.frame * preview.devicePixelRatioF());
        EXPECT_EQ(svgPreviewTestMiddle(preview), QColor(Qt::red));
    }

    // The setting and the space apply at once, the old bitmap scaled, and a bitmap of the new
    // frame follows.
    state.setImagePreviewFits(true);
    SVGPreview preview(state);
    preview.resize(532, 532);
    preview.show();
    preview.setText(svgPreviewTestText(100, 50, "blue"));
    ASSERT_TRUE(waitUntil([&] { return preview.showsDrawing(); }));
    state.setImagePreviewFits(false);
    EXPECT_EQ(preview.canvas()->pictureFrame().size(), QSizeF(100, 50));
    EXPECT_TRUE(waitUntil([&] { return preview.bitmap().size() == QSize(100, 50); }));
    state.setImagePreviewFits(true);
    preview.resize(1032, 532);
    // 1000 × 500 are left after the margin, so 100 × 50 grows by 10 both ways.
    EXPECT_EQ(preview.canvas()->pictureFrame().size(), QSizeF(1000, 500));
    EXPECT_EQ(svgPreviewTestMiddle(preview), QColor(Qt::blue));
    EXPECT_TRUE(waitUntil([&] { return preview.bitmap().size() == QSize(1000, 500); }));
    EXPECT_EQ(svgPreviewTestMiddle(preview), QColor(Qt::blue));
}

// Text typed quickly: the drawing of a text that has changed meanwhile is never shown.
TEST(SVGPreview, ShowsOnlyTheDrawingOfTheLastText)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    SVGPreview preview(state);
    preview.resize(200, 200);
    preview.show();
    QSignalSpy drawings(&preview, &SVGPreview::drawingChanged);
    preview.setText(svgPreviewTestText(40, 40, "red"));
    // No event loop runs between the two calls, so they stand for fast typing. CSS lime is full
    // green, the same colour as Qt::green.
    preview.setText(svgPreviewTestText(40, 40, "lime"));
    ASSERT_TRUE(waitUntil([&] { return preview.showsDrawing(); }));
    // Waits past the settle time, so that a late second drawing would be counted.
    QTest::qWait(SVGPreview::resizeSettleMilliseconds * 2);
    EXPECT_EQ(drawings.count(), 1);
    EXPECT_EQ(svgPreviewTestMiddle(preview), QColor(Qt::green));

    // The same text again is not drawn again.
    preview.setText(svgPreviewTestText(40, 40, "lime"));
    QTest::qWait(SVGPreview::resizeSettleMilliseconds * 2);
    EXPECT_EQ(drawings.count(), 1);
}

TEST(SVGPreview, TextThatDrawsNothingShowsTheFailure)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    SVGPreview preview(state);
    preview.resize(300, 300);
    preview.show();
    const QString bad[] = {
        QString(),
        QStringLiteral("<svg><rect></svg>"),
        QStringLiteral("plain words"),
        QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="10"/>)"),
    };
    for (const QString &text : bad) {
        // A good drawing comes first, so that the failure is a new one and the null bitmap shows
        // that the old drawing was dropped.
        preview.setText(svgPreviewTestText(1, 1, "red"));
        ASSERT_TRUE(waitUntil([&] { return preview.showsDrawing(); }));
        preview.setText(text);
        ASSERT_TRUE(waitUntil([&] { return preview.showsFailure(); })) << text.toStdString();
        EXPECT_TRUE(preview.bitmap().isNull());
    }
    QStringList texts;
    for (const QLabel *label : preview.findChildren<QLabel *>())
        if (label->isVisibleTo(&preview))
            texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Can’t draw this SVG"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("It may have a mistake. Switch to Source to see it.")))
        << texts.join(u'|').toStdString();
}

// Pictures the text names, on disk, in a FIFO or on standard input, are never opened: the
// drawing comes at once and shows none of them.
TEST(SVGPreview, PicturesNamedByTheTextAreNeverOpened)
{
    TempDir folder;
    const QString picture = folder.write(QStringLiteral("secret.png"), pngOf(20, 20, Qt::green));
    const QString fifo = folder.path() + QStringLiteral("/pipe.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    AppStateFixture fixture;
    AppState &state = fixture.make();
    SVGPreview preview(state);
    // 52 less the margin of 32 leaves 20, so the 20 × 20 drawing fills its frame at its own size
    // with either setting.
    preview.resize(52, 52);
    preview.show();
    const QString targets[] = {QUrl::fromLocalFile(picture).toString(), picture, fifo, QStringLiteral("/dev/stdin"),
        QStringLiteral("file:///dev/stdin")};
    for (const QString &target : targets) {
        // Both spellings of the link are tried. The image would cover the whole red square, so red
        // in the middle means that it was not drawn.
        preview.setText(svgPreviewTestText(20, 20, "red",
            QStringLiteral(
                R"(<image width="20" height="20" xlink:href="%1"/><image width="20" height="20" href="%1"/>)")
                .arg(target)));
        ASSERT_TRUE(waitUntil([&] { return preview.showsDrawing(); })) << target.toStdString();
        EXPECT_EQ(svgPreviewTestMiddle(preview), QColor(Qt::red)) << target.toStdString();
        // Back to the failure, so that the next wait is not met by the drawing of the previous
        // target.
        preview.setText(QString());
        ASSERT_TRUE(waitUntil([&] { return preview.showsFailure(); }));
    }
}
