/*
 * Clicks through the sync settings page while a sync service writes to a folder on disk, then
 * checks the switches, the status line and the service's own state. Most tests build a rig that
 * stacks folder, database, service, application state and page, each resting on the one before, so
 * they must be made in that order and dropped in reverse. Some effects arrive within the click and
 * are checked at once; sends and deletions finish later and are waited for. Command log rows come
 * from a plain list in the rig, which the page reads again on a signal.
 */
#include "Quorvel/Settings/IPhoneSettings.h"

#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Sync/ICloudSync.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include "../App/AppStateFixture.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/SyncFolder.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::SyncFolder;

namespace {

// The number fills the last two digits of the id: 1 gives ...4C01, 12 gives ...4C12. Keep it from
// 0 to 99, since 100 would make the last group 13 digits long and the parsed id is dereferenced
// unchecked. The same number gives the same id again, which lets a later snapshot refer to a
// project sent earlier.
ProjectSnapshot iPhoneSettingsProject(int number)
{
    ProjectSnapshot snapshot;
    snapshot.id = *parseUuid(QStringLiteral("1B2C3D4E-5F60-4A7B-8C9D-0E1F2A3B4C%1").arg(number, 2, 10, QChar('0')));
    snapshot.name = QStringLiteral("<b>x</b>");
    snapshot.updatedAt = QDateTime::currentDateTimeUtc();
    return snapshot;
}

// ASSERT_TRUE leaves only this helper, so after a timeout the calling test still runs on. Finished
// does not mean succeeded either: callers read the outcome from the service's state or from the
// page.
void iPhoneSettingsAwait(const QFuture<void> &future)
{
    ASSERT_TRUE(test::waitUntil([&] { return future.isFinished(); }));
}

// Looks the line up afresh on each call, because the line comes and goes with the sync state. No
// line and a line without a text label both read as empty, so a comparison fails instead of
// crashing.
QString iPhoneSettingsStatusText(const IPhoneSettings &page)
{
    if (!page.statusLine())
        return {};
    const auto *text = page.statusLine()->findChild<QLabel *>(QStringLiteral("text"));
    return text ? text->text() : QString();
}

// Null has two meanings here, no status line or a line without a button. A test that expects no
// button should therefore check the line's text first, as the one for turning sync on does.
QPushButton *iPhoneSettingsStatusButton(const IPhoneSettings &page)
{
    return page.statusLine() ? page.statusLine()->findChild<QPushButton *>(QStringLiteral("action")) : nullptr;
}

// AppState over the fixture's services and a real sync service over a sync folder of the
// test's own. The service may be made again on the same folder and settings (a restart).
struct IPhoneSettingsRig {
    // Members are destroyed from the bottom up, which takes the service before its database and
    // the database before the folder. The fixture comes first and so would go last, with a state
    // still pointing at a dead service; the destructor prevents that by resetting the state early.
    AppStateFixture fixture;
    SyncFolder folder;
    std::unique_ptr<LocalCloudDatabase> database;
    std::unique_ptr<ICloudSync> sync;
    // Borrowed from the fixture and replaced by restart(), so a pointer or reference taken before
    // a restart must not be used after it.
    AppState *state = nullptr;
    // The page gets this list through a function that reads it at the time of the call. Changing
    // it shows nothing until the state emits phoneCommandLogChanged.
    QList<PhoneCommandLogEntry> log;
    std::unique_ptr<IPhoneSettings> page;

    IPhoneSettingsRig() { restart(); }
    // The state goes before the service it holds.
    ~IPhoneSettingsRig()
    {
        page.reset();
        fixture.state.reset();
    }

