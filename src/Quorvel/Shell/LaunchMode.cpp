#include "Quorvel/Shell/LaunchMode.h"

namespace quorvel {

LaunchMode chooseMode(const QByteArrayList &arguments)
{
    if (arguments.contains(QByteArrayLiteral("--icloud-check")))
        return LaunchMode::iCloudCheck;
    if (arguments.contains(QByteArrayLiteral("--phone-command")))
        return LaunchMode::phoneCommand;
    return LaunchMode::windowed;
}

QByteArrayList rawArguments(int argc, const char *const *argv)
{
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

} // namespace quorvel
