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
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QDateTime usageViewNow = QDateTime::fromString(QStringLiteral("2026-03-02T09:00:00Z"), Qt::ISODate);

// The card and the menu-bar lines over one store, whose `claude` is the stand-in, in a
// window on screen.
struct UsageViewFixture {
    // Members are built in this order and destroyed in reverse, so the zone is in place before the
    // store and the widgets exist, and the window with its child views goes before the app state
    // and the store they read.
    TimeZoneGuard zone {"UTC"};
    std::shared_ptr<UsageClaudeStandIn> claude = std::make_shared<UsageClaudeStandIn>();
    QDateTime now = usageViewNow;
    // The clock reads now afresh at each call, so a test moves time by assigning to it. The lambda
    // holds this, so the fixture must stay where it was built.
    ClaudeUsageStore store {claude->cli(claude), nullptr, [this] { return now; }};
    AppStateFixture app;
    QWidget window;
    ClaudeUsageCard *card = nullptr;
    MenuBarClaudeUsage *lines = nullptr;

    UsageViewFixture()
    {
        app.claudeUsage = &store;
        // Gives the app state the same now as the store, so the two can't disagree about the time.
        app.make().setClock([this] { return now; });
        auto *column = new QVBoxLayout(&window);
        card = new ClaudeUsageCard(*app.state, &window);
        lines = new MenuBarClaudeUsage(*app.state, &window);
        column->addWidget(card);
        column->addWidget(lines);
        // Takes up the spare height, so the card and the lines aren't stretched to fill the
        // window.
        column->addStretch();
        window.resize(560, 360);
        window.show();
    }
    ~UsageViewFixture()
    {
        claude->release();
        waitUntil([&] { return !store.isChecking(); });
    }

    // Lets the views catch up with the store.
    void settle() { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }
    void check()
    {
        store.refresh(true, now);
        // A failed assertion returns from this function alone, so the calling test carries on. The
        // wait must come before settle(), as the views can't take over a result the store doesn't
        // have yet.
        ASSERT_TRUE(waitUntil([&] { return !store.isChecking(); }));
        settle();
    }
    // Sets the answer before starting the check, and makes exactly one call to check(), which
    // matters to tests that count runs.
    void read(const QByteArray &line)
    {
        claude->answerOutput(line);
        check();
    }
    void fail(ClaudeCLIError::Kind kind)
    {
        failUsageChecks(*claude, kind);
        check();
    }

    // Asks whether the widget would be visible if the window were, so a hidden parent in between
    // counts but the state of the window itself does not.
    bool shows(const QWidget *widget) const { return widget->isVisibleTo(&window); }
    // Finds the first child with this object name and type, or null. The names are therefore a
    // contract with the card: renaming one there breaks the tests here.
    template<typename W = QLabel> W *part(const char *name) const
    {
        return card->findChild<W *>(QLatin1String(name));
    }
    // A missing label, a hidden one and one without text all compare equal to QString(), so an
    // expectation of QString() means that the user sees nothing there.
    QString text(const char *name) const
    {
        auto *label = part(name);
        return label && shows(label) ? label->text() : QString();
    }
    // The shown children of `parent` named `name`, each as the texts of its shown labels.
    QStringList shownTexts(const QWidget *parent, const QString &name) const
    {
        QStringList texts;
        for (QWidget *part : parent->findChildren<QWidget *>(name)) {
            if (!shows(part))
                continue;
            // Hidden labels add no separator either: a limit without a reset time reads "Weekly
            // limit|95% used", with no bar at the end.
            QStringList labels;
            for (QLabel *label : part->findChildren<QLabel *>())
                if (shows(label))
                    labels << label->text();
            texts << labels.join(QLatin1Char('|'));
        }
        return texts;
    }
    // The limit views, each as its name, "n% used" and reset text.
    QStringList limitTexts() const { return shownTexts(card, QStringLiteral("limit")); }
    // The tray lines, each as its usage and reset text.
    QStringList lineTexts() const { return shownTexts(lines, QStringLiteral("usageLine")); }
};

} // namespace