    // A new store object and service on the folder, and a new state and page over them.
    void restart()
    {
        // Tears down from the top: the page uses the state, the state the service, and the service
        // the database, which is only replaced once its user is gone. On the first call, from the
        // constructor, these pointers are null and the resets do nothing.
        page.reset();
        fixture.state.reset();
        sync.reset();
        database = folder.openAgain();
        sync = std::make_unique<ICloudSync>(*database, *fixture.settings);
        // Both pointers have to be in the fixture before make() builds the state; a state made
        // without them gives a page that shows only its notice.
        fixture.iPhoneSync = sync.get();
        fixture.syncDatabase = database.get();
        state = &fixture.make();
        page = std::make_unique<IPhoneSettings>(*state, [this] { return log; });
        page->resize(480, 600);
        page->show();
    }
};

// The fixture alone has no sync service. The page must then offer nothing to click, as there would
// be nothing to act on it.
TEST(IPhoneSettings, WithoutAServiceOnlyTheNoticeShows)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    IPhoneSettings page(state);
    ASSERT_NE(page.notice(), nullptr);
    EXPECT_EQ(page.notice()->findChild<QLabel *>(QStringLiteral("text"))->text(), u"Quorvel has no sync folder."_qs);
    // Gathers the text of every label, so the hint is found wherever it sits in the page.
    QStringList texts;
    for (const QLabel *label : page.findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(u"To write your projects there, set sync.container to a private folder of yours and "
                               "restart Quorvel (README › Sync folder)."_qs));
    EXPECT_EQ(page.syncToggle(), nullptr);
    // A null accessor alone would not prove the switch is gone, so the child widgets are searched
    // as well.
    EXPECT_TRUE(page.findChildren<QCheckBox *>().isEmpty());
    EXPECT_TRUE(page.findChildren<QPushButton *>().isEmpty());
    EXPECT_EQ(page.statusLine(), nullptr);
    EXPECT_TRUE(page.logRows().isEmpty());
}

TEST(IPhoneSettings, TurningSyncOnShowsSendingAtOnceAndFreesTheCommandsSwitch)
{
    IPhoneSettingsRig rig;
    IPhoneSettings &page = *rig.page;
    EXPECT_EQ(page.notice(), nullptr);
    EXPECT_EQ(page.syncToggle()->text(), u"Write my projects to the sync folder"_qs);
    EXPECT_FALSE(page.syncToggle()->isChecked());
    EXPECT_EQ(page.statusLine(), nullptr) << "off shows no status line";
    EXPECT_FALSE(page.commandsToggle()->isChecked());
    EXPECT_FALSE(page.commandsToggle()->isEnabled());

    // click() runs its slots before it returns and no events are processed before the checks, so
    // the stored setting, the status text and the freed switch must all be in place by then.
    page.syncToggle()->click();
    EXPECT_TRUE(rig.sync->isEnabled());
    EXPECT_EQ(rig.fixture.settings->boolValue(ICloudSync::enabledKey()), true);
    EXPECT_EQ(iPhoneSettingsStatusText(page), u"Sending…"_qs);
    EXPECT_EQ(iPhoneSettingsStatusButton(page), nullptr);
    EXPECT_TRUE(page.commandsToggle()->isEnabled());
    EXPECT_FALSE(page.commandsToggle()->isChecked()) << "turning sync on leaves commands off";
}

