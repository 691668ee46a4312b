#include "QuorvelCore/Launcher/DesktopEntry.h"

#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/HomeFolder.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel {

namespace {

constexpr qint64 largestEntry = 256 * 1024;

QStringList applicationFolders()
{
    QStringList folders;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = homeFolder() + QStringLiteral("/.local/share");
    folders << dataHome + QStringLiteral("/applications");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &folder : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders << folder + QStringLiteral("/applications");
    }
    return folders;
}

// A desktop-entry string value: \s \n \t \r \\ undone.
QString unescapedValue(const QString &value)
{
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
    const auto isExecutable = [](const QString &path) {
        const QFileInfo info(path);
        return info.isFile() && info.isExecutable();
    };
    if (command.isEmpty())
        return std::nullopt;
    if (command.contains(QLatin1Char('/')))
        return isExecutable(command) ? std::optional(command) : std::nullopt;
    for (const QString &folder : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString candidate = folder + QLatin1Char('/') + command;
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
    for (const QString &rawLine : QString::fromUtf8(*bytes).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescapedValue(line.mid(equals + 1).trimmed());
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
    if (hidden || entry.exec.isEmpty() || (!type.isEmpty() && type != QLatin1String("Application")))
        return std::nullopt;
    if (!tryExec.isEmpty() && !findExecutable(tryExec))
        return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::find(const QString &identifier)
{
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
    // Split into words: blanks separate, double quotes group (with \" \` \$ \\ inside).
    QStringList words;
    QList<bool> quoted;
    QString word;
    bool inWord = false;
    bool inQuotes = false;
    bool wordQuoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()
                       && QStringLiteral("\"`$\\").contains(exec.at(i + 1))) {
                word += exec.at(++i);
            } else {
                word += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord) {
                words << word;
                quoted << wordQuoted;
                word.clear();
                inWord = false;
                wordQuoted = false;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            inWord = true;
            wordQuoted = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inQuotes)
        return unexpected(QStringLiteral("The Exec line of %1 has a quote that does not close.").arg(path));
    if (inWord) {
        words << word;
        quoted << wordQuoted;
    }

    QStringList arguments;
    bool used = false;
    for (qsizetype w = 0; w < words.size(); ++w) {
        const QString &text = words[w];
        // A field code that stands alone as a word may expand to several words or none.
        if (!quoted[w] && text.size() == 2 && text.at(0) == QLatin1Char('%')) {
            switch (text.at(1).unicode()) {
            case 'f': case 'F':
                if (!targets.isEmpty()) {
                    arguments << (targets.first().isLocalFile() ? targets.first().toLocalFile() : targets.first().toString());
                    used = true;
                }
                continue;
            case 'u': case 'U':
                if (!targets.isEmpty()) {
                    arguments << targets.first().toString(QUrl::FullyEncoded);
                    used = true;
                }
                continue;
            case 'i':
                if (!icon.isEmpty())
                    arguments << QStringLiteral("--icon") << icon;
                continue;
            default:
                break;
            }
        }
        QString expanded;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) != QLatin1Char('%') || quoted[w] || i + 1 >= text.size()) {
                expanded += text.at(i);
                continue;
            }
            switch (text.at(++i).unicode()) {
            case '%': expanded += QLatin1Char('%'); break;
            case 'c': expanded += name; break;
            case 'k': expanded += path; break;
            default: break; // deprecated and misplaced codes go
            }
        }
        if (!expanded.isEmpty() || quoted[w])
            arguments << expanded;
    }
    if (arguments.isEmpty())
        return unexpected(QStringLiteral("The Exec line of %1 names no program.").arg(path));
    if (usedTargets)
        *usedTargets = used;
    return arguments;
}

} // namespace quorvel
