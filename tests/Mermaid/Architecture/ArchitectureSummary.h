#pragma once

#include "Mermaid/Architecture/ArchitectureModel.h"
#include "Mermaid/Printers.h"

#include <QStringList>

// A parsed architecture diagram as one line of text, so that parser tests compare whole models
// in tables: "db=Main:database@g +j; [g=Title:cloud^p]; a:R <-- L:b{group}".
// A service shows its title after "=" when it differs from its id, its icon after ":" unless
// generic and its group after "@"; a junction starts with "+". Groups are bracketed, with the
// parent after "^". Edges are written back in their own syntax.
namespace mermaid::test {

inline QString summary(const ArchitectureAST &ast)
{
    QStringList services;
    for (const QString &id : ast.serviceOrder) {
        const ArchService service = ast.services.value(id);
        QString text = (service.isJunction ? QStringLiteral("+") : QString()) + id;
        if (service.title != id && !service.isJunction)
            text += QLatin1Char('=') + service.title;
        if (service.icon != ArchIcon::generic)
            text += QLatin1Char(':') + rawValue(service.icon);
        if (service.groupID)
            text += QLatin1Char('@') + *service.groupID;
        services.append(text);
    }
    QStringList groups;
    for (const QString &id : ast.groupOrder) {
        const ArchGroup group = ast.groups.value(id);
        QString text = QLatin1Char('[') + id;
        if (group.title != id)
            text += QLatin1Char('=') + group.title;
        if (group.icon != ArchIcon::generic)
            text += QLatin1Char(':') + rawValue(group.icon);
        if (group.parentID)
            text += QLatin1Char('^') + *group.parentID;
        groups.append(text + QLatin1Char(']'));
    }
    QStringList edges;
    const QString modifier = QStringLiteral("{group}");
    for (const ArchEdge &edge : ast.edges) {
        edges.append(edge.lhs.id + (edge.lhs.viaGroup ? modifier : QString()) + QLatin1Char(':')
            + rawValue(edge.lhs.side) + QLatin1Char(' ') + (edge.arrowLhs ? QStringLiteral("<") : QString())
            + QStringLiteral("--") + (edge.arrowRhs ? QStringLiteral(">") : QString()) + QLatin1Char(' ')
            + rawValue(edge.rhs.side) + QLatin1Char(':') + edge.rhs.id + (edge.rhs.viaGroup ? modifier : QString()));
    }
    return QStringList {
        services.join(QLatin1Char(' ')), groups.join(QLatin1Char(' ')), edges.join(QStringLiteral(", "))}
        .join(QStringLiteral("; "));
}

} // namespace mermaid::test
