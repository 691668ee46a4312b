#pragma once

#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Git/GitFileDiff.h"

#include <QString>

#include <optional>

class QPalette;

namespace quorvel {

// One line of a list of changed files: the letter for the kind of change in its colour,
// the file's name, the folder it sits in, and a chevron on rows that open a patch.
struct FileRow {
    QString path;
    QString letter;
    // A named colour; none for the secondary text colour.
    std::optional<NamedColor> tint;
    // The word for the kind of change: the letter's tooltip and the end of the row's
    // accessible label.
    QString help;
    bool showsChevron = true;

    // The row of a changed file: A, M, D or R in green, orange, red or blue.
    static FileRow forDiff(const GitFileDiff &diff);
    // The row of a file that Git does not track yet: "N" in the secondary colour; it opens
    // nothing.
    static FileRow forNewFile(const QString &path);

    // The last component of the path.
    QString name() const;
    // The path without its last component; empty at the top of the repository.
    QString folder() const;
    // The path, ", " and the help.
    QString accessibleLabel() const;
    QColor tintColor(const QPalette &palette) const;

    friend bool operator==(const FileRow &, const FileRow &) = default;
};

} // namespace quorvel
