/*
 * Builds the layout module's errors: static factories pick the kind, and the private constructor
 * they share composes the message once, so that what() can return a stored string and stay
 * noexcept.
 */
#include "MermaidLayered/Graph/GraphError.h"

#include <utility>

namespace mermaid::layered {

GraphError::GraphError(Kind kind, std::string parent, std::string child)
    : m_kind(kind)
    , m_parent(std::move(parent))
    , m_child(std::move(child))
{
    // The text reads the members, since the parameters have been moved from by now. There is no
    // default case: a new Kind without a case here would leave its description empty.
    switch (m_kind) {
    case Kind::cycleDetected:
        m_description = "Setting " + m_parent + " as parent of " + m_child + " would create a cycle";
        break;
    case Kind::namedEdgeOnNonMultigraph:
        m_description = "Cannot set a named edge when isMultigraph = false";
        break;
    case Kind::parentOnNonCompound:
        m_description = "Cannot set parent in a non-compound graph";
        break;
    case Kind::intersectionAtRectangleCenter:
        m_description = "Not possible to find intersection inside of the rectangle";
        break;
    case Kind::nonFiniteCoordinate:
        m_description = "The layout produced a coordinate that is not a finite number";
        break;
    }
}

GraphError GraphError::cycleDetected(std::string parent, std::string child)
{
    return GraphError(Kind::cycleDetected, std::move(parent), std::move(child));
}

GraphError GraphError::namedEdgeOnNonMultigraph()
{
    // Empty names keep operator== true for two errors of this kind.
    return GraphError(Kind::namedEdgeOnNonMultigraph, {}, {});
}

GraphError GraphError::parentOnNonCompound()
{
    return GraphError(Kind::parentOnNonCompound, {}, {});
}

GraphError GraphError::intersectionAtRectangleCenter()
{
    return GraphError(Kind::intersectionAtRectangleCenter, {}, {});
}

GraphError GraphError::nonFiniteCoordinate()
{
    return GraphError(Kind::nonFiniteCoordinate, {}, {});
}

} // namespace mermaid::layered
