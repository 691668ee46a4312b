#pragma once

#include "QuorvelShared/GitHub/GitHubRepository.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

// What the application knows of one GitHub repository right now: its open pull requests,
// its open issues and its latest Actions run, each of which may instead need a permission
// the account did not grant, and when that was fetched. Plain values, in memory only;
// everything here is pure and may be called from any thread.
namespace quorvel {

struct GitHubActivity {
    // A part that was not read because the GitHub App lacks this permission ("Pull requests",
    // "Issues", "Actions").
    struct NeedsPermission {
        QString name;
        friend bool operator==(const NeedsPermission &, const NeedsPermission &) = default;
    };
    // loaded(T) or needsPermission: the value alternative is the loaded part.
    template<typename T>
    using Part = std::variant<T, NeedsPermission>;

    struct Reviewer {
        enum class State { waiting, approved, changesRequested, commented };
        // A login or a team's name.
        QString name;
        bool isTeam = false;
        State state = State::waiting;
        friend bool operator==(const Reviewer &, const Reviewer &) = default;
    };

    // A pull request or an issue.
    struct Item {
        qint64 number = 0;
        QString title;
        // The opener's login; empty when GitHub names none.
        QString author;
        std::optional<QDateTime> updatedAt;
        bool isDraft = false;
        QUrl url;
        // Filled for pull requests only.
        QList<Reviewer> reviewers;
        friend bool operator==(const Item &, const Item &) = default;
    };

    struct WorkflowRun {
        struct Outcome {
            enum class Kind { running, succeeded, failed, cancelled, other };
            Kind kind = Kind::running;
            // GitHub's own word, for `other`.
            QString text;
            static Outcome of(Kind kind) { return {kind, {}}; }
            static Outcome other(QString text) { return {Kind::other, std::move(text)}; }
            // The word a run row shows: "Running", "Passed", "Failed", "Cancelled", or
            // GitHub's own word with the first letter of each blank-separated word in upper
            // case and the rest in lower case ("action_required" gives "Action_required"),
            // the same in every locale.
            QString word() const;
            friend bool operator==(const Outcome &, const Outcome &) = default;
        };
        qint64 id = 0;
        QString name;
        QString title;
        std::optional<QString> branch;
        Outcome outcome;
        std::optional<QDateTime> startedAt;
        QUrl url;
        friend bool operator==(const WorkflowRun &, const WorkflowRun &) = default;
    };

    Part<QList<Item>> pullRequests;
    Part<QList<Item>> issues;
    Part<std::optional<WorkflowRun>> latestRun;
    QDateTime loadedAt;

    friend bool operator==(const GitHubActivity &, const GitHubActivity &) = default;

    // One activity for a project's several repositories, in their order: the loaded lists
    // joined and sorted newest first (stable; undated items last), a loaded empty list
    // beating a missing permission; the latest failed run, else the latest run; the
    // earliest loadedAt. Nothing for no activities; one comes back unchanged.
    static std::optional<GitHubActivity> combined(const QList<GitHubActivity> &activities);

    // The one-line request with which Claude is asked to review a pull request.
    static QString reviewPrompt(const Item &pullRequest, const GitHubRepository &repository);

    // A pull request's reviewers from its reviews (login, state) in order, its requested
    // reviewers and its requested teams: reviews by the author (letter case ignored) and
    // unknown states are passed over; APPROVED and CHANGES_REQUESTED replace a person's
    // state, COMMENTED only sets a first one, DISMISSED counts as commented; a request
    // makes the person waiting; people (names cut to 39 characters) then teams (100), at
    // most 20.
    static QList<Reviewer> reviewers(const QString &author, const QList<QPair<QString, QString>> &reviews,
                                     const QStringList &requested, const QStringList &requestedTeams);
};

} // namespace quorvel
