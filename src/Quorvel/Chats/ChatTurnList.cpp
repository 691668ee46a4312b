/*
 * Keeps one slot per model row, whose height is either estimated from the turn's text or measured
 * from a built widget, and turns those heights into row tops. Model signals, scrolling, viewport
 * resizes and layout requests from built rows update the slots where needed and ask for a pass
 * through m_fill. fill() then lays out, builds and measures the rows in reach, and on a near pass
 * retires the rest. Slots and model rows must match one to one when it runs, since estimates and
 * the factory go by row number.
 */
#include "Quorvel/Chats/ChatTurnList.h"

#include "Quorvel/Chats/ChatTurnModel.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/RetireWidget.h"
#include "Quorvel/Main/VirtualRows.h"

#include <QEvent>
#include <QFontMetrics>
#include <QScrollBar>

#include <algorithm>

namespace quorvel {

namespace {

// The lines a text takes at `perLine` characters a line: each line break starts one, and a
// longer paragraph wraps. No text takes none.
int chatTurnListLineCount(const QString &text, int perLine)
{
    if (text.isEmpty())
        return 0;
    // With 10 characters a line, a paragraph of 25 takes 1 + 24 / 10 = 3 lines. Taking one off
    // first keeps a paragraph of exactly 20 at two lines, and the clamp to zero gives an empty
    // paragraph its one line. `perLine` must be at least 1.
    int lines = 0;
    qsizetype paragraph = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            lines += 1 + int(std::max<qsizetype>(0, paragraph - 1) / perLine);
            paragraph = 0;
        } else {
            ++paragraph;
        }
    }
    return lines + 1 + int(std::max<qsizetype>(0, paragraph - 1) / perLine);
}

int chatTurnListMeasure(QWidget *widget, int width)
{
    if (widget->hasHeightForWidth()) {
        if (const int height = widget->heightForWidth(width); height >= 0)
            return height;
    }
    // A widget without a usable height for this width falls back to its size hint, whose height is
    // -1 when the hint is invalid.
    return std::max(0, widget->sizeHint().height());
}

} // namespace

ChatTurnList::ChatTurnList(ChatTurnModel *model, Factory factory, QWidget *parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_factory(std::move(factory))
    , m_content(new QWidget)
    , m_fill(new CoalescedUpdate(this, [this] { fill(); }))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // layOut() sizes the content to the sum of its rows, so the scroll area must not stretch it to
    // the viewport.
    setWidgetResizable(false);
    m_content->setAutoFillBackground(false);
    setWidget(m_content);
    viewport()->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_fill, [this] { m_fill->request(); });

    // Slots go while the model still holds the rows; rowsRemoved() reads nothing from the model,
    // so the brief mismatch does no harm.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex &, int first, int last) { rowsRemoved(first, last); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &, int first, int last) { rowsInserted(first, last); });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &from, const QModelIndex &to) { rowsChanged(from.row(), to.row()); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { reset(); });
    // Rows the model already holds send no signal, so their slots are made here.
    reset();
}

ChatTurnList::~ChatTurnList() = default;

QWidget *ChatTurnList::rowWidget(int row) const
{
    return row >= 0 && size_t(row) < m_slots.size() ? m_slots[size_t(row)].widget : nullptr;
}

QList<int> ChatTurnList::builtRows() const
{
    QList<int> rows;
    for (size_t row = 0; row < m_slots.size(); ++row) {
        if (m_slots[row].widget)
            rows.append(int(row));
    }
    return rows;
}

int ChatTurnList::rowTop(int row) const
{
    // The tops have one entry more than there are slots once laid out. After an insertion they are
    // too few until the next layout, and the row reports 0.
    return row >= 0 && size_t(row) < m_slots.size() && m_tops.size() > m_slots.size() ? m_tops[size_t(row)] : 0;
}

int ChatTurnList::rowHeight(int row) const
{
    return row >= 0 && size_t(row) < m_slots.size() ? m_slots[size_t(row)].height : 0;
}

int ChatTurnList::rowWidth() const
{
    return std::max(1, viewport()->width() - 2 * sideMargin);
}

int ChatTurnList::slotHeight(int row, int width)
{
    Slot &slot = m_slots[size_t(row)];
    // A height is kept as long as the width matches, even for a row that was retired or is waiting
    // to be measured again. A new slot has width -1, which rowWidth() can't return, so it gets
    // computed.
    if (slot.width == width)
        return slot.height;
    slot.height = slot.widget ? chatTurnListMeasure(slot.widget, width)
                              : estimatedHeight(m_model->turn(row), fontMetrics(), width);
    slot.width = width;
    slot.measured = slot.widget != nullptr;
    return slot.height;
}

