/*
 * Turns a parsed sequence diagram into a scene in two steps: layout settles the columns, rows and
 * picture size, and render builds the elements from that result. The columns come first, since the
 * widest texts raise the gaps between lifelines; a single walk down the statements then assigns
 * the rows with a running y. Only after the walk are the notes known, so a shift to the right and
 * the right edge of the picture are worked out last. Layout and drawing repeat the same offsets
 * and use the same fonts, so a changed distance usually has to be changed in both.
 */
#include "Mermaid/Sequence/SequenceRenderer.h"

#include "Mermaid/Core/TextMeasure.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <variant>

namespace mermaid::SequenceRenderer {

namespace {

FontSpec sequenceRendererFont(double size, FontSpec::Weight weight = FontSpec::Weight::regular)
{
    FontSpec spec;
    spec.size = size;
    spec.weight = weight;
    return spec;
}

const FontSpec &sequenceRendererActorFont()
{
    // Built on the first call and then shared. C++ guards the initialisation of a local static, so
    // threads that arrive together here still see one finished value; the other font functions
    // rely on the same rule.
    static const FontSpec spec = sequenceRendererFont(14, FontSpec::Weight::bold);
    return spec;
}

const FontSpec &sequenceRendererTextFont()
{
    static const FontSpec spec = sequenceRendererFont(13);
    return spec;
}

const FontSpec &sequenceRendererKeywordFont()
{
    static const FontSpec spec = sequenceRendererFont(11, FontSpec::Weight::bold);
    return spec;
}

const FontSpec &sequenceRendererLabelFont()
{
    static const FontSpec spec = sequenceRendererFont(12);
    return spec;
}

const FontSpec &sequenceRendererNumberFont()
{
    static const FontSpec spec = sequenceRendererFont(11);
    return spec;
}

// The space around the drawing, and the narrowest actor box.
constexpr double sequenceRendererMargin = 16;
constexpr double sequenceRendererLeastActorWidth = 60;
// How far a message's number stands from the sender's lifeline: clear of an activation bar,
// which reaches 5 to either side.
constexpr double sequenceRendererNumberInset = 8;

// Both the layout and the drawing measure here with one line spacing, so the height reserved for a
// text matches the lines later placed in it.
TextMeasure::Block sequenceRendererMeasure(const QString &text, const FontSpec &spec)
{
    return TextMeasure::layout(text, spec, std::nullopt, TextMeasure::diagramLineSpacing);
}

QString sequenceRendererKeyword(GroupKind kind)
{
    switch (kind) {
    case GroupKind::loop:
        return QStringLiteral("loop");
    case GroupKind::opt:
        return QStringLiteral("opt");
    case GroupKind::alt:
        return QStringLiteral("alt");
    case GroupKind::par:
        return QStringLiteral("par");
    }
    // Reached only by a value outside the enum, since each named kind returns above.
    return {};
}

// The keyword is centred in its tab with 7 to either side, and the tab is at least 50 wide: a
// keyword 30 wide gives 50, one 40 wide gives 54. Layout and render both call this, so the group
// label starts where the right edge was reckoned from.
double sequenceRendererTabWidth(GroupKind kind)
{
    return std::max(
        TextMeasure::measureLine(sequenceRendererKeyword(kind), sequenceRendererKeywordFont()).width + 14, 50.0);
}

// The left and right edges of the group frames: 8 outside the outermost actor boxes, or, in a
// diagram without actors, around the place of a first, narrowest column.
std::pair<double, double> sequenceRendererFrameSides(
    const QStringList &actorIDs, const QHash<QString, double> &x, const QHash<QString, double> &actorWidth)
{
    // One actor with both a centre and a width is enough for the boundary functions. Without any
    // they would return 0 for both sides, so the fixed frame from 8 to 84 is used instead.
    const bool placed = std::any_of(actorIDs.cbegin(), actorIDs.cend(),
        [&](const QString &id) { return x.contains(id) && actorWidth.contains(id); });
    if (!placed)
        return {sequenceRendererMargin - 8, sequenceRendererMargin + sequenceRendererLeastActorWidth + 8};
    return {leftBoundary(actorIDs, x, actorWidth) - 8, rightBoundary(actorIDs, x, actorWidth) + 8};
}

// Keeps the actors' order; the hashes of centres and widths have no order of their own.
QStringList sequenceRendererActorIDs(const SequenceAST &ast)
{
    QStringList ids;
    ids.reserve(qsizetype(ast.actors.size()));
    for (const SequenceActor &actor : ast.actors)
        ids.append(actor.id);
    return ids;
}

// Raises the gaps between lo and hi so that `need` fits across them, shared evenly.
void sequenceRendererRaiseGaps(std::vector<double> &gaps, int a, int b, double need)
{
    // A message may run from right to left, so the two indices can come in either order. Equal
    // indices have no gap between them and would divide by zero below.
    const int lo = std::min(a, b);
    const int hi = std::max(a, b);
    if (lo == hi)
        return;
    // Gap k lies between actors k and k + 1. A need of 300 from actor 0 to actor 3 asks 100 of
    // gaps 0, 1 and 2. A gap that is already wider keeps its width, so the total may exceed the
    // need but never falls short of it.
    const double share = need / double(hi - lo);
    for (int k = lo; k < hi && k < int(gaps.size()); ++k)
        gaps[size_t(k)] = std::max(gaps[size_t(k)], share);
}

// One pass over every statement at any depth (the order does not matter for maxima): raises the
// gaps and returns the widest extent of a note left of an actor.
double collectConstraints(const SequenceAST &ast, std::vector<double> &gaps)
{
    // Taken over the notes left of any actor, not just the first, so the room at the left may be
    // more than is needed.
    double leftExtent = 0;
    struct Span {
        int from;
        int to;
        double need;
    };
    // Message needs wait here until the pass is over, because the room for the numbers depends on
    // how many messages there are in the whole diagram.
    std::vector<Span> spans;
    int messages = 0;
    // A stack of its own in place of recursion, so deep nesting does not use up the call stack.
    // The pointers lead into the AST, which must stay unchanged during the pass.
    std::vector<const SequenceStatement *> pending;
    for (const SequenceStatement &statement : ast.statements)
        pending.push_back(&statement);
    while (!pending.empty()) {
        const SequenceStatement *statement = pending.back();
        pending.pop_back();
        if (const auto *message = std::get_if<SequenceMessage>(&statement->value)) {
            ++messages;
            // The -1 stands for an id that is not among the actors. Such a message, and one from
            // an actor to itself, asks nothing of the gaps.
            const int from = ast.actorIndex.value(message->fromID, -1);
            const int to = ast.actorIndex.value(message->toID, -1);
            if (from >= 0 && to >= 0 && from != to)
                spans.push_back(
                    {from, to, sequenceRendererMeasure(message->text, sequenceRendererTextFont()).size.width() + 16});
        } else if (const auto *note = std::get_if<SequenceNote>(&statement->value)) {
            const SequenceNotePlacement &placement = note->placement;
            if (placement.kind == SequenceNotePlacement::Kind::leftOf) {
                // The note box is the text plus 20, and noteRect leaves 12 between it and the
                // actor box, so 8 remain. With a text 100 wide the extent is 140, the first actor
                // box starts at 156 and a note left of it at 156 - 12 - 120 = 24.
                leftExtent = std::max(
                    leftExtent, sequenceRendererMeasure(note->text, sequenceRendererTextFont()).size.width() + 20 + 20);
            } else if (placement.kind == SequenceNotePlacement::Kind::over && placement.ids.size() >= 2) {
                // Only the first and last ids count here; actors named between them do not narrow
                // the span.
                const int first = ast.actorIndex.value(placement.ids.first(), -1);
                const int last = ast.actorIndex.value(placement.ids.last(), -1);
                if (first >= 0 && last >= 0 && first != last)
                    sequenceRendererRaiseGaps(gaps, first, last,
                        sequenceRendererMeasure(note->text, sequenceRendererTextFont()).size.width() + 20);
            }
        }
        // Children join the same stack, so messages and notes inside groups widen the columns just
        // as those at the top level do.
        for (const std::vector<SequenceStatement> *list : statement->childLists())
            for (const SequenceStatement &child : *list)
                pending.push_back(&child);
    }
    // A numbered message's text, centred between the lifelines, keeps clear of the number at
    // either end, sized for the highest number.
    double numberRoom = 0;
    // The room is doubled because the text is centred: space kept at one end only would still let
    // it run into the number. A number 12 wide asks for 2 * (8 + 12 + 4) = 48.
    if (ast.autonumber && messages > 0)
        numberRoom = 2
            * (sequenceRendererNumberInset
                + TextMeasure::measureLine(QString::number(messages) + QLatin1Char('.'), sequenceRendererNumberFont())
                      .width
                + 4);
    for (const Span &span : spans)
        sequenceRendererRaiseGaps(gaps, span.from, span.to, span.need + numberRoom);
    return leftExtent;
}

// The vertical walk with a list of its own: a task is a statement, the start of a later branch
// or the end of a group.
class SequenceRendererWalk {
public:
    // Keeps references to the AST and the Layout, so both must outlive the walk. The y passed in
    // is the top of the first row.
    SequenceRendererWalk(const SequenceAST &ast, Layout &out, double y)
        : ast(ast)
        , out(out)
        , y(y)
    {
    }

