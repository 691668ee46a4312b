#pragma once

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace quorvel {

// A place in the phone application that a link opens: a project, the board, or the agents
// that need the user, as "quorvel://project/<UUID>", "quorvel://board" and
// "quorvel://needs-you". Only the phone reads and builds links. A plain value; everything
// here is pure and may be called from any thread.
class AppLink {
public:
    enum class Kind { project, board, needsYou };

    static AppLink project(const QUuid &projectID);
    static AppLink board();
    static AppLink needsYou();

    // "quorvel".
    static QString scheme();

    // The link a URL names, read from its text as written: the scheme exactly "quorvel", the
    // host (percent-encoding kept) "board", "needs-you" or "project"; for a project the last
    // path component a UUID in either case. A query or fragment is ignored. Anything else,
    // an unparsable URL included, gives nothing.
    static std::optional<AppLink> fromUrl(const QString &url);

    Kind kind() const { return m_kind; }
    // The project's id for a project link; null otherwise.
    QUuid projectID() const { return m_projectID; }

    // "quorvel://project/" and the UUID in upper case, "quorvel://board" or "quorvel://needs-you".
    QUrl url() const;

    friend bool operator==(const AppLink &, const AppLink &) = default;

private:
    AppLink(Kind kind, const QUuid &projectID)
        : m_kind(kind)
        , m_projectID(projectID)
    {
    }

    Kind m_kind;
    QUuid m_projectID;
};

} // namespace quorvel
