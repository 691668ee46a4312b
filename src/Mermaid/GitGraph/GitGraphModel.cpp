/*
 * Converts directions to their texts and back; reading compares against rawValue, so each spelling
 * is written in one place for both ways.
 */
#include "Mermaid/GitGraph/GitGraphModel.h"

namespace mermaid {

QString rawValue(GitGraphDirection direction)
{
    switch (direction) {
    case GitGraphDirection::LR:
        return QStringLiteral("LR");
    case GitGraphDirection::TB:
        return QStringLiteral("TB");
    case GitGraphDirection::BT:
        return QStringLiteral("BT");
    }
    // Reached only by a value outside the enum.
    return QStringLiteral("LR");
}

std::optional<GitGraphDirection> gitGraphDirectionFromRawValue(const QString &text)
{
    for (const GitGraphDirection direction : {GitGraphDirection::LR, GitGraphDirection::TB, GitGraphDirection::BT}) {
        if (text == rawValue(direction))
            return direction;
    }
    return std::nullopt;
}

} // namespace mermaid