    // Returns the y below the last row. One object serves one run, because y, the message counter
    // and the activation stacks are not reset.
    double run()
    {
        pushList(ast.statements);
        while (!tasks.empty()) {
            // Copied before the pop, which destroys the entry; handling a statement may also push
            // new tasks and move the vector's storage.
            const Task task = tasks.back();
            tasks.pop_back();
            switch (task.kind) {
            case Task::Kind::statement:
                statement(*task.statement);
                break;
            case Task::Kind::divider:
                // The y is taken before the step of 4, so the line lies at the end of the earlier
                // branch and the next branch starts just below it.
                open[size_t(task.group)].dividerYs.push_back(y);
                y += 4;
                break;
            case Task::Kind::groupEnd:
                // Leaves 14 between the last row and the frame's lower edge. The group is moved
                // out but its slot in the list of open groups stays, so the indices held by other
                // tasks remain right.
                y += 14;
                open[size_t(task.group)].bottom = y;
                out.groups.push_back(std::move(open[size_t(task.group)]));
                break;
            }
        }
        // Activations left open end at the final y: actors in order, each in opening order.
        for (const SequenceActor &actor : ast.actors) {
            const auto starts = stacks.constFind(actor.id);
            if (starts == stacks.cend())
                continue;
            for (const double start : *starts)
                out.activations.push_back({actor.id, start, y});
        }
        return y;
    }

private:
    // The statement pointer is set only for statement tasks and the group index only for the other
    // two. An index is used because the vector of open groups may move its elements when a nested
    // group is added.
    struct Task {
        enum class Kind { statement, divider, groupEnd };
        Kind kind = Kind::statement;
        const SequenceStatement *statement = nullptr;
        int group = -1;
    };