TEST(ClaudeUsageCard, TitlesByPlan)
{
    // Only the plan varies; the limit of 1% is filler, as the title doesn't depend on it here.
    const auto usageWithPlan = [](std::optional<QString> plan) {
        return ClaudeUsage {ClaudeUsage::Limit {1, {}}, std::nullopt, plan, usageViewNow};
    };
    EXPECT_EQ(ClaudeUsageCard::title(usageWithPlan(QStringLiteral("pro"))), "Claude limits · Pro plan");
    EXPECT_EQ(ClaudeUsageCard::title(usageWithPlan(QStringLiteral("max 20x"))), "Claude limits · Max 20x plan");
    // Raises the first letter even outside ASCII and leaves the rest alone, so the capital Q
    // stays. An empty plan is treated like none.
    EXPECT_EQ(ClaudeUsageCard::title(usageWithPlan(QStringLiteral("éQuipe"))), "Claude limits · ÉQuipe plan");
    EXPECT_EQ(ClaudeUsageCard::title(usageWithPlan(QString())), "Claude limits");
    EXPECT_EQ(ClaudeUsageCard::title(usageWithPlan(std::nullopt)), "Claude limits");
    EXPECT_EQ(ClaudeUsageCard::title(std::nullopt), "Claude limits");
}

TEST(UsageText, WordsResetTimes)
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-02T09:00:00Z"), Qt::ISODate); // a Monday
    const QTimeZone utc = QTimeZone::utc();
    // The session's reset is worded as a span, the week's as a weekday and time. Seven days and
    // six hours after Monday 09:00 is Monday 15:00 again, which is worded without a date.
    EXPECT_EQ(UsageText::sessionReset(now.addSecs(3 * 3600), now, utc, "en_US"), "Resets in 3 hours");
    // ICU's English sets the day period off with a narrow no-break space.
    EXPECT_EQ(UsageText::weekReset(now.addDays(7).addSecs(6 * 3600), now, utc, "en_US"),
              QStringLiteral("Resets Mon 3:00\u202FPM"));
    // One day on is Tuesday 09:00. The locale decides the weekday and the clock format, while the
    // word "Resets" stays English.
    EXPECT_EQ(UsageText::weekReset(now.addDays(1), now, utc, "de_DE"), "Resets Di., 09:00");
    // The present moment itself already counts as past, so a reset zero seconds away reads the
    // same as one a minute ago.
    for (const QDateTime &past : {now, now.addSecs(-60)}) {
        EXPECT_EQ(UsageText::sessionReset(past, now, utc, "en_US"), "Resets now");
        EXPECT_EQ(UsageText::weekReset(past, now, utc, "en_US"), "Resets now");
    }
}

namespace {

const QString usageViewSessionReset = QStringLiteral("2026-03-02T12:00:00Z");
// Has a fraction of a second, which the date parser has to accept.
const QString usageViewWeekReset = QStringLiteral("2026-03-06T15:30:00.250Z");

// Leaves the locale out, so the expected text follows the machine's own, just as the views are
// expected to. The wording itself is pinned down in WordsResetTimes. The text must be a valid
// date, since the result is dereferenced unchecked.
QString sessionResetText(const QString &at)
{
    return UsageText::sessionReset(*ClaudeUsage::date(at), usageViewNow, QTimeZone::utc());
}
QString weekResetText(const QString &at)
{
    return UsageText::weekReset(*ClaudeUsage::date(at), usageViewNow, QTimeZone::utc());
}

// "now" as the user's locale words a moment ago.
QString usageCheckedNow()
{
    // Both times are the start time, so this fits only tests that haven't moved the fixture's
    // clock before the check in question.
    return relativeDate(usageViewNow, usageViewNow, QTimeZone::utc());
}

// The hue of a pixel, or -1 where it is grey.
int usageHue(const QColor &color)
{
    // Saturation runs from 0 to 255, and below 60 a slight tint still counts as grey.
    return color.toHsv().hsvSaturation() < 60 ? -1 : color.toHsv().hsvHue();
}

// Hues lie on a circle of 360 degrees, so the shorter way round counts: 355 and 4 are 351 apart
// one way and 9 the other, which is within the 12 allowed. Grey matches nothing but grey.
bool usageHuesMatch(int seen, int expected)
{
    if (seen < 0 || expected < 0)
        return seen == expected;
    const int apart = std::abs(seen - expected) % 360;
    return std::min(apart, 360 - apart) <= 12;
}

} // namespace

