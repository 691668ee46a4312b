/*
 * Compiles a German locale into a temporary folder and switches the process to it; any failed step
 * leaves ok() false.
 */
#include "support/DecimalCommaLocale.h"

#include <QProcess>

#include <clocale>

namespace quorvel::test {

DecimalCommaLocale::DecimalCommaLocale()
    : m_previous(std::setlocale(LC_ALL, nullptr))
{
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                     m_folder.path() + QStringLiteral("/de_DE.UTF-8")});
    if (!localedef.waitForFinished(60'000) || localedef.exitStatus() != QProcess::NormalExit
        || localedef.exitCode() != 0)
        return;
    // Must be set before setlocale, which looks there for the compiled locale.
    m_environment.set("LOCPATH", m_folder.path());
    m_ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

DecimalCommaLocale::~DecimalCommaLocale()
{
    // Runs before the members restore LOCPATH and remove the folder.
    std::setlocale(LC_ALL, m_previous.constData());
}

} // namespace quorvel::test
