#pragma once

#include "support/EnvironmentGuard.h"
#include "support/TempDir.h"

#include <QByteArray>

namespace quorvel::test {

// Switches the whole process (setlocale LC_ALL) to German, whose numbers write their fraction
// after a comma, for the guard's lifetime, and back afterwards. The locale is compiled with
// localedef into a temporary LOCPATH, so the test needs no locale generated on the machine.
// ok() says whether the switch took; a test asserts it. Not thread-safe.
class DecimalCommaLocale {
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();
    DecimalCommaLocale(const DecimalCommaLocale &) = delete;
    DecimalCommaLocale &operator=(const DecimalCommaLocale &) = delete;

    bool ok() const { return m_ok; }

private:
    TempDir m_folder;
    EnvironmentGuard m_environment;
    QByteArray m_previous;
    bool m_ok = false;
};

} // namespace quorvel::test
