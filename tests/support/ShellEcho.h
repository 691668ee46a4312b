#pragma once

#include <QString>

namespace quorvel::test {

// The argument as `<shell> -c` reads it from a command line: the shell runs
// `printf '%s\0' <argument>`, so each word it makes ends in a NUL. A command line that
// makes exactly one word gives that word; any other count gives a text starting with
// "<", naming the words, which no expected argument equals. A shell that cannot be
// started or fails gives a text starting with "<failed", so a missing shell fails the
// test instead of skipping it.
QString echoedBy(const QString &shell, const QString &argument);

} // namespace quorvel::test
