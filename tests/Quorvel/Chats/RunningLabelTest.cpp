/*
 * Checks how RunningLabel turns a RunningChat into a word, a help text and a coloured dot. The
 * static functions are tested directly with a table of cases, while one test builds the real
 * widget and then changes its chat, so that accessible texts, tooltip and size are seen to follow.
 * Colour is checked twice: as the value dotColor returns, and as a pixel of what paint draws into
 * an image. The tests share nothing but a fixed tab id, so their order does not matter.
 */
#include "Quorvel/Chats/RunningLabel.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Terminal/ClaudeActivityViews.h"

#include "support/QStringPrinter.h"

#include <QImage>
#include <QPainter>
#include <QUuid>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Only a filler for inTab: no expected word, help text or colour depends on which tab it names.
const QUuid runningLabelTab = QUuid::fromString(QStringLiteral("{6f1c2a0e-3b4d-4e5f-8a9b-0c1d2e3f4a5b}"));

} // namespace

TEST(RunningLabel, WordAndHelpForEachCase)
{
    // 70 characters repeated 20 times give 1400, with markup, ampersands and a trailing space, so
    // shortening, escaping or trimming the reason would each break the comparison in the last
    // case.
    const QString longReason
        = QStringLiteral("Claude needs your permission to use Bash: rm -rf build && <b>make</b> ").repeated(20);
    const QString elsewhereHelp = QStringLiteral("Open in a Claude Code outside Quorvel, such as a terminal window.");
    // Both agents appear for working and ready, as the help names the agent there. The needs-you
    // case uses Codex with a reason that speaks of Claude, which shows that the reason is passed
    // on without the agent's name being put in.
    const struct {
        const char *name;
        RunningChat running;
        QString word;
        QString help;
    } cases[] = {
        {"elsewhere", RunningChat::elsewhere(), QStringLiteral("Running"), elsewhereHelp},
        {"Claude working", RunningChat::inTab(runningLabelTab, ClaudeActivity::working(), CodingAgent::claude),
            QStringLiteral("Working"), QStringLiteral("Claude is working on your message.")},
        {"Codex working", RunningChat::inTab(runningLabelTab, ClaudeActivity::working(), CodingAgent::codex),
            QStringLiteral("Working"), QStringLiteral("Codex is working on your message.")},
        {"Claude ready", RunningChat::inTab(runningLabelTab, ClaudeActivity::ready(), CodingAgent::claude),
            QStringLiteral("Ready"), QStringLiteral("Claude is waiting for your next message.")},
        {"Codex ready", RunningChat::inTab(runningLabelTab, ClaudeActivity::ready(), CodingAgent::codex),
            QStringLiteral("Ready"), QStringLiteral("Codex is waiting for your next message.")},
        // The agent's own reason, whatever its length or characters.
        {"needs you", RunningChat::inTab(runningLabelTab, ClaudeActivity::needsYou(longReason), CodingAgent::codex),
            QStringLiteral("Needs you"), longReason},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the case name
    // tells which one failed.
    for (const auto &c : cases) {
        EXPECT_EQ(RunningLabel::word(c.running), c.word) << c.name;
        EXPECT_EQ(RunningLabel::help(c.running), c.help) << c.name;
    }
}

TEST(RunningLabel, IsOneUntruncatedElementWithAPlainTooltip)
{
    const QString reason = QStringLiteral("Allow <b>Edit</b> of a & b?");
    RunningLabel label(RunningChat::inTab(runningLabelTab, ClaudeActivity::needsYou(reason), CodingAgent::claude));
    EXPECT_EQ(label.accessibleName(), QStringLiteral("Needs you"));
    EXPECT_EQ(label.accessibleDescription(), reason);
    // The reason is outside text: its markup is escaped, never rendered.
    EXPECT_TRUE(label.toolTip().contains(QStringLiteral("&lt;b&gt;Edit&lt;/b&gt;"))) << label.toolTip().toStdString();
    EXPECT_EQ(label.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // Together with the fixed policy this keeps a layout from squeezing the label below the width
    // its word needs.
    EXPECT_EQ(label.minimumSizeHint(), label.sizeHint());
    // Room for the 7-pixel dot, the 5-pixel gap and the whole word.
    EXPECT_GE(label.sizeHint().width(), 12 + label.fontMetrics().horizontalAdvance(QStringLiteral("Needs you")));
    EXPECT_EQ(label.font().pixelSize(), roleFont(FontRole::caption).pixelSize());

    // Running elsewhere: the word, name and help follow.
    const int before = label.sizeHint().width();
    // The width had to be taken before this call. "Running" is narrower than "Needs you", so a
    // smaller hint shows that the size is worked out again for the new word.
    label.setRunning(RunningChat::elsewhere());
    EXPECT_EQ(label.accessibleName(), QStringLiteral("Running"));
    EXPECT_TRUE(label.toolTip().contains(QStringLiteral("such as a terminal window"))) << label.toolTip().toStdString();
    EXPECT_LT(label.sizeHint().width(), before);
}

TEST(RunningLabel, DotTakesTheActivityColourInATabAndTheSecondaryColourElsewhere)
{
    const struct {
        const char *name;
        RunningChat running;
    } cases[] = {
        {"working", RunningChat::inTab(runningLabelTab, ClaudeActivity::working(), CodingAgent::claude)},
        {"ready", RunningChat::inTab(runningLabelTab, ClaudeActivity::ready(), CodingAgent::codex)},
        {"needs you",
            RunningChat::inTab(runningLabelTab, ClaudeActivity::needsYou(QStringLiteral("?")), CodingAgent::claude)},
        {"elsewhere", RunningChat::elsewhere()},
    };
    // Explicit black on white keeps the secondary colour independent of the desktop theme.
    const QPalette palette(Qt::black, Qt::white);
    for (const auto &c : cases) {
        const QColor expected
            = c.running.isInTab() ? ClaudeActivityDot::color(c.running.activity) : secondaryTextColor(palette);
        EXPECT_EQ(RunningLabel::dotColor(c.running, palette), expected) << c.name;
        // The painted dot's centre has that colour.
        const QFont font = roleFont(FontRole::caption);
        // The image is exactly as large as the label asks for, so the dot's position follows from
        // the size alone.
        const QSize size = RunningLabel::naturalSize(c.running, font);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        RunningLabel::paint(painter, image.rect(), c.running, font, palette);
        // Drawing has to be finished before the image is read.
        painter.end();
        // A 7-pixel dot at the left edge covers columns 0 to 6, so column 3 is its middle, away
        // from the blended rim. Comparing rgb() leaves alpha out.
        EXPECT_EQ(image.pixelColor(3, size.height() / 2).rgb(), expected.rgb()) << c.name;
    }
}
