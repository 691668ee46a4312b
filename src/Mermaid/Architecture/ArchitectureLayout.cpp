/*
 * Turns a parsed diagram into boxes and polylines. One Run holds the working state for one
 * diagram: services get grid cells, cells become rectangles, members' rectangles are merged into
 * group boxes, and edges are then routed between the boxes their ends resolve to. Each step reads
 * maps that an earlier one filled, so the order in Run::layout matters. Coordinates may go
 * negative on the way; a final shift brings the drawing back to the margin. ArchServiceFace
 * measures icon and title so that wide titles count towards the size.
 */
#include "Mermaid/Architecture/ArchitectureLayout.h"

#include "Mermaid/Core/Geometry.h"
#include "Mermaid/Core/Theme.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <utility>

namespace mermaid {

namespace ArchitectureLayout {

namespace {

// The pitch leaves 36 between neighbouring boxes, which is exactly two stubs of 18, so the stubs
// of two facing sides meet in the middle of the gap.
constexpr double cellPitch = 136;
constexpr double boxSide = 100;
constexpr double margin = 20;
constexpr int ringCount = 6;
constexpr double memberGrowth = 2;
constexpr double groupInset = 18;
constexpr double extraTitleWidth = 36;
constexpr double extraTitleHeight = 12;
constexpr double stub = 18;
constexpr double samePointTolerance = 0.01;

// Column and row may be negative: walking out of a left or top side from column or row 0 leads to
// -1.
struct Cell {
    int c = 0;
    int r = 0;
};

// The casts through quint32 keep a negative row from spreading its sign bits over the column half.
// Cell {-1, 2} gives 0xFFFFFFFF00000002.
quint64 cellKey(Cell cell)
{
    return (quint64(quint32(cell.c)) << 32) | quint64(quint32(cell.r));
}

// The side belongs to the service that owns the list, not to the neighbour named here.
struct Neighbour {
    QString id;
    ArchSide fromSide;
};

// Where the unconnected services of one group (or of no group) go, kept while they are placed.
struct RowOfGroup {
    bool hasPlacedMate = false;
    int smallestColumn = 0;
    int largestRow = 0;
    // Unset until the first unconnected service of the group is placed; later ones then stay in
    // that row.
    std::optional<int> row;
    // The last column this group took in its row: every cell from its first column to here is taken.
    std::optional<int> lastColumn;
};

QString groupKey(const std::optional<QString> &groupID)
{
    // Ids are never empty, so the empty key stands for "no group".
    return groupID.value_or(QString());
}

FontSpec groupTitleFont()
{
    return FontSpec {ThemePalette::fontFamily(), 14, FontSpec::Weight::bold, false};
}

// Used both for the label height in Run::layout and for the title in ArchServiceFace::place, so
// the two measurements agree.
FontSpec labelFont()
{
    return FontSpec {ThemePalette::fontFamily(), 13, FontSpec::Weight::regular, false};
}

class Run {
public:
    explicit Run(const ArchitectureAST &ast)
        : ast(ast)
    {
    }

    // Runs once per object: a second call would append to neighbours, members and children again.
    PositionedArchitecture layout();

private:
    void place(const QString &id, Cell wanted);
    int depth(const QString &groupID);
    void computeBounds();
    std::optional<QRectF> boundsFor(const QString &groupID) const;
    void extend(const QRectF &rect);
    std::optional<QRectF> rectFor(const ArchEdgeEnd &end) const;

    void placeComponents();
    void placeUnconnected();

