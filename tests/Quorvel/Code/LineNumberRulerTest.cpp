// The ruler counts lines at line feeds only, finds the first line on screen by binary
// search, grows with the line count and draws a number for each line that starts on screen.
#include "Quorvel/Code/LineNumberRuler.h"
#include "Quorvel/Code/CodeTextView.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

TEST(LineNumberRulerTest, LineStartsFollowLineFeedsOnly)
{
    struct Case {
        const char *text;
        QList<qsizetype> starts;
    };
    const QList<Case> cases {
        {"", {0}},
        {"a", {0}},
        {"a\n", {0, 2}},
        {"\n\n", {0, 1, 2}},
        {"ab\r\ncd", {0, 4}},
        {"a\rb\rc", {0}},
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9"
         "c\nd",
            {0, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LineNumberRuler::lineStartsOf(QString::fromUtf8(c.text)), c.starts);
    }
}

TEST(LineNumberRulerTest, LineIndexAndThickness)
{
    CodeTextView view;
    LineNumberRuler &ruler = *view.ruler();
    EXPECT_EQ(ruler.thickness(), 36);
    EXPECT_EQ(ruler.lineIndex(5), 0);

    ruler.updateFor(QStringLiteral("abc\nefgh\nij"));
    const QList<std::pair<qsizetype, qsizetype>> indexes {{0, 0}, {3, 0}, {4, 1}, {8, 1}, {9, 2}, {11, 2}, {100, 2}};
    for (const auto &[offset, line] : indexes)
        EXPECT_EQ(ruler.lineIndex(offset), line) << offset;

    const QList<std::pair<int, int>> thicknesses {{0, 30}, {98, 30}, {99, 37}, {998, 37}, {999, 44}, {9'999, 51}};
    for (const auto &[lineFeeds, thickness] : thicknesses) {
        ruler.updateFor(QString(lineFeeds, u'\n'));
        EXPECT_EQ(ruler.thickness(), thickness) << lineFeeds;
    }
}

// The rows of the ruler's picture that hold label pixels, counted as separate bands.
int labelBands(CodeTextView &view)
{
    view.textEdit()->viewport()->repaint();
    const QImage image = view.ruler()->grab().toImage();
    const QRgb background = image.pixel(0, image.height() - 1);
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool label = false;
        for (int x = 0; x < image.width() - 2 && !label; ++x)
            label = image.pixel(x, y) != background;
        bands += label && !inBand;
        inBand = label;
    }
    return bands;
}

// An empty text shows 1; the empty line after a final line feed is numbered; the lines a
// lone carriage return begins are not.
TEST(LineNumberRulerTest, DrawsTheNumbersOfLinesOnScreen)
{
    CodeTextView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QList<std::pair<QString, int>> cases {
        {"", 1}, {"a\nb\nc\n", 4}, {"a\r\nb", 2}, {"a\rb\rc", 1},
        {QString(100, u'\n'), 0}, // more than fit: counted below
    };
    for (const auto &[text, bands] : cases) {
        SCOPED_TRACE(text.size());
        CodeTextView::Content content;
        content.text = text;
        view.setContent(content);
        if (bands > 0)
            EXPECT_EQ(labelBands(view), bands);
        else
            EXPECT_LT(labelBands(view), 30);
    }
}

} // namespace
