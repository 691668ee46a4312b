#pragma once

#include "Mermaid/Flowchart/FlowchartModel.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The parsed model of a class diagram: classes in order of first mention with their display names,
// annotations, members and methods, and the relations between them with a marker at each end.
// Plain values; any thread.
namespace mermaid {

// The marker drawn at one end of a relation.
enum class ClassRelationKind {
    extends, // hollow triangle
    composition, // filled diamond
    aggregation, // hollow diamond
    association, // open arrow head
    none,
};

enum class ClassLineStyle { solid, dashed };

// One line of a class box.
struct ClassMember {
    // Trimmed, with generics already shown in angle brackets.
    QString text;
    // True when the text holds "(".
    bool isMethod = false;

    friend bool operator==(const ClassMember &, const ClassMember &) = default;
};

struct ClassDef {
    // What relations and member statements refer to.
    QString id;
    // The id unless a label or a generic parameter gave another name; may be empty.
    QString name;
    // The text between "<<" and ">>", possibly empty.
    std::optional<QString> annotation;
    std::vector<ClassMember> members;
    std::vector<ClassMember> methods;

    friend bool operator==(const ClassDef &, const ClassDef &) = default;
};

struct ClassRelation {
    // The classes left and right of the connector.
    QString id1;
    QString id2;
    // The marker at id1's end and at id2's end.
    ClassRelationKind startKind = ClassRelationKind::none;
    ClassRelationKind endKind = ClassRelationKind::none;
    ClassLineStyle lineStyle = ClassLineStyle::solid;
    // Never empty when present.
    std::optional<QString> label;
    // The quoted cardinalities next to id1 and id2, without their quotes.
    std::optional<QString> startCardinality;
    std::optional<QString> endCardinality;

    friend bool operator==(const ClassRelation &, const ClassRelation &) = default;
};

struct ClassDiagramAST {
    FlowDirection direction = FlowDirection::TB;
    QHash<QString, ClassDef> classes;
    // Every id of `classes` once, in order of first mention.
    QStringList classOrder;
    std::vector<ClassRelation> relations;
};

} // namespace mermaid
