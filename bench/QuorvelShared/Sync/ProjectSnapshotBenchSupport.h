/*
 * Builds the ProjectSnapshot values that the sync benchmarks encode and decode. One function makes
 * filler text of a set length, the other fills a snapshot with it, in a typical or a full form.
 * The index varies the name, version and times, while the ids are random, so two calls with the
 * same index do not give equal snapshots.
 */
#pragma once

#include "QuorvelShared/Sync/ProjectSnapshot.h"

#include <QTimeZone>
#include <QUuid>

namespace quorvel::bench {

// A text of `characters` as tasks and titles come: ASCII prose with an accent and an emoji.
inline QString projectSnapshotBenchText(int index, qsizetype characters)
{
    const QString words = QString::fromUtf16(u"Ship the caf\u00E9 build \U0001F44D and write the release notes ");
    QString text = QStringLiteral("%1 ").arg(index);
    while (text.size() < characters)
        text += words;
    // Cuts by UTF-16 code units, in which the emoji takes two. Index 0 with 20 characters gives "0
    // Ship the café buil".
    return text.left(characters);
}

// A snapshot as a busy project sends it. Typical: 20 tasks over the sections, 5 reminders,
// 10 pull requests, 10 sessions. Full: every list at its limit and every text at its longest
// (200 characters).
inline ProjectSnapshot projectSnapshotBenchSnapshot(int index, bool full)
{
    const qsizetype length = full ? 200 : 40;
    const QDateTime when = QDateTime(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC).addSecs(index);
    ProjectSnapshot snapshot;
    snapshot.id = QUuid::createUuid();
    snapshot.name = projectSnapshotBenchText(index, full ? 200 : 20);
    snapshot.priority = QStringLiteral("high");
    snapshot.version = QStringLiteral("1.2.%1").arg(index);
    snapshot.nextVersion = QStringLiteral("2.0");
    const auto tasks = [&](qsizetype count) {
        QList<ProjectSnapshot::Task> list;
        // The flag is set for i = 0, 3, 6 and so on, so 3 tasks in a list of 8 carry it.
        for (qsizetype i = 0; i < count; ++i)
            list.append({projectSnapshotBenchText(int(i), length), i % 3 == 0});
        return list;
    };
    // The typical counts add up to 8 + 8 + 1 + 3 = 20 tasks.
    snapshot.now = tasks(full ? ProjectSnapshot::maxTasksPerSection : 8);
    snapshot.next = tasks(full ? ProjectSnapshot::maxTasksPerSection : 8);
    snapshot.blocked = tasks(full ? ProjectSnapshot::maxTasksPerSection : 1);
    snapshot.recentlyDone = tasks(full ? ProjectSnapshot::maxRecentlyDone : 3);
    // Fixed figures, not derived from the lists above.
    snapshot.completedTasks = 40;
    snapshot.totalTasks = 120;
    // first() needs a blocked task, so this has to come after `blocked` is filled, and that list
    // must get at least one task in either form.
    snapshot.attention = {QStringLiteral("Blocked: ") + snapshot.blocked.first().text, QStringLiteral("High priority"),
        QStringLiteral("3 uncommitted files")};
    snapshot.attentionScore = 70;
    snapshot.git
        = ProjectSnapshot::Git {QStringLiteral("main"), 3, 1, 0, projectSnapshotBenchText(index, length), when};
    ProjectSnapshot::GitHub gitHub;
    gitHub.repository = QStringLiteral("octo/repo");
    gitHub.url = QStringLiteral("https://github.com/octo/repo");
    QList<ProjectSnapshot::GitHub::PullRequest> pullRequests;
    // The list reaches its limit in both forms; `full` changes just the title length.
    for (int i = 0; i < ProjectSnapshot::maxPullRequests; ++i) {
        pullRequests.append({100 + i, projectSnapshotBenchText(i, length), i % 2 == 0,
            QStringLiteral("https://github.com/octo/repo/pull/%1").arg(100 + i)});
    }
    gitHub.pullRequests = pullRequests;
    gitHub.openPullRequestCount = 14;
    gitHub.openIssueCount = 31;
    gitHub.latestRun = ProjectSnapshot::GitHub::Run {QStringLiteral("succeeded"), QStringLiteral("CI"),
        QStringLiteral("main"), when, QStringLiteral("https://github.com/octo/repo/actions/runs/1")};
    snapshot.gitHub = gitHub;
    ProjectWeek week {12, {}, QStringLiteral("1.2.0"), 4};
    for (int i = 0; i < (full ? 100 : 5); ++i)
        week.finishedTasks.append(projectSnapshotBenchText(i, length));
    snapshot.week = week;
    snapshot.updatedAt = when;
    QList<ProjectSnapshot::RecentSession> sessions;
    for (int i = 0; i < ProjectSnapshot::maxRecentSessions; ++i) {
        // The result of make is dereferenced at once, so the arguments must be ones it accepts.
        // Sessions go back a minute at a time: at index 0, i = 2 has 09:28.
        sessions.append(*ProjectSnapshot::RecentSession::make(QUuid::createUuid().toString(QUuid::WithoutBraces),
            projectSnapshotBenchText(i, length), when.addSecs(-i * 60), CodingAgent::claude));
    }
    snapshot.recentSessions = sessions;
    snapshot.hasStatusFile = true;
    QList<Reminder> reminders;
    // Reminders lie a day apart from `when` on, and the first alone has its flag set.
    for (int i = 0; i < (full ? ProjectSnapshot::maxReminders : 5); ++i)
        reminders.append(Reminder(when.addDays(i), projectSnapshotBenchText(i, length), i == 0, QTimeZone::utc()));
    snapshot.reminders = reminders;
    return snapshot;
}

} // namespace quorvel::bench
