#pragma once

#include <QString>

// Quoting a text as one word of a command line typed into a shell, so that the shell
// hands the program exactly the text, as one argument, whatever it holds (quotes,
// backslashes, `;`, `$(…)`, blanks). Line breaks are quoted too, but a caller that types
// the line into an interactive terminal refuses them before, since the terminal would
// run each line on its own; a NUL cannot be passed as an argument at all.
// Everything here is pure and may be called from any thread.
namespace quorvel {

// The two families of shells whose quoting differs: POSIX shells (sh, dash, bash, zsh,
// ksh) and fish.
enum class ShellFamily { posix, fish };

// POSIX: the text in single quotes, each inner single quote written as '\''.
// fish: the text in single quotes, each backslash written as \\ and each single quote
// as \' (fish reads both as escapes inside single quotes).
// The empty text gives '' in both. A text without single quotes and backslashes is
// quoted alike in both families, so such a word reads the same in either.
QString shellQuoted(const QString &text, ShellFamily family = ShellFamily::posix);

} // namespace quorvel
