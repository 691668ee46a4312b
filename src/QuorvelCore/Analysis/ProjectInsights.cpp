/*
 * Combines scan results and derives sums and ids from them. adding() works on a copy of the main
 * folder's result and folds each extra folder into it, asking ProjectScanner::walkEnters whether
 * that folder's source files are already in the main counts. Neither the receiver nor the extras
 * are changed.
 */
#include "QuorvelCore/Analysis/ProjectInsights.h"

#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QHash>

#include <algorithm>

namespace quorvel {

// The id holds the line number, so a line inserted above an item changes its id.
QString ProjectInsights::OpenItem::id() const
{
    return file + u'#' + QString::number(line);
}

// scanCode keeps at most one note per line, so file and line identify a note within one scan.
QString ProjectInsights::CodeNote::id() const
{
    return file + u':' + QString::number(line);
}

qint64 ProjectInsights::totalLines() const
{
    qint64 sum = 0;
    for (const Language &language : languages)
        sum += language.lines;
    return sum;
}

qint64 ProjectInsights::totalFiles() const
{
    qint64 sum = 0;
    for (const Language &language : languages)
        sum += language.files;
    return sum;
}

ProjectInsights ProjectInsights::adding(const QString &mainFolderPath, const QList<FolderResult> &extras) const
{
    ProjectInsights merged = *this;
    // Maps a language name to its position in merged.languages. The positions hold because the
    // loop below only appends; sorting has to wait until all extras are in.
    QHash<QString, qsizetype> languageIndex;
    for (qsizetype i = 0; i < merged.languages.size(); ++i)
        languageIndex.insert(merged.languages[i].name, i);

    const auto appendInFolder
        = [](QList<RunCommand> &into, const QList<RunCommand> &commands, const ProjectFolder &folder) {
              for (const RunCommand &command : commands) {
                  if (auto copy = command.inFolder(folder.name, folder.path))
                      into.append(std::move(*copy));
              }
          };

    for (const auto &[folder, insights] : extras) {
        for (const QString &technology : insights.technologies) {
            if (!merged.technologies.contains(technology))
                merged.technologies.append(technology);
        }
        appendInFolder(merged.runCommands, insights.runCommands, folder);
        appendInFolder(merged.otherScripts, insights.otherScripts, folder);
        // With main folder "/w/app", an extra "/w/app/lib" is normally covered already and adds no
        // counts, while "/w/lib" lies outside and "/w/app/build/x" lies below a skipped name, so
        // both add theirs.
        if (!ProjectScanner::walkEnters(mainFolderPath, folder.path)) {
            for (const Language &language : insights.languages) {
                const auto found = languageIndex.constFind(language.name);
                if (found == languageIndex.constEnd()) {
                    // The size before the append is the index the new language gets, so this
                    // insert must come first.
                    languageIndex.insert(language.name, merged.languages.size());
                    merged.languages.append(language);
                } else {
                    merged.languages[*found].files += language.files;
                    merged.languages[*found].lines += language.lines;
                }
            }
        }
        merged.isPartial = merged.isPartial || insights.isPartial;
    }

    std::stable_sort(merged.languages.begin(), merged.languages.end(), [](const Language &a, const Language &b) {
        if (a.lines != b.lines)
            return a.lines > b.lines;
        return composedCodePointLess(a.name, b.name);
    });
    return merged;
}

} // namespace quorvel
