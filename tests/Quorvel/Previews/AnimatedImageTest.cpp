#include "Quorvel/Previews/AnimatedImage.h"

#include "Quorvel/Main/SegmentedPicker.h"
#include "Quorvel/Previews/ImagePreview.h"
#include "Quorvel/Previews/PictureCanvas.h"
#include "Quorvel/Previews/PictureFixtures.h"
#include "Quorvel/Previews/PreviewFixtures.h"
#include "QuorvelCore/Async/Async.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Lets every read on the picture pool end and its result arrive.
void animatedImageSettle()
{
    async::picturePool().waitForDone();
    runEventLoop(50);
}

QColor animatedImagePixel(QWidget &widget, QPoint at)
{
    QImage shot(widget.size(), QImage::Format_ARGB32);
    shot.fill(Qt::magenta);
    widget.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren); // no window background
    return shot.pixelColor(at);
}

bool animatedImageIsRedOrBlue(const QColor &color)
{
    return color == QColor(Qt::red) || color == QColor(Qt::blue);
}

} // namespace

TEST(AnimatedImage, PlaysScaledToItsBoundsAndReadsOnlyForANewFileOrVersion)
{
    TempDir folder;
    const QString path = folder.write(QStringLiteral("spin.gif"), gifFrames({10, 10}, 4));
    AnimatedImage view;
    view.resize(200, 100);
    view.show();
    int changes = 0;
    QObject::connect(&view, &AnimatedImage::contentChanged, [&] { ++changes; });

    view.setFile(path, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return view.isPlaying(); }));
    EXPECT_EQ(view.readsStarted(), 1);
    EXPECT_EQ(view.frameRect(), QRectF(50, 0, 100, 100)); // scaled up, proportions kept, centred
    EXPECT_TRUE(animatedImageIsRedOrBlue(animatedImagePixel(view, {100, 50})));
    EXPECT_EQ(animatedImagePixel(view, {20, 50}), QColor(Qt::magenta)); // nothing beside the frame
    EXPECT_EQ(view.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);

    // Out of sight, the frames stand still.
    EXPECT_TRUE(view.isRunning());
    view.hide();
    EXPECT_FALSE(view.isRunning());
    view.show();
    EXPECT_TRUE(view.isRunning());

    // Two absent versions are the same version; an absent and a present one are not.
    view.setFile(path, std::nullopt);
    animatedImageSettle();
    EXPECT_EQ(view.readsStarted(), 1);
    view.setFile(path, FileVersion {1, 10});
    animatedImageSettle();
    view.setFile(path, FileVersion {1, 10});
    animatedImageSettle();
    EXPECT_EQ(view.readsStarted(), 2);

    // A GIF saved over the old one plays once its new version is given.
    folder.write(QStringLiteral("spin.gif"), gifFrames({40, 10}, 3));
    view.setFile(path, FileVersion {1, 10});
    animatedImageSettle();
    EXPECT_EQ(view.currentFrame().size(), QSize(10, 10));
    view.setFile(path, FileVersion {2, 20});
    ASSERT_TRUE(waitUntil([&] { return view.currentFrame().size() == QSize(40, 10); }));
    EXPECT_EQ(view.readsStarted(), 3);
    EXPECT_EQ(view.frameRect(), QRectF(0, 25, 200, 50)); // scaled down to the width

    // What can no longer be read (or never could, under the read rule) leaves the view empty,
    // and a FIFO under a picture's name never holds the reader.
    const QString fifo = folder.filePath(QStringLiteral("x.gif"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = folder.filePath(QStringLiteral("link.gif"));
    TempDir::makeLink(path, link);
    const QString gone = folder.write(QStringLiteral("gone.gif"), gifFrames({10, 10}, 2));
    ASSERT_TRUE(QFile::remove(gone));
    for (const QString &unreadable : {fifo, link, gone, folder.write(QStringLiteral("words.gif"), "no picture")}) {
        view.setFile(path, FileVersion {3, 30});
        ASSERT_TRUE(waitUntil([&] { return view.isPlaying(); }));
        const int before = changes;
        view.setFile(unreadable, FileVersion {3, 30});
        ASSERT_TRUE(waitUntil([&] { return changes > before; })) << unreadable.toStdString();
        EXPECT_FALSE(view.isPlaying()) << unreadable.toStdString();
        EXPECT_EQ(animatedImagePixel(view, {100, 50}), QColor(Qt::magenta));
    }
}

// The image preview plays an animated GIF in its picture frame, over the checkerboard, in one
// view that redraws, disk checks and Fit / Actual Size switches never make read again.
TEST(AnimatedImage, PlaysInTheImagePreviewAndIsReadOncePerVersion)
{
    TempDir project;
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ImagePreview preview(state);
    preview.resize(600, 500);
    preview.show();
    const QString path = project.write(QStringLiteral("spin.gif"), gifFrames({64, 40}, 5));
    preview.setFile(path, FileVersion {1, 1});
    ASSERT_TRUE(waitUntil([&] { return preview.animatedImage() && preview.animatedImage()->isPlaying(); }));
    const AnimatedImage *view = preview.animatedImage();
    EXPECT_TRUE(preview.detailsText().endsWith(QStringLiteral(" · animated")));
    const QPoint centre = preview.canvas()->mapTo(&preview, preview.canvas()->pictureFrame().center().toPoint());
    EXPECT_TRUE(animatedImageIsRedOrBlue(animatedImagePixel(preview, centre)));
    EXPECT_EQ(view->geometry(), preview.canvas()->pictureFrame().toAlignedRect());
    EXPECT_EQ(view->readsStarted(), 1);

    state.setImagePreviewFits(false);
    EXPECT_EQ(preview.canvas()->size(), QSize(96, 72));
    EXPECT_EQ(view->geometry(), QRect(16, 16, 64, 40));
    state.setImagePreviewFits(true);
    preview.resize(300, 200);
    preview.setFile(path, FileVersion {1, 1});
    animatedImageSettle();
    EXPECT_EQ(preview.animatedImage(), view);
    EXPECT_EQ(view->readsStarted(), 1);
    EXPECT_EQ(view->geometry(), preview.canvas()->pictureFrame().toAlignedRect());

    preview.setFile(path, FileVersion {2, 1});
    animatedImageSettle();
    EXPECT_EQ(view->readsStarted(), 2);

    // A GIF of one frame is a still picture: the animation goes.
    project.write(QStringLiteral("spin.gif"), gifFrames({64, 40}, 1));
    preview.setFile(path, FileVersion {3, 1});
    ASSERT_TRUE(waitUntil([&] { return !preview.animatedImage(); }));
    EXPECT_TRUE(preview.showsPicture());
    EXPECT_FALSE(preview.detailsText().contains(QStringLiteral("animated")));
}
