/*
 * Checks that a label keeps its full text while showing a single line cut to its width. Each elide
 * mode runs through the same steps: fit at the hinted size, then shrink and look at what remains.
 */
#include "Quorvel/Style/ElidedLabel.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(ElidedLabel, ShowsTheWholeLineWhenItFitsAndLeavesOutTheEndOrMiddleWhenNot)
{
    // Every kind of line break shows as a space: LF, VT, FF, NEL, U+2028.
    const QString text = u"alpha beta\ngamma\u000Bdelta\u000Cepsilon\u0085zeta\u2028eta theta"_qs;
    const QString line = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta");
    for (const Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideMiddle}) {
        ElidedLabel label(mode);
        label.show();
        label.setFullText(text);
        EXPECT_EQ(label.fullText(), text);
        // A zero minimum lets a layout squeeze the label below its text; otherwise eliding would
        // never begin.
        EXPECT_EQ(label.minimumSizeHint().width(), 0);

        // Exactly the hinted width shows the whole line: fractional advances round up.
        label.resize(label.sizeHint());
        EXPECT_EQ(label.text(), line) << "line breaks show as spaces";
        // Short texts expose rounding: a hint even a fraction of a pixel too narrow would already
        // elide them.
        for (const QString &shortLine : {QStringLiteral("You"), QStringLiteral("Fix login 2")}) {
            label.setFullText(shortLine);
            label.resize(label.sizeHint());
            EXPECT_EQ(label.text(), shortLine);
        }
        label.setFullText(text);

        // Room for roughly the first three words, so both modes must cut and place an ellipsis.
        label.resize(label.fontMetrics().horizontalAdvance(QStringLiteral("alpha beta gamma")), label.height());
        const QString shown = label.text();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.width());
        if (mode == Qt::ElideRight)
            EXPECT_TRUE(shown.startsWith(QStringLiteral("alpha"))) << shown.toStdString();
        else
            EXPECT_TRUE(shown.startsWith(QStringLiteral("alpha")) && shown.endsWith(QStringLiteral("theta"))) << shown.toStdString();
    }
}
