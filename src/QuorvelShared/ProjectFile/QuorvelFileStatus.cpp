// The status writer and the setup prompt of QuorvelFile.
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/ProjectFile/ProjectFileEdits.h"
#include "QuorvelShared/ProjectFile/ProjectFileText.h"

namespace quorvel {

using namespace projectfile;

namespace {

// The key line rewritten with `value`, keeping the key's spelling, the gaps around the old
// value (white space the reader trims), a trailing comment and a trailing carriage return.
QString rewrittenStatusLine(const QString &line, const QString &value)
{
    // The line has passed isStatusKeyLine, so it has a colon. Set to active, "status:  idea  #
    // x\r" splits into the value part "  idea " and the suffix " # x\r" and comes out as "status:
    // active  # x\r". A bare "status:" has no gap to keep and gets one space.
    const qsizetype colon = line.indexOf(u':');
    const QString rest = line.mid(colon + 1);
    QString valuePart = rest;
    QString suffix;
    const qsizetype comment = rest.indexOf(u" #");
    if (comment >= 0) {
        valuePart = rest.left(comment);
        suffix = rest.mid(comment);
    } else if (rest.endsWith(u'\r')) {
        valuePart = rest.chopped(1);
        suffix = QStringLiteral("\r");
    }
    qsizetype leading = 0;
    while (leading < valuePart.size() && isTrimSpace(valuePart[leading].unicode()))
        ++leading;
    const QString leadingGap = leading > 0 ? valuePart.left(leading) : QStringLiteral(" ");
    qsizetype trailingStart = valuePart.size();
    // Stopping at `leading` keeps the blanks of an empty value from counting twice, as leading and
    // as trailing gap.
    while (trailingStart > leading && isTrimSpace(valuePart[trailingStart - 1].unicode()))
        --trailingStart;
    const QString trailingGap = valuePart.mid(trailingStart);
    return line.left(colon + 1) + leadingGap + value + trailingGap + suffix;
}

// Compares the whole key, trimmed and in lower case: " Status : idea" matches, "status-note: x"
// and a line without a colon don't.
bool isStatusKeyLine(const QString &line)
{
    const qsizetype colon = line.indexOf(u':');
    return colon >= 0 && trimmed(line.left(colon)).toLower() == u"status";
}

} // namespace

// Puts a new front matter block on top, rewrites the last status line, or inserts one. Whether the
// result reads as meant is left to statusReadsBack.
std::optional<QString> projectfile::settingStatus(ProjectStatus status, const QString &text)
{
    QStringList lines = splitAtLineFeeds(text);
    const QString ending = lines.size() >= 2 ? lineEnding(lines) : QString();
    const QString value = quorvel::rawValue(status);

    // The front matter as the reader finds it, over its lines.
    const SplitText split(lines);
    // Positions from here on count pieces, and one line can hold several of them, so each must go
    // through lineOf before it indexes `lines`.
    const std::optional<qsizetype> closing = frontMatterEnd(split.pieces());
    if (!closing) {
        // The last entry is a blank line between the block and the old text, which follows
        // unchanged: "# A" set to active becomes ---, quorvel: 1, status: active, ---, a blank
        // line, # A.
        const QStringList block{u"---"_qs + ending, u"quorvel: 1"_qs + ending,
                                u"status: "_qs + value + ending, u"---"_qs + ending, ending};
        return (block + lines).join(u'\n');
    }

    // The reader lets a later status line overwrite an earlier one, so the line it
    // honours, and the one to rewrite, is the last.
    std::optional<qsizetype> statusLine;
    std::optional<qsizetype> markerLine;
    // Piece 0 is the opening "---", so the keys start at 1. The marker keeps its first match, the
    // status its last.
    for (qsizetype piece = 1; piece < *closing; ++piece) {
        const QString &line = split.pieces()[piece];
        if (isStatusKeyLine(line))
            statusLine = piece;
        if (!markerLine && trimmed(line).toLower().startsWith(u"quorvel:"))
            markerLine = piece;
    }
    if (statusLine) {
        // A status line that shares its line with other text cannot be rewritten alone.
        if (!split.isAlone(*statusLine))
            return std::nullopt;
        const qsizetype index = split.lineOf(*statusLine);
        lines[index] = rewrittenStatusLine(lines[index], value);
    } else {
        // Inserted after the marker line, or after the opening "---"; either must be alone
        // on its line, or the new line would land after what else that line holds.
        const qsizetype after = markerLine && split.isAlone(*markerLine) ? *markerLine : 0;
        if (!split.isAlone(after))
            return std::nullopt;
        // With "---", "quorvel: 1", "name: A", "---" the new line goes in at index 2, before the
        // name. A marker that is missing or shares its line makes `after` 0, and the status then
        // becomes the first key.
        lines.insert(split.lineOf(after) + 1, u"status: "_qs + value + ending);
    }
    return lines.join(u'\n');
}

// Lets the two readings differ in the status alone, so an edit that disturbed another compared
// value, or whose status isn't the one the reader honours, fails.
bool projectfile::statusReadsBack(const QString &before, const QString &after, ProjectStatus status)
{
    QuorvelFile expected = readWithoutBounds(before);
    expected.status = status;
    return readWithoutBounds(after) == expected;
}

// Hands out a changed text only when it passes the read-back; nothing means there is no new text
// to save.
std::optional<QString> QuorvelFile::settingStatus(ProjectStatus status, const QString &text)
{
    std::optional<QString> changed = projectfile::settingStatus(status, text);
    if (!changed || !statusReadsBack(text, *changed, status))
        return std::nullopt;
    return changed;
}

QString QuorvelFile::setupPrompt(bool onlyOnThisComputer)
{
    // The keys, status words and section names are written out by hand here, so a change to what
    // the reader accepts has to be repeated in this text.
    QStringList pieces{
        u"Set up QUORVEL.md, the status file the Quorvel app reads for this project."_qs,
        u"Create QUORVEL.md in the project root."_qs,
        u"Start with a front matter block between two --- lines with these keys:"_qs,
        u"quorvel: 1;"_qs,
        u"name: the name of the app or product as users see it, only if it differs from the folder name;"_qs,
        u"status: one of idea, planning, active, paused, shipped, archived;"_qs,
        u"version: the latest released version, only if there is one;"_qs,
        u"next-version: the version being worked on, only if known;"_qs,
        u"priority: high, normal, or low."_qs,
        u"Then add these sections: ## Now (tasks in progress), ## Next (upcoming tasks, most important first),"_qs,
        u"## Blocked (what is waiting, and on what), and ## Done (finished tasks)."_qs,
        u"Write each task as one short checklist line: - [ ] when open, - [x] when done."_qs,
        u"Reminders, when there are any, go in a ## Reminders section just above ## Now, one line each: - YYYY-MM-DD HH:MM text, in local 24-hour time."_qs,
        u"If the project can be run from the terminal, add a ## Run section with one line for each way to run it,"_qs,
        u"run from the project folder: - a short name, a colon, then the command in backticks."_qs,
        u"List the main way first, and only commands that work, such as a build script followed by opening the app it builds."_qs,
        u"Fill it in from the README, TODO and roadmap files, git log, git tags, and the code. Do not invent work."_qs,
    };
    // The first branch states that Git already ignores both files, so that has to be true before
    // this prompt is used.
    if (onlyOnThisComputer) {
        pieces << u"This repository belongs to someone else, such as a client, so these files stay only on this computer: Git already ignores QUORVEL.md and CLAUDE.local.md here."_qs
               << u"Do not change CLAUDE.md, .gitignore, or any other file in the repository."_qs
               << u"Then add a short section to CLAUDE.local.md (create it if it is missing) that tells Claude to keep QUORVEL.md up to date:"_qs;
    } else {
        pieces << u"Then add a short section to CLAUDE.md (create it if it is missing) that tells Claude to keep QUORVEL.md up to date:"_qs;
    }
    pieces << u"move a task to Now when starting it, check it off and move it to Done when finished,"_qs
           << u"add it to Blocked when stuck, and update version when a release ships."_qs;
    // Single spaces make the prompt one line without breaks, so each piece brings its own
    // punctuation.
    return pieces.join(u' ');
}

const QString &QuorvelFile::setupPrompt()
{
    // Built on the first call and kept, so the returned reference stays valid after the call.
    static const QString prompt = setupPrompt(false);
    return prompt;
}

} // namespace quorvel
