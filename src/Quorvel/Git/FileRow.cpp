/*
 * Turns a changed or untracked file into the letter, colour and words of its row, and splits its
 * path at the last slash for display.
 */
#include "Quorvel/Git/FileRow.h"

#include <QPalette>

namespace quorvel {

FileRow FileRow::forDiff(const GitFileDiff &diff)
{
    switch (diff.change) {
    case GitCommitFile::Change::added:
        return {diff.path, QStringLiteral("A"), NamedColor::green, QStringLiteral("Added"), true};
    case GitCommitFile::Change::modified:
        // Leaves the switch for the return below, which also serves as the result for any value
        // without a case.
        break;
    case GitCommitFile::Change::deleted:
        return {diff.path, QStringLiteral("D"), NamedColor::red, QStringLiteral("Deleted"), true};
    case GitCommitFile::Change::renamed:
        return {diff.path, QStringLiteral("R"), NamedColor::blue, QStringLiteral("Renamed"), true};
    }
    return {diff.path, QStringLiteral("M"), NamedColor::orange, QStringLiteral("Modified"), true};
}

FileRow FileRow::forNewFile(const QString &path)
{
    return {path, QStringLiteral("N"), std::nullopt, QStringLiteral("Not added to Git yet"), false};
}

// "src/app/main.cpp" gives "main.cpp" here and "src/app" from folder(); a path without a slash is
// all name and no folder.
QString FileRow::name() const
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString FileRow::folder() const
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

QString FileRow::accessibleLabel() const
{
    return path + QStringLiteral(", ") + help;
}

// Scales the colour's own alpha, so one that is already translucent stays so in proportion.
QColor FileRow::tintColor(const QPalette &palette) const
{
    QColor color = tint ? namedColor(*tint, palette) : secondaryTextColor(palette);
    color.setAlphaF(color.alphaF() * 0.85f);
    return color;
}

} // namespace quorvel
