// Reminders reaching the sync folder and the notifications however they change: each edit
// made in the window or by a command from the sync folder starts one send, and an edit of
// any project's QUORVEL.md made by another program (in place, or saved through a temporary
// file renamed over it) is scheduled, shown and sent without the window being activated.
#include "ReminderProjectFixture.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Reminders/ReminderNotifications.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Sync/ICloudSync.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include "support/QStringPrinter.h"
#include "support/StubPrograms.h"
#include "support/SyncFolder.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QDateTime projectFilesAt(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2030, 1, day), QTime(hour, minute), Qt::UTC);
}

// The reminder project "app" in a state with a sync service over a sync folder of its own,
// sync on and commands allowed; the tabs' login shell finds a stub `claude` first.
struct SyncedReminders : ReminderProjectFixture {
    SyncFolder folder;
    std::unique_ptr<ICloudSync> sync;
    std::optional<StubPrograms> programs;

    explicit SyncedReminders(const QStringList &lines) : ReminderProjectFixture(projectFilesAt(2, 10))
    {
        environment.set("SHELL", "/bin/sh");
        programs.emplace(app.data, environment, QStringList {"claude"});
        sync = std::make_unique<ICloudSync>(folder.database(), *app.settings);
        app.iPhoneSync = sync.get();
        open(lines);
        sync->turnOn();
        EXPECT_TRUE(finish(sync->setAllowsCommands(true)));
    }
    ~SyncedReminders()
    {
        app.state.reset();
        sync.reset();
    }

    // A further project with its own QUORVEL.md, scanned once.
    QUuid addProject(const QString &name, const QString &reminder)
    {
        app.data.write(name + "/QUORVEL.md", ("## Reminders\n- " + reminder + "\n").toUtf8());
        const QUuid added = app.library->addProject(app.data.filePath(name)).projectID;
        EXPECT_TRUE(finish(state().scanInsights(*app.library->project(added), true)));
        return added;
    }

    // The keys of the project's notifications waiting in the centre, of its cached file, and
    // of its record in the sync folder as another store reads it.
    QStringList pendingKeys(const QUuid &projectID) const
    {
        const QString prefix = ReminderNotifications::prefix(projectID);
        QStringList keys;
        for (const NotificationRequest &request : app.notifications->pendingRequests(prefix))
            keys.append(request.identifier.mid(prefix.size()));
        return keys;
    }
    QStringList cachedKeys(const QUuid &projectID) const
    {
        QStringList keys;
        const auto result = app.state->insights().insights(*app.library->project(projectID));
        for (const Reminder &reminder : result && result->file ? result->file->reminders : QList<Reminder>())
            keys.append(reminder.key);
        return keys;
    }
    QStringList sentKeys(const QUuid &projectID) const
    {
        QStringList keys;
        const auto other = folder.openAgain();
        const Expected<SyncZoneChanges, SyncError> changes = SyncFolder::wait(other->zoneChanges({}));
        if (!changes)
            return keys;
        for (const SyncStoredRecord &record : changes->records) {
            if (record.name != SyncSchema::projectRecordName(projectID) || !record.payload)
                continue;
            const Expected<ProjectSnapshot, QString> snapshot = SyncSchema::decode<ProjectSnapshot>(*record.payload);
            for (const Reminder &reminder : snapshot ? snapshot->reminders.value_or(QList<Reminder>()) : QList<Reminder>())
                keys.append(reminder.key);
        }
        return keys;
    }

    // Whether the action started exactly one build of the snapshots, and its send ended.
    bool sendsOnce(const std::function<void()> &action)
    {
        const qint64 before = state().iPhoneSendBuilds();
        action();
        return waitUntil([&] {
            return state().iPhoneSendBuilds() > before && std::holds_alternative<ICloudSync::Sent>(sync->state());
        }) && state().iPhoneSendBuilds() == before + 1;
    }

    PhoneCommand command(PhoneCommand::Action action, const QString &text,
        std::optional<QDateTime> date = std::nullopt) const
    {
        return PhoneCommand(QUuid::createUuid(), action, id, std::nullopt, text, std::nullopt, date, now);
    }
};

