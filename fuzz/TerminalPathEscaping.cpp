// Pasted file paths escaped for each shell: the typed text never holds a control character
// (nothing the terminal or the line editor would act on), and a path without special
// characters comes back as it was. Input: one choice byte (the shell), then the path.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Terminal/TerminalPaste.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const auto dialect = LoginShell::Dialect(input.number(3));
    const QString path = QString::fromUtf8(input.rest());
    const auto escaped = TerminalPaste::escapedPath(path, dialect);
    if (!escaped) {
        FUZZ_CHECK(dialect == LoginShell::Dialect::plain);
        return 0;
    }
    for (const QChar c : *escaped)
        FUZZ_CHECK(!(c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)));
    bool plain = true;
    for (const QChar c : path)
        plain = plain && (c.isLetterOrNumber() || QStringLiteral("/._-+:@%").contains(c));
    FUZZ_CHECK(!plain || *escaped == path);
    return 0;
}