    // Borrowed, so the diagram must outlive the Run.
    const ArchitectureAST &ast;
    QHash<QString, std::vector<Neighbour>> neighbours;
    QHash<QString, Cell> cells;
    QSet<quint64> occupied;
    bool anyOccupied = false;
    int largestColumn = 0;
    int largestRow = 0;
    // The column where the next connected component starts, and also where a row starts when its
    // group has no placed service.
    int nextFreeColumn = 0;
    QHash<QString, QRectF> nodeRects;
    QHash<QString, QRectF> groupRects;
    QHash<QString, QStringList> members;
    QHash<QString, QStringList> children;
    QHash<QString, int> depths;
    // A key with an empty value means "computed, but without members", so contains() tells
    // finished groups from those still to do.
    QHash<QString, std::optional<QRectF>> bounds;
    // The minima start at infinity so that layout() can tell when nothing was measured.
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = 0;
    double maxY = 0;
};

// Takes the wanted cell or the first free one around it. Each ring has eight candidates, the
// straight ones before the diagonals: if {1, 0} is taken, {2, 0}, {1, 1}, {0, 0} and {1, -1} are
// tried in that order, then the corners, then the same at distance 2, up to 6.
void Run::place(const QString &id, Cell wanted)
{
    Cell chosen = wanted;
    if (occupied.contains(cellKey(wanted))) {
        bool found = false;
        for (int k = 1; k <= ringCount && !found; ++k) {
            const Cell ring[] = {{k, 0}, {0, k}, {-k, 0}, {0, -k}, {k, k}, {-k, k}, {k, -k}, {-k, -k}};
            for (const Cell offset : ring) {
                const Cell candidate {wanted.c + offset.c, wanted.r + offset.r};
                if (!occupied.contains(cellKey(candidate))) {
                    chosen = candidate;
                    found = true;
                    break;
                }
            }
        }
        // With every ring cell taken, two services share the wanted cell.
    }
    cells.insert(id, chosen);
    occupied.insert(cellKey(chosen));
    largestColumn = anyOccupied ? std::max(largestColumn, chosen.c) : chosen.c;
    largestRow = anyOccupied ? std::max(largestRow, chosen.r) : chosen.r;
    anyOccupied = true;
}

// Walks each connected component breadth-first from its first declared service. The first edge to
// reach a service fixes its cell; later edges find it in cells and are skipped, which also ends
// the walk on cycles.
void Run::placeComponents()
{
    for (const QString &start : ast.serviceOrder) {
        // Services without neighbours are left for placeUnconnected. A service whose only edge
        // leads to itself has neighbours, so it is placed here.
        if (cells.contains(start) || neighbours.value(start).empty())
            continue;
        // Goes through place() since an earlier component may already hold this cell.
        place(start, {nextFreeColumn, 0});
        std::deque<QString> queue {start};
        while (!queue.empty()) {
            const QString at = queue.front();
            queue.pop_front();
            const Cell cell = cells.value(at);
            for (const Neighbour &neighbour : neighbours.value(at)) {
                if (cells.contains(neighbour.id))
                    continue;
                Cell wanted = cell;
                switch (neighbour.fromSide) {
                case ArchSide::L:
                    --wanted.c;
                    break;
                case ArchSide::R:
                    ++wanted.c;
                    break;
                case ArchSide::T:
                    --wanted.r;
                    break;
                case ArchSide::B:
                    ++wanted.r;
                    break;
                }
                place(neighbour.id, wanted);
                queue.push_back(neighbour.id);
            }
        }
        // Leaves one empty column after the rightmost cell so far: with largestColumn 2 the next
        // component starts at 4. It can still grow leftwards into earlier ones, where place()
        // resolves the clashes.
        nextFreeColumn = largestColumn + 2;
    }
}

// Lines up the remaining services, one row for each group. It must follow placeComponents, because
// each row starts below the group's connected services and at their leftmost column.
void Run::placeUnconnected()
{
    // Fixed before any service is placed here, so the rows of groups without a placed service
    // share it. With connected services down to row 1 it is 3.
    const int baseRow = (anyOccupied ? largestRow : 0) + 2;
    QHash<QString, RowOfGroup> rows;
    // Collects where each group's connected services ended up. Ungrouped services share one entry
    // under the empty key and are treated like a group.
    for (const QString &id : ast.serviceOrder) {
        const auto cell = cells.constFind(id);
        if (cell == cells.cend())
            continue;
        RowOfGroup &row = rows[groupKey(ast.services.value(id).groupID)];
        row.smallestColumn = row.hasPlacedMate ? std::min(row.smallestColumn, cell->c) : cell->c;
        row.largestRow = row.hasPlacedMate ? std::max(row.largestRow, cell->r) : cell->r;
        row.hasPlacedMate = true;
    }
    for (const QString &id : ast.serviceOrder) {
        if (cells.contains(id))
            continue;
        const std::optional<QString> groupID = ast.services.value(id).groupID;
        RowOfGroup &mates = rows[groupKey(groupID)];
        int column = mates.hasPlacedMate ? mates.smallestColumn : nextFreeColumn;
        // The row is chosen once. If the group's connected services reach down to row 1, its first
        // unconnected one goes to row 2 and the others follow there.
        const int row = mates.row.value_or(mates.hasPlacedMate ? mates.largestRow + 1 : baseRow);
        // The cells from the first column to this group's last one in its row are all taken.
        if (mates.row && mates.lastColumn)
            column = std::max(column, *mates.lastColumn + 1);
        // Steps over cells held by other groups. The cell is free after this, so place() takes it
        // unchanged.
        while (occupied.contains(cellKey({column, row})))
            ++column;
        place(id, {column, row});
        mates.smallestColumn = mates.hasPlacedMate ? std::min(mates.smallestColumn, column) : column;
        mates.largestRow = mates.hasPlacedMate ? std::max(mates.largestRow, row) : row;
        mates.hasPlacedMate = true;
        mates.row = row;
        mates.lastColumn = column;
        if (!groupID)
            nextFreeColumn = std::max(nextFreeColumn, column + 2);
    }
}

// Walks up the parent chain as a loop. A chain that comes back to a group already on it ends at
// the group whose parent closes the loop: that group counts as outermost.
int Run::depth(const QString &groupID)
{
    // Results are kept for each group on the walked path, so later calls stop at the first known
    // ancestor.
    if (const auto known = depths.constFind(groupID); known != depths.cend())
        return *known;
    if (!ast.groups.contains(groupID))
        return 0;
    QStringList path;
    QSet<QString> onPath;
    QString at = groupID;
    int outermost = 0;
    while (true) {
        path.append(at);
        onPath.insert(at);
        const std::optional<QString> parent = ast.groups.value(at).parentID;
        if (!parent || onPath.contains(*parent)) {
            outermost = 0;
            break;
        }
        if (const auto known = depths.constFind(*parent); known != depths.cend()) {
            outermost = *known + 1;
            break;
        }
        // A parent that was never declared still counts as one level, so the group naming it gets
        // depth 1.
        if (!ast.groups.contains(*parent)) {
            outermost = 1;
            break;
        }
        at = *parent;
    }
    // The path runs from the inside out, so depths grow towards its start. For a in b in c, with c
    // outermost, the path is a, b, c and the depths are 2, 1, 0.
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        depths.insert(path.at(i), outermost + int(path.size() - 1 - i));
    return depths.value(groupID);
}

// The members of the group and of every group below it, each box grown by 2, for every group at
// once in linear time. Each group has at most one parent, so a cycle of parents is the top of its
// own tree: the groups on it all hold the same members, those of the cycle and of everything
// hanging below it; a group met again adds nothing more. Loops only, whatever the depth.
void Run::computeBounds()
{
    // Covers direct members only and stays empty without any. The growth turns a junction's empty
    // rectangle into a 4 × 4 box.
    const auto own = [this](const QString &groupID) {
        std::optional<QRectF> result;
        for (const QString &member : members.value(groupID)) {
            const QRectF box = nodeRects.value(member);
            result = unitedRect(result, box.adjusted(-memberGrowth, -memberGrowth, memberGrowth, memberGrowth));
        }
        return result;
    };
    const auto unite = [](std::optional<QRectF> &into, const std::optional<QRectF> &rect) {
        if (rect)
            into = unitedRect(into, *rect);
    };

    // The groups on a cycle of parents, found by walking up from each group once.
    QSet<QString> onCycle;
    // 0 means not seen, 1 on the path being walked, 2 finished. Only meeting a 1 proves a cycle.
    QHash<QString, int> walked;
    for (const QString &start : ast.groupOrder) {
        QStringList path;
        QString at = start;
        while (ast.groups.contains(at)) {
            const int state = walked.value(at, 0);
            if (state == 2)
                break;
            // Groups before this one on the path merely lead to the cycle. With path a, b, c and
            // c's parent b, only b and c are on it.
            if (state == 1) {
                for (qsizetype i = path.indexOf(at); i < path.size(); ++i)
                    onCycle.insert(path.at(i));
                break;
            }
            walked.insert(at, 1);
            path.append(at);
            const std::optional<QString> parent = ast.groups.value(at).parentID;
            if (!parent)
                break;
            at = *parent;
        }
        // Closing the path lets later walks stop here instead of taking an old path for a cycle.
        for (const QString &id : std::as_const(path))
            walked.insert(id, 2);
    }

    // Below a group off every cycle lie only such groups: children first, on a stack of our own.
    for (const QString &start : ast.groupOrder) {
        if (bounds.contains(start) || onCycle.contains(start))
            continue;
        std::vector<std::pair<QString, qsizetype>> stack {{start, 0}};
        while (!stack.empty()) {
            // These are references into the stack and dangle once push_back reallocates, so next
            // is advanced before the push and neither is used after it.
            auto &[id, next] = stack.back();
            const QStringList kids = children.value(id);
            if (next < kids.size()) {
                const QString child = kids.at(next++);
                if (!bounds.contains(child))
                    stack.push_back({child, 0});
                continue;
            }
            std::optional<QRectF> result = own(id);
            for (const QString &child : kids)
                unite(result, bounds.value(child));
            bounds.insert(id, result);
            stack.pop_back();
        }
    }

    // Only groups on cycles are left without bounds. Each has a parent on the same cycle, so the
    // dereference below is valid and the walk returns to its start.
    for (const QString &start : ast.groupOrder) {
        if (bounds.contains(start))
            continue;
        QStringList cycle;
        QString at = start;
        do {
            cycle.append(at);
            at = *ast.groups.value(at).parentID;
        } while (at != start);
        std::optional<QRectF> result;
        for (const QString &id : std::as_const(cycle)) {
            unite(result, own(id));
            // Children off the cycle already have their bounds from the loop above; those on it
            // contribute through own().
            for (const QString &child : children.value(id)) {
                if (!onCycle.contains(child))
                    unite(result, bounds.value(child));
            }
        }
        for (const QString &id : std::as_const(cycle))
            bounds.insert(id, result);
    }
}

// Empty for a group without members as well as for an unknown one.
std::optional<QRectF> Run::boundsFor(const QString &groupID) const
{
    return bounds.value(groupID);
}

// Uses plain minima and maxima because QRectF::united ignores null rectangles, and edge points
// arrive here as zero-size ones.
void Run::extend(const QRectF &rect)
{
    minX = std::min(minX, rect.left());
    minY = std::min(minY, rect.top());
    maxX = std::max(maxX, rect.right());
    maxY = std::max(maxY, rect.bottom());
}

// Resolves an edge end to a box, which needs nodeRects and groupRects filled. A "{group}" end
// tries a group of that id, then the named service's group, then the service itself. A plain end
// prefers the service, since a group may share its id.
std::optional<QRectF> Run::rectFor(const ArchEdgeEnd &end) const
{
    if (end.viaGroup) {
        if (const auto group = groupRects.constFind(end.id); group != groupRects.cend())
            return *group;
        if (const auto service = ast.services.constFind(end.id); service != ast.services.cend() && service->groupID) {
            if (const auto group = groupRects.constFind(*service->groupID); group != groupRects.cend())
                return *group;
        }
        if (const auto node = nodeRects.constFind(end.id); node != nodeRects.cend())
            return *node;
        return std::nullopt;
    }
    if (const auto node = nodeRects.constFind(end.id); node != nodeRects.cend())
        return *node;
    if (const auto group = groupRects.constFind(end.id); group != groupRects.cend())
        return *group;
    return std::nullopt;
}

// A junction has no sides to speak of, so lines from every side meet at its centre.
QPointF attachPoint(const QRectF &rect, ArchSide side)
{
    if (rect.width() == 0 && rect.height() == 0)
        return rect.center();
    switch (side) {
    case ArchSide::L:
        return {rect.left(), rect.center().y()};
    case ArchSide::R:
        return {rect.right(), rect.center().y()};
    case ArchSide::T:
        return {rect.center().x(), rect.top()};
    case ArchSide::B:
        return {rect.center().x(), rect.bottom()};
    }
    return rect.center();
}

// Steps straight out from the side, so a line leaves its box at a right angle before it bends. Top
// subtracts because y grows downwards.
QPointF stubEnd(QPointF point, ArchSide side)
{
    switch (side) {
    case ArchSide::L:
        return point - QPointF(stub, 0);
    case ArchSide::R:
        return point + QPointF(stub, 0);
    case ArchSide::T:
        return point - QPointF(0, stub);
    case ArchSide::B:
        return point + QPointF(0, stub);
    }
    return point;
}

// Joins the two stub ends by right angles: two horizontal or two vertical sides share a middle
// line, mixed sides need one corner. From the right of a box at (20, 20) to the left of one at
// (156, 20), both stubs end at (138, 70), leaving (120, 70), (138, 70), (156, 70).
std::vector<QPointF> route(const QRectF &from, ArchSide fromSide, const QRectF &to, ArchSide toSide)
{
    const QPointF p0 = attachPoint(from, fromSide);
    const QPointF p3 = attachPoint(to, toSide);
    const QPointF p1 = stubEnd(p0, fromSide);
    const QPointF p2 = stubEnd(p3, toSide);
    std::vector<QPointF> points;
    if (isHorizontal(fromSide) && isHorizontal(toSide)) {
        const double mx = (p1.x() + p2.x()) / 2;
        points = {p0, p1, {mx, p1.y()}, {mx, p2.y()}, p2, p3};
    } else if (isHorizontal(fromSide)) {
        points = {p0, p1, {p2.x(), p1.y()}, p2, p3};
    } else if (isHorizontal(toSide)) {
        points = {p0, p1, {p1.x(), p2.y()}, p2, p3};
    } else {
        const double my = (p1.y() + p2.y()) / 2;
        points = {p0, p1, {p1.x(), my}, {p2.x(), my}, p2, p3};
    }
    // Drops points that coincide with the last one kept, as happens when stubs meet or already
    // line up.
    std::vector<QPointF> kept;
    for (const QPointF point : points) {
        if (!kept.empty() && std::abs(point.x() - kept.back().x()) <= samePointTolerance
            && std::abs(point.y() - kept.back().y()) <= samePointTolerance)
            continue;
        kept.push_back(point);
    }
    return kept;
}

PositionedArchitecture Run::layout()
{
    PositionedArchitecture result;

    // Only edges between two declared services steer the placement; others may still be drawn if
    // rectFor finds their boxes. Each edge is entered from both ends, with that end's own side.
    for (const ArchEdge &edge : ast.edges) {
        if (!ast.services.contains(edge.lhs.id) || !ast.services.contains(edge.rhs.id))
            continue;
        neighbours[edge.lhs.id].push_back({edge.rhs.id, edge.lhs.side});
        neighbours[edge.rhs.id].push_back({edge.lhs.id, edge.rhs.side});
    }
    placeComponents();
    placeUnconnected();

    // The smallest cell becomes the origin: columns -1 and 0 end up at x 20 and 156.
    int smallestColumn = 0;
    int smallestRow = 0;
    bool first = true;
    for (const Cell cell : std::as_const(cells)) {
        smallestColumn = first ? cell.c : std::min(smallestColumn, cell.c);
        smallestRow = first ? cell.r : std::min(smallestRow, cell.r);
        first = false;
    }
    for (const QString &id : ast.serviceOrder) {
        const ArchService service = ast.services.value(id);
        const Cell cell = cells.value(id);
        const double x = (cell.c - smallestColumn) * cellPitch + margin;
        const double y = (cell.r - smallestRow) * cellPitch + margin;
        const QRectF box
            = service.isJunction ? QRectF(x + boxSide / 2, y + boxSide / 2, 0, 0) : QRectF(x, y, boxSide, boxSide);
        nodeRects.insert(id, box);
        result.nodes.push_back({id, box, service.title, service.icon, service.isJunction, service.groupID});
        if (service.groupID)
            members[*service.groupID].append(id);
    }
    for (const QString &id : ast.groupOrder) {
        if (const std::optional<QString> parent = ast.groups.value(id).parentID)
            children[*parent].append(id);
    }
    // Needs nodeRects, members and children complete, and must run before boundsFor is asked.
    computeBounds();

    for (const QString &id : ast.groupOrder) {
        const std::optional<QRectF> bounds = boundsFor(id);
        // A group without members gets no entry in groupRects, so edge ends naming it fall through
        // to the other choices in rectFor.
        if (!bounds)
            continue;
        const ArchGroup group = ast.groups.value(id);
        double titleWidth = extraTitleWidth;
        double titleHeight = 0;
        if (!group.title.isEmpty()) {
            const TextMeasure::Block block
                = TextMeasure::layout(group.title, groupTitleFont(), std::nullopt, TextMeasure::diagramLineSpacing);
            titleWidth = block.size.width() + extraTitleWidth;
            if (block.size.height() > 0)
                titleHeight = block.size.height() + extraTitleHeight;
        }
        // A lone service at (20, 20) has bounds from 18 to 122 and grows to a box from 0 to 140.
        const QRectF grown = bounds->adjusted(-groupInset, -groupInset, groupInset, groupInset);
        // The title strip is added on top and the bottom edge stays put. A title wider than the
        // members stretches the box to the right only.
        const QRectF box(
            grown.left(), grown.top() - titleHeight, std::max(grown.width(), titleWidth), grown.height() + titleHeight);
        groupRects.insert(id, box);
        result.groups.push_back({id, group.title, group.icon, box, titleHeight, depth(id)});
    }
    std::stable_sort(result.groups.begin(), result.groups.end(),
        [](const PositionedArchGroup &a, const PositionedArchGroup &b) { return a.depth < b.depth; });

    // Comes after the group loop because rectFor reads groupRects.
    for (const ArchEdge &edge : ast.edges) {
        const std::optional<QRectF> from = rectFor(edge.lhs);
        if (!from)
            continue;
        const std::optional<QRectF> to = rectFor(edge.rhs);
        if (!to)
            continue;
        result.edges.push_back({route(*from, edge.lhs.side, *to, edge.rhs.side), edge.arrowLhs, edge.arrowRhs});
    }

    // Room for each service's label above and below its box, and for its icon and title block
    // beside it: a wide title reaches past the box.
    const double labelHeight
        = TextMeasure::layout(QStringLiteral("Mg"), labelFont(), std::nullopt, TextMeasure::diagramLineSpacing)
              .size.height();
    for (const PositionedArchNode &node : result.nodes) {
        if (node.isJunction)
            continue;
        extend(node.rect.adjusted(0, -labelHeight, 0, labelHeight));
        extend(ArchServiceFace::place(node.rect, node.title).extent());
    }
    for (const PositionedArchGroup &group : result.groups)
        extend(group.rect);
    for (const PositionedArchEdge &edge : result.edges) {
        for (const QPointF point : edge.points)
            extend(QRectF(point, QSizeF(0, 0)));
    }
    // Nothing was measured, for instance in an empty diagram or one with only a lone ungrouped
    // junction. The size then comes out as 40 × 40, the margins alone.
    if (!std::isfinite(minX) || !std::isfinite(minY)) {
        minX = 0;
        minY = 0;
    }
    // Moves the measured extent to start at the margin. With labels 16 high, a service at y 20 to
    // 120 measures 4 to 136, moves down by 16 and gives a height of 172.
    const QPointF move(margin - minX, margin - minY);
    if (!move.isNull()) {
        for (PositionedArchNode &node : result.nodes)
            node.rect.translate(move);
        for (PositionedArchGroup &group : result.groups)
            group.rect.translate(move);
        for (PositionedArchEdge &edge : result.edges) {
            for (QPointF &point : edge.points)
                point += move;
        }
    }
    // The minima and maxima are those from before the shift; only their differences count, so the
    // size is unaffected.
    result.size = QSizeF(maxX - minX + 2 * margin, maxY - minY + 2 * margin);
    return result;
}

} // namespace

PositionedArchitecture layout(const ArchitectureAST &diagram)
{
    return Run(diagram).layout();
}

} // namespace ArchitectureLayout

ArchServiceFace ArchServiceFace::place(const QRectF &box, const QString &title)
{
    constexpr double iconSide = 44;
    constexpr double titleGap = 4;
    ArchServiceFace face;
    double lift = iconSide / 2;
    if (!title.isEmpty()) {
        face.title = TextMeasure::layout(
            title, ArchitectureLayout::labelFont(), std::nullopt, TextMeasure::diagramLineSpacing);
        const double linesHeight = double(face.title.lines.size()) * face.title.lineHeight;
        if (linesHeight > 0)
            lift = (linesHeight + titleGap + iconSide) / 2;
    }
    const QPointF centre = box.center();
    face.iconRect = QRectF(centre.x() - iconSide / 2, centre.y() - lift, iconSide, iconSide);
    face.titleTop = face.iconRect.bottom() + titleGap;
    return face;
}

// The title may be wider than the box, so this can reach past it on both sides; layout() measures
// it for that reason. titleTop is ignored when there are no lines.
QRectF ArchServiceFace::extent() const
{
    if (title.lines.empty())
        return iconRect;
    const double width = title.size.width();
    return iconRect.united(QRectF(iconRect.center().x() - width / 2, titleTop, width, title.size.height()));
}

} // namespace mermaid
