/*
 * Reads NUL-separated status output into a snapshot and picks a GitHub repository from the
 * remotes. The parser walks the records once: header records fill the branch fields, and each
 * other known record is cut into a fixed number of fields, counted and appended to the changed
 * files. A record that is too short or of an unknown kind is passed over, so parsing has no
 * failure result. Remotes and last commit stay empty after parsing; the suggestion yields nothing
 * until the caller has filled in the remotes.
 */
#include "QuorvelShared/Git/GitSnapshot.h"

#include "QuorvelShared/Foundation/DecimalText.h"
#include "QuorvelShared/Git/GitText.h"

#include <limits>

namespace quorvel {

namespace {

// The index and work-tree letters of an XY field; a missing one reads as ".".
std::pair<QChar, QChar> statusLetters(QStringView field)
{
    return {field.size() > 0 ? field[0] : QChar(u'.'), field.size() > 1 ? field[1] : QChar(u'.')};
}

int countFrom(QStringView digits)
{
    // Text that is no integer, or one outside the range of int, counts as 0 rather than being
    // narrowed.
    const std::optional<qint64> value = decimalInteger(digits);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return 0;
    return int(*value);
}

void applyHeader(GitSnapshot &snapshot, QStringView header)
{
    // One split only, so the value keeps its own spaces: "branch.ab +2 -1" gives "branch.ab" and
    // "+2 -1". A name without a value gives one piece and is ignored.
    const QList<QStringView> parts = gitText::split(header, u' ', 1, true);
    if (parts.size() != 2)
        return;
    const QStringView name = parts[0];
    const QStringView value = parts[1];
    if (name == u"branch.oid") {
        snapshot.headCommit = value == u"(initial)" ? std::nullopt : std::optional(value.toString());
    } else if (name == u"branch.head") {
        snapshot.branch = value == u"(detached)" ? std::nullopt : std::optional(value.toString());
    } else if (name == u"branch.upstream") {
        snapshot.upstream = value.toString();
    } else if (name == u"branch.ab") {
        // The sign picks the counter and is cut off before the number is read: "+2 -1" sets ahead
        // to 2 and behind to 1.
        for (const QStringView part : value.split(u' ', Qt::SkipEmptyParts)) {
            if (part.startsWith(u'+'))
                snapshot.ahead = countFrom(part.mid(1));
            else if (part.startsWith(u'-'))
                snapshot.behind = countFrom(part.mid(1));
        }
    }
}

// The first `count` space-separated fields, empty ones kept, the last holding the rest;
// false when the record has fewer.
template<qsizetype count>
bool splitFields(QStringView record, QStringView (&fields)[count])
{
    // With a count of 9, eight spaces are consumed and the ninth field takes what is left, so a
    // path such as "my file.txt" stays whole. On false the array is only partly filled and must
    // not be used.
    qsizetype start = 0;
    for (qsizetype i = 0; i < count - 1; ++i) {
        const qsizetype end = record.indexOf(u' ', start);
        if (end < 0)
            return false;
        fields[i] = record.mid(start, end - start);
        start = end + 1;
    }
    fields[count - 1] = record.mid(start);
    return true;
}

void countLetters(GitSnapshot &snapshot, QChar index, QChar workTree)
{
    // A file changed on both sides, "MM", counts in both, so the two counts can add up to more
    // than the number of files.
    if (index != u'.')
        ++snapshot.stagedCount;
    if (workTree != u'.')
        ++snapshot.unstagedCount;
}

} // namespace

std::optional<GitHubRepository> GitSnapshot::suggestedGitHubRepository() const
{
    std::optional<GitHubRepository> first;
    for (const GitRemote &remote : remotes) {
        // An "origin" that is not on GitHub is skipped like any other remote, so a later GitHub
        // remote can still be suggested.
        std::optional<GitHubRepository> repository = remote.gitHubRepository();
        if (!repository)
            continue;
        if (remote.name == u"origin")
            return repository;
        if (!first)
            first = std::move(repository);
    }
    return first;
}

GitSnapshot GitSnapshot::parse(const QByteArray &porcelainV2)
{
    GitSnapshot snapshot;
    // The records and fields below are views into this string, so it must outlive the loop;
    // whatever the snapshot keeps is copied with toString().
    const QString text = gitText::decode(porcelainV2);
    const QStringView view(text);

    // The next non-empty NUL-terminated record from `position`, or an empty view at the end.
    qsizetype position = 0;
    auto nextRecord = [&]() -> std::optional<QStringView> {
        while (position < view.size()) {
            qsizetype end = view.indexOf(QChar(0), position);
            if (end < 0)
                end = view.size();
            const QStringView record = view.mid(position, end - position);
            // Steps past the NUL. After a last record without one, the position lies beyond the
            // size, which ends the search.
            position = end + 1;
            if (!record.isEmpty())
                return record;
        }
        return std::nullopt;
    };

    while (const std::optional<QStringView> next = nextRecord()) {
        const QStringView record = *next;
        if (record.startsWith(u"# ")) {
            applyHeader(snapshot, record.mid(2));
            continue;
        }
        // Reading the first character is valid because nextRecord never hands out an empty record.
        switch (record[0].unicode()) {
        case u'1': {
            QStringView fields[9];
            if (!splitFields(record, fields))
                break;
            const auto [index, workTree] = statusLetters(fields[1]);
            countLetters(snapshot, index, workTree);
            snapshot.changedFiles.append(
                GitChangedFile{fields[8].toString(), GitChangedFile::Tracked{index, workTree}});
            break;
        }
        // The lambda shares its position with the outer loop. Were the former path left unread,
        // one like "? notes" would be taken for an untracked entry.
        case u'2': {
            // The record after a rename is its former path, consumed here in any case.
            const QString from = nextRecord().value_or(QStringView()).toString();
            QStringView fields[10];
            if (!splitFields(record, fields))
                break;
            const auto [index, workTree] = statusLetters(fields[1]);
            countLetters(snapshot, index, workTree);
            snapshot.changedFiles.append(
                GitChangedFile{fields[9].toString(), GitChangedFile::Renamed{index, workTree, from}});
            break;
        }
        // Conflicts skip countLetters, so they add to the conflict count alone and not to the
        // staged or unstaged ones.
        case u'u': {
            QStringView fields[11];
            if (!splitFields(record, fields))
                break;
            ++snapshot.conflictCount;
            snapshot.changedFiles.append(GitChangedFile{fields[10].toString(), GitChangedFile::Conflicted{}});
            break;
        }
        case u'?':
            ++snapshot.untrackedCount;
            // The path starts after the question mark and one space, and needs no field splitting
            // even if it contains spaces.
            snapshot.changedFiles.append(GitChangedFile{record.mid(2).toString(), GitChangedFile::Untracked{}});
            break;
        default:
            break;
        }
    }
    return snapshot;
}

} // namespace quorvel
