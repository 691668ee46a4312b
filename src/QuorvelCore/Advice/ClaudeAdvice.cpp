/*
 * Turns project briefs into prompt text and an answer's JSON back into checked values.
 * newProjectIdeasPrompt writes each project through header, schema gives the shape the answer must
 * have, and projectIdeas reads that answer and cuts it to size. focusSelection splits the briefs
 * into projects to plan and projects that wait, with waitingReason shortening the blocked task.
 * Nothing is kept between calls; the limits at the top bound both what is sent and what is kept.
 */
#include "QuorvelCore/Advice/ClaudeAdvice.h"

#include "QuorvelCore/Advice/PromptText.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <algorithm>

namespace quorvel::ClaudeAdvice {

namespace {

// Used in the prompt's wording and as the cap in projectIdeas. The ideas schema spells its
// maxItems of 5 out in a literal, so the two have to change together.
constexpr qsizetype ideasWanted = 5;
constexpr qsizetype waitingReasonLimit = 60;
constexpr qsizetype aboutLimit = 400;
constexpr qsizetype technologiesListed = 12;
constexpr qsizetype doneTasksListed = 40;
constexpr qsizetype plannedTasksListed = 15;
constexpr qsizetype ideaNameLimit = 80;
constexpr qsizetype ideaDescriptionLimit = 800;
constexpr qsizetype ideaWhyLimit = 400;

// The text when it has at most `limit` characters; otherwise its first `limit - 1`
// characters, trimmed, and "…".
QString adviceCut(const QString &text, qsizetype limit)
{
    // With a limit of 60, a text of 60 characters stays as it is, while one of 61 gives its first
    // 59 and the ellipsis, so the result never passes the limit.
    const std::optional<QString> kept = graphemePrefixWhenLonger(text, limit - 1, limit);
    return kept ? trimmed(*kept) + QChar(0x2026) : text;
}

bool isTrimSpaceOrFullStop(char32_t c)
{
    return c == U'.' || isTrimSpace(c);
}

// An absent priority equals neither high nor low, so it reads as "normal".
QString priorityWord(const std::optional<QuorvelFile::Priority> &priority)
{
    if (priority == QuorvelFile::Priority::high)
        return QStringLiteral("high");
    if (priority == QuorvelFile::Priority::low)
        return QStringLiteral("low");
    return QStringLiteral("normal");
}

QString calendarDateUtc(const QDateTime &date)
{
    // The day is taken in UTC, so the text doesn't depend on the computer's time zone: a commit
    // made just after midnight in UTC+2 shows the day before.
    const QDate day = date.toUTC().date();
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

} // namespace

QString rawValue(Kind kind)
{
    return kind == Kind::smartSchedule ? QStringLiteral("smartSchedule") : QStringLiteral("newProjectIdeas");
}

FocusSelection focusSelection(const QList<ProjectBrief> &briefs)
{
    FocusSelection selection;
    for (const ProjectBrief &brief : briefs) {
        const bool candidate = brief.status == ProjectStatus::active || brief.status == ProjectStatus::planning
                               || brief.status == ProjectStatus::paused;
        // A project with another status goes into neither list, even when it has blocked tasks.
        if (!candidate)
            continue;
        // High priority lifts the pause: such a project can be planned like an active one. A
        // paused project of another priority can still be listed as waiting.
        const bool paused = brief.status == ProjectStatus::paused && brief.priority != QuorvelFile::Priority::high;
        if (brief.hasOpenWork() && !paused)
            selection.projects.append(brief);
        // Independent of the test above, so a project with open work and a blocked task is in both
        // lists. Only the first blocked task gives the reason.
        if (!brief.blocked.isEmpty())
            selection.waiting.append(Waiting{brief.name, waitingReason(brief.blocked.first())});
    }
    return selection;
}

QString waitingReason(const QString &task)
{
    // The whole task is the fallback, for a task with neither phrase or with nothing useful after
    // it. "waiting on " is tried first, even if "waiting for " stands earlier in the text.
    QString reason = task;
    for (const QLatin1StringView phrase : {QLatin1StringView("waiting on "), QLatin1StringView("waiting for ")}) {
        // Searched in the task itself: lower-casing first can change the length ("İ").
        const qsizetype at = task.indexOf(phrase, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        QString rest = task.mid(at + phrase.size());
        // The earliest of the stops wins, whatever their order in the list; with none found the
        // rest runs to the end of the task.
        qsizetype end = rest.size();
        for (const QLatin1StringView stop : {QLatin1StringView(";"), QLatin1StringView(" ("), QLatin1StringView(", ")}) {
            const qsizetype found = rest.indexOf(stop);
            if (found >= 0)
                end = std::min(end, found);
        }
        // A phrase in brackets, "Deploy (waiting for the account)", ends at the bracket
        // that closes around it; brackets opened after the phrase stay whole.
        for (qsizetype i = 0, depth = 0; i < end; ++i) {
            // "Deploy (waiting for file(s) from legal)" leaves "file(s) from legal)". The bracket
            // at 4 raises depth to 1, the one at 6 brings it back to 0, and the last one, met at
            // depth 0, sets end to 18, giving "file(s) from legal". Lowering end also stops the
            // loop.
            if (rest[i] == u'(')
                ++depth;
            else if (rest[i] == u')' && depth-- == 0)
                end = i;
        }
        // "Waiting on ..." leaves nothing once the full stops are gone, so the whole task stays
        // the reason.
        rest = trimmedBy(rest.left(end), isTrimSpaceOrFullStop);
        if (!rest.isEmpty())
            reason = rest;
        // The first phrase found settles it, even when it left no text; the other phrase isn't
        // tried.
        break;
    }
    return adviceCut(reason, waitingReasonLimit);
}

QStringList header(const ProjectBrief &brief)
{
    QStringList lines{QStringLiteral("## ") + brief.name};
    // Status and priority are in every header; the facts that follow are added only when they are
    // known or above zero, so the prompt carries no empty entries.
    QStringList facts{QStringLiteral("Status: ") + label(brief.status),
                      QStringLiteral("Priority: ") + priorityWord(brief.priority)};
    if (brief.version)
        facts.append(QStringLiteral("Version: ") + *brief.version);
    if (brief.lastCommit)
        facts.append(QStringLiteral("Last commit: ") + calendarDateUtc(*brief.lastCommit));
    if (brief.uncommittedFiles > 0)
        facts.append(QStringLiteral("Uncommitted files: ") + QString::number(brief.uncommittedFiles));
    if (brief.unpushedCommits > 0)
        facts.append(QStringLiteral("Commits not pushed: ") + QString::number(brief.unpushedCommits));
    lines.append(facts.join(QStringLiteral(", ")) + QLatin1Char('.'));
    if (brief.description && !brief.description->isEmpty()) {
        QString about = *brief.description;
        // Keeps the description on its own "About:" line; a line of it that starts with "##" would
        // otherwise look like the heading of another project.
        about.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines.append(QStringLiteral("About: ") + adviceCut(about, aboutLimit));
    }
    if (!brief.technologies.isEmpty())
        lines.append(QStringLiteral("Technologies: ") + brief.technologies.first(std::min(brief.technologies.size(), technologiesListed)).join(QStringLiteral(", ")));
    return lines;
}

QString newProjectIdeasPrompt(const QList<ProjectBrief> &briefs, const QStringList &savedIdeas)
{
    PromptText prompt;
    prompt.lines({
        QStringLiteral("You help a solo developer find their next project. Below is a short summary of every project they have, from the Quorvel app:"),
        QStringLiteral("what each app is, its technologies, and what it already does."),
        QStringLiteral("Suggest ") + QString::number(ideasWanted)
            + QStringLiteral(" ideas for new apps they could build next. Each must be a new project, not a feature of an existing one,"),
        QStringLiteral("and must not do what one of their apps already does. Prefer ideas that reuse their skills or code, that one person can ship"),
        QStringLiteral("a first version of in a few weeks, and that people would pay for."),
        QStringLiteral("For each idea give a short product name, a description of two or three plain sentences saying what it does and who it is for,"),
        QStringLiteral("and one sentence on why it fits this developer, tied to something in the summary."),
        QStringLiteral("Write simple English, for a reader whose first language is not English."),
        QString(),
    });
    const QString bullet = QStringLiteral("- ");
    for (const ProjectBrief &brief : briefs) {
        prompt.lines(header(brief));
        if (!brief.done.isEmpty()) {
            prompt.line(u"What it already does:");
            // Takes the end of the list: of 45 done tasks, those from index 5 on. For a shorter
            // list the difference is negative and max brings the start back to 0.
            for (qsizetype i = std::max<qsizetype>(0, brief.done.size() - doneTasksListed); i < brief.done.size(); ++i)
                prompt.line({bullet, brief.done[i]});
        }
        if (!brief.now.isEmpty() || !brief.next.isEmpty()) {
            prompt.line(u"Planned:");
            // One limit of 15 covers both lists, and "now" is served first: 10 now and 9 next give
            // 10 and 5, while 15 or more now leave no room for next.
            const qsizetype fromNow = std::min(brief.now.size(), plannedTasksListed);
            const qsizetype fromNext = std::min(brief.next.size(), plannedTasksListed - fromNow);
            for (qsizetype i = 0; i < fromNow; ++i)
                prompt.line({bullet, brief.now[i]});
            for (qsizetype i = 0; i < fromNext; ++i)
                prompt.line({bullet, brief.next[i]});
        }
        prompt.line(QString());
    }
    prompt.line(u"New project ideas they already saved (do not repeat these):");
    for (const QString &title : savedIdeas)
        prompt.line({bullet, title});
    // Gives the heading above an entry when there are no saved ideas.
    if (savedIdeas.isEmpty())
        prompt.line(u"- none");
    return prompt.take();
}

QString schema(Kind kind)
{
    if (kind == Kind::newProjectIdeas) {
        return QStringLiteral(
            R"({"type":"object","additionalProperties":false,"required":["ideas"],"properties":{"ideas":{"type":"array","maxItems":5,)"
            R"("items":{"type":"object","additionalProperties":false,"required":["name","description","why"],"properties":{)"
            R"("name":{"type":"string"},"description":{"type":"string"},"why":{"type":"string"}}}}}})");
    }
    // The shape of one chosen task, placed in both lists below so that "today" and "week" can't
    // differ in it. Today takes at most 3 picks, the week at most 10, each with up to 3 reasons.
    const QString pick = QStringLiteral(
        R"({"type":"object","additionalProperties":false,"required":["task","reasons"],"properties":{)"
        R"("task":{"type":"string","description":"A task number such as T3"},)"
        R"("reasons":{"type":"array","maxItems":3,"items":{"type":"string"}}}})");
    return QStringLiteral(R"({"type":"object","additionalProperties":false,"required":["today","week"],"properties":{)")
           + QStringLiteral(R"("today":{"type":"array","maxItems":3,"items":)") + pick
           + QStringLiteral(R"(},"week":{"type":"array","maxItems":10,"items":)") + pick + QStringLiteral("}}}");
}

Expected<QList<ProjectIdea>, QString> projectIdeas(const QByteArray &answer)
{
    QString error;
    const std::optional<QJsonObject> object = parseJsonObject(answer, &error);
    if (!object)
        return unexpected(error);
    JsonReader reader(*object);
    QList<ProjectIdea> read;
    // The reader is asked for errors only after the loop, so one idea with a missing or wrong
    // field rejects the whole answer and the half-read list is dropped.
    for (JsonReader &ideaReader : reader.requiredObjectArray(QStringLiteral("ideas")))
        read.append(readProjectIdea(ideaReader));
    if (!reader.ok())
        return unexpected(reader.error());
    QList<ProjectIdea> ideas;
    for (const ProjectIdea &idea : std::as_const(read)) {
        // Counts the ideas kept, not those read: of seven ideas whose first has a blank name, the
        // second to the sixth are returned.
        if (ideas.size() == ideasWanted)
            break;
        if (trimmed(idea.name).isEmpty())
            continue;
        // These cuts add no ellipsis, unlike adviceCut. The name was trimmed only for the blank
        // test and is stored with its own spaces.
        ideas.append(ProjectIdea{graphemePrefix(idea.name, ideaNameLimit),
                                 graphemePrefix(idea.description, ideaDescriptionLimit),
                                 graphemePrefix(idea.why, ideaWhyLimit)});
    }
    return ideas;
}

QJsonObject toJson(const ProjectIdea &idea)
{
    return QJsonObject{
        {QStringLiteral("name"), idea.name},
        {QStringLiteral("description"), idea.description},
        {QStringLiteral("why"), idea.why},
    };
}

// The keys have to match those that toJson writes and that the ideas schema requires, since this
// reads both stored ideas and fresh answers.
ProjectIdea readProjectIdea(JsonReader &reader)
{
    ProjectIdea idea;
    idea.name = reader.requiredString(QStringLiteral("name"));
    idea.description = reader.requiredString(QStringLiteral("description"));
    idea.why = reader.requiredString(QStringLiteral("why"));
    return idea;
}

QJsonObject toJson(const Waiting &waiting)
{
    return QJsonObject{
        {QStringLiteral("project"), waiting.project},
        {QStringLiteral("reason"), waiting.reason},
    };
}

Waiting readWaiting(JsonReader &reader)
{
    Waiting waiting;
    waiting.project = reader.requiredString(QStringLiteral("project"));
    waiting.reason = reader.requiredString(QStringLiteral("reason"));
    return waiting;
}

} // namespace quorvel::ClaudeAdvice
