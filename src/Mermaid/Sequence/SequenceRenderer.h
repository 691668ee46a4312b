#pragma once

#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/Theme.h"
#include "Mermaid/Sequence/SequenceModel.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Draws a sequence diagram straight from its model: actor columns in actor order, one row per
// message or note in statement order, group frames around the rows they hold, activation bars on
// the lifelines, and the actor boxes above and below. No graph layout is involved. Pure; any
// thread.
namespace mermaid::SequenceRenderer {

// A message placed on its row.
struct LMessage {
    SequenceMessage message;
    // The top of its row.
    double y = 0;
    // Present when numbering is on.
    std::optional<int> number;
    double textHeight = 0;
    bool isSelf = false;
};

struct LNote {
    SequenceNote note;
    double y = 0;
    double height = 0;
    QSizeF textSize;
};

struct LActivation {
    QString actorID;
    double startY = 0;
    double endY = 0;
};

enum class GroupKind { loop, opt, alt, par };

struct LGroup {
    GroupKind kind = GroupKind::loop;
    // The loop or opt label, or the first branch's.
    QString label;
    // The labels of the second and later branches.
    QStringList sectionLabels;
    double top = 0;
    double bottom = 0;
    // Where one branch ends and the next begins.
    std::vector<double> dividerYs;
};

// Every place the drawing needs, in the order the rows were walked: groups inner before outer,
// activations in closing order and then the ones left open.
struct Layout {
    QHash<QString, double> actorWidth;
    QHash<QString, double> x;
    double boxHeight = 0;
    double bottomY = 0;
    QSizeF size;
    std::vector<LMessage> messages;
    std::vector<LNote> notes;
    std::vector<LActivation> activations;
    std::vector<LGroup> groups;
};

MermaidScene render(const SequenceAST &ast, MermaidTheme theme);

// The first half of render: columns, rows and the scene size.
Layout layout(const SequenceAST &ast);

// The least left (greatest right) box edge over the ids with both a centre and a width; 0 when
// there are none.
double leftBoundary(
    const QStringList &actorIDs, const QHash<QString, double> &x, const QHash<QString, double> &actorWidth);
double rightBoundary(
    const QStringList &actorIDs, const QHash<QString, double> &x, const QHash<QString, double> &actorWidth);

struct NoteRect {
    QRectF rect;
    QPointF center;
};

// A note's box by its placement; an empty rectangle at the origin when its actor has no column.
NoteRect noteRect(const LNote &note, const QHash<QString, double> &x, const QHash<QString, double> &actorWidth);

// A message's line, head, text lines and number; nothing when an end has no column.
std::vector<MermaidElement> renderMessage(
    const LMessage &message, const ThemePalette &palette, const QHash<QString, double> &x);

} // namespace mermaid::SequenceRenderer