    void pushList(const std::vector<SequenceStatement> &list)
    {
        // Tasks are taken from the back, so the list goes in reversed: A, B, C is pushed as C, B,
        // A and handled as A, B, C. The pointers stay good as long as the AST's vectors are not
        // changed.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            tasks.push_back({Task::Kind::statement, &*it, -1});
    }

    // Each actor has its own stack of start positions, so its activations can nest.
    void openActivation(const QString &id, double at) { stacks[id].push_back(at); }

    void closeActivation(const QString &id, double at)
    {
        // Closes the actor's latest open activation; with none open the call does nothing. After
        // starts at 40 and 70, closing at 90 records 70 to 90 and leaves the one from 40 open. The
        // test for an empty list is needed because an actor's entry stays in the hash after its
        // last start is removed.
        const auto starts = stacks.find(id);
        if (starts == stacks.end() || starts->empty())
            return;
        const double start = starts->back();
        starts->pop_back();
        out.activations.push_back({id, start, at});
    }

    // Pushes the end task before the caller pushes the body, so the end is handled after all that
    // the body holds. A caller must therefore call this first and push the statements second.
    int startGroup(GroupKind kind, const QString &label)
    {
        LGroup group;
        group.kind = kind;
        group.label = label;
        group.top = y;
        // Room for the tab, which render draws 18 high, and 6 more before the first row.
        y += 24;
        open.push_back(std::move(group));
        const int index = int(open.size()) - 1;
        tasks.push_back({Task::Kind::groupEnd, nullptr, index});
        return index;
    }

    void startBranches(GroupKind kind, const std::vector<SequenceBranch> &branches)
    {
        // The first branch's label belongs to the group and stands beside the tab. The later
        // labels go to sectionLabels in branch order, so label i matches divider i. With no
        // branches at all an empty frame with no label remains.
        const int index = startGroup(kind, branches.empty() ? QString() : branches.front().label);
        for (size_t branch = 1; branch < branches.size(); ++branch)
            open[size_t(index)].sectionLabels.append(branches[branch].label);
        // Runs backwards because the tasks form a stack. For three branches the order of handling
        // is body 0, divider, body 1, divider, body 2, group end. The test comes before the
        // decrement so that the unsigned index stops at 0 and is not used after wrapping round.
        for (size_t branch = branches.size(); branch-- > 0;) {
            pushList(branches[branch].body);
            if (branch > 0)
                tasks.push_back({Task::Kind::divider, nullptr, index});
        }
    }

