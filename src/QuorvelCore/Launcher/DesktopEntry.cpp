/*
 * Turns an application ID into a parsed .desktop file, and that file's Exec line into an argument
 * vector. The lookup walks the application folders in order of precedence and hands the first
 * match to the parser, which fills the fields and rejects entries that should not be started. The
 * argument builder works on those fields alone and reads no file. It splits the line into words
 * before any target is put in, so a path with spaces stays one argument. The PATH search serves
 * both the parser's TryExec test and callers that need the program itself.
 */
#include "QuorvelCore/Launcher/DesktopEntry.h"

#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/HomeFolder.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace quorvel {

namespace {

constexpr qint64 largestEntry = 256 * 1024;

QStringList applicationFolders()
{
    // The order is the precedence that find() relies on: the user's own folder comes before the
    // shared ones, so a user's copy of an entry overrides the installed one.
    QStringList folders;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value counts as unset, since it would otherwise depend on the current directory.
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = homeFolder() + QStringLiteral("/.local/share");
    folders << dataHome + QStringLiteral("/applications");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    // With XDG_DATA_DIRS as "/opt/share:data:/usr/share" this adds /opt/share/applications and
    // /usr/share/applications and drops "data". The defaults above stand in only for an empty
    // variable, not for one whose folders are all relative.
    for (const QString &folder : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders << folder + QStringLiteral("/applications");
    }
    return folders;
}

// A desktop-entry string value: \s \n \t \r \\ undone.
QString unescapedValue(QStringView value)
{
    // One pass from left to right, so an escaped backslash can't join the letter after it: \\s
    // gives a backslash and an s, not a space. A single backslash at the very end is kept.
    QString result;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            switch (next.unicode()) {
            case 's': result += QLatin1Char(' '); break;
            case 'n': result += QLatin1Char('\n'); break;
            case 't': result += QLatin1Char('\t'); break;
            case 'r': result += QLatin1Char('\r'); break;
            case '\\': result += QLatin1Char('\\'); break;
            // Unknown escapes keep their backslash. The Exec line needs this: \" passes through
            // here unchanged and is undone by the quoting rules in arguments().
            default: result += c; result += next; break;
            }
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace

std::optional<QString> findExecutable(const QString &command)
{
    // Folders usually carry the execute bit too, so the test for a regular file is what keeps a
    // folder named like the command from matching.
    const auto isExecutable = [](const QString &path) {
        const QFileInfo info(path);
        return info.isFile() && info.isExecutable();
    };
    if (command.isEmpty())
        return std::nullopt;
    // With a slash the PATH is not consulted; a relative path such as "bin/tool" is resolved
    // against the current directory.
    if (command.contains(QLatin1Char('/')))
        return isExecutable(command) ? std::optional(command) : std::nullopt;
    for (const QString &folder : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString candidate = folder + QLatin1Char('/') + command;
        // Relative PATH folders are skipped, so a bare name is not looked up relative to the
        // current directory.
        if (QDir::isAbsolutePath(folder) && isExecutable(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntry::read(const QString &path)
{
    const auto bytes = readRegularFile(path, largestEntry);
    if (!bytes)
        return std::nullopt;
    DesktopEntry entry;
    entry.path = path;
    bool inEntry = false;
    bool hidden = false;
    QString type;
    QString tryExec;
    const QStringList lines = splitAtLineFeeds(QString::fromUtf8(*bytes));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Only the space and the tab around a line and its '=' are layout; a CR before the
        // line's LF goes too, any other character (U+3000, U+00A0) belongs to the value.
        QStringView rawLine = lines[n];
        // The last piece has no line feed after it, so a carriage return at the very end of the
        // file stays in the value.
        if (n + 1 < lines.size() && rawLine.endsWith(QLatin1Char('\r')))
            rawLine.chop(1);
        const QStringView line = trimmedBy(rawLine, isSpaceOrTab);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Every group header decides anew. Groups such as [Desktop Action new-window] carry
            // their own Name and Exec, which would overwrite the main ones if reading did not stop
            // at their header.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        // Only the first '=' separates: "Exec=app --mode=x" has the key "Exec" and the value "app
        // --mode=x".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QStringView key = trimmedBy(line.left(equals), isSpaceOrTab);
        const QString value = unescapedValue(trimmedBy(line.mid(equals + 1), isSpaceOrTab));
        // Keys must match whole, so a translated "Name[de]" does not replace the name. When a key
        // is repeated, the last value wins.
        if (key == QLatin1String("Exec"))
            entry.exec = value;
        else if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key == QLatin1String("Icon"))
            entry.icon = value;
        else if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
        else if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("TryExec"))
            tryExec = value;
    }
    // Judged after the whole file is read, as the keys may come in any order. A missing Type is
    // accepted; a different one, such as Link, is not.
    if (hidden || entry.exec.isEmpty() || (!type.isEmpty() && type != QLatin1String("Application")))
        return std::nullopt;
    if (!tryExec.isEmpty() && !findExecutable(tryExec))
        return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::find(const QString &identifier)
{
    // The ID becomes a file name directly inside each folder. A slash or a leading dot, as in
    // "../x", could lead elsewhere, so such IDs are refused before a path is built.
    if (identifier.isEmpty() || identifier.contains(QLatin1Char('/')) || identifier.startsWith(QLatin1Char('.')))
        return std::nullopt;
    for (const QString &folder : applicationFolders()) {
        const QString path = folder + QLatin1Char('/') + identifier + QStringLiteral(".desktop");
        if (QFileInfo::exists(path))
            return read(path); // the first file with the ID decides, also when it hides it
    }
    return std::nullopt;
}

Expected<QStringList, QString> DesktopEntry::arguments(const QList<QUrl> &targets, bool *usedTargets) const
{
    // Split into words: blanks separate, double quotes group (with \" \` \$ \\ inside). A field
    // code outside quotes is noted where it stands in its word; %% is a percent sign at once.
    struct Word {
        QString text;
        QList<std::pair<qsizetype, char32_t>> codes; // a code's place in text and its letter
        bool quoted = false;                          // "" is an argument though it is empty
    };
    QList<Word> words;
    Word word;
    bool inWord = false;
    bool inQuotes = false;
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        // Inside quotes a backslash disappears only before the four characters listed; before any
        // other it stays as text. Blanks and percent signs have no special meaning here.
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()
                       && QStringLiteral("\"`$\\").contains(exec.at(i + 1))) {
                word.text += exec.at(++i);
            } else {
                word.text += c;
            }
        } else if (isBlank(c)) {
            // The exchange hands over the finished word and leaves an empty one, so its codes and
            // its quoted mark don't leak into the next word. Several blanks in a row produce no
            // empty words.
            if (inWord)
                words << std::exchange(word, Word());
            inWord = false;
        } else if (c == QLatin1Char('"')) {
            // A quote need not begin a word: a"b c"d becomes the single argument "ab cd". Setting
            // inWord here lets a bare "" count as a word.
            inQuotes = true;
            inWord = true;
            word.quoted = true;
        } else if (c == QLatin1Char('%') && i + 1 < exec.size() && !isBlank(exec.at(i + 1))
                   && exec.at(i + 1) != QLatin1Char('"')) {
            // The letter is one code point, so an unknown one never leaves half a pair behind.
            const bool pair = exec.at(i + 1).isHighSurrogate() && i + 2 < exec.size() && exec.at(i + 2).isLowSurrogate();
            const char32_t letter = pair ? QChar::surrogateToUcs4(exec.at(i + 1), exec.at(i + 2)) : exec.at(i + 1).unicode();
            // Moves to the last unit of the code; the loop's own step then goes past it.
            i += pair ? 2 : 1;
            // Storing the text length as the position ties a code to its place without a marker in
            // the text: "--dir=%f" is kept as the text "--dir=" with code f at 6.
            if (letter == U'%')
                word.text += QLatin1Char('%');
            else
                word.codes.append({word.text.size(), letter});
            inWord = true;
        } else {
            // A percent sign at the end of the line, or before a blank or a quote, also arrives
            // here and stays as text.
            word.text += c;
            inWord = true;
        }
    }
    if (inQuotes)
        return unexpected(QStringLiteral("The Exec line of %1 has a quote that does not close.").arg(path));
    if (inWord)
        words << word;

    bool used = false;
    const auto file = [&]() -> QString {
        if (targets.isEmpty())
            return {};
        // Set only when a target is really handed over, so it stays false when there are codes but
        // no targets.
        used = true;
        // A target that is not a local file is passed as its address, so a program that takes only
        // %f still receives a link.
        return targets.first().isLocalFile() ? targets.first().toLocalFile() : targets.first().toString();
    };
    const auto address = [&]() -> QString {
        if (targets.isEmpty())
            return {};
        used = true;
        return targets.first().toString(QUrl::FullyEncoded);
    };
    QStringList arguments;
    for (const Word &w : std::as_const(words)) {
        // A code that stands alone as a word may expand to several words or none.
        if (!w.quoted && w.text.isEmpty() && w.codes.size() == 1) {
            // Each continue goes on to the next word, so a code with nothing to fill it leaves no
            // empty argument behind. %c and %k fall through to the expansion below.
            switch (w.codes.first().second) {
            case U'f': case U'F':
                if (!targets.isEmpty())
                    arguments << file();
                continue;
            case U'u': case U'U':
                if (!targets.isEmpty())
                    arguments << address();
                continue;
            case U'i':
                if (!icon.isEmpty())
                    arguments << QStringLiteral("--icon") << icon;
                continue;
            default:
                break;
            }
        }
        // Inside a word a single file or address expands in place ("--dir=%f"); the lists
        // and the icon only stand alone, and deprecated and unknown codes go.
        QString expanded;
        qsizetype from = 0;
        for (const auto &[at, letter] : w.codes) {
            // Copies the text between the previous code and this one. For "--dir=%f" with /tmp/a
            // this adds "--dir=", the code adds "/tmp/a", and the remainder after the loop is
            // empty.
            expanded += QStringView(w.text).sliced(from, at - from);
            from = at;
            switch (letter) {
            case U'f': expanded += file(); break;
            case U'u': expanded += address(); break;
            case U'c': expanded += name; break;
            case U'k': expanded += path; break;
            default: break;
            }
        }
        expanded += QStringView(w.text).sliced(from);
        // A word that expanded to nothing, such as a lone unknown code, is dropped, while a quoted
        // "" is kept.
        if (!expanded.isEmpty() || w.quoted)
            arguments << expanded;
    }
    // Callers may take the first argument as the program, because a successful result has at least
    // one.
    if (arguments.isEmpty())
        return unexpected(QStringLiteral("The Exec line of %1 names no program.").arg(path));
    // Written only on success; after a failure the caller's variable keeps its earlier value.
    if (usedTargets)
        *usedTargets = used;
    return arguments;
}

} // namespace quorvel
