#pragma once

#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/Projects/ProjectFolder.h"
#include "QuorvelShared/Projects/ProjectVersion.h"
#include "QuorvelShared/Projects/RunCommand.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace quorvel {

// What a scan of a project folder found: documents, technologies, run commands, languages
// with their file and line counts, open items and code notes; after a merge, what the whole
// project found across its main folder and its extra folders. A plain value: copies are
// independent and may move between threads.
struct ProjectInsights {
    // An unchecked task-list line of the README or a todo file.
    struct OpenItem {
        QString text; // plain text, at most 200 characters
        QString source; // "<label> › <heading>", at most 80 characters
        QString file; // the file's name as the folder lists it
        qint64 line = 0;
        // "TODO.md#12"
        QString id() const;
        friend bool operator==(const OpenItem &, const OpenItem &) = default;
    };

    // A TODO, FIXME or HACK comment in a source file.
    struct CodeNote {
        QString kind; // "TODO", "FIXME" or "HACK"
        QString text; // after the keyword, at most 200 characters, may be empty
        QString file; // relative to the scanned folder, no leading "/"
        qint64 line = 0;
        // "src/app.ts:40"
        QString id() const;
        friend bool operator==(const CodeNote &, const CodeNote &) = default;
    };

    // Source files and lines of one language.
    struct Language {
        QString name;
        qint64 files = 0;
        qint64 lines = 0;
        const QString &id() const { return name; }
        friend bool operator==(const Language &, const Language &) = default;
    };

    // One extra folder of a project and that folder's own scan result.
    using FolderResult = std::pair<ProjectFolder, ProjectInsights>;

    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> readme;
    std::optional<QuorvelFile> file;
    std::optional<ProjectVersion> projectFileVersion;
    QStringList technologies;
    QList<RunCommand> runCommands;
    QList<RunCommand> otherScripts;
    QList<OpenItem> openItems;
    QList<CodeNote> codeNotes;
    qint64 codeNoteCount = 0;
    QList<Language> languages;
    bool isPartial = false;

    qint64 totalLines() const;
    qint64 totalFiles() const;

    // This result (the main folder's, at `mainFolderPath`) merged with the results of extra
    // folders, in the order given: technologies appended without repeats, run commands and
    // other scripts re-made to run in their folder (those refused are dropped), languages
    // summed and sorted by lines (most first, equal counts by name), the partial flag ORed.
    // Documents, open items and code notes stay the main folder's. An extra folder that the
    // main folder's walk already covered (the main folder itself or a folder inside it that
    // the walk enters) adds no files or lines, so nothing is counted twice.
    ProjectInsights adding(const QString &mainFolderPath, const QList<FolderResult> &extras) const;

    friend bool operator==(const ProjectInsights &, const ProjectInsights &) = default;
};

} // namespace quorvel