    void statement(const SequenceStatement &statement)
    {
        std::visit(
            [this](const auto &value) {
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, SequenceMessage>) {
                    // Counts every message, those to the sender itself included, whether or not
                    // numbers are shown.
                    ++counter;
                    const double h = sequenceRendererMeasure(value.text, sequenceRendererTextFont()).size.height();
                    const bool isSelf = value.fromID == value.toID;
                    // A text 16 high gives 16 + 18 = 34, raised to the least height of 36, and 16
                    // + 28 = 44 for a message to its own sender, whose loop needs more height.
                    const double rowHeight = std::max(isSelf ? h + 28 : h + 6 + 12, 36.0);
                    // A message opens the receiver's bar and closes the sender's. Both use the top
                    // of this row, so y may only advance after them and after the message is
                    // recorded.
                    if (value.activates)
                        openActivation(value.toID, isSelf ? y : y + 8);
                    if (value.deactivates)
                        closeActivation(value.fromID, y);
                    out.messages.push_back(
                        {value, y, ast.autonumber ? std::optional<int>(counter) : std::nullopt, h, isSelf});
                    y += rowHeight;
                } else if constexpr (std::is_same_v<Value, SequenceActivate>) {
                    // An activate or deactivate statement takes up no row, so y stays as it is.
                    // The 4 lengthens the bar at either end: with y at 100 a bar starts at 96 or
                    // ends at 104.
                    openActivation(value.id, y - 4);
                } else if constexpr (std::is_same_v<Value, SequenceDeactivate>) {
                    closeActivation(value.id, y + 4);
                } else if constexpr (std::is_same_v<Value, SequenceNote>) {
                    const QSizeF size = sequenceRendererMeasure(value.text, sequenceRendererTextFont()).size;
                    // The box has 8 above and 8 below the text, and 14 are left free after it. A
                    // text 16 high gives a box of 32 and puts the next row 46 lower.
                    out.notes.push_back({value, y, size.height() + 16, size});
                    y += size.height() + 16 + 14;
                } else if constexpr (std::is_same_v<Value, SequenceLoop>) {
                    startGroup(GroupKind::loop, value.label);
                    pushList(value.body);
                } else if constexpr (std::is_same_v<Value, SequenceOpt>) {
                    startGroup(GroupKind::opt, value.label);
                    pushList(value.body);
                } else if constexpr (std::is_same_v<Value, SequenceAlt>) {
                    startBranches(GroupKind::alt, value.branches);
                } else if constexpr (std::is_same_v<Value, SequencePar>) {
                    startBranches(GroupKind::par, value.branches);
                }
            },
            statement.value);
    }