void ChatTurnList::layOut()
{
    const int width = rowWidth();
    const size_t count = m_slots.size();
    m_tops.resize(count + 1);
    // Rows 100 and 50 tall get tops 14 and 134; the last entry is the end, 184, and the content is
    // 198 tall. Spacing goes between rows only.
    int y = endMargin;
    for (size_t row = 0; row < count; ++row) {
        m_tops[row] = y;
        y += slotHeight(int(row), width) + (row + 1 < count ? spacing : 0);
    }
    m_tops[count] = y;
    m_laidOutWidth = width;
    m_content->resize(viewport()->width(), count == 0 ? 0 : y + endMargin);
    for (size_t row = 0; row < count; ++row) {
        if (m_slots[row].widget)
            placeRow(int(row));
    }
}

void ChatTurnList::placeRow(int row)
{
    const Slot &slot = m_slots[size_t(row)];
    slot.widget->setGeometry(sideMargin, m_tops[size_t(row)], m_laidOutWidth, slot.height);
}

QWidget *ChatTurnList::build(int row)
{
    Slot &slot = m_slots[size_t(row)];
    if (!slot.widget) {
        slot.widget = m_factory(row, m_content);
        // Lets eventFilter() hear of layout requests from the row, so the factory must return a
        // widget, not null.
        slot.widget->installEventFilter(this);
        slot.measured = false;
    }
    return slot.widget;
}

void ChatTurnList::retire(Slot &slot)
{
    if (!slot.widget)
        return;
    slot.widget->removeEventFilter(this);
    retireWidget(slot.widget);
    slot.widget = nullptr;
    // The measured height stays as the estimate until the row is built again.
    slot.measured = false;
}

void ChatTurnList::fill(Reach reach)
{
    // Measuring moves the scroll position, which asks for this again.
    if (m_filling)
        return;
    m_filling = true;
    // The width is -1 after any change of rows. The size check alone would miss one row removed
    // and another inserted between two passes.
    if (m_laidOutWidth != rowWidth() || m_tops.size() != m_slots.size() + 1)
        layOut();
    const int count = int(m_slots.size());
    QScrollBar *bar = verticalScrollBar();
    const int viewportHeight = std::max(1, viewport()->height());
    // From a screen above the visible part to two below it (or the visible part alone): the
    // first row that ends below the top, and the first that starts at or after the bottom.
    const bool near = reach == Reach::near;
    // Worked out anew on each call, because measuring changes both the tops and the scroll
    // position. With a viewport 600 tall scrolled to 1000, near reaches from 400 to 2200 and
    // visible from 1000 to 1600.
    const auto nearRange = [&] {
        const auto [first, last] = virtualrows::between(
            m_tops, count, bar->value() - (near ? viewportHeight : 0), bar->value() + (near ? 2 : 1) * viewportHeight);
        return std::pair {int(first), int(last)};
    };

    // The rows near the visible part are built and measured; where a measure differs from
    // the estimate the rows are placed again.
    virtualrows::settle(
        *bar, m_tops, nearRange,
        [this](qsizetype row) {
            Slot &slot = m_slots[size_t(row)];
            build(int(row));
            // A row already measured at this width reports no change; otherwise the result is how
            // much taller or shorter it became.
            if (slot.measured && slot.width == m_laidOutWidth)
                return 0;
            const int before = slot.height;
            slot.height = chatTurnListMeasure(slot.widget, m_laidOutWidth);
            slot.width = m_laidOutWidth;
            slot.measured = true;
            return slot.height - before;
        },
        [this] { layOut(); });

    const auto [first, last] = nearRange();
    bool unmeasured = false;
    for (int row = 0; row < count; ++row) {
        Slot &slot = m_slots[size_t(row)];
        if (row < first || row >= last) {
            // A visible pass keeps widgets outside its range, since the near pass requested below
            // may still want them.
            if (near)
                retire(slot);
            continue;
        }
        build(row);
        unmeasured = unmeasured || !slot.measured;
        placeRow(row);
        // A child added to a parent that is already shown stays hidden until it is shown itself.
        slot.widget->show();
    }
    m_filling = false;
    // Rows that came near in the last placing are measured in the next pass, and the
    // neighbourhood of the visible part is built then.
    if (unmeasured || !near)
        m_fill->request();
}

void ChatTurnList::flush(Reach reach)
{
    if (reach == Reach::near)
        m_fill->flush();
    fill(reach);
}

