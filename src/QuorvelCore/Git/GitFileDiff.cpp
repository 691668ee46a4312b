#include "QuorvelCore/Git/GitFileDiff.h"

#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Git/GitText.h"

namespace quorvel {

namespace {

// Reads one name that Git wrote in C style ("a/tab\there", with \a \b \t \n \v \f \r \" \\ and
// three octal digits per byte) from the start of `text`. Gives the name and how many
// characters it took, or absent when the text does not start with a well-formed quoted name.
std::optional<std::pair<QString, qsizetype>> unquoteC(QStringView text)
{
    if (!text.startsWith(u'"'))
        return std::nullopt;
    QByteArray bytes;
    qsizetype i = 1;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'"')
            return std::pair{gitText::decode(bytes), i + 1};
        if (c != u'\\') {
            const qsizetype length =
                c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            bytes.append(text.mid(i, length).toUtf8());
            i += length;
            continue;
        }
        if (i + 1 >= text.size())
            return std::nullopt;
        const char16_t e = text[i + 1].unicode();
        static constexpr std::pair<char16_t, char> simple[] = {{u'a', '\a'}, {u'b', '\b'}, {u't', '\t'},
                                                               {u'n', '\n'}, {u'v', '\v'}, {u'f', '\f'},
                                                               {u'r', '\r'}, {u'"', '"'},  {u'\\', '\\'}};
        bool found = false;
        for (const auto &[escape, byte] : simple) {
            if (e == escape) {
                bytes.append(byte);
                found = true;
                break;
            }
        }
        if (found) {
            i += 2;
            continue;
        }
        if (i + 3 < text.size()) {
            int value = 0;
            bool octal = true;
            for (qsizetype k = 1; k <= 3; ++k) {
                const char16_t d = text[i + k].unicode();
                if (d < u'0' || d > u'7') {
                    octal = false;
                    break;
                }
                value = value * 8 + (d - u'0');
            }
            if (octal && value <= 0xFF) {
                bytes.append(char(value));
                i += 4;
                continue;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The path of a "--- " or "+++ " line's rest, when it names `side` ("a/" or "b/"). Git ends
// the name with a tab when it holds a space, and quotes names with special characters.
std::optional<QString> sidePath(QStringView rest, QStringView side)
{
    if (rest.endsWith(u'\t'))
        rest.chop(1);
    if (rest.startsWith(u'"')) {
        const auto unquoted = unquoteC(rest);
        if (!unquoted || unquoted->second != rest.size() || !unquoted->first.startsWith(side))
            return std::nullopt;
        return unquoted->first.mid(side.size());
    }
    if (!rest.startsWith(side))
        return std::nullopt;
    return rest.mid(side.size()).toString();
}

// A quoted name stands for itself; anything else is taken as it stands.
QString maybeUnquoted(QStringView text)
{
    if (const auto unquoted = unquoteC(text); unquoted && unquoted->second == text.size())
        return unquoted->first;
    return text.toString();
}

// The lines that open a file's part of a patch: an ordinary diff; the combined diff Git
// shows for a file with merge conflicts; the line it prints instead of a staged diff for
// such a file. Each with the length of its lead.
constexpr std::pair<QStringView, qsizetype> chunkOpeners[] = {
    {u"diff --git ", 11}, {u"diff --cc ", 10}, {u"diff --combined ", 16}, {u"* Unmerged path ", 16}};

bool opensChunk(QStringView line)
{
    for (const auto &[lead, length] : chunkOpeners) {
        if (line.startsWith(lead))
            return true;
    }
    return false;
}

// The path a chunk's first line names.
QString openerPath(const QString &line)
{
    if (line.startsWith(chunkOpeners[0].first))
        return GitFileDiff::headerPath(line);
    for (const auto &[lead, length] : chunkOpeners) {
        if (line.startsWith(lead))
            return maybeUnquoted(QStringView(line).mid(length));
    }
    return line;
}

} // namespace

QString GitFileDiff::headerPath(const QString &line)
{
    const QStringView rest = QStringView(line).mid(11);
    // A quoted old side: "a/…" followed by the new side.
    if (rest.startsWith(u'"')) {
        if (const auto unquoted = unquoteC(rest); unquoted && unquoted->first.startsWith(u"a/"))
            return unquoted->first.mid(2);
    }
    if (!rest.startsWith(u"a/") || rest.size() <= 4)
        return rest.toString();
    // "a/P b/P": the one path named twice, whatever characters it holds.
    const qsizetype half = (rest.size() - 5) / 2;
    const QStringView candidate = rest.mid(2, half);
    if (rest.mid(2 + half, 3) == u" b/" && rest.mid(5 + half) == candidate)
        return candidate.toString();
    // Two different names (or a malformed line): half of the characters, never cut inside one.
    const QString whole = rest.toString();
    const qsizetype characters = graphemeCount(whole);
    if (characters <= 4)
        return whole;
    return graphemePrefix(whole, (characters - 5) / 2 + 2).mid(2);
}

QList<GitFileDiff> GitFileDiff::parse(const QString &patch, const std::optional<QString> &group)
{
    QList<GitFileDiff> diffs;
    const QStringView text(patch);
    // Where each line starts; line i runs to starts[i + 1] - 1 (its line feed).
    QList<qsizetype> starts{0};
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1))
        starts.append(at + 1);
    const qsizetype lineCount = starts.size();
    auto lineAt = [&](qsizetype i) {
        const qsizetype end = i + 1 < lineCount ? starts[i + 1] - 1 : text.size();
        return text.mid(starts[i], end - starts[i]);
    };
    qsizetype index = 0;
    while (index < lineCount && !opensChunk(lineAt(index)))
        ++index;
    while (index < lineCount) {
        const qsizetype first = index;
        ++index;
        while (index < lineCount && !opensChunk(lineAt(index)))
            ++index;
        // Lines first .. index-1 form one chunk.
        GitFileDiff diff;
        diff.group = group;
        std::optional<QString> newPath;
        std::optional<QString> oldPath;
        for (qsizetype k = first + 1; k < index; ++k) {
            const QStringView line = lineAt(k);
            if (line.startsWith(u"@@"))
                break;
            if (line.startsWith(u"new file mode")) {
                diff.change = GitCommitFile::Change::added;
            } else if (line.startsWith(u"deleted file mode")) {
                diff.change = GitCommitFile::Change::deleted;
            } else if (line.startsWith(u"rename to ") || line.startsWith(u"copy to ")) {
                // A copy counts as a rename, as the name-status reading has it.
                diff.change = GitCommitFile::Change::renamed;
                newPath = maybeUnquoted(line.mid(line.startsWith(u'r') ? 10 : 8));
            } else if (line.startsWith(u"--- ")) {
                if (std::optional<QString> path = sidePath(line.mid(4), u"a/"))
                    oldPath = std::move(path);
            } else if (line.startsWith(u"+++ ")) {
                if (std::optional<QString> path = sidePath(line.mid(4), u"b/"))
                    newPath = std::move(path);
            }
        }
        diff.path = newPath ? *newPath : oldPath ? *oldPath : openerPath(lineAt(first).toString());

        // The chunk's own text, without line breaks at either end.
        const qsizetype end = index < lineCount ? starts[index] : text.size();
        diff.patch = trimmedBy(text.mid(starts[first], end - starts[first]), isLineBreak).toString();
        diffs.append(std::move(diff));
    }
    return diffs;
}

} // namespace quorvel