TEST(ClaudeUsageViews, TakeNoRoomWhileTheStoreHasNothingToShow)
{
    using Kind = ClaudeCLIError::Kind;
    const QByteArray reading = usageResponseLine(UsageWindow {42, {}}, UsageWindow {80, {}});
    struct Case {
        const char *name;
        std::function<void(UsageViewFixture &)> steps;
        bool cardShown;
        bool linesShown;
    };
    // A missing installation or a sign-in without limits hides both views, even after an earlier
    // reading. A time-out without a reading shows the card alone, since it has a problem to tell
    // but the tray has no numbers.
    const Case cases[] = {
        {"nothing checked yet", [](UsageViewFixture &) {}, false, false},
        {"the first check running",
         [](UsageViewFixture &f) {
             // Keeps the check from finishing, so the views are looked at while it runs. The
             // fixture's destructor releases it.
             f.claude->hold();
             f.store.refresh(false, f.now);
             f.settle();
             EXPECT_TRUE(f.store.isChecking());
         },
         false, false},
        {"Claude Code not installed", [](UsageViewFixture &f) { f.fail(Kind::notInstalled); }, false, false},
        {"a sign-in without limits", [](UsageViewFixture &f) { f.fail(Kind::noLimits); }, false, false},
        {"no limits after a reading",
         [&](UsageViewFixture &f) {
             f.read(reading);
             f.fail(Kind::noLimits);
         },
         false, false},
        {"a time-out before any reading", [](UsageViewFixture &f) { f.fail(Kind::timedOut); }, true, false},
        {"a reading", [&](UsageViewFixture &f) { f.read(reading); }, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, because an earlier reading would otherwise still be on
        // show.
        UsageViewFixture f;
        c.steps(f);
        EXPECT_EQ(f.shows(f.card), c.cardShown);
        EXPECT_EQ(f.shows(f.lines), c.linesShown); // the divider goes with the lines
    }
}

TEST(ClaudeUsageViews, ShowTheReadingOnTheCardAndInTheTray)
{
    struct Case {
        const char *name;
        QByteArray reading;
        QString title;
        QStringList limits;
        QStringList lines;
    };
    // The share is shown as a whole number, so 42.4 reads 42%. A window missing from the answer
    // gives no limit and no line, and a reset time one minute in the past reads "Resets now".
    const Case cases[] = {
        {"both windows on the max plan",
         usageResponseLine(UsageWindow {42.4, usageViewSessionReset}, UsageWindow {80, usageViewWeekReset},
                           QStringLiteral("max")),
         QStringLiteral("Claude limits · Max plan"),
         {"5-hour limit|42% used|" + sessionResetText(usageViewSessionReset),
          "Weekly limit|80% used|" + weekResetText(usageViewWeekReset)},
         {"Claude 5-hour: 42% used|" + sessionResetText(usageViewSessionReset),
          "Claude Week: 80% used|" + weekResetText(usageViewWeekReset)}},
        {"the week alone without a reset time or plan", usageResponseLine(std::nullopt, UsageWindow {95, {}}),
         QStringLiteral("Claude limits"),
         {"Weekly limit|95% used"},
         {"Claude Week: 95% used"}},
        {"the five hours alone, an empty plan",
         usageResponseLine(UsageWindow {0, QStringLiteral("2026-03-02T08:59:00Z")}, std::nullopt, QString()),
         QStringLiteral("Claude limits"),
         {"5-hour limit|0% used|Resets now"},
         {"Claude 5-hour: 0% used|Resets now"}},
    };
    // One fixture for all: each reading replaces the last, so nothing of it may linger.
    UsageViewFixture f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.read(c.reading);
        EXPECT_EQ(f.text("title"), c.title);
        EXPECT_EQ(f.limitTexts(), c.limits);
        EXPECT_EQ(f.lineTexts(), c.lines);
        EXPECT_EQ(f.text("problem"), QString());
        EXPECT_TRUE(f.shows(f.part<QToolButton>("refresh")));
        EXPECT_EQ(f.part<QToolButton>("refresh")->toolTip(), "Checked " + usageCheckedNow() + ". Check again.");
        // The tooltip sits on the first widget found inside the lines, and it may hold more text
        // than the part looked for.
        EXPECT_TRUE(f.lines->findChild<QWidget *>()->toolTip().contains("Your Claude plan’s limits, checked "
                                                                         + usageCheckedNow()));
    }
    // Two windows share the row equally.
    f.read(cases[0].reading);
    // The last case left a single limit, so the first reading was taken again to bring back two.
    const QList<QWidget *> views = f.card->findChildren<QWidget *>(QStringLiteral("limit"));
    ASSERT_EQ(views.size(), 2);
    // An odd width can't be halved evenly, so one pixel of difference is allowed.
    EXPECT_LE(std::abs(views[0]->width() - views[1]->width()), 1);
    // right() is the last column inside the view, so 23 free columns between the two already give
    // 24.
    EXPECT_GE(views[1]->x() - views[0]->geometry().right(), 24);
}

