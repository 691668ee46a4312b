#include "QuorvelCore/Diagrams/ArchitectureFile.h"

#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/SystemError.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>

namespace quorvel {

namespace {

// Titles and summaries are cut to this many characters.
constexpr qsizetype architectureFileTextLimit = 300;

QStringView architectureFileTrimmed(QStringView line)
{
    return trimmedBy(line, isTrimSpace);
}

// The diagram kinds Claude may use: every kind the Diagrams tab draws, so that an update keeps
// the pie, gitGraph, journey and architecture blocks a file already holds.
QString architectureFileKindsSentence()
{
    return QStringLiteral("Only use sequenceDiagram, flowchart, classDiagram, stateDiagram, erDiagram, pie, gitGraph, "
                          "journey, and architecture-beta, and do not use semicolons or angle brackets in diagram "
                          "text.");
}

// The length of the run of `c` at the start of `text`.
qsizetype architectureFileRunLength(QStringView text, QChar c)
{
    qsizetype length = 0;
    while (length < text.size() && text[length] == c)
        ++length;
    return length;
}

// Why the entry at `path` gives no text: the system's words where it has some. Empty for an
// entry gone since the folder was listed, which is no file at all.
QString architectureFileReadFailure(const FileReadError &error, const QString &path)
{
    switch (error.kind) {
    case FileReadError::Kind::missing: return {};
    case FileReadError::Kind::symbolicLink: return QStringLiteral("The file is a symbolic link.");
    case FileReadError::Kind::notRegularFile:
        return QFileInfo(path).isDir() ? systemErrorText(EISDIR) : QStringLiteral("This isn’t a regular file.");
    case FileReadError::Kind::tooLarge: return systemErrorText(EFBIG);
    case FileReadError::Kind::unreadable: break;
    }
    return error.text.isEmpty() ? QStringLiteral("The file can’t be read.") : error.text;
}

} // namespace

std::optional<QList<ArchitectureFile::Diagram>> ArchitectureFile::read(const QString &folderPath, QString *unreadable)
{
    if (unreadable)
        unreadable->clear();
    const QStringList names
        = QDir(folderPath)
              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    const QString wanted = fileName.toLower();
    std::optional<QString> chosen;
    for (const QString &name : names) {
        if (name == fileName) {
            chosen = name;
            break;
        }
        // Linux lists a folder in no set order: of several names that differ only in letter
        // case, the first in code-point order is read, so that every read takes the same one.
        if (name.toLower() == wanted && (!chosen || codePointLess(name, *chosen)))
            chosen = name;
    }
    if (!chosen)
        return std::nullopt;
    const QString path = folderPath + QLatin1Char('/') + *chosen;
    // The shared text read rule, step by step, so that a file that is there but can't be
    // read says why instead of passing for a missing one.
    const Expected<QByteArray, FileReadError> bytes
        = readRegularFile(path, ProjectScanner::maxFileSize);
    if (!bytes) {
        if (unreadable)
            *unreadable = architectureFileReadFailure(bytes.error(), path);
        return std::nullopt;
    }
    if (std::memchr(bytes->constData(), 0, size_t(std::min(bytes->size(), ProjectScanner::binaryCheckLength)))) {
        if (unreadable)
            *unreadable = QStringLiteral("The file isn’t text.");
        return std::nullopt;
    }
    return diagrams(decodeUtf8Repairing(*bytes));
}

QList<ArchitectureFile::Diagram> ArchitectureFile::diagrams(const QString &text)
{
    QList<Diagram> result;
    // The open block's fence (empty outside a block) and whether it is a Mermaid block.
    QStringView fence;
    bool inMermaid = false;
    QString title;
    QStringList summaryLines;
    QStringList sourceLines;

    const QStringView all(text);
    qsizetype lineStart = 0;
    while (lineStart <= all.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < all.size() && !isLineBreak(all[lineEnd].unicode()))
            ++lineEnd;
        const QStringView line = all.mid(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const QStringView trimmedLine = architectureFileTrimmed(line);

        if (!fence.isEmpty()) {
            const bool closes = trimmedLine.startsWith(fence)
                && architectureFileRunLength(trimmedLine, fence.front()) == trimmedLine.size();
            if (!closes) {
                if (inMermaid)
                    sourceLines.append(line.toString());
                continue;
            }
            if (inMermaid) {
                result.append(Diagram {int(result.size()), title,
                    graphemePrefix(summaryLines.join(QLatin1Char(' ')), architectureFileTextLimit),
                    sourceLines.join(QLatin1Char('\n'))});
                if (result.size() == maxDiagrams)
                    return result;
            }
            summaryLines.clear();
            sourceLines.clear();
            fence = {};
            inMermaid = false;
            continue;
        }

        if (trimmedLine.startsWith(u"```") || trimmedLine.startsWith(u"~~~")) {
            fence = trimmedLine.left(architectureFileRunLength(trimmedLine, trimmedLine.front()));
            const QString info = architectureFileTrimmed(trimmedLine.mid(fence.size())).toString().toLower();
            inMermaid = info == u"mermaid" || info.startsWith(u"mermaid ");
            sourceLines.clear();
        } else if (trimmedLine.startsWith(u'#')) {
            const QStringView rest = trimmedLine.mid(architectureFileRunLength(trimmedLine, u'#'));
            if (rest.isEmpty() || rest.front() == u' ') {
                title = graphemePrefix(architectureFileTrimmed(rest).toString(), architectureFileTextLimit);
                summaryLines.clear();
            }
        } else if (!trimmedLine.isEmpty()) {
            summaryLines.append(trimmedLine.toString());
        }
    }
    return result;
}

const QString &ArchitectureFile::setupPrompt()
{
    static const QString prompt = QStringList {
        QStringLiteral("Add diagrams of how this project works to ARCHITECTURE.md in the project root, for the "
                       "Quorvel app, which draws them."),
        QStringLiteral("If the file already exists, keep its text and add the diagrams to it."),
        QStringLiteral("Read the code first."),
        QStringLiteral("Add one ## section for each main flow, such as starting up, the main things a user does, "
                       "saving data, and network calls,"),
        QStringLiteral("each with one short sentence and then a mermaid sequenceDiagram in a fenced code block that "
                       "starts with three backticks and the word mermaid."),
        QStringLiteral("Name the participants after the real parts of the code, and keep each diagram under about "
                       "25 messages."),
        QStringLiteral("Only show what the code really does. Do not invent steps."),
        QStringLiteral("You may also add a flowchart of the overall structure or an erDiagram of stored data if it "
                       "helps."),
        architectureFileKindsSentence(),
        QStringLiteral("Then add a short section to CLAUDE.md (create it if it is missing) that tells Claude to "
                       "update the diagrams in ARCHITECTURE.md"),
        QStringLiteral("whenever a change alters how one of these flows works."),
    }.join(QLatin1Char(' '));
    return prompt;
}

const QString &ArchitectureFile::updatePrompt()
{
    static const QString prompt = QStringList {
        QStringLiteral("Check the mermaid diagrams in ARCHITECTURE.md against the current code and update them:"),
        QStringLiteral("fix steps that are wrong, add diagrams for new main flows, and remove ones that no longer "
                       "exist."),
        QStringLiteral("Keep the same format, one ## section with a short sentence and a diagram for each flow."),
        QStringLiteral("Only show what the code really does. Do not invent steps."),
        architectureFileKindsSentence(),
        QStringLiteral("If CLAUDE.md does not yet tell Claude to keep the diagrams in ARCHITECTURE.md up to date, add "
                       "a short section that does."),
    }.join(QLatin1Char(' '));
    return prompt;
}

} // namespace quorvel
