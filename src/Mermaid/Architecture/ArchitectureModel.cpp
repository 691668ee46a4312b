/*
 * Converts sides and icons to their text forms and back. The reverse look-ups compare against
 * rawValue itself, so both directions use one spelling.
 */
#include "Mermaid/Architecture/ArchitectureModel.h"

namespace mermaid {

bool isHorizontal(ArchSide side)
{
    return side == ArchSide::L || side == ArchSide::R;
}

QString rawValue(ArchSide side)
{
    switch (side) {
    case ArchSide::L:
        return QStringLiteral("L");
    case ArchSide::R:
        return QStringLiteral("R");
    case ArchSide::T:
        return QStringLiteral("T");
    case ArchSide::B:
        return QStringLiteral("B");
    }
    // Reached only by a value outside the enumeration, which yields an empty string.
    return {};
}

std::optional<ArchSide> archSideFromRawValue(const QString &text)
{
    // A new side must be added to this list as well as to rawValue, or its text will not be
    // recognised.
    for (ArchSide side : {ArchSide::L, ArchSide::R, ArchSide::T, ArchSide::B}) {
        if (rawValue(side) == text)
            return side;
    }
    return std::nullopt;
}

QString rawValue(ArchIcon icon)
{
    switch (icon) {
    case ArchIcon::cloud:
        return QStringLiteral("cloud");
    case ArchIcon::database:
        return QStringLiteral("database");
    case ArchIcon::disk:
        return QStringLiteral("disk");
    case ArchIcon::internet:
        return QStringLiteral("internet");
    case ArchIcon::server:
        return QStringLiteral("server");
    case ArchIcon::generic:
        return QStringLiteral("generic");
    }
    return {};
}

std::optional<ArchIcon> archIconFromRawValue(const QString &text)
{
    // Tries each listed icon in turn; unmatched text gives no value instead of falling back to
    // generic, which only its own name yields.
    for (ArchIcon icon : {ArchIcon::cloud, ArchIcon::database, ArchIcon::disk, ArchIcon::internet, ArchIcon::server,
             ArchIcon::generic}) {
        if (rawValue(icon) == text)
            return icon;
    }
    return std::nullopt;
}

} // namespace mermaid
