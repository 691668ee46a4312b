#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The parsed architecture diagram: services (each with an icon and a title), junctions where
// lines meet, groups that box services and other groups, and edges that leave one box at a side
// and enter another at a side. References are kept as written and never validated: an edge end,
// a service's group or a group's parent may name something never declared. Plain values; the maps
// serve look-ups only and every walk that reaches the output follows the order lists.
namespace mermaid {

// The side of a box at which an edge attaches.
enum class ArchSide { L, R, T, B };

// L and R.
bool isHorizontal(ArchSide side);
// "L", "R", "T", "B", and back (exact match only).
QString rawValue(ArchSide side);
std::optional<ArchSide> archSideFromRawValue(const QString &text);

// The picture of a service or group.
enum class ArchIcon { cloud, database, disk, internet, server, generic };

// The case's own name, and back (exact, case-sensitive match only).
QString rawValue(ArchIcon icon);
std::optional<ArchIcon> archIconFromRawValue(const QString &text);

// A service, or a junction: a bare meeting point of lines without icon or title.
struct ArchService {
    QString id;
    // The id when none is written; empty for a junction.
    QString title;
    ArchIcon icon = ArchIcon::generic;
    std::optional<QString> groupID;
    bool isJunction = false;

    friend bool operator==(const ArchService &, const ArchService &) = default;
};

struct ArchGroup {
    QString id;
    // The id when none is written.
    QString title;
    // Kept, never drawn.
    ArchIcon icon = ArchIcon::generic;
    std::optional<QString> parentID;

    friend bool operator==(const ArchGroup &, const ArchGroup &) = default;
};

struct ArchEdgeEnd {
    QString id;
    ArchSide side = ArchSide::L;
    // Written "{group}": the line attaches to the box of the service's group.
    bool viaGroup = false;

    friend bool operator==(const ArchEdgeEnd &, const ArchEdgeEnd &) = default;
};

struct ArchEdge {
    ArchEdgeEnd lhs;
    ArchEdgeEnd rhs;
    bool arrowLhs = false;
    bool arrowRhs = false;

    friend bool operator==(const ArchEdge &, const ArchEdge &) = default;
};

struct ArchitectureAST {
    // Services and junctions; `serviceOrder` holds each key once, in declaration order.
    QHash<QString, ArchService> services;
    QStringList serviceOrder;
    // A group may share its id with a service.
    QHash<QString, ArchGroup> groups;
    QStringList groupOrder;
    // In line order.
    std::vector<ArchEdge> edges;
};

} // namespace mermaid
