#include "QuorvelShared/Foundation/SystemError.h"

#include <cstring>

namespace quorvel {

QString systemErrorText(int error)
{
    // strerrordesc_np, unlike strerror, neither shares a buffer between threads nor
    // depends on the locale.
    const char *description = strerrordesc_np(error);
    return description ? QString::fromUtf8(description) : QStringLiteral("Error %1").arg(error);
}

} // namespace quorvel
