#include "Quorvel/Advice/ClaudeUsageCard.h"

#include "Quorvel/Advice/ClaudeUsageStore.h"
#include "Quorvel/Advice/MenuBarClaudeUsage.h"
#include "Quorvel/Advice/UsageText.h"
#include "QuorvelCore/Text/Formatting.h"

#include "../App/AppStateFixture.h"
#include "UsageClaudeStandIn.h"
#include "support/QStringPrinter.h"
#include "support/TimeZoneGuard.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QDateTime usageViewNow = QDateTime::fromString(QStringLiteral("2026-03-02T09:00:00Z"), Qt::ISODate);

// The card and the menu-bar lines over one store, whose `claude` is the stand-in.
struct UsageViewFixture {
    TimeZoneGuard zone {"UTC"};
    std::shared_ptr<UsageClaudeStandIn> claude = std::make_shared<UsageClaudeStandIn>();
    QDateTime now = usageViewNow;
    ClaudeUsageStore store {claude->cli(claude), nullptr, [this] { return now; }};
    AppStateFixture app;
    QWidget window;
    ClaudeUsageCard *card = nullptr;
    MenuBarClaudeUsage *lines = nullptr;

    UsageViewFixture()
    {
        app.claudeUsage = &store;
        app.make().setClock([this] { return now; });
        card = new ClaudeUsageCard(*app.state, &window);
        lines = new MenuBarClaudeUsage(*app.state, &window);
    }

    void check()
    {
        store.refresh(true, now);
        ASSERT_TRUE(waitUntil([&] { return !store.isChecking(); }));
    }
    void read(const QByteArray &line)
    {
        claude->answerOutput(line);
        check();
    }

    QString text(const char *name) const
    {
        auto *label = card->findChild<QLabel *>(QLatin1String(name));
        return label && label->isVisibleTo(card) ? label->text() : QString();
    }
    // The shown limit views, each as its name, "n% used" and reset text.
    QStringList limitTexts() const
    {
        QStringList texts;
        for (QWidget *view : card->findChildren<QWidget *>(QStringLiteral("limit"))) {
            if (!view->isVisibleTo(card))
                continue;
            QStringList parts;
            for (QLabel *label : view->findChildren<QLabel *>())
                if (label->isVisibleTo(view))
                    parts << label->text();
            texts << parts.join(QLatin1Char('|'));
        }
        return texts;
    }
    QStringList lineTexts() const
    {
        QStringList texts;
        for (QWidget *line : lines->findChildren<QWidget *>(QStringLiteral("usageLine"))) {
            QStringList parts;
            for (QLabel *label : line->findChildren<QLabel *>())
                parts << label->text();
            texts << parts.join(QLatin1Char('|'));
        }
        return texts;
    }
};

} // namespace

TEST(ClaudeUsageCard, TitlesByPlan)
{
    const auto usageWithPlan = [](std::optional<QString> plan) {
        return ClaudeUsage {ClaudeUsage::Limit {1, {}}, std::nullopt, plan, usageViewNow};
    };
    EXPECT_EQ(ClaudeUsageCard::title(usageWithPlan(QStringLiteral("pro"))), "Claude limits · Pro plan");
    EXPECT_EQ(ClaudeUsageCard::title(usageWithPlan(QStringLiteral("max 20x"))), "Claude limits · Max 20x plan");
    EXPECT_EQ(ClaudeUsageCard::title(usageWithPlan(QStringLiteral("éQuipe"))), "Claude limits · ÉQuipe plan");
    EXPECT_EQ(ClaudeUsageCard::title(usageWithPlan(QString())), "Claude limits");
    EXPECT_EQ(ClaudeUsageCard::title(usageWithPlan(std::nullopt)), "Claude limits");
    EXPECT_EQ(ClaudeUsageCard::title(std::nullopt), "Claude limits");
}

TEST(UsageText, WordsResetTimes)
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-02T09:00:00Z"), Qt::ISODate); // a Monday
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_EQ(UsageText::sessionReset(now.addSecs(3 * 3600), now, utc, "en_US"), "Resets in 3 hours");
    // ICU's English sets the day period off with a narrow no-break space.
    EXPECT_EQ(UsageText::weekReset(now.addDays(7).addSecs(6 * 3600), now, utc, "en_US"),
              QStringLiteral("Resets Mon 3:00\u202FPM"));
    EXPECT_EQ(UsageText::weekReset(now.addDays(1), now, utc, "de_DE"), "Resets Di., 09:00");
    for (const QDateTime &past : {now, now.addSecs(-60)}) {
        EXPECT_EQ(UsageText::sessionReset(past, now, utc, "en_US"), "Resets now");
        EXPECT_EQ(UsageText::weekReset(past, now, utc, "en_US"), "Resets now");
    }
}
