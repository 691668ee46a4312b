/*
 * Checks what loading a picture gives back for files written into a temporary folder: the bitmap
 * and its cap, the full size, the byte count and whether the picture moves. A test makes the
 * bytes, stores them under a chosen name, calls load with the path and a cap for the longer side,
 * and compares the fields. An empty result means the file was refused. SVG inputs come from two
 * small builders, the second resting on the first. The tests with the largest bitmaps set the
 * allocation limit before they load.
 */
#include "Quorvel/Previews/LoadedPicture.h"

#include "Quorvel/Previews/PictureFixtures.h"
#include "Quorvel/Previews/PreviewFixtures.h"
#include "support/TempDir.h"

#include <QFile>
#include <QPainter>

#include <limits>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A red rectangle fills the whole drawing and `inside` is painted over it, so red at a point means
// nothing was drawn on top there. The root declares the xlink prefix because some callers pass an
// image element that uses xlink:href.
QByteArray loadedPictureSvg(int width, int height, const QByteArray &inside = {})
{
    // The numbers are filled in before `inside` is joined on, so a percent sign in `inside` is
    // never taken for a placeholder.
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                          R"(width="%1" height="%2"><rect width="%1" height="%2" fill="#ff0000"/>)")
               .arg(width)
               .arg(height)
               .toUtf8()
        + inside + "</svg>";
}

// An SVG of exactly `bytes` bytes, padded by a comment.
QByteArray loadedPictureSvgOfSize(qsizetype bytes)
{
    const QByteArray head = loadedPictureSvg(10, 10);
    // The 7 counts the comment's own marks, four characters to open and three to close. `bytes`
    // must be at least the head's size plus 7: a negative padding adds no characters, and the
    // result would be longer than asked.
    const qsizetype padding = bytes - head.size() - 7;
    return head + "<!--" + QByteArray(padding, 'x') + "-->";
}

} // namespace

TEST(LoadedPicture, CapsTheBitmapKeepsTheFullSizeAndNeverEnlarges)
{
    LoadedPicture::setAllocationLimit();
    TempDir folder;
    const QByteArray large = pngOf(6000, 4000, Qt::darkCyan);
    // The longer side shrinks from 6000 to 4096, while pixelSize still tells 6000 by 4000 and
    // `bytes` counts the encoded file, not the bitmap.
    const std::optional<LoadedPicture> photo = LoadedPicture::load(folder.write("large.png", large), 4096);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->image.width(), 4096);
    EXPECT_EQ(photo->pixelSize, QSizeF(6000, 4000));
    EXPECT_EQ(photo->bytes, large.size());
    EXPECT_FALSE(photo->isAnimated);

    // One pixel lies far below the cap of 4096 and must come back as one pixel.
    const std::optional<LoadedPicture> dot = LoadedPicture::load(folder.write("dot.png", pngOf(1, 1, Qt::red)), 4096);
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->image.size(), QSize(1, 1));
    EXPECT_EQ(dot->image.pixelColor(0, 0), QColor(Qt::red));
}

// A 48-megapixel photograph read whole, as Copy Image reads it, takes more than Qt's default
// allocation limit allows.
TEST(LoadedPicture, ReadsPhotographsOverQtsDefaultAllocationLimit)
{
    LoadedPicture::setAllocationLimit();
    TempDir folder;
    // At four bytes a pixel this takes 8000 × 6000 × 4 = 192,000,000 bytes.
    QImage photo(8000, 6000, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    const QString path = folder.filePath("photo.png");
    ASSERT_TRUE(photo.save(path, "PNG", 100));
    // Frees the source bitmap before the load, so that two of this size are not held at once.
    photo = QImage();
    // The largest int as the cap leaves the picture at its own size.
    const std::optional<LoadedPicture> picture = LoadedPicture::load(path, std::numeric_limits<int>::max());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->image.size(), QSize(8000, 6000));
    EXPECT_EQ(picture->pixelSize, QSizeF(8000, 6000));
}

