// The walk of a project's source files: languages with file and line counts, code notes.

#include "QuorvelCore/Analysis/ProjectScanner.h"

#include "QuorvelCore/Analysis/FolderWalk.h"

#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Projects/Project.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace quorvel {

namespace {

constexpr std::array<QLatin1StringView, 3> noteKeywords {
    QLatin1StringView("TODO"), QLatin1StringView("FIXME"), QLatin1StringView("HACK")};

QString decodedName(const QByteArray &name)
{
    return decodeUtf8Repairing(name, false);
}

// The language of a file name given in bytes; the common ASCII names need no decoding.
std::optional<QString> languageOfNativeName(const QByteArray &name)
{
    // Gives the same answers as languageOfFileName without decoding the usual name: "App.TSX"
    // gives the bytes "TSX", lowered to "tsx", hence TypeScript.
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0)
        return std::nullopt;
    const QByteArrayView extension = QByteArrayView(name).sliced(dot + 1);
    const bool ascii = std::all_of(extension.begin(), extension.end(), [](char c) { return (unsigned char)c < 0x80; });
    // A non-ASCII extension takes the decoded route because Unicode lower-casing can turn such a
    // letter into an ASCII one, as it does the Kelvin sign into "k".
    if (!ascii)
        return ProjectScanner::languageOfFileName(decodedName(name));
    // The longest extension in the table is "svelte" with 6 characters, so a longer one cannot
    // match. Raise this limit when adding a longer extension, or languageOfNativeName will miss
    // it.
    if (extension.isEmpty() || extension.size() > 6)
        return std::nullopt;
    const auto found = ProjectScanner::languages().constFind(QString::fromLatin1(extension).toLower());
    if (found == ProjectScanner::languages().constEnd())
        return std::nullopt;
    return *found;
}

// Where the three note keywords occur in the bytes, in ascending order.
std::vector<qsizetype> keywordPositions(QByteArrayView bytes)
{
    std::vector<qsizetype> positions;
    // Each keyword is searched separately over all bytes, so the positions come out grouped by
    // keyword. scanCode steps through them alongside the lines and needs the sorted order made at
    // the end.
    for (QLatin1StringView keyword : noteKeywords) {
        qsizetype from = 0;
        while (from < bytes.size()) {
            const void *found
                = ::memmem(bytes.data() + from, size_t(bytes.size() - from), keyword.data(), size_t(keyword.size()));
            if (!found)
                break;
            const qsizetype at = static_cast<const char *>(found) - bytes.data();
            positions.push_back(at);
            from = at + 1;
        }
    }
    std::sort(positions.begin(), positions.end());
    return positions;
}

} // namespace

const QHash<QString, QString> &ProjectScanner::languages()
{
    // Keys must be lower case, since both look-ups lower the extension before searching. Several
    // extensions may share a language, and scanCode then adds their files and lines together under
    // that one name.
    static const QHash<QString, QString> table = [] {
        const char *const rows[][2] = {
            {"swift", "Swift"},
            {"m", "Objective-C"},
            {"mm", "Objective-C"},
            {"h", "C/C++ header"},
            {"c", "C"},
            {"cc", "C++"},
            {"cpp", "C++"},
            {"ts", "TypeScript"},
            {"tsx", "TypeScript"},
            {"js", "JavaScript"},
            {"jsx", "JavaScript"},
            {"mjs", "JavaScript"},
            {"cjs", "JavaScript"},
            {"py", "Python"},
            {"rb", "Ruby"},
            {"go", "Go"},
            {"rs", "Rust"},
            {"kt", "Kotlin"},
            {"kts", "Kotlin"},
            {"java", "Java"},
            {"cs", "C#"},
            {"php", "PHP"},
            {"dart", "Dart"},
            {"vue", "Vue"},
            {"svelte", "Svelte"},
            {"html", "HTML"},
            {"css", "CSS"},
            {"scss", "CSS"},
            {"sql", "SQL"},
            {"sh", "Shell"},
            {"zsh", "Shell"},
            {"bash", "Shell"},
            {"lua", "Lua"},
            {"ex", "Elixir"},
            {"exs", "Elixir"},
            {"metal", "Metal"},
            {"astro", "Astro"},
        };
        QHash<QString, QString> map;
        for (const auto &row : rows)
            map.insert(QString::fromLatin1(row[0]), QString::fromLatin1(row[1]));
        return map;
    }();
    return table;
}

