#pragma once

#include "Quorvel/Style/Style.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/Projects/Project.h"

#include <QString>

#include <array>

namespace quorvel {

// One task on the Board: its project, the section it stands in, the parsed task line and
// the project's card colour. The columns and the card view share it; the card's identity
// in lists is `id()`, which a task loses when it moves. Plain value; any thread.
struct BoardCard {
    Project project;
    QuorvelFile::Section section = QuorvelFile::Section::next;
    QuorvelFile::Item item;
    NamedColor tint = NamedColor::blue;

    // The project's upper-case UUID, "|", the section's raw value, "|", the line number:
    // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|next|12". A file line holds at most one task,
    // so no two cards on the Board share it.
    QString id() const;
    // The same, with the project's UUID text already made (lists of many cards of a few
    // projects make it once per project).
    QString id(const QString &projectIDText) const;

    // The sections in the Board's order (its columns and the "Move to" entries): Next, Now,
    // Blocked, Done, not the file's order.
    static constexpr std::array<QuorvelFile::Section, 4> sections {QuorvelFile::Section::next,
        QuorvelFile::Section::now, QuorvelFile::Section::blocked, QuorvelFile::Section::done};
    // The name the Board shows for a section: its raw value with the first letter upper-cased
    // ("Now", "Blocked").
    static QString sectionTitle(QuorvelFile::Section section);

    friend bool operator==(const BoardCard &, const BoardCard &) = default;
};

} // namespace quorvel
