#pragma once

#include "Mermaid/ER/ERModel.h"
#include "Mermaid/Printers.h"

#include <QStringList>

// A parsed ER diagram as one line of text, so that parser tests can compare whole diagrams in
// tables: "LR; A=Alias{int id PK,FK 'note'} B; A ||--o{ B 'places', B |o..|{ C".
// An entity shows its name after "=" when it differs from its id and its rows in braces; a
// relationship shows its ends and cardinalities as the canonical connector and its label quoted.
namespace mermaid::test {

inline QString erMark(ERCardinality cardinality, bool left)
{
    switch (cardinality) {
    case ERCardinality::zeroOrOne:
        return left ? QStringLiteral("|o") : QStringLiteral("o|");
    case ERCardinality::exactlyOne:
        return QStringLiteral("||");
    case ERCardinality::zeroOrMore:
        return left ? QStringLiteral("}o") : QStringLiteral("o{");
    case ERCardinality::oneOrMore:
        return left ? QStringLiteral("}|") : QStringLiteral("|{");
    }
    return {};
}

inline QString summary(const ERDiagramAST &diagram)
{
    QStringList entities;
    for (const QString &id : diagram.entityOrder) {
        const EREntity &entity = diagram.entities.value(id);
        QString text = id;
        if (entity.name != id)
            text += QLatin1Char('=') + entity.name;
        if (!entity.attributes.empty()) {
            QStringList rows;
            for (const ERAttribute &attribute : entity.attributes) {
                QString row = attribute.type + QLatin1Char(' ') + attribute.name;
                if (!attribute.keys.isEmpty())
                    row += QLatin1Char(' ') + attribute.keys.join(QLatin1Char(','));
                if (attribute.comment)
                    row += QStringLiteral(" '") + *attribute.comment + QLatin1Char('\'');
                rows.append(row);
            }
            text += QLatin1Char('{') + rows.join(QStringLiteral(", ")) + QLatin1Char('}');
        }
        entities.append(text);
    }
    QStringList relationships;
    for (const ERRelationship &relationship : diagram.relationships) {
        const QString line
            = relationship.lineStyle == ERLineStyle::identifying ? QStringLiteral("--") : QStringLiteral("..");
        QString text = relationship.lhsID + QLatin1Char(' ') + erMark(relationship.lhsCardinality, true) + line
            + erMark(relationship.rhsCardinality, false) + QLatin1Char(' ') + relationship.rhsID;
        if (relationship.label)
            text += QStringLiteral(" '") + *relationship.label + QLatin1Char('\'');
        relationships.append(text);
    }
    QStringList parts {rawValue(diagram.direction), entities.join(QLatin1Char(' '))};
    if (!relationships.isEmpty())
        parts.append(relationships.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral("; "));
}

} // namespace mermaid::test
