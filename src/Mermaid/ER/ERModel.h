#pragma once

#include "Mermaid/Flowchart/FlowchartModel.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The parsed entity-relationship diagram: entities with their attribute rows and the
// relationships between them, each end with a crow's-foot cardinality. Plain values; the map
// serves look-ups only and every walk that reaches the output follows `entityOrder`.
namespace mermaid {

enum class ERCardinality { zeroOrOne, exactlyOne, zeroOrMore, oneOrMore };

// Identifying relationships are written with "-", non-identifying ones with ".".
enum class ERLineStyle { identifying, nonIdentifying };

// One row of an entity table.
struct ERAttribute {
    QString type;
    QString name;
    // "PK", "FK" or "UK" in the order written; a mark written twice stands twice.
    QStringList keys;
    std::optional<QString> comment;

    friend bool operator==(const ERAttribute &, const ERAttribute &) = default;
};

struct EREntity {
    QString id;
    // The alias when one was given, else the id; an empty alias leaves it empty, and the
    // drawing then shows the id.
    QString name;
    std::vector<ERAttribute> attributes;

    friend bool operator==(const EREntity &, const EREntity &) = default;
};

struct ERRelationship {
    QString lhsID;
    QString rhsID;
    ERCardinality lhsCardinality = ERCardinality::exactlyOne;
    ERCardinality rhsCardinality = ERCardinality::exactlyOne;
    ERLineStyle lineStyle = ERLineStyle::identifying;
    // Never empty: an empty label is absent.
    std::optional<QString> label;

    friend bool operator==(const ERRelationship &, const ERRelationship &) = default;
};

struct ERDiagramAST {
    FlowDirection direction = FlowDirection::TB;
    QHash<QString, EREntity> entities;
    // Ids in order of first mention, by a declaration or by either end of a relationship; each
    // once, each with its entry in `entities`.
    QStringList entityOrder;
    std::vector<ERRelationship> relationships;
};

} // namespace mermaid
