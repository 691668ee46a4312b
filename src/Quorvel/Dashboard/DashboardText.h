#pragma once

#include <QString>

namespace quorvel {

// The text on one line, for rows and tiles that show outside text (commands, commit
// subjects, branch names) in a single line: every line break (`isLineBreak`: LF, VT, FF,
// CR, NEL, U+2028, U+2029) becomes one space, a CR LF pair one space as well. Plain
// labels break at U+2028 as well as at LF, so a text is made one line before it is shown
// or cut. Pure; any thread.
QString lineBreaksAsSpaces(const QString &text);

} // namespace quorvel
