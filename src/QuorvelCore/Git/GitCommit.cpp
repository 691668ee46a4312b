#include "QuorvelCore/Git/GitCommit.h"

#include "QuorvelShared/Foundation/DecimalText.h"
#include "QuorvelShared/Git/GitText.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr qsizetype maximumAuthorCharacters = 100;
constexpr qsizetype maximumSubjectCharacters = 300;

bool isHashByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool isValidHashBytes(QByteArrayView bytes)
{
    if (bytes.size() != 40 && bytes.size() != 64)
        return false;
    return std::all_of(bytes.begin(), bytes.end(), isHashByte);
}

// The length of a line break at the start (forward) or end of the bytes: LF, VT, FF, CR,
// NEL, LS or PS in UTF-8; 0 when there is none.
qsizetype newlineAtStart(QByteArrayView bytes)
{
    if (!bytes.isEmpty() && bytes[0] >= 0x0A && bytes[0] <= 0x0D)
        return 1;
    if (bytes.startsWith("\xC2\x85"))
        return 2;
    if (bytes.startsWith("\xE2\x80\xA8") || bytes.startsWith("\xE2\x80\xA9"))
        return 3;
    return 0;
}

qsizetype newlineAtEnd(QByteArrayView bytes)
{
    if (!bytes.isEmpty() && bytes.back() >= 0x0A && bytes.back() <= 0x0D)
        return 1;
    if (bytes.endsWith("\xC2\x85"))
        return 2;
    if (bytes.endsWith("\xE2\x80\xA8") || bytes.endsWith("\xE2\x80\xA9"))
        return 3;
    return 0;
}

// One record, read on its bytes: the separators and the hash, parent and time fields are
// ASCII, so only the names and the subject are decoded.
std::optional<GitCommit> commitFromRecord(QByteArrayView record)
{
    for (qsizetype n; (n = newlineAtStart(record)) > 0;)
        record = record.sliced(n);
    for (qsizetype n; (n = newlineAtEnd(record)) > 0;)
        record.chop(n);

    // Six fields; the sixth keeps any further separator.
    QByteArrayView fields[6];
    qsizetype start = 0;
    for (int i = 0; i < 5; ++i) {
        const qsizetype end = record.indexOf('\x1F', start);
        if (end < 0)
            return std::nullopt;
        fields[i] = record.sliced(start, end - start);
        start = end + 1;
    }
    fields[5] = record.sliced(start);

    if (!isValidHashBytes(fields[0]))
        return std::nullopt;
    const std::optional<double> seconds = decimalNumber(fields[4]);
    if (!seconds)
        return std::nullopt;

    GitCommit commit;
    const QByteArrayView parents = fields[1];
    for (qsizetype from = 0; from < parents.size();) {
        qsizetype end = parents.indexOf(' ', from);
        if (end < 0)
            end = parents.size();
        if (end > from) {
            const QByteArrayView parent = parents.sliced(from, end - from);
            if (!isValidHashBytes(parent))
                return std::nullopt;
            commit.parents.append(QString::fromLatin1(parent));
        }
        from = end + 1;
    }
    commit.hash = QString::fromLatin1(fields[0]);
    commit.author = gitText::prefix(gitText::decode(fields[3]), maximumAuthorCharacters);
    commit.date = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*seconds * 1000)), Qt::UTC);
    commit.subject = gitText::prefix(gitText::decode(fields[5]), maximumSubjectCharacters);
    if (!fields[2].isEmpty())
        commit.refs = GitRef::parse(gitText::decode(fields[2]));
    return commit;
}

} // namespace

QList<GitCommit> GitCommit::parse(const QByteArray &log)
{
    QList<GitCommit> commits;
    const QByteArrayView bytes(log);
    commits.reserve(bytes.count('\0') + 1);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            end = bytes.size();
        if (end > start) {
            if (std::optional<GitCommit> commit = commitFromRecord(bytes.sliced(start, end - start)))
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