TEST(ClaudeUsageViews, ColourTheBarAndTheDotByHowMuchIsUsed)
{
    struct Case {
        int percent;
        NamedColor color;
    };
    // Tries each colour at both ends of its range, so a limit shifted by one percent fails.
    const Case cases[] = {{0, NamedColor::green},   {69, NamedColor::green}, {70, NamedColor::orange},
                          {89, NamedColor::orange}, {90, NamedColor::red},   {100, NamedColor::red}};
    UsageViewFixture f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(UsageText::limitColor(c.percent), c.color);
        f.read(usageResponseLine(UsageWindow {double(c.percent), {}}, std::nullopt));
        const QImage shot = f.window.grab().toImage();
        // Turns a point inside a widget into a pixel of the shot. The image is in device pixels,
        // so at a ratio of 2 the window point (10, 5) is read at (20, 10).
        const auto seen = [&](QWidget *widget, QPoint at) {
            return shot.pixelColor(widget->mapTo(&f.window, at) * shot.devicePixelRatio());
        };
        const int hue = usageHue(namedColor(c.color, f.window.palette()));

        auto *bar = f.part<QWidget>("bar");
        ASSERT_NE(bar, nullptr);
        const int middle = bar->height() / 2;
        // The share used, in whole pixels: a bar 200 wide at 69% is filled up to 138. The samples
        // are taken 4 pixels to either side, at 134 and 142, clear of the edge between them.
        const int filled = bar->width() * c.percent / 100;
        // At 0% there is no filled part to sample, and at 100% no track, so each end skips one of
        // the two checks.
        if (c.percent > 0) {
            EXPECT_TRUE(usageHuesMatch(usageHue(seen(bar, QPoint(filled - 4, middle))), hue));
        }
        if (c.percent < 100) { // the track beyond the share used
            EXPECT_EQ(usageHue(seen(bar, QPoint(filled + 4, middle))), -1);
        }

        auto *line = f.lines->findChild<QWidget *>(QStringLiteral("usageLine"));
        ASSERT_NE(line, nullptr);
        // The dot has to stay the first child found in its line. value(0) gives null for an empty
        // list, which the assertion then reports.
        QWidget *dot = line->findChildren<QWidget *>().value(0);
        ASSERT_NE(dot, nullptr);
        // The middle of the dot must have the exact colour, where the bar is matched by hue alone.
        EXPECT_EQ(seen(dot, dot->rect().center()), namedColor(c.color, f.window.palette()));
    }
}

TEST(ClaudeUsageCard, SpinsInPlaceOfTheRefreshButtonWhileChecking)
{
    UsageViewFixture f;
    f.read(usageResponseLine(UsageWindow {42, {}}, std::nullopt));
    auto *refresh = f.part<QToolButton>("refresh");
    auto *spinner = f.part<QWidget>("spinner");
    // Taken while the button is still shown, so the spinner can be compared with the place it
    // takes over.
    const QRect buttonPlace = refresh->geometry();
    EXPECT_FALSE(f.shows(spinner));

    // Pressed 10 seconds after the last check, the button still checks again.
    f.claude->hold();
    f.claude->answerOutput(usageResponseLine(UsageWindow {57, {}}, std::nullopt));
    f.now = f.now.addSecs(10);
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_TRUE(f.store.isChecking());
    f.settle();
    EXPECT_TRUE(f.shows(spinner));
    EXPECT_FALSE(f.shows(refresh));
    EXPECT_EQ(spinner->geometry(), buttonPlace);
    EXPECT_EQ(f.limitTexts(), QStringList {"5-hour limit|42% used"}); // the numbers stay meanwhile

    f.claude->release();
    ASSERT_TRUE(waitUntil([&] { return !f.store.isChecking(); }));
    f.settle();
    EXPECT_FALSE(f.shows(spinner));
    EXPECT_TRUE(f.shows(refresh));
    EXPECT_EQ(f.limitTexts(), QStringList {"5-hour limit|57% used"});
    // One run for the first reading and one for the click: neither the waiting nor the later clock
    // started another.
    EXPECT_EQ(f.claude->runs(), 2);
}