// Runs a shell command line with the file as $1, as another program edits it.
void shellEdit(const QString &script, const QString &file)
{
    QProcess process;
    process.start("/bin/sh", {"-c", script, "sh", file});
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

TEST(AppStateReminderSends, EachReminderActionStartsOneSendFromTheWindowAndFromTheSyncFolder)
{
    SyncedReminders f({"2030-01-02 09:50 Call the bank", "2030-01-03 09:00 Pay rent", "2030-01-04 09:00 Claude: tidy up",
        "2030-01-05 09:00 Claude: fix the build"});
    AppState &state = f.state();
    ASSERT_TRUE(f.sendsOnce([&] { finish(state.sendToIPhone()); }));

    using Action = PhoneCommand::Action;
    const struct {
        const char *action;
        std::function<void()> run;
    } actions[] = {
        {"add", [&] { state.addReminder(Reminder(projectFilesAt(6, 8), "Water plants", false), f.project()); }},
        {"move", [&] { state.reschedule("2030-01-03 09:00 Pay rent", projectFilesAt(7, 7), f.project()); }},
        {"snooze", [&] { state.snoozeReminder("2030-01-07 07:00 Pay rent", f.id); }},
        {"done", [&] { state.reminderDone("2030-01-07 08:00 Pay rent", f.id); }},
        {"send to Claude", [&] { state.startClaude("2030-01-04 09:00 Claude: tidy up", f.id, false); }},
        {"add from the sync folder",
         [&] { finish(state.handle(f.command(Action::addReminder, "Feed the cat", projectFilesAt(8, 9)))); }},
        {"move from the sync folder",
         [&] {
             finish(state.handle(
                 f.command(Action::snoozeReminder, "2030-01-08 09:00 Feed the cat", projectFilesAt(9, 9))));
         }},
        {"done from the sync folder",
         [&] { finish(state.handle(f.command(Action::reminderDone, "2030-01-09 09:00 Feed the cat"))); }},
        {"send to Claude from the sync folder",
         [&] { finish(state.handle(f.command(Action::sendReminder, "2030-01-05 09:00 Claude: fix the build"))); }},
    };
    for (const auto &action : actions) {
        SCOPED_TRACE(action.action);
        EXPECT_TRUE(f.sendsOnce(action.run)) << state.iPhoneSendBuilds();
    }
    // What is left is what the other device lists.
    EXPECT_EQ(f.sentKeys(f.id), QStringList({"2030-01-02 09:50 Call the bank", "2030-01-06 08:00 Water plants"}));
    EXPECT_FALSE(state.alert());
}

TEST(AppStateProjectFiles, AnOutsideEditOfAnyProjectIsScheduledShownAndSentWithoutActivation)
{
    SyncedReminders f({"2030-01-03 09:00 Pay rent"});
    AppState &state = f.state();
    const QUuid other = f.addProject("other", "2030-01-04 09:00 Old");
    state.watchProjectFiles();
    ASSERT_TRUE(waitUntil([&] { return state.projectFilesWatched(); }));

    // A project added later is watched as well.
    const QUuid later = f.addProject("later", "2030-01-04 10:00 Old");
    const struct {
        const char *edit;
        QUuid project;
        QString script;
        QString key;
    } edits[] = {
        {"appended by a shell", f.id, "printf -- '- 2030-01-05 09:00 Check the build\\n' >> \"$1\"",
         "2030-01-05 09:00 Check the build"},
        {"saved through a temporary file renamed over it", other,
         "printf -- '## Reminders\\n- 2030-01-06 09:00 New\\n' > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"",
         "2030-01-06 09:00 New"},
        {"written again after that save", other, "printf -- '- 2030-01-07 09:00 Newer\\n' >> \"$1\"",
         "2030-01-07 09:00 Newer"},
        {"written in a project added later", later, "printf -- '- 2030-01-08 09:00 Later\\n' >> \"$1\"",
         "2030-01-08 09:00 Later"},
    };
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.edit);
        const QString file = f.app.library->project(edit.project)->folderPath + "/QUORVEL.md";
        // The library's change (the project added) is followed before the edit is made.
        ASSERT_TRUE(waitUntil([&] { return state.projectFilesWatched(); }));
        shellEdit(edit.script, file);
        EXPECT_TRUE(waitUntil([&] { return f.pendingKeys(edit.project).contains(edit.key); }))
            << f.pendingKeys(edit.project).join('\n').toStdString();
        EXPECT_TRUE(f.cachedKeys(edit.project).contains(edit.key));
        EXPECT_TRUE(waitUntil([&] { return f.sentKeys(edit.project).contains(edit.key); }))
            << f.sentKeys(edit.project).join('\n').toStdString();
    }
    // The save replaced the old reminder.
    EXPECT_FALSE(f.pendingKeys(other).contains("2030-01-04 09:00 Old"));
}

} // namespace