// Orientation 6 turns the stored picture a quarter to the right: the full size swaps its
// sides, and the thumbnail, capped in the stored orientation, comes out upright.
TEST(LoadedPicture, TurnsAQuarterTurnedPhotographUpright)
{
    QImage stored(400, 300, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    // The temporary painter is destroyed at the end of this statement, so painting has ended
    // before the image is encoded below.
    QPainter(&stored).fillRect(0, 0, 200, 150, Qt::red); // the stored top-left quarter
    TempDir folder;
    const QString path = folder.write("turned.jpg", jpegWithOrientation(stored, 6));
    // With 4096 nothing shrinks and 400 by 300 turns into 300 by 400. With 200 the stored picture
    // shrinks to 200 by 150 and turns into 150 by 200. The full size is the same for both caps.
    for (const int cap : {4096, 200}) {
        const std::optional<LoadedPicture> picture = LoadedPicture::load(path, cap);
        ASSERT_TRUE(picture) << cap;
        EXPECT_EQ(picture->pixelSize, QSizeF(300, 400));
        EXPECT_EQ(picture->image.size(), cap == 4096 ? QSize(300, 400) : QSize(150, 200));
        const QImage &image = picture->image;
        // JPEG changes colours slightly, so a strong channel is asked for instead of an exact
        // colour, a few pixels in from the corner.
        EXPECT_GT(image.pixelColor(image.width() - 5, 5).red(), 200) << cap; // now the top-right quarter
        EXPECT_GT(image.pixelColor(5, 5).blue(), 200) << cap;
    }
}

// Several images: the largest area wins, the first of two equal ones.
TEST(LoadedPicture, ShowsTheLargestPageOfATiff)
{
    TempDir folder;
    // The areas are 100, 600, 600 and 25, so the second and third pages tie and the second must
    // win. Its size, 30 by 20, tells it from the third, 20 by 30.
    const QString path
        = folder.write("pages.tiff", tiffPages({{10, 10}, {30, 20}, {20, 30}, {5, 5}}, {10, 50, 100, 200}));
    const std::optional<LoadedPicture> picture = LoadedPicture::load(path, 4096);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelSize, QSizeF(30, 20));
    EXPECT_EQ(picture->image.size(), QSize(30, 20));
    // The gray shade shows that the pixels come from the second page too, not just the size.
    EXPECT_EQ(qGray(picture->image.pixel(3, 3)), 50);
}

TEST(LoadedPicture, AnimatesOnlyGifsOfSeveralFramesWithinTheSizeLimit)
{
    TempDir folder;
    // The two files of forty frames differ in their length, so the limit for animation lies
    // between 19 and 21 million bytes. Past it the picture still loads, but as a still one.
    const struct {
        const char *name;
        int frames;
        qsizetype paddedTo;
        bool animated;
    } cases[] = {
        {"one.gif", 1, 0, false},
        {"forty.gif", 40, 19'000'000, true},
        {"large.gif", 40, 21'000'000, false},
    };
    for (const auto &c : cases) {
        const QByteArray gif = gifFrames({6, 4}, c.frames, c.paddedTo);
        const std::optional<LoadedPicture> picture = LoadedPicture::load(folder.write(c.name, gif), 4096);
        ASSERT_TRUE(picture) << c.name;
        EXPECT_EQ(picture->isAnimated, c.animated) << c.name;
        EXPECT_EQ(picture->pixelSize, QSizeF(6, 4)) << c.name;
        EXPECT_EQ(picture->bytes, gif.size()) << c.name;
        EXPECT_EQ(picture->image.pixelColor(0, 0), QColor(Qt::red)) << c.name; // the first frame
    }
}

