#include "QuorvelCore/Git/GitCommit.h"

#include "QuorvelShared/Git/GitText.h"

#include <cmath>

namespace quorvel {

namespace {

constexpr qsizetype maximumAuthorCharacters = 100;
constexpr qsizetype maximumSubjectCharacters = 300;

std::optional<GitCommit> commitFromRecord(QStringView record)
{
    record = gitText::trimmedBy(record, gitText::isNewline);

    // Six fields; the sixth keeps any further separator.
    QStringView fields[6];
    qsizetype start = 0;
    for (int i = 0; i < 5; ++i) {
        const qsizetype end = record.indexOf(QChar(0x1F), start);
        if (end < 0)
            return std::nullopt;
        fields[i] = record.mid(start, end - start);
        start = end + 1;
    }
    fields[5] = record.mid(start);

    if (!GitCommit::isValidHash(fields[0]))
        return std::nullopt;
    const std::optional<double> seconds = gitText::decimalNumber(fields[4]);
    if (!seconds)
        return std::nullopt;

    GitCommit commit;
    const QStringView parents = fields[1];
    for (qsizetype start = 0; start < parents.size();) {
        qsizetype end = parents.indexOf(u' ', start);
        if (end < 0)
            end = parents.size();
        if (end > start) {
            const QStringView parent = parents.mid(start, end - start);
            if (!GitCommit::isValidHash(parent))
                return std::nullopt;
            commit.parents.append(parent.toString());
        }
        start = end + 1;
    }
    commit.hash = fields[0].toString();
    commit.author = gitText::prefix(fields[3].toString(), maximumAuthorCharacters);
    commit.date = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*seconds * 1000)), Qt::UTC);
    commit.subject = gitText::prefix(fields[5].toString(), maximumSubjectCharacters);
    if (!fields[2].isEmpty())
        commit.refs = GitRef::parse(fields[2].toString());
    return commit;
}

} // namespace

QList<GitCommit> GitCommit::parse(const QByteArray &log)
{
    QList<GitCommit> commits;
    const QString text = gitText::decode(log);
    const QStringView view(text);
    commits.reserve(view.count(QChar(0)) + 1);
    qsizetype start = 0;
    while (start < view.size()) {
        qsizetype end = view.indexOf(QChar(0), start);
        if (end < 0)
            end = view.size();
        if (end > start) {
            if (std::optional<GitCommit> commit = commitFromRecord(view.mid(start, end - start)))
                commits.append(std::move(*commit));
        }
        start = end + 1;
    }
    return commits;
}

bool GitCommit::isValidHash(QStringView text)
{
    if (text.size() != 40 && text.size() != 64)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

} // namespace quorvel
