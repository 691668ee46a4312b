#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class QTimeZone;

namespace quorvel {

class QuorvelFile;
struct ClaudeSession;
struct GitHubActivity;
struct GitSnapshot;
struct ProjectInsights;

// One suggestion of what to do next in a project: what it is about, a one-line title and
// an optional second line. A plain value.
struct NextStep {
    // What a suggestion is about; two kinds carry what they act on: the agent session to
    // continue and the failed CI run's web page.
    struct Kind {
        enum class Case {
            continueClaude,
            fixCI,
            blocked,
            ongoing,
            planned,
            commit,
            push,
            pull,
            reviewPullRequests,
            openItem,
            codeNotes,
        };
        Case value = Case::planned;
        QString sessionID; // continueClaude only
        QUrl url; // fixCI only

        static Kind of(Case value) { return {value, {}, {}}; }
        static Kind continueClaude(QString sessionID) { return {Case::continueClaude, std::move(sessionID), {}}; }
        static Kind fixCI(QUrl url) { return {Case::fixCI, {}, std::move(url)}; }

        // The case's name, with its payload: `continueClaude(sessionID: "…")`,
        // `fixCI(https://…)`, `blocked`.
        QString text() const;

        friend bool operator==(const Kind &, const Kind &) = default;
    };

    Kind kind;
    QString title;
    std::optional<QString> detail;

    // The kind's text, "|", the title. Two suggestions of one kind and title share it (two
    // open Blocked tasks of the same text).
    QString id() const;

    friend bool operator==(const NextStep &, const NextStep &) = default;
};

// What to do next in a project, worked out from what the application already knows of it:
// a failing CI run, the Blocked, Now and Next tasks of its QUORVEL.md, its last agent
// session, uncommitted, unpushed and unpulled commits, open pull requests, open items of
// its documents and TODO comments in its code. Pure: it reads no file and runs nothing, so
// any thread may call it.
class NextSteps {
public:
    NextSteps() = delete;

    // The suggestions, most pressing first (at most 21). Any input may be absent, which
    // only drops the suggestions made from it. A session counts while its last activity is
    // less than 14 days before `now`; its age is written as a relative time measured from
    // `now`, on the calendar days of `zone`, in an ICU locale ("en_US"; the user's when
    // none). A page takes the user's zone once for all of its cards.
    static QList<NextStep> suggest(const QuorvelFile *file, const GitSnapshot *git, const ClaudeSession *lastSession,
        const GitHubActivity *gitHub, const ProjectInsights *insights, const QDateTime &now, const QTimeZone &zone,
        const char *locale = nullptr);
    // The same in the user's current zone and locale. The zone is looked up only for a
    // recent session, but each look-up reads the system's settings anew (some 15 µs).
    static QList<NextStep> suggest(const QuorvelFile *file, const GitSnapshot *git, const ClaudeSession *lastSession,
        const GitHubActivity *gitHub, const ProjectInsights *insights, const QDateTime &now);
};

} // namespace quorvel