// Only the text after the last dot counts: "main.test.ts" gives "ts", and ".swift" counts as
// Swift. A name without a dot or ending in one has no language.
std::optional<QString> ProjectScanner::languageOfFileName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    const auto found = languages().constFind(name.sliced(dot + 1).toLower());
    if (found == languages().constEnd())
        return std::nullopt;
    return *found;
}

// Both scanCode and walkEnters decide by this function, which keeps the walk and the answer about
// what it covers in step.
bool ProjectScanner::entersFolderNamed(const QString &name)
{
    if (isSkippedFolderName(name))
        return false;
    return !name.startsWith(u'.') || name == QLatin1String(".github");
}

// Checks each folder name on the way from folder down to path, as the walk would meet them. For
// "/w/app" and "/w/app/lib/x" it tests "lib", then "x". The starting folder's own name and link
// status are not tested, since the walk opens it without asking either.
bool ProjectScanner::walkEnters(const QString &folder, const QString &path)
{
    if (path == folder)
        return true;
    if (!Project::isPath(path, folder))
        return false;
    // A folder ending in "/", such as the root, already includes the separator; for others one
    // more character is skipped.
    const QString rest = path.sliced(folder.endsWith(u'/') ? folder.size() : folder.size() + 1);
    QByteArray walked = QFile::encodeName(folder);
    for (const QString &name : rest.split(u'/', Qt::SkipEmptyParts)) {
        if (!entersFolderNamed(name))
            return false;
        // Nor does the walk follow a symbolic link on the way.
        walked += '/' + QFile::encodeName(name);
        struct stat item { };
        // Only a confirmed link refuses the path. When lstat fails, for instance because the
        // folder no longer exists, the names alone decide.
        if (::lstat(walked.constData(), &item) == 0 && S_ISLNK(item.st_mode))
            return false;
    }
    return true;
}