    const SequenceAST &ast;
    Layout &out;
    // The top of the next row; it grows as rows, groups and dividers are passed.
    double y = 0;
    int counter = 0;
    std::vector<Task> tasks;
    // Groups whose end has not been reached yet, by index.
    std::vector<LGroup> open;
    // Start positions of the activations still open, by actor id, the latest at the back.
    QHash<QString, std::vector<double>> stacks;
};

ScenePath sequenceRendererLine(QPointF from, QPointF to)
{
    ScenePath path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

ShapeStyle sequenceRendererStroke(
    const Color &color, double width = 1, std::optional<std::vector<double>> dash = std::nullopt)
{
    return ShapeStyle {std::nullopt, color, width, std::move(dash)};
}

ShapeStyle sequenceRendererFilled(const Color &fill, const Color &stroke)
{
    return ShapeStyle {fill, stroke, 1, std::nullopt};
}

// The tip is where the line meets the lifeline, and d is 1 for a head pointing right and -1 for
// one pointing left. With the tip at 100 the back of the head lies at 92 or at 108.
PathElement sequenceRendererHead(SequenceArrowHead head, QPointF tip, double d, const ThemePalette &palette)
{
    const double px = tip.x();
    const double py = tip.y();
    ScenePath path;
    switch (head) {
    case SequenceArrowHead::solid:
        path.addPolygon({tip, QPointF(px - 8 * d, py - 4), QPointF(px - 8 * d, py + 4)});
        // Only the solid head is filled, so it returns here; the others break out to the stroke of
        // 1.5 at the end.
        return {path, sequenceRendererFilled(palette.signalColor, palette.signalColor)};
    case SequenceArrowHead::open:
    case SequenceArrowHead::async:
        path.moveTo(QPointF(px - 8 * d, py - 4));
        path.lineTo(tip);
        path.lineTo(QPointF(px - 8 * d, py + 4));
        break;
    case SequenceArrowHead::cross:
        // The cross is centred on the tip and looks the same from both sides, so d plays no part.
        path.moveTo(QPointF(px - 5, py - 5));
        path.lineTo(QPointF(px + 5, py + 5));
        path.moveTo(QPointF(px - 5, py + 5));
        path.lineTo(QPointF(px + 5, py - 5));
        break;
    }
    return {path, sequenceRendererStroke(palette.signalColor, 1.5)};
}

} // namespace

double leftBoundary(
    const QStringList &actorIDs, const QHash<QString, double> &x, const QHash<QString, double> &actorWidth)
{
    // Left empty until an edge is found, so that a real edge at 0 is not mistaken for no edge. A
    // centre of 100 and a width of 60 give an edge at 70.
    std::optional<double> least;
    for (const QString &id : actorIDs) {
        const auto centre = x.constFind(id);
        const auto width = actorWidth.constFind(id);
        if (centre == x.cend() || width == actorWidth.cend())
            continue;
        const double edge = *centre - *width / 2;
        least = least ? std::min(*least, edge) : edge;
    }
    return least.value_or(0);
}

double rightBoundary(
    const QStringList &actorIDs, const QHash<QString, double> &x, const QHash<QString, double> &actorWidth)
{
    // The mirror of leftBoundary: a centre of 100 and a width of 60 give an edge at 130.
    std::optional<double> greatest;
    for (const QString &id : actorIDs) {
        const auto centre = x.constFind(id);
        const auto width = actorWidth.constFind(id);
        if (centre == x.cend() || width == actorWidth.cend())
            continue;
        const double edge = *centre + *width / 2;
        greatest = greatest ? std::max(*greatest, edge) : edge;
    }
    return greatest.value_or(0);
}

NoteRect noteRect(const LNote &note, const QHash<QString, double> &x, const QHash<QString, double> &actorWidth)
{
    // The text has 10 to either side.
    double w = note.textSize.width() + 20;
    const double top = note.y;
    const double height = note.height;
    double left = 0;
    const SequenceNotePlacement &placement = note.note.placement;
    if (placement.kind == SequenceNotePlacement::Kind::over) {
        // Least and greatest centre of the named actors, so the ids may come in any order. Ids
        // without a column are passed over.
        std::optional<double> lo;
        std::optional<double> hi;
        for (const QString &id : placement.ids) {
            const auto centre = x.constFind(id);
            if (centre == x.cend())
                continue;
            lo = lo ? std::min(*lo, *centre) : *centre;
            hi = hi ? std::max(*hi, *centre) : *centre;
        }
        // A note over no actor of the diagram stands at the left margin.
        if (!lo) {
            w = std::max(w, 40.0);
            left = 16;
        } else {
            // The box reaches at least 20 beyond the outermost centres and is centred between
            // them. For centres 100 and 220 and a text 80 wide, w is max(100, 160) = 160 and left
            // is 160 - 80 = 80. Over a single actor the least width is 40.
            w = std::max(w, *hi - *lo + 40);
            left = (*lo + *hi) / 2 - w / 2;
        }
    } else {
        const auto centre = x.constFind(placement.id());
        const auto width = actorWidth.constFind(placement.id());
        if (centre == x.cend() || width == actorWidth.cend())
            return {QRectF(0, 0, 0, 0), QPointF(0, 0)};
        // Leaves 12 between the actor box and the note. For a centre of 100, an actor width of 60
        // and a note width of 120, the note starts at -62 on the left side or at 142 on the right.
        left = placement.kind == SequenceNotePlacement::Kind::leftOf ? *centre - *width / 2 - 12 - w
                                                                     : *centre + *width / 2 + 12;
    }
    const QRectF rect(left, top, w, height);
    return {rect, rect.center()};
}

Layout layout(const SequenceAST &ast)
{
    // The steps build on one another: widths, gaps, centres, rows, the shift for wide notes, and
    // last the right edge, which has to be taken from the shifted centres.
    Layout out;
    for (const SequenceActor &actor : ast.actors)
        out.actorWidth.insert(actor.id,
            std::max(sequenceRendererMeasure(actor.label, sequenceRendererActorFont()).size.width() + 28,
                sequenceRendererLeastActorWidth));

    // One gap fewer than there are actors. Without the test for no actors, size() - 1 would wrap
    // round to a huge count. Each gap starts at 60 and can only grow.
    std::vector<double> gaps(ast.actors.empty() ? 0 : ast.actors.size() - 1, 60.0);
    const double leftExtent = collectConstraints(ast, gaps);
    const double leftMargin = sequenceRendererMargin + leftExtent;

    for (size_t i = 0; i < ast.actors.size(); ++i) {
        const QString &id = ast.actors[i].id;
        if (i == 0) {
            out.x.insert(id, leftMargin + out.actorWidth.value(id) / 2);
            continue;
        }
        const QString &previous = ast.actors[i - 1].id;
        // The distance between centres also has to keep the boxes 20 apart. Widths of 100 and 80
        // need 50 + 40 + 20 = 110, which wins over a gap of 60.
        const double apart
            = std::max(gaps[i - 1], out.actorWidth.value(previous) / 2 + out.actorWidth.value(id) / 2 + 20);
        out.x.insert(id, out.x.value(previous) + apart);
    }

    // One sample line with a tall letter and a descender sets the height for all actor boxes,
    // whatever their labels.
    out.boxHeight = sequenceRendererMeasure(QStringLiteral("Mg"), sequenceRendererActorFont()).size.height() + 20;
    // The top margin, the upper actor boxes, and 16 of free space before the first row.
    const double firstRow = 16 + out.boxHeight + 16;
    const double finalY = SequenceRendererWalk(ast, out, firstRow).run();
    // The top of the lower actor boxes, where the lifelines end.
    out.bottomY = finalY + 16;

    // A note over actors wider than the space left of its actors moves the whole drawing right,
    // so that it starts at the margin like every other element.
    double leastNoteLeft = std::numeric_limits<double>::infinity();
    for (const LNote &note : out.notes)
        if (note.note.placement.kind == SequenceNotePlacement::Kind::over)
            leastNoteLeft = std::min(leastNoteLeft, noteRect(note, out.x, out.actorWidth).rect.left());
    // A least left edge of -10 moves every centre by 26. Notes, messages and activations store no
    // x, so shifting the centres is enough to move them all.
    if (leastNoteLeft < 16)
        for (double &centre : out.x)
            centre += 16 - leastNoteLeft;

    double right = 16;
    if (!ast.actors.empty()) {
        const QString &last = ast.actors.back().id;
        right = out.x.value(last) + out.actorWidth.value(last) / 2 + 16;
    }
    for (const LNote &note : out.notes) {
        const SequenceNotePlacement &placement = note.note.placement;
        // The same distances as in noteRect, with 8 more of free space to the right of the box.
        if (placement.kind == SequenceNotePlacement::Kind::rightOf) {
            const auto centre = out.x.constFind(placement.id());
            if (centre != out.x.cend())
                right = std::max(
                    right, *centre + out.actorWidth.value(placement.id()) / 2 + 12 + note.textSize.width() + 20 + 8);
        } else if (placement.kind == SequenceNotePlacement::Kind::over) {
            // Calling last() on an empty list is not allowed, so a note without ids is sent to the
            // end iterator instead.
            const auto centre = placement.ids.isEmpty() ? out.x.cend() : out.x.constFind(placement.ids.last());
            if (centre != out.x.cend())
                right = std::max(right, *centre + note.textSize.width() / 2 + 10 + 8);
            // The note as drawn spans its first to its last actor, whatever their order.
            right = std::max(right, noteRect(note, out.x, out.actorWidth).rect.right() + 8);
        }
    }
    // Texts that stand beside a lifeline or in a frame's corner stay inside the picture too.
    for (const LMessage &message : out.messages) {
        // A text between two different lifelines already had its room made in the gaps; only a
        // text beside its own lifeline can stick out past the last column.
        if (!message.isSelf)
            continue;
        const auto centre = out.x.constFind(message.message.fromID);
        if (centre == out.x.cend())
            continue;
        // These texts start 8 right of the lifeline, as renderMessage places them. The loop itself
        // reaches only 40, which the last actor's half width of at least 30 and the 16 added to it
        // already cover.
        for (const TextMeasure::Line &line :
            sequenceRendererMeasure(message.message.text, sequenceRendererTextFont()).lines)
            right = std::max(right, *centre + 8 + line.width + 8);
    }
    if (!out.groups.empty()) {
        // Taken after the shift, so the sides agree with those that render works out from the
        // finished centres.
        const auto [frameLeft, frameRight] = sequenceRendererFrameSides(sequenceRendererActorIDs(ast), out.x, out.actorWidth);
        right = std::max(right, frameRight + 8);
        for (const LGroup &group : out.groups) {
            // Follows render's placing: the label starts 8 right of the tab, and a section label 8
            // right of the frame's edge. A long label widens the picture but not the frame.
            if (!group.label.isEmpty())
                right = std::max(right,
                    frameLeft + sequenceRendererTabWidth(group.kind) + 8
                        + TextMeasure::measureLine(group.label, sequenceRendererLabelFont()).width + 8);
            for (const QString &label : group.sectionLabels)
                right = std::max(
                    right, frameLeft + 8 + TextMeasure::measureLine(label, sequenceRendererLabelFont()).width + 8);
        }
    }
    // Below the rows come the lower actor boxes and a margin of 16.
    out.size = QSizeF(right + 16, out.bottomY + out.boxHeight + 16);
    return out;
}

std::vector<MermaidElement> renderMessage(
    const LMessage &message, const ThemePalette &palette, const QHash<QString, double> &x)
{
    std::vector<MermaidElement> elements;
    const auto from = x.constFind(message.message.fromID);
    const auto to = x.constFind(message.message.toID);
    if (from == x.cend() || to == x.cend())
        return elements;
    const double fx = *from;
    const double tx = *to;
    const TextMeasure::Block block = sequenceRendererMeasure(message.message.text, sequenceRendererTextFont());
    const double h = block.size.height();
    const auto dash
        = message.message.arrow == SequenceArrow::dashed ? std::optional(std::vector<double> {5, 4}) : std::nullopt;
    const ShapeStyle lineStyle = sequenceRendererStroke(palette.signalColor, 1, dash);
    const QString number = message.number ? QString::number(*message.number) + QLatin1Char('.') : QString();
    // Held as a double for the baseline sum below, which would otherwise mix in an unsigned count.
    const double n = double(block.lines.size());

    if (message.isSelf) {
        // The loop leaves the lifeline 12 below the top of the row, runs 40 out and comes back 18
        // lower. With the row at 100 it goes out at 112 and returns at 130, where the head points
        // left.
        const double ly = message.y + 12;
        ScenePath path;
        path.moveTo(QPointF(fx, ly));
        path.lineTo(QPointF(fx + 40, ly));
        path.lineTo(QPointF(fx + 40, ly + 18));
        path.lineTo(QPointF(fx + 1, ly + 18));
        elements.push_back(PathElement {path, lineStyle});
        elements.push_back(sequenceRendererHead(message.message.head, QPointF(fx, ly + 18), -1, palette));
        // The lines are stacked upwards from 6 above the loop, so more lines push the first one
        // higher. With ly at 112, two lines of 16 and a first baseline of 12, the baselines are 86
        // and 102.
        for (size_t i = 0; i < block.lines.size(); ++i)
            elements.push_back(TextElement {block.lines[i].string,
                QPointF(fx + 8, ly - 6 - n * block.lineHeight + block.firstBaseline + double(i) * block.lineHeight),
                sequenceRendererTextFont(), palette.signalTextColor, TextAnchor::start});
        // Stands left of the lifeline, on the side away from the loop and its text.
        if (message.number)
            elements.push_back(TextElement {number, QPointF(fx - 6, ly + 4), sequenceRendererNumberFont(),
                palette.signalTextColor, TextAnchor::end});
        return elements;
    }

    // The line runs 6 below the text. With the row at 100 and a text 16 high it lies at 122, and
    // the row ends at 136.
    const double ly = message.y + h + 6;
    elements.push_back(PathElement {sequenceRendererLine(QPointF(fx, ly), QPointF(tx, ly)), lineStyle});
    elements.push_back(sequenceRendererHead(message.message.head, QPointF(tx, ly), tx >= fx ? 1 : -1, palette));
    for (size_t i = 0; i < block.lines.size(); ++i)
        elements.push_back(TextElement {block.lines[i].string,
            QPointF((fx + tx) / 2, message.y + block.firstBaseline + double(i) * block.lineHeight),
            sequenceRendererTextFont(), palette.signalTextColor, TextAnchor::middle});
    if (message.number) {
        // The number sits just above the line at the sender's end and is anchored so that it grows
        // away from the lifeline, into the room that collectConstraints kept for it.
        const bool rightwards = tx > fx;
        const double inset = sequenceRendererNumberInset;
        elements.push_back(TextElement {number, QPointF(rightwards ? fx + inset : fx - inset, ly - 4),
            sequenceRendererNumberFont(), palette.signalTextColor, rightwards ? TextAnchor::start : TextAnchor::end});
    }
    return elements;
}

MermaidScene render(const SequenceAST &ast, MermaidTheme theme)
{
    const ThemePalette &palette
        = theme == MermaidTheme::dark ? ThemePalette::darkDefault() : ThemePalette::lightDefault();
    // All positions are final here, the shift for wide notes included; the code below only reads
    // them.
    const Layout placed = layout(ast);
    const QStringList ids = sequenceRendererActorIDs(ast);

    MermaidScene scene;
    scene.size = placed.size;
    scene.backgroundColor = palette.background;
    // Elements are added as groups, lifelines, activations, notes, messages and actor boxes. Where
    // a scene is painted in list order, later ones cover earlier ones, so moving a block changes
    // what lies on top.
    std::vector<MermaidElement> &elements = scene.elements;

    const auto [left, right] = sequenceRendererFrameSides(ids, placed.x, placed.actorWidth);
    const auto framed = sequenceRendererStroke(palette.signalColor, 1, std::vector<double> {2, 2});
    for (const LGroup &group : placed.groups) {
        // The frame has no fill. That matters because inner groups come first in the list, and a
        // filled outer frame added later could cover them.
        elements.push_back(RectElement {QRectF(left, group.top, right - left, group.bottom - group.top), 0, framed});
        const double tabWidth = sequenceRendererTabWidth(group.kind);
        const QRectF tab(left, group.top, tabWidth, 18);
        elements.push_back(RectElement {tab, 0, sequenceRendererFilled(palette.labelBoxFill, palette.labelBoxBorder)});
        elements.push_back(
            TextElement {sequenceRendererKeyword(group.kind), QPointF(tab.center().x(), tab.center().y() + 4),
                sequenceRendererKeywordFont(), palette.actorTextColor, TextAnchor::middle});
        if (!group.label.isEmpty())
            elements.push_back(TextElement {group.label, QPointF(tab.right() + 8, tab.center().y() + 4),
                sequenceRendererLabelFont(), palette.signalTextColor, TextAnchor::start});
        // Divider i opens branch i + 1, whose label is section label i and stands just below the
        // line.
        for (size_t i = 0; i < group.dividerYs.size(); ++i) {
            const double y = group.dividerYs[i];
            elements.push_back(PathElement {sequenceRendererLine(QPointF(left, y), QPointF(right, y)), framed});
            if (qsizetype(i) < group.sectionLabels.size())
                elements.push_back(TextElement {group.sectionLabels[qsizetype(i)], QPointF(left + 8, y + 14),
                    sequenceRendererLabelFont(), palette.signalTextColor, TextAnchor::start});
        }
    }

    const auto lifeline = sequenceRendererStroke(palette.lifelineColor, 1, std::vector<double> {4, 3});
    for (const SequenceActor &actor : ast.actors) {
        const auto centre = placed.x.constFind(actor.id);
        if (centre == placed.x.cend())
            continue;
        // Runs from the lower edge of the upper actor box to the top of the lower one.
        elements.push_back(PathElement {
            sequenceRendererLine(QPointF(*centre, 16 + placed.boxHeight), QPointF(*centre, placed.bottomY)), lifeline});
    }

    for (const LActivation &activation : placed.activations) {
        const auto centre = placed.x.constFind(activation.actorID);
        if (centre == placed.x.cend())
            continue;
        // The bar is 10 wide, centred on the lifeline. The least height of 0.5 keeps one that ends
        // where it starts from vanishing, and rules out a negative height.
        elements.push_back(
            RectElement {QRectF(*centre - 5, activation.startY, 10, std::max(activation.endY - activation.startY, 0.5)),
                0, sequenceRendererFilled(palette.activationFill, palette.activationBorder)});
    }

    for (const LNote &note : placed.notes) {
        const QRectF rect = noteRect(note, placed.x, placed.actorWidth).rect;
        elements.push_back(RectElement {rect, 0, sequenceRendererFilled(palette.noteFill, palette.noteBorder)});
        // Measured again because the placed note keeps the size of its text but not its lines. The
        // 8 above the first line is half of the 16 the walk added to the height.
        const TextMeasure::Block block = sequenceRendererMeasure(note.note.text, sequenceRendererTextFont());
        for (size_t i = 0; i < block.lines.size(); ++i)
            elements.push_back(TextElement {block.lines[i].string,
                QPointF(rect.center().x(), rect.top() + 8 + block.firstBaseline + double(i) * block.lineHeight),
                sequenceRendererTextFont(), palette.noteTextColor, TextAnchor::middle});
    }

    for (const LMessage &message : placed.messages)
        for (MermaidElement &element : renderMessage(message, palette, placed.x))
            elements.push_back(std::move(element));

    const ShapeStyle actorStyle = sequenceRendererFilled(palette.actorFill, palette.actorBorder);
    for (const SequenceActor &actor : ast.actors) {
        const auto centre = placed.x.constFind(actor.id);
        const auto width = placed.actorWidth.constFind(actor.id);
        if (centre == placed.x.cend() || width == placed.actorWidth.cend())
            continue;
        const TextMeasure::Block block = sequenceRendererMeasure(actor.label, sequenceRendererActorFont());
        // Each actor box is drawn twice with the same size and label, at the top margin and below
        // the last row.
        for (const double top : {16.0, placed.bottomY}) {
            const QRectF box(*centre - *width / 2, top, *width, placed.boxHeight);
            elements.push_back(RectElement {box, 6, actorStyle});
            // Centres the whole block of lines in the box. With the box centre at 40, a block 20
            // high and a first baseline of 14, the first line's baseline is 40 - 10 + 14 = 44.
            for (size_t i = 0; i < block.lines.size(); ++i)
                elements.push_back(TextElement {block.lines[i].string,
                    QPointF(box.center().x(),
                        box.center().y() - block.size.height() / 2 + block.firstBaseline
                            + double(i) * block.lineHeight),
                    sequenceRendererActorFont(), palette.actorTextColor, TextAnchor::middle});
        }
    }
    return scene;
}

} // namespace mermaid::SequenceRenderer