TEST(IPhoneSettings, ASendShowsItsProjectCountAndTimeRewordedWhenShownAgain)
{
    IPhoneSettingsRig rig;
    const QDateTime sentAt = QDateTime::currentDateTimeUtc();
    // Puts the state's clock 300 seconds after the send. The page was built earlier, in the rig,
    // so it has to ask for the time when it words the line and not keep the time of its creation.
    rig.state->setClock([sentAt] { return sentAt.addSecs(5 * 60); });
    rig.sync->turnOn();
    iPhoneSettingsAwait(
        rig.sync->send({iPhoneSettingsProject(1)}, {ProjectStatus::active}, false, CodingAgent::claude, sentAt));
    ASSERT_TRUE(std::holds_alternative<ICloudSync::Sent>(rig.sync->state()));
    // The expected text uses the date the service kept, so the test does not depend on it matching
    // sentAt to the millisecond.
    const QDateTime stored = std::get<ICloudSync::Sent>(rig.sync->state()).date;
    IPhoneSettings &page = *rig.page;
    EXPECT_EQ(
        iPhoneSettingsStatusText(page), IPhoneSettings::sentText(1, stored, sentAt.addSecs(5 * 60), userTimeZone()));
    ASSERT_NE(iPhoneSettingsStatusButton(page), nullptr);
    EXPECT_EQ(iPhoneSettingsStatusButton(page)->text(), u"Send Now"_qs);

    // Shown again two hours later, the time reads anew.
    rig.state->setClock([sentAt] { return sentAt.addSecs(2 * 3600); });
    // Hiding first matters: show() on a page that is already visible sends no show event, and the
    // line would have no occasion to be worded again.
    page.hide();
    page.show();
    EXPECT_EQ(
        iPhoneSettingsStatusText(page), IPhoneSettings::sentText(1, stored, sentAt.addSecs(2 * 3600), userTimeZone()));

    // A fixed time, UTC and en_US keep these texts the same on any machine. Noon less 300 seconds
    // is 11:55, hence 5 minutes ago; noon a day earlier reads as yesterday. Zero takes the plural,
    // like three.
    const QDateTime now(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC);
    const struct {
        qint64 projects;
        QDateTime date;
        const char *text;
    } cases[] {
        {1, now.addSecs(-5 * 60), "1 project sent 5 minutes ago"},
        {0, now.addSecs(-5 * 60), "0 projects sent 5 minutes ago"},
        {3, now.addDays(-1), "3 projects sent yesterday"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IPhoneSettings::sentText(c.projects, c.date, now, QTimeZone::utc(), "en_US"), c.text);
}

TEST(IPhoneSettings, TheCommandsSwitchFollowsBothSwitches)
{
    IPhoneSettingsRig rig;
    IPhoneSettings &page = *rig.page;
    EXPECT_EQ(page.commandsToggle()->text(), u"Allow commands from the sync folder"_qs);
    page.syncToggle()->click();
    page.commandsToggle()->click();
    // Permission is granted some time after the click, so the service is waited for before the
    // switch is read.
    ASSERT_TRUE(test::waitUntil([&] { return rig.sync->commandsAllowed(); }));
    EXPECT_TRUE(page.commandsToggle()->isChecked());

    // Switching sync off switches commands off with it and locks their switch.
    page.syncToggle()->click();
    // Both switch checks hold right after the click, while the service reaches Off only later, so
    // only that state is waited for.
    EXPECT_FALSE(page.commandsToggle()->isChecked());
    EXPECT_FALSE(page.commandsToggle()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<ICloudSync::Off>(rig.sync->state()); }));
    EXPECT_EQ(page.statusLine(), nullptr);

    // On again: commands stay off until allowed again.
    page.syncToggle()->click();
    EXPECT_TRUE(page.commandsToggle()->isEnabled());
    EXPECT_FALSE(page.commandsToggle()->isChecked());
}