TEST(ClaudeUsageCard, TellsTheProblemOfTheLastCheck)
{
    using Kind = ClaudeCLIError::Kind;
    const QByteArray reading = usageResponseLine(UsageWindow {42, {}}, UsageWindow {80, {}});
    struct Case {
        const char *name;
        bool readFirst;
        Kind failure;
        QString problem;
    };
    // The remark about the last numbers needs a reading to refer to. "Rate limited" stays without
    // a stop when it stands alone and gets one only where that remark follows.
    const Case cases[] = {
        {"a time-out alone", false, Kind::timedOut, QStringLiteral("Claude took too long to answer.")},
        {"a failure alone", false, Kind::failed, QStringLiteral("Rate limited")},
        {"a time-out after a reading", true, Kind::timedOut,
         QStringLiteral("Claude took too long to answer. Showing the last numbers.")},
        // Claude's own text without a stop gets one before ours.
        {"a failure after a reading", true, Kind::failed, QStringLiteral("Rate limited. Showing the last numbers.")},
        {"an unreadable answer after a reading", true, Kind::unreadableAnswer,
         QStringLiteral("Claude’s answer couldn’t be read. Showing the last numbers.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UsageViewFixture f;
        if (c.readFirst)
            f.read(reading);
        f.fail(c.failure);
        EXPECT_EQ(f.text("problem"), c.problem);
        EXPECT_EQ(f.limitTexts().size(), c.readFirst ? 2 : 0);
        // The tray keeps the numbers and never tells the problem.
        EXPECT_EQ(f.lineTexts(), c.readFirst ? QStringList({"Claude 5-hour: 42% used", "Claude Week: 80% used"})
                                             : QStringList());
        // Without a reading there is no time to name, so the tooltip shrinks to the bare request.
        EXPECT_EQ(f.part<QToolButton>("refresh")->toolTip(),
                  c.readFirst ? "Checked " + usageCheckedNow() + ". Check again." : QStringLiteral("Check again"));
        // A reading ends the problem.
        f.read(reading);
        EXPECT_EQ(f.text("problem"), QString());
    }
}

TEST(ClaudeUsageViews, KeepSecondaryTextReadableAcrossASwitchToDark)
{
    UsageViewFixture f;
    f.read(usageResponseLine(UsageWindow {42, usageViewSessionReset}, UsageWindow {80, usageViewWeekReset}));
    // The failure after the reading puts the problem text on the card beside the numbers, so each
    // label checked below is there.
    f.fail(ClaudeCLIError::Kind::timedOut);
    QPalette dark = f.window.palette();
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::PlaceholderText, QColor(0x88, 0x88, 0x8c));
    // Set on the window alone: the children have to take it over and work out their secondary
    // colour anew.
    f.window.setPalette(dark);
    f.settle();
    const QColor secondary = secondaryTextColor(f.window.palette());
    // Two limits are shown, but part() returns the first match, so "used" and "resets" are those
    // of one limit.
    QList<QLabel *> labels {f.part("title"), f.part("problem"), f.part("used"), f.part("resets"),
                            f.lines->findChild<QLabel *>(QStringLiteral("usageReset"))};
    for (QLabel *label : labels) {
        ASSERT_NE(label, nullptr);
        SCOPED_TRACE(label->objectName().toStdString());
        // A label stuck with the colour of the former palette is caught here, while the contrast
        // check makes sure that the new colour is itself readable on the dark window.
        EXPECT_EQ(label->palette().color(QPalette::WindowText), secondary);
        EXPECT_GE(contrastRatio(label->palette().color(QPalette::WindowText), dark.color(QPalette::Window)),
                  minimumTextContrast);
    }
}
