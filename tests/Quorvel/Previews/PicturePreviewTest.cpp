#include "Quorvel/Previews/PictureCanvas.h"
#include "Quorvel/Previews/SVGPreview.h"

#include "Quorvel/Previews/PreviewFixtures.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

TEST(PictureCanvas, FittedSizesLeaveAMarginAndRespectTheScaleLimit)
{
    const struct {
        QSizeF area;
        QSizeF picture;
        std::optional<qreal> maxScale;
        QSizeF expected;
    } cases[] = {
        {{1000, 1000}, {10, 10}, 1.0, {10, 10}},          // never enlarged
        {{1032, 800}, {4000, 1000}, 1.0, {1000, 250}},    // shrunk to the width less 32
        {{20, 500}, {100, 100}, 1.0, {1, 1}},             // no room: 1 × 1
        {{532, 532}, {100, 50}, std::nullopt, {500, 250}}, // may grow
        {{532, 532}, {2000, 1000}, std::nullopt, {500, 250}},
        {{532, 532}, {2000, 1000}, 1.0, {500, 250}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fittedPictureSize(c.area, c.picture, c.maxScale), c.expected)
            << c.area.width() << "x" << c.area.height() << " " << c.picture.width() << "x" << c.picture.height();
}

TEST(SVGPreview, DrawsValidTextFollowsTheFitSettingAndFailsOnBadText)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    SVGPreview preview(state);
    preview.resize(532, 532);
    preview.show();
    EXPECT_TRUE(preview.isLoading());

    preview.setText(QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50"><rect width="100" height="50" fill="red"/></svg>)"));
    ASSERT_TRUE(waitUntil([&] { return preview.showsDrawing(); }));
    EXPECT_EQ(preview.canvas()->pictureFrame().size(), QSizeF(500, 250));
    state.setImagePreviewFits(false);
    EXPECT_EQ(preview.canvas()->pictureFrame().size(), QSizeF(100, 50));
    state.setImagePreviewFits(true);

    for (const QString &bad : {QString(), QStringLiteral("<svg><rect></svg>"), QStringLiteral("plain words")}) {
        preview.setText(QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>)"));
        ASSERT_TRUE(waitUntil([&] { return preview.showsDrawing(); }));
        preview.setText(bad);
        ASSERT_TRUE(waitUntil([&] { return preview.showsFailure(); })) << bad.toStdString();
    }
}

// The drawing of an SVG that names a picture on disk never shows that picture: the renderer
// does not get to open it.
TEST(SVGPreview, PicturesNamedByTheTextAreNeverRead)
{
    TempDir folder;
    const QString picture = folder.write(QStringLiteral("secret.png"), pngOf(20, 20, Qt::green));
    AppStateFixture fixture;
    AppState &state = fixture.make();
    SVGPreview preview(state);
    preview.resize(52, 52);
    preview.show();
    for (const QString &reference : {QUrl::fromLocalFile(picture).toString(), picture}) {
        preview.setText(QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="20" height="20">)"
                                       R"(<image width="20" height="20" xlink:href="%1"/><image width="20" height="20" href="%1"/></svg>)")
                            .arg(reference));
        ASSERT_TRUE(waitUntil([&] { return preview.showsDrawing(); }));
        QImage shot(preview.size(), QImage::Format_ARGB32);
        shot.fill(Qt::white);
        preview.render(&shot);
        const QPointF middle = preview.canvas()->pictureFrame().center();
        EXPECT_NE(shot.pixelColor(middle.toPoint()), QColor(Qt::green)) << reference.toStdString();
        preview.setText(QString());
        ASSERT_TRUE(waitUntil([&] { return preview.showsFailure(); }));
    }
}