// A folder that turned open to others after a send: the send and the agents' pass fail, so
// does switching off, and Try Again retries the deletion until the folder is private again.
TEST(IPhoneSettings, FailuresShowWithTryAgainAndAFailedSwitchOffIsRetried)
{
    IPhoneSettingsRig rig;
    // A send that succeeds comes first, so that the folder holds a project for the later deletion
    // to remove.
    rig.sync->turnOn();
    iPhoneSettingsAwait(rig.sync->setAllowsCommands(true));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    iPhoneSettingsAwait(
        rig.sync->send({iPhoneSettingsProject(1)}, {ProjectStatus::active}, true, CodingAgent::claude, now));
    ASSERT_TRUE(std::holds_alternative<ICloudSync::Sent>(rig.sync->state()));

    // Read, write and enter for the owner alone, mode 700. Adding the group bits below makes it
    // 770, and access for the group is already enough for the folder to count as not private.
    const QFile::Permissions priv = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    ASSERT_TRUE(
        QFile::setPermissions(rig.folder.path(), priv | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup));
    rig.restart();
    // Taken after restart(), which destroyed the page before it. Both switches come back on
    // because the new service reads the same settings.
    IPhoneSettings &page = *rig.page;
    EXPECT_TRUE(page.syncToggle()->isChecked());
    EXPECT_TRUE(page.commandsToggle()->isChecked());
    // Opening the folder reports no problem here; the refusal appears once something is sent.
    EXPECT_EQ(page.problemLine(), nullptr);

    const QString notPrivate = u"The sync folder isn’t private to you on this computer."_qs;
    iPhoneSettingsAwait(
        rig.sync->send({iPhoneSettingsProject(2)}, {ProjectStatus::active}, true, CodingAgent::claude, now));
    EXPECT_EQ(iPhoneSettingsStatusText(page), notPrivate);
    ASSERT_NE(iPhoneSettingsStatusButton(page), nullptr);
    EXPECT_EQ(iPhoneSettingsStatusButton(page)->text(), u"Try Again"_qs);
    // Under it, which folder and what to do.
    const auto *hint = page.statusLine()->findChild<QLabel *>(QStringLiteral("hint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), IPhoneSettings::notPrivateHint(rig.folder.path()));
    // The comparison above would also hold if the hint function returned nothing useful, so the
    // path and the command are looked for separately.
    EXPECT_TRUE(hint->text().contains(rig.folder.path()));
    EXPECT_TRUE(hint->text().contains(u"chmod"_qs));

    // The agents' problem shows only while commands are allowed.
    iPhoneSettingsAwait(rig.sync->sendClaudes({ClaudeSnapshot(u"s-1"_qs, iPhoneSettingsProject(1).id, u"Title"_qs,
        ClaudeSnapshot::State::ready, std::nullopt, u"Done"_qs, now, CodingAgent::claude)}));
    // The agents' error is kept apart from the state behind the status line, and the page has a
    // second line for it.
    ASSERT_TRUE(rig.sync->claudeError().has_value());
    ASSERT_NE(page.problemLine(), nullptr);
    EXPECT_EQ(page.problemLine()->findChild<QLabel *>(QStringLiteral("text"))->text(), *rig.sync->claudeError());
    page.commandsToggle()->click();
    EXPECT_EQ(page.problemLine(), nullptr);

    // Switching off has to delete what was sent, and the folder refuses that too. The service ends
    // in Failed instead of Off and keeps the deletion pending.
    page.syncToggle()->click();
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<ICloudSync::Failed>(rig.sync->state()); }));
    const QString failed = std::get<ICloudSync::Failed>(rig.sync->state()).text;
    EXPECT_TRUE(failed.startsWith(u"Couldn’t remove your projects from the sync folder: "_qs)) << failed.toStdString();
    EXPECT_EQ(iPhoneSettingsStatusText(page), failed);
    // The commands switch follows whether sync is on, not whether the deletion went through.
    EXPECT_FALSE(page.commandsToggle()->isEnabled());
    ASSERT_TRUE(rig.sync->deletionPending());

    // Sync is off, so Try Again deletes again rather than send: still refused...
    iPhoneSettingsStatusButton(page)->click();
    // Lets work queued by the click begin. If the retry had not started, isDeleting() would still
    // be false and the wait below would end at once on the old failure.
    QCoreApplication::processEvents();
    ASSERT_TRUE(test::waitUntil([&] { return !rig.sync->isDeleting(); }));
    EXPECT_EQ(iPhoneSettingsStatusText(page), failed);
    EXPECT_TRUE(rig.sync->deletionPending());

    // ...until the folder is private again.
    ASSERT_TRUE(QFile::setPermissions(rig.folder.path(), priv));
    iPhoneSettingsStatusButton(page)->click();
    ASSERT_TRUE(test::waitUntil([&] { return !rig.sync->deletionPending(); }));
    // With nothing left to delete the failure is over.
    ASSERT_TRUE(test::waitUntil([&] { return page.statusLine() == nullptr; }));
    // Asks the folder itself and not the service. No answer and an answer without records both
    // count as deleted.
    const auto changes = SyncFolder::wait(rig.folder.database().zoneChanges({}, 100));
    EXPECT_TRUE(!changes || changes->records.isEmpty());
}

