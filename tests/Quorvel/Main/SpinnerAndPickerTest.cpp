// The busy spinner and the segmented picker offscreen: the spinner turns only while it
// can be seen, and a picker tells of each choice the user makes exactly once.
#include "Quorvel/Main/SegmentedPicker.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Style/PlainText.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"

#include <QImage>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::waitUntil;

namespace {

// DrawChildren without DrawWindowBackground keeps the widget's background out of the picture, so
// over the transparent fill a pixel with alpha above zero is one the spinner painted.
QImage renderedSpinner(Spinner &spinner)
{
    QImage image(spinner.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    spinner.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

TEST(Spinner, TurnsOnlyWhileItCanBeSeen)
{
    QStackedWidget pages;
    auto *page = new QWidget;
    auto *spinner = new Spinner(page);
    // A layout constructed with a widget installs itself there, which is why the next line can
    // reach it through page->layout().
    new QVBoxLayout(page);
    page->layout()->addWidget(spinner);
    pages.addWidget(page);
    pages.addWidget(new QWidget);
    EXPECT_EQ(spinner->sizeHint(), QSize(20, 20));
    EXPECT_EQ(spinner->accessibleName(), "Loading");
    EXPECT_FALSE(spinner->isAnimating()) << "never shown yet";

    pages.show();
    ASSERT_TRUE(spinner->isVisible());
    EXPECT_TRUE(spinner->isAnimating());
    const QImage first = renderedSpinner(*spinner);
    EXPECT_TRUE(waitUntil([&] { return renderedSpinner(*spinner) != first; }, 2000)) << "the lit spoke moves on";

    // Each case undoes its own hiding, so the next one starts from a visible, turning spinner. In
    // the first case nothing hides the spinner directly: the stack hides the page it sits on.
    const struct {
        const char *what;
        std::function<void()> hide;
        std::function<void()> showAgain;
    } cases[] = {
        {"another page in front", [&] { pages.setCurrentIndex(1); }, [&] { pages.setCurrentIndex(0); }},
        {"the window hidden", [&] { pages.hide(); }, [&] { pages.show(); }},
        {"the spinner itself hidden", [&] { spinner->hide(); }, [&] { spinner->show(); }},
    };
    // No event loop turn comes between a call and its check, so the animation has to stop and
    // start within the hide and show themselves.
    for (const auto &c : cases) {
        c.hide();
        EXPECT_FALSE(spinner->isAnimating()) << c.what;
        c.showAgain();
        EXPECT_TRUE(spinner->isAnimating()) << c.what << ", then shown again";
    }
}

TEST(Spinner, TakesTheSizeItIsGivenAndThePalettesTextColour)
{
    Spinner spinner;
    spinner.setDiameter(32);
    EXPECT_EQ(spinner.sizeHint(), QSize(32, 32));
    spinner.resize(spinner.sizeHint());
    QPalette palette = spinner.palette();
    palette.setColor(QPalette::WindowText, QColor(0xff, 0x20, 0x20));
    spinner.setPalette(palette);
    const QImage image = renderedSpinner(spinner);
    // The colour set above has red 255 and green 32, a ratio of nearly 8. Asking only for more
    // than 4 leaves room for rounding in the faint, premultiplied edge pixels.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 0) {
                ++inked;
                EXPECT_GT(pixel.red(), 4 * pixel.green()) << x << "," << y;
            }
        }
    }
    // Integer division makes the bound 102, so at least 103 of the 1,024 pixels must be painted.
    // Without it an empty picture would pass, as the loop would have checked no colour.
    EXPECT_GT(inked, 32 * 32 / 10);
}

TEST(SegmentedPicker, OneSignalPerChoiceTheUserMakes)
{
    SegmentedPicker picker({{"Preview", "Draws the file"}, {"Source"}, {"R&D", {}, "Research"}});
    picker.show();
    QSignalSpy changes(&picker, &SegmentedPicker::currentIndexChanged);
    EXPECT_EQ(picker.currentIndex(), 0);
    EXPECT_TRUE(picker.segmentButton(0)->isChecked());

    // With three segments, 2 is the last valid index. The calls with 7 and -1 must leave it chosen
    // rather than clamp or clear the choice.
    picker.setCurrentIndex(2);
    picker.setCurrentIndex(7);
    picker.setCurrentIndex(-1);
    EXPECT_EQ(picker.currentIndex(), 2);
    EXPECT_TRUE(picker.segmentButton(2)->isChecked());
    EXPECT_FALSE(picker.segmentButton(0)->isChecked());
    EXPECT_EQ(changes.count(), 0) << "a choice made in code is silent";

    // The rows run in order on one picker that starts at index 2, so each depends on the one
    // before: the second click on 1 changes nothing and must not signal.
    const struct {
        int clicked;
        int current;
        QList<int> signalled;
    } clicks[] = {
        {1, 1, {1}},
        {1, 1, {}}, // the chosen segment again
        {0, 0, {0}},
        {2, 2, {2}},
    };
    for (const auto &c : clicks) {
        // Emptying the spy for each row keeps signals of earlier clicks out of this row's list.
        changes.clear();
        QTest::mouseClick(picker.segmentButton(c.clicked), Qt::LeftButton);
        EXPECT_EQ(picker.currentIndex(), c.current) << c.clicked;
        QList<int> signalled;
        for (const QList<QVariant> &arguments : changes)
            signalled.append(arguments.at(0).toInt());
        EXPECT_EQ(signalled, c.signalled) << "click on " << c.clicked;
        for (int index = 0; index < picker.count(); ++index)
            EXPECT_EQ(picker.segmentButton(index)->isChecked(), index == c.current) << c.clicked;
    }

    // The last row left segment 2 chosen, so choosing segment 0 with the keyboard is a real change
    // and must signal once.
    changes.clear();
    picker.segmentButton(0)->setFocus();
    QTest::keyClick(picker.segmentButton(0), Qt::Key_Space);
    EXPECT_EQ(changes.count(), 1) << "Space chooses the focused segment";
    EXPECT_EQ(picker.currentIndex(), 0);

    // A segment given only a text has no tooltip and uses the text as its accessible name; the
    // third one's own name replaces "R&D" there.
    EXPECT_EQ(picker.segmentButton(0)->toolTip(), plainToolTip("Draws the file"));
    EXPECT_TRUE(picker.segmentButton(1)->toolTip().isEmpty());
    EXPECT_EQ(picker.segmentButton(1)->accessibleName(), "Source");
    EXPECT_EQ(picker.segmentButton(2)->accessibleName(), "Research");
    EXPECT_EQ(picker.segmentButton(2)->text(), "R&&D") << "an ampersand is no mnemonic";
}

TEST(SegmentedPicker, WithoutSegmentsNothingIsChosen)
{
    // The explicit QStringList makes clear which empty list is meant. With no segments even index
    // 0 is out of range, so the current index stays -1.
    SegmentedPicker picker(QStringList {});
    EXPECT_EQ(picker.currentIndex(), -1);
    picker.setCurrentIndex(0);
    EXPECT_EQ(picker.currentIndex(), -1);
}

} // namespace
