#pragma once

#include <exception>
#include <string>

namespace mermaid::layered {

// The one error type of the layout module. Graph operations throw it; the phases pass it on unchanged.
class GraphError : public std::exception {
public:
    enum class Kind {
        cycleDetected,
        namedEdgeOnNonMultigraph,
        parentOnNonCompound,
        intersectionAtRectangleCenter,
        // A layout produced a coordinate or size that is not a finite number.
        nonFiniteCoordinate,
    };

    static GraphError cycleDetected(std::string parent, std::string child);
    static GraphError namedEdgeOnNonMultigraph();
    static GraphError parentOnNonCompound();
    static GraphError intersectionAtRectangleCenter();
    static GraphError nonFiniteCoordinate();

    Kind kind() const { return m_kind; }
    // Only set for cycleDetected.
    const std::string &parent() const { return m_parent; }
    const std::string &child() const { return m_child; }

    const std::string &description() const { return m_description; }
    const char *what() const noexcept override { return m_description.c_str(); }

    friend bool operator==(const GraphError &a, const GraphError &b)
    {
        return a.m_kind == b.m_kind && a.m_parent == b.m_parent && a.m_child == b.m_child;
    }

private:
    GraphError(Kind kind, std::string parent, std::string child);

    Kind m_kind;
    std::string m_parent;
    std::string m_child;
    std::string m_description;
};

} // namespace mermaid::layered