std::optional<ProjectScanner::Note> ProjectScanner::codeNote(const QString &line)
{
    // A cheap test that spares lines without a keyword the regular expression.
    if (std::none_of(noteKeywords.begin(), noteKeywords.end(),
            [&](QLatin1StringView keyword) { return line.contains(keyword); }))
        return std::nullopt;
    // (*ANY): "." stops at every Unicode line break, as the comment's text ends there.
    // One compiled pattern per thread.
    thread_local const QRegularExpression pattern(
        QStringLiteral(R"((*ANY)(?://|#|/\*|\*|<!--|--)\s*(TODO|FIXME|HACK)\b(?:\([^)]*\))?[:\s-]*(.*))"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    QString text = trimmed(match.captured(2));
    // The pattern captures to the end of the line, so a closing marker on the same line is still
    // part of the text and is removed here.
    if (text.endsWith(QLatin1String("*/")))
        text = trimmed(text.chopped(2));
    if (text.endsWith(QLatin1String("-->")))
        text = trimmed(text.chopped(3));
    // Cuts between whole graphemes, so an accented letter or emoji made of several code points is
    // not split.
    return Note {match.captured(1), graphemePrefix(text, 200)};
}

bool ProjectScanner::scanCode(const QString &folder, ProjectInsights &into) const
{
    struct Counts {
        qint64 files = 0;
        qint64 lines = 0;
    };
    QHash<QString, Counts> counts;
    qint64 languageFiles = 0;
    bool importsSwiftUI = false;

    // The visitor runs on the calling thread and collects into the locals above. A stopped walk
    // still returns true, so counts gathered up to then are stored below; false means the folder
    // itself could not be listed.
    const bool listed = FolderWalk::walk(QFile::encodeName(folder), [&](const FolderWalk::Entry &entry) {
        if (isStopped())
            return FolderWalk::Step::stop;
        if (entry.kind == FolderWalk::Kind::folder)
            return entersFolderNamed(decodedName(entry.name)) ? FolderWalk::Step::next : FolderWalk::Step::skipContents;
        // Links are passed over before the language check, so a linked source file is neither
        // counted nor charged against maxFiles. The walk enters only entries of kind folder, so
        // `next` does not follow the link.
        if (entry.kind == FolderWalk::Kind::link)
            return FolderWalk::Step::next;
        const std::optional<QString> language = languageOfNativeName(entry.name);
        if (!language)
            return FolderWalk::Step::next;
        // Exactly 15000 source files still give a complete result; the 15001st marks it partial
        // and ends the walk before that file is read.
        if (++languageFiles > maxFiles) {
            into.isPartial = true;
            return FolderWalk::Step::stop;
        }
        // The read rule refuses what is not a regular file, larger than maxFileSize (from
        // its size, before any byte is read) or not text; such a file stays counted above.
        const std::optional<QByteArray> bytes = readTextBytes(entry.path);
        if (!bytes)
            return FolderWalk::Step::next;

        const QByteArrayView data(*bytes);
        // Finding the keywords in the raw bytes first means that only lines holding one are
        // decoded and matched, which is a small part of most sources.
        const std::vector<qsizetype> keywords = keywordPositions(data);
        size_t nextKeyword = 0;
        // Goes up at each line feed, so it ends as the number of pieces: "a\nb" ends at 2, while
        // "a\nb\n" ends at 3 and loses one below for the empty last piece.
        qint64 lineNumber = 1;
        qsizetype lineStart = 0;
        for (;;) {
            const char *lineFeed = static_cast<const char *>(
                std::memchr(data.data() + lineStart, '\n', size_t(data.size() - lineStart)));
            const qsizetype lineEnd = lineFeed ? lineFeed - data.data() : data.size();
            // At this point nextKeyword refers to the first keyword at or after lineStart.
            // Keywords contain no line feed, so one that starts before lineEnd lies wholly in this
            // line.
            if (nextKeyword < keywords.size() && keywords[nextKeyword] < lineEnd) {
                // A carriage return before the line feed belongs to the line break.
                qsizetype textEnd = lineEnd;
                if (lineFeed && textEnd > lineStart && data[textEnd - 1] == '\r')
                    --textEnd;
                // Refers to the file's bytes without copying them, so it must not outlive `bytes`.
                const QByteArray lineBytes = QByteArray::fromRawData(data.data() + lineStart, textEnd - lineStart);
                // The second argument is true only for the line at offset 0, the one place where a
                // leading byte-order mark can stand.
                if (auto note = codeNote(decodeUtf8Repairing(lineBytes, lineStart == 0))) {
                    // Counts every note found, while the list stops at maxCodeNotes: 45 notes give
                    // a count of 45 and a list of 30.
                    ++into.codeNoteCount;
                    if (into.codeNotes.size() < maxCodeNotes)
                        into.codeNotes.append({note->kind, note->text, decodedName(entry.relative), lineNumber});
                }
                // Passes all keywords of this line, whether or not they made a note, so a line
                // with several is matched once and gives at most one note.
                while (nextKeyword < keywords.size() && keywords[nextKeyword] < lineEnd)
                    ++nextKeyword;
            }
            if (!lineFeed)
                break;
            ++lineNumber;
            lineStart = lineEnd + 1;
        }
        // The pieces between line feeds, less the empty one after a final line feed; an
        // empty text is one line.
        const qint64 lines = data.isEmpty() || data.back() != '\n' ? lineNumber : lineNumber - 1;
        Counts &languageCounts = counts[*language];
        ++languageCounts.files;
        languageCounts.lines += lines;

        // One importing file is enough, so later Swift files are not searched. The 14 is the byte
        // length of the searched text and must change with it.
        if (!importsSwiftUI && *language == QLatin1String("Swift"))
            importsSwiftUI = ::memmem(data.data(), size_t(data.size()), "import SwiftUI", 14);
        return FolderWalk::Step::next;
    });
    // Leaves the languages already in `into` untouched, since nothing was walked.
    if (!listed)
        return false;

    into.languages.clear();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        into.languages.append({it.key(), it->files, it->lines});
    // The hash gives its entries in no fixed order. Its keys are unique, so lines and then name
    // leave no ties, and the same counts yield the same list on every run.
    std::sort(into.languages.begin(), into.languages.end(),
        [](const ProjectInsights::Language &a, const ProjectInsights::Language &b) {
            if (a.lines != b.lines)
                return a.lines > b.lines;
            return codePointLess(a.name, b.name);
        });
    return importsSwiftUI;
}

} // namespace quorvel
