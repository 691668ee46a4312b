/*
 * Flattens a sequence model into one line of text, so that a table row can compare a whole diagram
 * with a single string. The overload for the AST is the entry point: it writes the header and the
 * actors itself and hands the statements to the list overload. That one calls the single-statement
 * overload for each element, which goes back to the list overload for the body of a loop, an opt
 * or a branch, so nesting depth in the model becomes bracket depth in the text.
 */
#pragma once

#include "Mermaid/Sequence/SequenceModel.h"

#include <QStringList>

// A compact text of a sequence model for table tests: "autonumber; " when set, the actors
// ("A", "A=Alice" when the label differs, ":actor" for actors, "''" for an empty id), then the
// statements, groups with their bodies in brackets.
namespace mermaid::test {

inline QString sequenceSummaryID(const QString &id)
{
    return id.isEmpty() ? QStringLiteral("''") : id;
}

// Declared ahead because the branch and statement functions below call it for nested bodies, while
// its own definition needs the statement overload.
inline QString sequenceSummary(const std::vector<SequenceStatement> &statements);

inline QString sequenceSummaryBranches(const QString &keyword, const std::vector<SequenceBranch> &branches)
{
    QStringList parts;
    // Two branches x and y with empty bodies under "alt" give "alt 'x' [] | 'y' []".
    for (const SequenceBranch &branch : branches)
        parts.append(
            QLatin1Char('\'') + branch.label + QStringLiteral("' [") + sequenceSummary(branch.body) + QLatin1Char(']'));
    return keyword + QLatin1Char(' ') + parts.join(QStringLiteral(" | "));
}

inline QString sequenceSummary(const SequenceStatement &statement)
{
    // Indexed by the numeric value of the message head, so the order must follow that enum, and a
    // new enumerator needs an entry here or the lookup reads past the array.
    static const char *const heads[] = {"open", "solid", "cross", "async"};
    if (const auto *message = std::get_if<SequenceMessage>(&statement.value)) {
        QString text = sequenceSummaryID(message->fromID) + QLatin1Char('>') + sequenceSummaryID(message->toID)
            + QLatin1Char(' ')
            + (message->arrow == SequenceArrow::solid ? QStringLiteral("solid") : QStringLiteral("dashed"))
            + QLatin1Char('/') + QLatin1String(heads[int(message->head)]);
        // An empty text leaves out the quotes as well, so a plain message ends after its head, as
        // in "A>B solid/open".
        if (!message->text.isEmpty())
            text += QStringLiteral(" '") + message->text + QLatin1Char('\'');
        if (message->activates)
            text += QStringLiteral(" +");
        if (message->deactivates)
            text += QStringLiteral(" -");
        return text;
    }
    if (const auto *activate = std::get_if<SequenceActivate>(&statement.value))
        return QStringLiteral("activate ") + sequenceSummaryID(activate->id);
    if (const auto *deactivate = std::get_if<SequenceDeactivate>(&statement.value))
        return QStringLiteral("deactivate ") + sequenceSummaryID(deactivate->id);
    if (const auto *note = std::get_if<SequenceNote>(&statement.value)) {
        // Indexed by the placement kind, with the same tie to the enum's order as the heads above.
        static const char *const kinds[] = {"left", "right", "over"};
        QStringList ids;
        for (const QString &id : note->placement.ids)
            ids.append(sequenceSummaryID(id));
        return QStringLiteral("note ") + QLatin1String(kinds[int(note->placement.kind)]) + QLatin1Char(' ')
            + ids.join(QLatin1Char(',')) + QStringLiteral(" '") + note->text + QLatin1Char('\'');
    }
    if (const auto *loop = std::get_if<SequenceLoop>(&statement.value))
        return QStringLiteral("loop '") + loop->label + QStringLiteral("' [") + sequenceSummary(loop->body)
            + QLatin1Char(']');
    if (const auto *opt = std::get_if<SequenceOpt>(&statement.value))
        return QStringLiteral("opt '") + opt->label + QStringLiteral("' [") + sequenceSummary(opt->body)
            + QLatin1Char(']');
    if (const auto *alt = std::get_if<SequenceAlt>(&statement.value))
        return sequenceSummaryBranches(QStringLiteral("alt"), alt->branches);
    // Whatever was not matched above must be a par: std::get throws std::bad_variant_access for
    // another alternative, so a new statement type needs its own branch before this line.
    return sequenceSummaryBranches(QStringLiteral("par"), std::get<SequencePar>(statement.value).branches);
}

inline QString sequenceSummary(const std::vector<SequenceStatement> &statements)
{
    QStringList parts;
    for (const SequenceStatement &statement : statements)
        parts.append(sequenceSummary(statement));
    return parts.join(QStringLiteral(", "));
}

// Both separators are written even when a section is empty, so a model with no actors and no
// statements gives "; ".
inline QString sequenceSummary(const SequenceAST &ast)
{
    QStringList actors;
    for (const SequenceActor &actor : ast.actors) {
        QString text = sequenceSummaryID(actor.id);
        if (actor.label != actor.id)
            text += QLatin1Char('=') + actor.label;
        if (actor.kind == SequenceActorKind::actor)
            text += QStringLiteral(":actor");
        actors.append(text);
    }
    return (ast.autonumber ? QStringLiteral("autonumber; ") : QString()) + actors.join(QLatin1Char(' '))
        + QStringLiteral("; ") + sequenceSummary(ast.statements);
}

} // namespace mermaid::test
