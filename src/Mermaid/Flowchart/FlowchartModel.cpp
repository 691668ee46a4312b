/*
 * Converts flow directions and node shapes to their text and back through two name tables. An
 * enumerator's value is its index in the table, and the way back scans for an exact,
 * case-sensitive match and yields nothing for unknown text.
 */
#include "Mermaid/Flowchart/FlowchartModel.h"

namespace mermaid {

namespace {

// The order must follow the enum: rhombus has the value 7 and finds its name at index 7.
constexpr const char *shapeNames[] = {
    "rect",        "roundRect",  "stadium",          "subroutine",        "cylinder",
    "circle",      "doubleCircle", "rhombus",        "hexagon",           "parallelogramFwd",
    "parallelogramBack", "trapezoid", "trapezoidInv", "asymmetric",       "stateStart",
    "stateEnd",    "stateChoice", "stateForkJoin",   "note",
};

constexpr const char *directionNames[] = {"TB", "BT", "LR", "RL"};

} // namespace

QString rawValue(FlowDirection direction)
{
    return QString::fromLatin1(directionNames[static_cast<int>(direction)]);
}

std::optional<FlowDirection> flowDirectionFromRawValue(const QString &text)
{
    // The bound must grow with directionNames.
    for (int i = 0; i < 4; ++i) {
        if (text == QLatin1String(directionNames[i]))
            return static_cast<FlowDirection>(i);
    }
    return std::nullopt;
}

QString rawValue(FlowNodeShape shape)
{
    return QString::fromLatin1(shapeNames[static_cast<int>(shape)]);
}

std::optional<FlowNodeShape> flowNodeShapeFromRawValue(const QString &text)
{
    for (int i = 0; i < int(std::size(shapeNames)); ++i) {
        if (text == QLatin1String(shapeNames[i]))
            return static_cast<FlowNodeShape>(i);
    }
    return std::nullopt;
}

} // namespace mermaid
