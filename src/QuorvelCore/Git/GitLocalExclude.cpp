#include "QuorvelCore/Git/GitLocalExclude.h"

#include "QuorvelCore/Git/GitHistoryFailureText.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/FileWrite.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <sys/stat.h>

namespace quorvel {

namespace {

// The longest Git message kept, in characters.
constexpr qsizetype maximumExcludeMessageCharacters = 300;

const QString answerNotUnderstood = QStringLiteral("Its answer wasn’t understood.");

bool isControlCharacter(QChar c)
{
    return c.category() == QChar::Other_Control;
}

// True when the item at `path` itself is a symbolic link (without following it).
bool isSymbolicLink(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool entryExists(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

} // namespace

const QStringList &GitLocalExclude::fileNames()
{
    static const QStringList names {QStringLiteral("QUORVEL.md"), QStringLiteral("CLAUDE.local.md")};
    return names;
}

const QString &GitLocalExclude::blockHeader()
{
    static const QString header = QStringLiteral("# Quorvel: kept on this computer only");
    return header;
}

QString GitLocalExclude::ExcludeError::message() const
{
    switch (kind) {
    case Kind::gitFailed:
        return QStringLiteral("Git couldn’t find the repository’s settings folder. ") + gitMessage;
    case Kind::symbolicLink:
        return QStringLiteral("The repository’s info/exclude file is a symbolic link, so Quorvel doesn’t write it.");
    case Kind::unreadable:
        return QStringLiteral("The repository’s info/exclude file couldn’t be read.");
    }
    return {};
}

QString GitLocalExclude::message(const Error &error)
{
    if (const auto *exclude = std::get_if<ExcludeError>(&error))
        return exclude->message();
    if (const auto *fileSystem = std::get_if<FileSystemError>(&error))
        return fileSystem->message();
    return gitRunFailureText(std::get<ProcessRunError>(error));
}

QStringList GitLocalExclude::revParseArguments()
{
    return {QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"), QStringLiteral("--git-path"),
        QStringLiteral("info/exclude"), QStringLiteral("--show-prefix")};
}

Expected<GitLocalExclude::Outcome, GitLocalExclude::Error> GitLocalExclude::keepOut(const ProcessOutcome &revParse)
{
    if (!revParse)
        return unexpected(Error(revParse.error()));
    const ProcessResult &result = *revParse;

    if (result.exitCode != 0) {
        if (GitInspector::classifyFailure(result).isNotARepository())
            return Outcome::notARepository;
        const QStringList pieces = result.stderrText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString message = pieces.isEmpty() ? QStringLiteral("Exit code %1.").arg(result.exitCode)
                                                 : graphemePrefix(pieces.first(), maximumExcludeMessageCharacters);
        return unexpected(Error(ExcludeError::gitFailed(message)));
    }

    // Exactly two lines, each ended by a line feed: the exclude file's absolute path and
    // the folder's prefix. Anything else is not an answer to trust with a file write; nor
    // is a path that is not UTF-8, whose repaired text would name another place.
    const QStringList pieces = decodeUtf8Repairing(result.standardOutput, false).split(QLatin1Char('\n'));
    if (!isValidUtf8(result.standardOutput) || pieces.size() != 3 || !pieces[2].isEmpty()
        || !pieces[0].startsWith(QLatin1Char('/')))
        return unexpected(Error(ExcludeError::gitFailed(answerNotUnderstood)));
    const QString &excludeFile = pieces[0];
    const QString &prefix = pieces[1];
    // A control character in the prefix would end up inside a pattern line (a CR splits it).
    if (std::any_of(prefix.cbegin(), prefix.cend(), isControlCharacter)
        || (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/'))))
        return unexpected(Error(ExcludeError::gitFailed(answerNotUnderstood)));

    const auto added = addPatterns(patterns(prefix), excludeFile);
    if (!added)
        return unexpected(added.error());
    return Outcome::excluded;
}

QStringList GitLocalExclude::patterns(const QString &prefix)
{
    QStringList result;
    for (const QString &name : fileNames())
        result.append(QLatin1Char('/') + escape(prefix + name));
    return result;
}

QString GitLocalExclude::escape(const QString &text)
{
    static const QString special = QStringLiteral("*?[]\\!#");
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (special.contains(c))
            result.append(QLatin1Char('\\'));
        result.append(c);
    }
    if (result.endsWith(QLatin1Char(' ')))
        result.insert(result.size() - 1, QLatin1Char('\\'));
    return result;
}

std::optional<QString> GitLocalExclude::adding(const QStringList &patterns, const QString &text)
{
    // Lines as Git reads them: split at LF only, a CR before the LF dropped. Other line
    // breaks (U+2028 in a folder name, say) are part of a pattern.
    QSet<QString> present;
    for (QString line : splitAtLineFeeds(text)) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        present.insert(trimmedBy(line, isSpaceOrTab));
    }

    QStringList missing;
    for (const QString &pattern : patterns) {
        if (!present.contains(pattern) && !missing.contains(pattern))
            missing.append(pattern);
    }
    if (missing.isEmpty())
        return std::nullopt;

    QString result = text;
    if (!result.isEmpty() && !result.endsWith(QLatin1Char('\n')))
        result.append(QLatin1Char('\n'));
    // A CR LF pair counts as one line break that is not a line feed, so one more follows.
    if (text.endsWith(QStringLiteral("\r\n")))
        result.append(QLatin1Char('\n'));
    result.append(blockHeader() + QLatin1Char('\n'));
    for (const QString &pattern : missing)
        result.append(pattern + QLatin1Char('\n'));
    return result;
}

Expected<void, GitLocalExclude::Error> GitLocalExclude::addPatterns(
    const QStringList &patterns, const QString &excludeFile)
{
    // No link anywhere under the info folder: neither the file nor the folder it sits in.
    const QString folder = QFileInfo(excludeFile).absolutePath();
    if (isSymbolicLink(excludeFile) || isSymbolicLink(folder))
        return unexpected(Error(ExcludeError::symbolicLink()));

    QByteArray original;
    if (entryExists(excludeFile)) {
        const auto bytes = readRegularFile(excludeFile, maximumFileSize);
        if (!bytes) {
            if (bytes.error().kind == FileReadError::Kind::symbolicLink)
                return unexpected(Error(ExcludeError::symbolicLink()));
            return unexpected(Error(ExcludeError::unreadable()));
        }
        original = *bytes;
    } else if (!QDir().mkpath(folder)) {
        return unexpected(Error(FileSystemError {QStringLiteral("The folder “%1” couldn’t be created.").arg(folder)}));
    }

    const QString text = decodeUtf8Repairing(original, false);
    const std::optional<QString> updated = adding(patterns, text);
    if (!updated)
        return {};
    // Only the block is new: the file's own bytes are kept as they were, so bytes that are
    // not UTF-8 are never replaced by what their decoding made of them.
    const auto written = writeFileAtomically(excludeFile, original + updated->mid(text.size()).toUtf8());
    if (!written) {
        if (isSymbolicLink(excludeFile))
            return unexpected(Error(ExcludeError::symbolicLink()));
        return unexpected(Error(FileSystemError {written.error()}));
    }
    return {};
}

} // namespace quorvel

namespace quorvel {

Expected<GitLocalExclude::Outcome, GitLocalExclude::Error> GitInspector::keepStatusFileOutOfGit(
    const QString &folder) const
{
    return GitLocalExclude::keepOut(git(folder, GitLocalExclude::revParseArguments()));
}

} // namespace quorvel