// One close pixel is enough. The differences of red, green and blue are added and must stay below
// 24: off by 7, 8 and 8 makes 23 and matches, off by 8 in each makes 24 and does not. The slack
// allows for blended edges; alpha is ignored, and an empty image gives false.
bool iPhoneSettingsHasColour(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                    + std::abs(pixel.blue() - colour.blue())
                < 24)
                return true;
        }
    }
    return false;
}

TEST(IPhoneSettings, LogRowsFollowTheLogAsOneElementEach)
{
    IPhoneSettingsRig rig;
    IPhoneSettings &page = *rig.page;
    EXPECT_TRUE(page.logRows().isEmpty());

    const QDateTime at(QDate(2026, 5, 4), QTime(15, 4, 5), Qt::UTC);
    const PhoneCommandLogEntry refused {
        QUuid::createUuid(), at, u"Start Claude in <b>x</b>"_qs, u"Not on Today."_qs, false};
    const PhoneCommandLogEntry done {
        QUuid::createUuid(), at.addSecs(-60), u"Add a task to <b>x</b>"_qs, u"Added to Next."_qs, true};
    // Set the list first, then emit: the page reads the log while the signal is being handled, so
    // the rows can be checked on the next line.
    rig.log = {refused, done};
    emit rig.state->phoneCommandLogChanged();
    const QList<PhoneCommandLogRow *> rows = page.logRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->entry(), refused);
    EXPECT_EQ(rows[1]->entry(), done);
    EXPECT_TRUE(rows[0]->findChildren<QWidget *>().isEmpty()) << "one element, nothing inside";
    // The spoken name joins outcome, title, detail and time with commas. The markup must come
    // through as typed, tags included.
    EXPECT_EQ(rows[0]->accessibleName(),
        u"Not run, Start Claude in <b>x</b>, Not on Today., "_qs + PhoneCommandLogRow::timeText(at, userTimeZone()));
    EXPECT_TRUE(rows[1]->accessibleName().startsWith(u"Done, Add a task to <b>x</b>"_qs));

    // A row has no child widgets to inspect, so its outcome mark can only be checked in the
    // painted picture. Orange stands for not run and green for done, both resolved against the
    // row's own palette.
    const QImage refusedImage = rows[0]->grab().toImage();
    const QImage doneImage = rows[1]->grab().toImage();
    EXPECT_TRUE(iPhoneSettingsHasColour(refusedImage, namedColor(NamedColor::orange, rows[0]->palette())));
    EXPECT_FALSE(iPhoneSettingsHasColour(refusedImage, namedColor(NamedColor::green, rows[0]->palette())));
    EXPECT_TRUE(iPhoneSettingsHasColour(doneImage, namedColor(NamedColor::green, rows[1]->palette())));

    // The American form has a narrow no-break space, U+202F, before PM; a comparison with an
    // ordinary space would fail. The German form of the same moment uses the 24-hour clock.
    EXPECT_EQ(PhoneCommandLogRow::timeText(at, QTimeZone::utc(), "en_US"), u"3:04:05\u202FPM"_qs);
    EXPECT_EQ(PhoneCommandLogRow::timeText(at, QTimeZone::utc(), "de_DE"), u"15:04:05"_qs);

    rig.log = {done};
    emit rig.state->phoneCommandLogChanged();
    // Asks for the rows again instead of using the earlier list, whose pointers may belong to rows
    // that are gone.
    ASSERT_EQ(page.logRows().size(), 1);
    EXPECT_EQ(page.logRows()[0]->entry(), done);
}

} // namespace
