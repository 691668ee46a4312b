#include "QuorvelCore/Git/GitCommit.h"

#include "QuorvelShared/Foundation/DecimalText.h"
#include "QuorvelShared/Git/GitText.h"

#include <QHashFunctions>
#include <QVarLengthArray>

#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace quorvel {

namespace {

constexpr qsizetype maximumAuthorCharacters = 100;
constexpr qsizetype maximumSubjectCharacters = 300;

// The lower-case hexadecimal digits.
constexpr std::array<bool, 256> hashDigits = [] {
    std::array<bool, 256> table{};
    for (char c = '0'; c <= '9'; ++c)
        table[static_cast<unsigned char>(c)] = true;
    for (char c = 'a'; c <= 'f'; ++c)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isValidHashBytes(QByteArrayView bytes)
{
    if (bytes.size() != 40 && bytes.size() != 64)
        return false;
    bool valid = true;
    for (const char c : bytes)
        valid &= hashDigits[static_cast<unsigned char>(c)];
    return valid;
}

// Texts that recur in a log, made once and shared, so that each commit costs few
// allocations: the hash of a commit is its child's parent, a few records before it, and
// authors repeat. A small table, one text per slot, a newer text taking an older one's
// place: a log's order keeps what recurs close together, and the table stays in the cache.
class SharedTexts {
public:
    // A valid hash's text.
    QString hash(QByteArrayView bytes)
    {
        quint64 key = 0;
        std::memcpy(&key, bytes.data(), sizeof key);
        return shared(key * 0x9E3779B97F4A7C15ull, bytes, [&] { return QString::fromLatin1(bytes.data(), bytes.size()); });
    }

    QString author(QByteArrayView bytes)
    {
        return shared(qHash(bytes), bytes,
                      [&] { return gitText::prefix(gitText::decode(bytes), maximumAuthorCharacters); });
    }

private:
    struct Entry {
        QByteArrayView bytes;
        QString text;
    };

    template<typename Make>
    QString shared(quint64 key, QByteArrayView bytes, Make make)
    {
        Entry &entry = m_entries[(key >> 32) % slotCount];
        if (entry.bytes != bytes || entry.bytes.data() == nullptr)
            entry = {bytes, make()};
        return entry.text;
    }

    static constexpr size_t slotCount = 4093;
    std::vector<Entry> m_entries = std::vector<Entry>(slotCount);
};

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

// Unix seconds as git prints them, plain digits, read at once; anything else by the
// general number rule.
std::optional<double> secondsOf(QByteArrayView field)
{
    if (field.isEmpty() || field.size() > 15)
        return decimalNumber(field);
    qint64 value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return decimalNumber(field);
        value = value * 10 + (c - '0');
    }
    return double(value);
}

// One record into `commit`, read on its bytes: the separators and the hash, parent and
// time fields are ASCII, so only the names and the subject are decoded. False when the
// record is not a commit.
bool readRecord(QByteArrayView record, SharedTexts &texts, GitCommit &commit)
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
            return false;
        fields[i] = record.sliced(start, end - start);
        start = end + 1;
    }
    fields[5] = record.sliced(start);

    if (!isValidHashBytes(fields[0]))
        return false;
    const std::optional<double> seconds = secondsOf(fields[4]);
    if (!seconds)
        return false;

    // Every parent is checked before any text is made.
    QVarLengthArray<QByteArrayView, 4> parents;
    for (qsizetype from = 0; from < fields[1].size();) {
        qsizetype end = fields[1].indexOf(' ', from);
        if (end < 0)
            end = fields[1].size();
        if (end > from) {
            const QByteArrayView parent = fields[1].sliced(from, end - from);
            if (!isValidHashBytes(parent))
                return false;
            parents.append(parent);
        }
        from = end + 1;
    }

    commit.parents.reserve(parents.size());
    for (const QByteArrayView parent : parents)
        commit.parents.append(texts.hash(parent));
    commit.hash = texts.hash(fields[0]);
    commit.author = texts.author(fields[3]);
    commit.date = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*seconds * 1000)), Qt::UTC);
    commit.subject = gitText::prefix(gitText::decode(fields[5]), maximumSubjectCharacters);
    if (!fields[2].isEmpty())
        commit.refs = GitRef::parse(gitText::decode(fields[2]));
    return true;
}

} // namespace

QList<GitCommit> GitCommit::parse(const QByteArray &log)
{
    QList<GitCommit> commits;
    // A null array has no data to search at all.
    if (log.isEmpty())
        return commits;
    const QByteArrayView bytes(log);
    commits.reserve(bytes.count('\0') + 1);
    SharedTexts texts;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            end = bytes.size();
        if (end > start) {
            // Read in place; a record that is not a commit leaves no trace.
            if (!readRecord(bytes.sliced(start, end - start), texts, commits.emplaceBack()))
                commits.removeLast();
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
