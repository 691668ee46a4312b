#include "Quorvel/Previews/ImagePreview.h"

#include "Quorvel/Main/SegmentedPicker.h"
#include "Quorvel/Previews/PictureCanvas.h"
#include "Quorvel/Previews/PictureFixtures.h"
#include "Quorvel/Previews/PreviewFixtures.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Text/Formatting.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QImage imagePreviewShot(QWidget &widget)
{
    QImage shot(widget.size(), QImage::Format_ARGB32);
    shot.fill(Qt::magenta);
    widget.render(&shot);
    return shot;
}

// The colour of a point of the picture's frame, as shown.
QColor imagePreviewFramePixel(ImagePreview &preview, QPointF inFrame)
{
    const QPoint at
        = preview.canvas()->mapTo(&preview, (preview.canvas()->pictureFrame().topLeft() + inFrame).toPoint());
    return imagePreviewShot(preview).pixelColor(at);
}

// Lets every decode on the picture pool end and its result arrive.
void imagePreviewSettle()
{
    async::picturePool().waitForDone();
    runEventLoop(50);
}

} // namespace

TEST(ImagePreview, DetailsGiveTheWholePixelSizeTheByteCountAndAnimation)
{
    const struct {
        QSizeF pixelSize;
        std::optional<qint64> bytes;
        bool animated;
        QString expected;
    } cases[] = {
        {{640, 480}, 1'234'567, true, QStringLiteral("640 × 480 · 1.2 MB · animated")},
        {{12000.9, 50.99}, std::nullopt, false, QStringLiteral("12000 × 50")},
        {{10, 10}, 0, false, QStringLiteral("10 × 10 · Zero KB")},
        {{1, 2}, std::nullopt, true, QStringLiteral("1 × 2 · animated")},
    };
    for (const auto &c : cases) {
        LoadedPicture picture;
        picture.pixelSize = c.pixelSize;
        picture.bytes = c.bytes;
        picture.isAnimated = c.animated;
        EXPECT_EQ(ImagePreview::details(picture), c.expected);
    }
}

TEST(ImagePreview, ShowsThePictureOverTheCheckerboardAndFollowsItsVersion)
{
    TempDir project;
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ImagePreview preview(state);
    preview.resize(600, 500);
    preview.show();
    EXPECT_TRUE(preview.isLoading());
    const auto *picker = preview.findChild<SegmentedPicker *>();
    ASSERT_TRUE(picker && picker->isVisible());

    // Half opaque red, half transparent: the checkerboard shows through the right half.
    QImage half(64, 40, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 32; ++x)
            half.setPixelColor(x, y, Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    half.save(&buffer, "PNG");
    const QString path = project.write(QStringLiteral("photo.png"), png);
    preview.setFile(path, FileVersion {1, 100});
    ASSERT_TRUE(waitUntil([&] { return preview.showsPicture(); }));
    EXPECT_EQ(preview.detailsText(), QStringLiteral("64 × 40 · ") + formattedByteCount(png.size()));
    EXPECT_EQ(preview.canvas()->pictureFrame().size(), QSizeF(64, 40)); // never enlarged
    EXPECT_EQ(imagePreviewFramePixel(preview, {4, 4}), QColor(Qt::red));
    const QColor base = preview.palette().color(QPalette::Base);
    const QColor even = imagePreviewFramePixel(preview, {44, 12}); // row 1, column 5
    const QColor odd = imagePreviewFramePixel(preview, {36, 12}); // row 1, column 4
    EXPECT_EQ(odd.rgb(), base.rgb());
    EXPECT_NE(even.rgb(), base.rgb());

    // The same version is not read again; another one is.
    project.write(QStringLiteral("photo.png"), pngOf(80, 20, Qt::blue));
    preview.setFile(path, FileVersion {1, 100});
    imagePreviewSettle();
    EXPECT_EQ(preview.canvas()->pictureSize(), QSizeF(64, 40));
    preview.setFile(path, FileVersion {2, 100});
    ASSERT_TRUE(waitUntil([&] { return preview.canvas()->pictureSize() == QSizeF(80, 20); }));

    // Actual Size: one point per pixel with 16 around it; Fit again.
    state.setImagePreviewFits(false);
    EXPECT_EQ(picker->currentIndex(), 1);
    EXPECT_EQ(preview.canvas()->size(), QSize(112, 52));
    state.setImagePreviewFits(true);

    // A file that is not a picture, and a FIFO under a picture's name, fail; the header stays
    // and the details go.
    const QString fifo = project.filePath(QStringLiteral("x.png"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &failing : {project.write(QStringLiteral("words.png"), "no picture here"), fifo}) {
        preview.setFile(path, FileVersion {3, 100});
        ASSERT_TRUE(waitUntil([&] { return preview.showsPicture(); }));
        preview.setFile(failing, std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return preview.showsFailure(); })) << failing.toStdString();
        EXPECT_TRUE(preview.detailsText().isEmpty());
        EXPECT_TRUE(picker->isVisible());
    }
}

// Copy Image puts the whole picture on the clipboard, not the capped bitmap that shows; a file
// gone since leaves the clipboard as it was.
TEST(ImagePreview, CopiesTheFullPictureOrNothing)
{
    TempDir project;
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ImagePreview preview(state);
    preview.resize(400, 300);
    preview.show();
    const QString path = project.write(QStringLiteral("wide.png"), pngOf(5000, 10, Qt::red));
    preview.setFile(path, FileVersion {1, 1});
    ASSERT_TRUE(waitUntil([&] { return preview.showsPicture(); }));

    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    preview.copyImage();
    imagePreviewSettle();
    EXPECT_EQ(clipboard->image().size(), QSize(5000, 10));

    clipboard->setText(QStringLiteral("before"));
    ASSERT_TRUE(QFile::remove(path));
    preview.copyImage();
    imagePreviewSettle();
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
    EXPECT_FALSE(clipboard->mimeData()->hasImage());
}