TEST(LoadedPicture, DrawsSvgAtUpToTwiceItsSizeAndReadsNoMoreThanTheLimit)
{
    TempDir folder;
    // The full size is twice the size the SVG states, and the bitmap is that size capped at 2400.
    // So 3000 by 1500 gives a full size of 6000 by 3000 and a bitmap of 2400 by 1200, while 100 by
    // 50 stays under the cap at 200 by 100.
    const struct {
        const char *name;
        QByteArray svg;
        QSize image;
        QSizeF pixelSize;
    } cases[] = {
        {"small.svg", loadedPictureSvg(100, 50), {200, 100}, {200, 100}},
        {"large.svg", loadedPictureSvg(3000, 1500), {2400, 1200}, {6000, 3000}},
        {"CAPITALS.SVG", loadedPictureSvg(100, 50), {200, 100}, {200, 100}},
        {"limit.svg", loadedPictureSvgOfSize(2'000'000), {20, 20}, {20, 20}},
    };
    for (const auto &c : cases) {
        const std::optional<LoadedPicture> picture = LoadedPicture::load(folder.write(c.name, c.svg), 2400);
        ASSERT_TRUE(picture) << c.name;
        EXPECT_EQ(picture->image.size(), c.image) << c.name;
        EXPECT_EQ(picture->pixelSize, c.pixelSize) << c.name;
        EXPECT_EQ(picture->bytes, c.svg.size()) << c.name;
        EXPECT_FALSE(picture->isAnimated);
        // Red in the middle shows that the drawing was painted, not just that a bitmap of the
        // right size was made.
        EXPECT_EQ(picture->image.pixelColor(picture->image.rect().center()), QColor(Qt::red)) << c.name;
    }
    // One byte more than limit.svg above is refused.
    EXPECT_FALSE(LoadedPicture::load(folder.write("over.svg", loadedPictureSvgOfSize(2'000'001)), 2400));
    // A width of zero leaves nothing to draw.
    EXPECT_FALSE(LoadedPicture::load(folder.write("empty.svg", loadedPictureSvg(0, 10)), 2400));
    // The rect is still open when the svg element closes, so this is not well-formed XML.
    EXPECT_FALSE(LoadedPicture::load(folder.write("broken.svg", "<svg><rect></svg>"), 2400));
}

// Nothing but a regular file is opened, and an SVG draws no picture it names: neither a file
// outside nor a FIFO that would never answer.
TEST(LoadedPicture, OpensNothingButTheRegularFileItself)
{
    TempDir folder;
    const QString outside = folder.write("outside/green.png", pngOf(10, 10, Qt::green));
    // Opening a FIFO to read waits until something opens it to write, and nothing here does. A
    // load that opened one would hang the test instead of failing it.
    const QString fifo = folder.filePath("x.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString svgFifo = folder.filePath("pipe.svg");
    ASSERT_EQ(mkfifo(QFile::encodeName(svgFifo).constData(), 0600), 0);
    const QString real = folder.write("real.png", pngOf(4, 4, Qt::red));
    // The link leads to a picture that is readable under its own name, so a refusal can only come
    // from the link.
    TempDir::makeLink(real, folder.filePath("link.png"));

    for (const QString &name : {QStringLiteral("x.png"), QStringLiteral("pipe.svg"), QStringLiteral("link.png"),
             QStringLiteral("gone.png"), QStringLiteral("outside")})
        EXPECT_FALSE(LoadedPicture::load(folder.filePath(name), 4096)) << name.toStdString();
    // These are regular files that may be opened, but their contents do not decode as a picture.
    const struct {
        const char *name;
        QByteArray bytes;
    } unreadable[] = {
        {"empty.png", ""}, {"words.png", "just some words, no picture"},
        {"logo.png", loadedPictureSvg(10, 10)}, // SVG text never reaches the SVG reader this way
        {"photo.heic", pngOf(4, 4, Qt::red).left(30)}, // a cut-off picture
    };
    for (const auto &c : unreadable)
        EXPECT_FALSE(LoadedPicture::load(folder.write(c.name, c.bytes), 4096)) << c.name;

    // The SVG itself must still load. The image element would cover the whole drawing, so a green
    // picture read from outside would hide the red.
    for (const QString &target : {outside, QStringLiteral("file://") + outside, fifo, QStringLiteral("/dev/stdin")}) {
        const QByteArray image
            = QStringLiteral(R"(<image width="10" height="10" xlink:href="%1"/>)").arg(target).toUtf8();
        const std::optional<LoadedPicture> picture
            = LoadedPicture::load(folder.write("named.svg", loadedPictureSvg(10, 10, image)), 2400);
        ASSERT_TRUE(picture) << target.toStdString();
        // The 10 by 10 drawing comes out at 20 by 20, so this is its middle.
        EXPECT_EQ(picture->image.pixelColor(10, 10), QColor(Qt::red)) << target.toStdString();
    }
    // A picture embedded in the text is drawn.
    const QByteArray embedded = R"(<image width="10" height="10" xlink:href="data:image/png;base64,)"
        + pngOf(10, 10, Qt::green).toBase64() + R"("/>)";
    const std::optional<LoadedPicture> picture
        = LoadedPicture::load(folder.write("embedded.svg", loadedPictureSvg(10, 10, embedded)), 2400);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->image.pixelColor(10, 10), QColor(Qt::green));
}