void ChatTurnList::remeasureRow(int row)
{
    if (row < 0 || size_t(row) >= m_slots.size())
        return;
    // The old height stays in use for layout until a pass reaches the row and measures it.
    m_slots[size_t(row)].measured = false;
    m_fill->request();
}

void ChatTurnList::centreRow(int row)
{
    if (row < 0 || size_t(row) >= m_slots.size())
        return;
    // Brings the tops and the layout width up to date before they are used for this row, which may
    // lie far outside the visible part.
    fill(Reach::visible);
    Slot &slot = m_slots[size_t(row)];
    build(row);
    if (!slot.measured || slot.width != m_laidOutWidth) {
        slot.height = chatTurnListMeasure(slot.widget, m_laidOutWidth);
        slot.width = m_laidOutWidth;
        slot.measured = true;
        layOut();
    }
    QScrollBar *bar = verticalScrollBar();
    // Twice: measuring the rows around it may move the row itself. Only what shows is built
    // now; the rows around it follow in the next turn of the event loop.
    for (int pass = 0; pass < 2; ++pass) {
        // A row at 2000 that is 300 tall, in a viewport 600 high, gives 2000 + 150 - 300 = 1850.
        // The scroll bar clamps the value near either end.
        bar->setValue(m_tops[size_t(row)] + slot.height / 2 - viewport()->height() / 2);
        fill(Reach::visible);
    }
}

bool ChatTurnList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && event->type() == QEvent::Resize) {
        // fill() compares the widths itself, so a change of height alone builds more rows without
        // a new layout.
        m_fill->request();
    } else if (event->type() == QEvent::LayoutRequest) {
        // A row's content changed (a work list opened, say): measure it again.
        for (Slot &slot : m_slots) {
            if (slot.widget == watched) {
                slot.measured = false;
                m_fill->request();
                break;
            }
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void ChatTurnList::rowsRemoved(int first, int last)
{
    // The slot holds the only pointer kept here to the widget, so it is retired before the slot is
    // erased.
    for (int row = first; row <= last; ++row)
        retire(m_slots[size_t(row)]);
    m_slots.erase(m_slots.begin() + first, m_slots.begin() + last + 1);
    m_laidOutWidth = -1;
    m_fill->request();
}

void ChatTurnList::rowsInserted(int first, int last)
{
    // Later slots shift along with their widgets and heights, so rows after the insertion need no
    // rebuilding.
    m_slots.insert(m_slots.begin() + first, size_t(last - first + 1), Slot {});
    m_laidOutWidth = -1;
    m_fill->request();
}

void ChatTurnList::rowsChanged(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        retire(m_slots[size_t(row)]);
        // Unlike a plain retire, this also drops the old height, which belonged to the former
        // text; the next layout estimates from the new one.
        m_slots[size_t(row)] = Slot {};
    }
    m_laidOutWidth = -1;
    m_fill->request();
}

void ChatTurnList::reset()
{
    for (Slot &slot : m_slots)
        retire(slot);
    m_slots.assign(size_t(m_model->rowCount()), Slot {});
    m_laidOutWidth = -1;
    m_fill->request();
}

int ChatTurnList::estimatedHeight(const ChatTurn &turn, const QFontMetrics &metrics, int width)
{
    // With a line spacing of 16, an average character of 8 and a width of 672, a line holds 600 /
    // 8 = 75 characters. A reply with work and a 160-character answer then takes 22 + 24 + 3 * 16
    // = 94.
    const int line = metrics.lineSpacing();
    // The bubble's margin on one side and its padding.
    const int perLine = std::max(1, (width - 48 - 24) / std::max(1, metrics.averageCharWidth()));
    const int header = line + 6;
    return std::visit(
        [&](const auto &value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ChatTurn::Reply>) {
                int height = header;
                if (!value.work.isEmpty())
                    height += line + 8;
                if (value.answer)
                    height += chatTurnListLineCount(value.answer->text, perLine) * line;
                return height;
            } else {
                // Every alternative other than a reply must have a `message` member, or this
                // doesn't compile.
                const ClaudeMessage &message = value.message;
                int height = header + 20 + chatTurnListLineCount(message.text, perLine) * line;
                height += int(message.answers.size()) * 2 * line;
                if (!message.tools.isEmpty())
                    height += line;
                // Each command counts for at most four lines, however long it is.
                for (const QString &command : message.commands)
                    height += std::min(4, chatTurnListLineCount(command, perLine)) * line + 12;
                return height;
            }
        },
        turn.value());
}

} // namespace quorvel
