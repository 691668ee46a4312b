/*
 * Turns a project's cached facts into the title, status, button text and coloured lines of one
 * Today card, as plain values a view can compare and draw. content() works down the card in order:
 * it asks the layout whether a detail shows, gets the text from the data or a helper here, and
 * appends a line when there is one. The helpers that take a scan or pulse pointer accept null and
 * answer with null or nothing, so an absent fact simply leaves its line out. The clock comes in as
 * `now` and is handed on wherever a date is worded.
 */
#include "Quorvel/Today/TodayCardLines.h"

#include "Quorvel/Main/ProjectRow.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelCore/Pages/PageLayout.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/Projects/ProjectVersion.h"

namespace quorvel::TodayCardLines {

namespace {

const QString todayCardSeparator = QStringLiteral(" \u00B7 ");

// The attention reasons a card lists at most.
constexpr qsizetype todayCardMaxReasons = 2;

// Null both before the first scan and when the scan has no file; content() tells the two apart
// itself for the missing file line. The pointer reaches into `insights` and lasts no longer than
// it.
const QuorvelFile *todayCardFile(const ProjectInsights *insights)
{
    return insights && insights->file ? &*insights->file : nullptr;
}

// Null when the pulse or its Git state is absent, so callers test the result before they read a
// branch or files.
const GitSnapshot *todayCardSnapshot(const TodayPulse *pulse)
{
    return pulse && pulse->git ? pulse->git->snapshot() : nullptr;
}

// "Version 1.2", with ", next 1.3" when QUORVEL.md names the next one.
std::optional<QString> todayCardVersion(const TodayPulse *pulse, const ProjectInsights *insights)
{
    const QuorvelFile *file = todayCardFile(insights);
    // An absent pulse or scan is passed on as nullopt, so the remaining sources can still supply a
    // version.
    const std::optional<ProjectVersion> version = ProjectVersion::best(
        file, pulse ? pulse->versionTag : std::nullopt, insights ? insights->projectFileVersion : std::nullopt);
    // Without a current version there is no line at all, even when the file names a next one.
    if (!version)
        return std::nullopt;
    QString text = QStringLiteral("Version ") + version->number;
    if (file && file->nextVersion)
        text += QStringLiteral(", next ") + *file->nextVersion;
    return text;
}

} // namespace

bool isFact(LineKind kind)
{
    // Compares positions in the enum: folderNotFound is the first fact, so a new body kind has to
    // be declared before it and a new fact after it.
    return kind >= LineKind::folderNotFound;
}

QString gitSummary(const GitSnapshot &snapshot)
{
    // The branch is isolated here, so content() uses the finished text without isolating it again.
    const QString name = snapshot.branch ? isolatedText(*snapshot.branch) : QStringLiteral("detached");
    const qsizetype changed = snapshot.changedFiles.size();
    if (changed == 0)
        return name + todayCardSeparator + QStringLiteral("no changes");
    return name + todayCardSeparator + QString::number(changed)
        + (changed == 1 ? QStringLiteral(" changed file") : QStringLiteral(" changed files"));
}

std::optional<QString> progress(const ProjectInsights *insights)
{
    const QuorvelFile *file = todayCardFile(insights);
    if (!file)
        return std::nullopt;
    const TaskProgress progress = file->progress();
    // A file without checkbox tasks would otherwise read "0 of 0 done".
    if (progress.total <= 0)
        return std::nullopt;
    return QString::number(progress.completed) + QStringLiteral(" of ") + QString::number(progress.total)
        + QStringLiteral(" done");
}

std::optional<NextStep> nextStep(const TodayPulse *pulse, const ProjectInsights *insights, const QDateTime &now,
    const QTimeZone &zone, const char *locale)
{
    const ClaudeSession *session = pulse && pulse->lastSession ? &*pulse->lastSession : nullptr;
    const QList<NextStep> steps = NextSteps::suggest(
        todayCardFile(insights), todayCardSnapshot(pulse), session, nullptr, insights, now, zone, locale);
    // Suggestions keep the order suggest() gives them: with a blocked step first and another kind
    // second, the second is returned.
    for (const NextStep &step : steps) {
        if (step.kind.value != NextStep::Kind::Case::blocked)
            return step;
    }
    return std::nullopt;
}

Content content(const TodayEntry &entry, const TodayPulse *pulse, const ProjectInsights *insights,
    const FolderAvailability &availability, const PageLayout &layout, CodingAgent agent, const QDateTime &now,
    const QTimeZone &zone, const char *locale)
{
    const Project &project = entry.project;
    const bool usable = availability.isUsable();
    const QuorvelFile *file = todayCardFile(insights);

    Content content;
    // Text from the project's files and Git is shown with its direction controls visible and
    // laid out on its own, so it cannot reorder the card's own words.
    content.title = isolatedText(projectDisplayName(project));
    content.status = project.status;
    // One hidden detail is enough to drop the minimum height, whether or not this project has text
    // for it.
    content.hasMinimumHeight = layout.hiddenTodayDetails.empty();
    if (usable)
        content.startTitle = QStringLiteral("Start ") + agent.name();
    // Set from the session even while the Claude fact is hidden, because the next step can word
    // the session's age too.
    content.changesWithTime = pulse && pulse->lastSession;

    QList<Line> &lines = content.lines;
    if (layout.shows(TodayDetail::description)) {
        // A scanned description wins over the summary even when it is empty, and then no line
        // shows.
        const QString text = insights && insights->description ? *insights->description : project.summary;
        if (!text.isEmpty())
            lines.append({LineKind::description, isolatedText(text), {}, ColorRole::secondary, ColorRole::secondary});
    }
    if (layout.shows(TodayDetail::attention)) {
        // first(n) must not ask for more than the list holds, hence the smaller number: five
        // reasons give two lines, one gives one, none gives none.
        for (const QString &reason :
            entry.attention.reasons.first(std::min(todayCardMaxReasons, entry.attention.reasons.size())))
            lines.append({LineKind::attention, isolatedText(reason), QStringLiteral("exclamationmark.circle.fill"), ColorRole::orange,
                ColorRole::primary});
    }
    if (layout.shows(TodayDetail::nextStep)) {
        if (const std::optional<NextStep> step = nextStep(pulse, insights, now, zone, locale))
            lines.append({LineKind::nextStep, isolatedText(step->title), QStringLiteral("arrow.right.circle.fill"), ColorRole::accent,
                ColorRole::primary});
    }
    if (layout.shows(TodayDetail::reminder) && file) {
        const QList<Reminder> reminders = file->upcomingReminders();
        if (!reminders.isEmpty()) {
            const Reminder &reminder = reminders.first();
            // A reminder due exactly at `now` already counts as due and gets the orange symbol.
            lines.append({LineKind::reminder,
                relativeDate(reminder.date, now, zone, locale) + todayCardSeparator + isolatedText(reminder.text),
                reminder.toClaude ? QStringLiteral("sparkles") : QStringLiteral("bell"),
                reminder.date <= now ? ColorRole::orange : ColorRole::secondary, ColorRole::primary});
            // Set inside this block, so a hidden or absent reminder does not by itself cause the
            // minute's work.
            content.changesWithTime = true;
        }
    }

    // The facts block.
    const auto fact = [&lines](LineKind kind, const QString &text, const char *symbol) {
        lines.append({kind, text, QString::fromLatin1(symbol), ColorRole::secondary, ColorRole::secondary});
    };
    // The warning shows whatever the layout hides, and takes the place of the Git fact. The
    // progress, version and Claude facts below do not depend on the folder being usable.
    if (!usable) {
        lines.append({LineKind::folderNotFound, QStringLiteral("Folder not found"),
            QStringLiteral("exclamationmark.triangle.fill"), ColorRole::orange, ColorRole::orange});
    } else if (layout.shows(TodayDetail::git)) {
        if (const GitSnapshot *snapshot = todayCardSnapshot(pulse))
            fact(LineKind::git, gitSummary(*snapshot), "arrow.triangle.branch");
    }
    if (layout.shows(TodayDetail::progress)) {
        if (const std::optional<QString> text = progress(insights))
            fact(LineKind::progress, *text, "checklist");
    }
    if (layout.shows(TodayDetail::version)) {
        if (const std::optional<QString> text = todayCardVersion(pulse, insights))
            fact(LineKind::version, *text, "shippingbox");
    }
    if (layout.shows(TodayDetail::claude) && pulse && pulse->lastSession)
        fact(LineKind::claude,
            QStringLiteral("Claude ") + relativeDate(pulse->lastSession->lastActivityAt, now, zone, locale),
            "sparkles");
    // Needs a scan: while `insights` is null, nothing is known about the file yet. No layout
    // detail hides this line.
    if (usable && insights && !insights->file)
        lines.append(
            {LineKind::missingFile, QStringLiteral("No ") + QString(QuorvelFile::fileName) + QStringLiteral(" yet"),
                QStringLiteral("doc.badge.plus"), ColorRole::tertiary, ColorRole::tertiary});
    return content;
}

} // namespace quorvel::TodayCardLines
