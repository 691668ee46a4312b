// The scan of a whole project folder built from the input: documents, technologies, run
// commands, version and name, and the walk of source files. Any folder gives a result that
// keeps its promises: technologies without repeats; at most 20 run commands and 40 other
// scripts, no command text twice and none both run and other; at most 30 open items and 30
// code notes (no more than the notes counted), each naming a line of a file that exists;
// languages sorted by lines whose file and line counts are exactly those of the readable
// source files the walk enters (not hidden, skipped or linked folders, no linked files or
// pipes). A pipe named like any file is never waited on. Adding a subfolder's own scan to
// the folder's counts nothing twice.
//   input: <file count> then per file: <kind> path \0 content \0
//   kind: bit 0 executable, bit 1 a symbolic link whose target is the content, bit 2 a
//   named pipe
#include "support/FuzzTarget.h"

#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;

namespace {

struct Counts {
    qint64 files = 0;
    qint64 lines = 0;
};

// The path's names, at most 4 deep and 40 bytes each; no empty names, "." or "..".
QList<QByteArray> cleanNames(const QByteArray &path)
{
    QList<QByteArray> names;
    for (const QByteArray &name : path.split('/')) {
        if (name.isEmpty() || name == "." || name == ".." || names.size() == 4)
            continue;
        names.append(name.left(40));
    }
    return names;
}

// Whether the walk of source files enters every folder on the way to a file.
bool walkReaches(const QList<QByteArray> &names)
{
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        if (!ProjectScanner::entersFolderNamed(decodeUtf8Repairing(names[i], false)))
            return false;
    }
    return true;
}

qint64 lineCount(const QByteArray &text)
{
    return text.count('\n') + (text.isEmpty() || !text.endsWith('\n') ? 1 : 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QString folder = fuzz::emptyFolder(QStringLiteral("project"));
    const QByteArray root = QFile::encodeName(folder);

    // The regular files made, by relative path (an entry whose place is taken, or lies
    // below a file or a link, is not made).
    QHash<QByteArray, QByteArray> sources;
    const unsigned fileCount = input.number(17);
    for (unsigned i = 0; i < fileCount && !input.atEnd(); ++i) {
        const uint8_t kind = input.byte();
        const QList<QByteArray> names = cleanNames(input.part());
        const QByteArray content = input.part();
        if (names.isEmpty())
            continue;
        const QByteArray relative = names.join('/');
        QByteArray path = root;
        bool blocked = false;
        for (qsizetype n = 0; n + 1 < names.size() && !blocked; ++n) {
            path += '/' + names[n];
            struct stat item {};
            if (::lstat(path.constData(), &item) == 0)
                blocked = !S_ISDIR(item.st_mode);
            else
                blocked = ::mkdir(path.constData(), 0755) != 0;
        }
        path += '/' + names.last();
        struct stat existing {};
        if (blocked || ::lstat(path.constData(), &existing) == 0)
            continue;
        if (kind & 2) {
            (void)::symlink(content.constData(), path.constData());
            continue;
        }
        if (kind & 4) {
            (void)::mkfifo(path.constData(), 0644);
            continue;
        }
        QFile file(QFile::decodeName(path));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            continue;
        file.close();
        if (kind & 1)
            ::chmod(path.constData(), 0755);
        sources.insert(relative, content);
    }

    const ProjectScanner scanner;
    const ProjectInsights insights = scanner.scan(folder);

    FUZZ_CHECK(QSet<QString>(insights.technologies.begin(), insights.technologies.end()).size()
               == insights.technologies.size());
    if (insights.description)
        FUZZ_CHECK(!insights.description->isEmpty() && graphemeCount(*insights.description) <= 300);

    FUZZ_CHECK(insights.runCommands.size() <= 20 && insights.otherScripts.size() <= 40);
    QSet<QString> runTexts;
    for (const RunCommand &command : insights.runCommands) {
        FUZZ_CHECK(!runTexts.contains(command.command()));
        runTexts.insert(command.command());
    }
    QSet<QString> otherTexts;
    for (const RunCommand &command : insights.otherScripts) {
        FUZZ_CHECK(!runTexts.contains(command.command()) && !otherTexts.contains(command.command()));
        otherTexts.insert(command.command());
    }

    FUZZ_CHECK(insights.openItems.size() <= ProjectScanner::maxOpenItems);
    for (const ProjectInsights::OpenItem &item : insights.openItems) {
        FUZZ_CHECK(item.line >= 1 && !item.text.isEmpty() && graphemeCount(item.text) <= 200);
        FUZZ_CHECK(graphemeCount(item.source) <= 80);
    }

    // The walk's counts, found independently.
    QHash<QString, Counts> expected;
    QHash<QString, qint64> linesOfFile;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const QList<QByteArray> names = it.key().split('/');
        if (!walkReaches(names))
            continue;
        const std::optional<QString> language
            = ProjectScanner::languageOfFileName(decodeUtf8Repairing(names.last(), false));
        if (!language || it->left(ProjectScanner::binaryCheckLength).contains('\0'))
            continue;
        ++expected[*language].files;
        expected[*language].lines += lineCount(*it);
        linesOfFile.insert(decodeUtf8Repairing(it.key(), false), lineCount(*it));
    }
    qsizetype languageTotal = 0;
    for (qsizetype i = 0; i < insights.languages.size(); ++i) {
        const ProjectInsights::Language &language = insights.languages[i];
        FUZZ_CHECK(expected.contains(language.name));
        FUZZ_CHECK(expected[language.name].files == language.files && expected[language.name].lines == language.lines);
        FUZZ_CHECK(i == 0 || insights.languages[i - 1].lines >= language.lines);
        ++languageTotal;
    }
    FUZZ_CHECK(languageTotal == expected.size());
    FUZZ_CHECK(!insights.isPartial);

    FUZZ_CHECK(insights.codeNotes.size() <= ProjectScanner::maxCodeNotes
               && insights.codeNotes.size() <= insights.codeNoteCount);
    for (const ProjectInsights::CodeNote &note : insights.codeNotes) {
        FUZZ_CHECK(note.kind == u"TODO" || note.kind == u"FIXME" || note.kind == u"HACK");
        FUZZ_CHECK(graphemeCount(note.text) <= 200);
        FUZZ_CHECK(linesOfFile.contains(note.file));
        FUZZ_CHECK(note.line >= 1 && note.line <= linesOfFile[note.file]);
    }

    // A subfolder the walk entered adds no files or lines when its own scan is added.
    for (const QString &subfolder : ProjectScanner::subfolders(folder).mid(0, 2)) {
        const ProjectInsights part = scanner.scan(subfolder);
        ProjectFolder extra;
        extra.path = subfolder;
        extra.name = ProjectFolder::directoryName(subfolder);
        const ProjectInsights merged = insights.adding(folder, {{extra, part}});
        FUZZ_CHECK(merged.languages == insights.languages);
        for (const QString &technology : part.technologies)
            FUZZ_CHECK(merged.technologies.contains(technology));
    }
    return 0;
}
