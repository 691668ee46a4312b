/*
 * Picks the launch mode by looking for whole switches in a fixed order, and holds the usage text
 * and the copy of main()'s arguments that the choice is made from.
 */
#include "Quorvel/Shell/LaunchMode.h"

namespace quorvel {

LaunchMode chooseMode(const QByteArrayList &arguments)
{
    // The order of these tests is the precedence; the position on the command line plays no part.
    // "--help --phone-command" therefore gives phoneCommand.
    if (arguments.contains(QByteArrayLiteral("--icloud-check")))
        return LaunchMode::iCloudCheck;
    if (arguments.contains(QByteArrayLiteral("--phone-command")))
        return LaunchMode::phoneCommand;
    if (arguments.contains(QByteArrayLiteral("--version")))
        return LaunchMode::version;
    if (arguments.contains(QByteArrayLiteral("--help")) || arguments.contains(QByteArrayLiteral("-h")))
        return LaunchMode::help;
    return LaunchMode::windowed;
}

QByteArray commandLineUsage()
{
    return QByteArrayLiteral("Usage: quorvel                    opens the window (or brings a running Quorvel to the front)\n"
                             "       quorvel --icloud-check     tests the sync folder and the keyring\n"
                             "       quorvel --phone-command …  plays the other device's part once "
                             "(quorvel --phone-command for its usage)\n"
                             "       quorvel --version          prints the version\n"
                             "       quorvel --help             prints this text\n"
                             "QUORVEL_DATA_DIR names the folder of Quorvel's own files "
                             "(~/.local/share/Quorvel when unset).\n");
}

QByteArrayList rawArguments(int argc, const char *const *argv)
{
    QByteArrayList arguments;
    // QByteArray copies the characters, so the list doesn't depend on argv afterwards. With argc 0
    // it is empty, which chooseMode() reads as windowed.
    for (int i = 0; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

} // namespace quorvel
