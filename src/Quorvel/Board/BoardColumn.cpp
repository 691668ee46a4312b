/*
 * Keeps a scrolling stack of cards in which every shown card has a position but few have a widget,
 * and turns drops into moves. New cards enter through setCards, which discards stale heights and
 * widgets, then calls layOut for positions and fillViewport for widgets. layOut settles for
 * estimated heights where no measured one is known; fillViewport measures the cards near the
 * viewport and has layOut run again where a height differs. Both work on m_tops, m_heights and
 * m_laidOutWidth, so layOut must have run for the current cards before fillViewport reads the
 * positions.
 */
#include "Quorvel/Board/BoardColumn.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Board/BoardCardView.h"
#include "Quorvel/Board/BoardDrop.h"
#include "Quorvel/Main/AccessibleActions.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/RetireWidget.h"
#include "Quorvel/Main/VirtualRows.h"
#include "Quorvel/Style/PlainText.h"
#include "QuorvelCore/Board/BoardDrag.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

// Space under the last card, and above and below the "Show n more" button.
constexpr int boardColumnBottomPadding = 8;
constexpr int boardColumnButtonPadding = 4;
// The least height of the "No tasks" note; a label that needs more gets more.
constexpr int boardColumnEmptyHeight = 60;

// The section's title on a capsule of the section's colour at 22%.
class BoardColumnCapsule final : public QLabel {
public:
    BoardColumnCapsule(const QString &text, NamedColor color, QWidget *parent)
        : QLabel(text, parent)
        , m_color(color)
    {
        setTextFormat(Qt::PlainText);
        setContentsMargins(8, 2, 8, 2);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner block ends this painter before QLabel paints the text, because Qt allows
            // only one active painter on a widget at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor fill = namedColor(m_color, palette());
            fill.setAlphaF(0.22f);
            const QRectF box = QRectF(rect());
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            // Half the height as radius makes the ends full half circles: a capsule 20 high gets a
            // radius of 10.
            painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        }
        QLabel::paintEvent(event);
    }

private:
    NamedColor m_color;
};

} // namespace

// m_content starts without a parent, and the button and the empty note are made as its children,
// so it has to stay declared before them in the class. The scroll area takes ownership of it in
// setWidget.
BoardColumn::BoardColumn(AppState &state, QuorvelFile::Section section, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_section(section)
    , m_title(new BoardColumnCapsule(BoardCard::sectionTitle(section), sectionColor(section), this))
    , m_count(plainLabel(QStringLiteral("0"), this))
    , m_scroll(new QScrollArea(this))
    , m_content(new QWidget)
    , m_showMore(new QPushButton(m_content))
    , m_empty(plainLabel(QStringLiteral("No tasks"), m_content))
    , m_fill(new CoalescedUpdate(this, [this] { fillViewport(); }))
{
    const QString title = BoardCard::sectionTitle(section);
    setObjectName(QStringLiteral("boardColumn.") + QuorvelFile::rawValue(section));
    setAccessibleName(title);
    setAcceptDrops(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("boardColumnHeader"));
    // The title and the count read as one element, "Next, 20".
    AccessibleActions::Element headerElement;
    headerElement.role = QAccessible::StaticText;
    headerElement.childrenIgnored = true;
    AccessibleActions::set(header, std::move(headerElement));
    auto *headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(2, 0, 2, 0);
    headerLine->setSpacing(8);
    QFont titleFont = roleFont(FontRole::callout, m_title->font());
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    m_count->setObjectName(QStringLiteral("boardColumnCount"));
    m_count->setFont(roleFont(FontRole::callout, m_count->font()));
    headerLine->addWidget(m_title);
    headerLine->addWidget(m_count);
    headerLine->addStretch(1);
    column->addWidget(header);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // layOut sizes the content itself from the card heights; a resizable widget would be stretched
    // or shrunk by the scroll area instead.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setObjectName(QStringLiteral("boardColumnCards"));
    m_scroll->setWidget(m_content);
    // The cards' ground is filled with the column's own colour (it lies wholly inside the
    // column's flat part), so that it is opaque and a scroll moves what is painted instead
    // of painting every card again.
    m_content->setAutoFillBackground(true);
    column->addWidget(m_scroll, 1);

    m_showMore->setObjectName(QStringLiteral("boardShowMore"));
    m_showMore->setFlat(true);
    m_showMore->setCursor(Qt::PointingHandCursor);
    m_showMore->hide();
    // m_showsAll is not cleared again, so a Done column once opened stays open when setCards
    // brings other cards. fillViewport has to follow because layOut only moves widgets that exist
    // and makes none for the newly shown cards.
    connect(m_showMore, &QPushButton::clicked, this, [this] {
        m_showsAll = true;
        layOut();
        fillViewport();
    });
    m_empty->setObjectName(QStringLiteral("boardNoTasks"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(roleFont(FontRole::callout, m_empty->font()));
    styleHeader();

    // The cards near the viewport follow the scroll position and the viewport's size.
    m_scroll->viewport()->installEventFilter(this);
    // Scrolling fills at once, so that cards coming into view have their widgets; a resize goes
    // through m_fill instead.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &BoardColumn::fillViewport);
    showCount();
    layOut();
}

BoardColumn::~BoardColumn() = default;

// Takes over a new list while keeping whatever still holds: heights of unchanged cards and widgets
// of remaining ids. The old m_cards and m_index are needed for the comparison, so they are
// replaced only after both loops.
void BoardColumn::setCards(QList<BoardCard> cards)
{
    // Most changes leave most columns as they were.
    if (cards == m_cards)
        return;
    QStringList ids;
    QHash<QString, qsizetype> index;
    ids.reserve(cards.size());
    index.reserve(cards.size());
    // Cards come project by project: the project's UUID text is made once per run of them.
    QUuid project;
    QString projectText;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (i == 0 || cards[i].project.id != project) {
            project = cards[i].project.id;
            projectText = uuidText(project);
        }
        ids.append(cards[i].id(projectText));
        index.insert(ids.last(), i);
    }

    // Heights are kept for the ids that remain with the same face; the others are measured
    // again when laid out.
    for (auto it = m_heights.begin(); it != m_heights.end();) {
        // `now` is the id's place in the new list and `then` its place in the old one. A height
        // survives only when both exist and the two cards are equal, since a changed face may need
        // another height.
        const auto now = index.constFind(it.key());
        const auto then = m_index.constFind(it.key());
        if (now == index.constEnd() || then == m_index.constEnd() || !(cards[*now] == m_cards[*then]))
            it = m_heights.erase(it);
        else
            ++it;
    }

    for (auto it = m_views.begin(); it != m_views.end();) {
        // Widgets are matched by id, not by place, so a card that only moved keeps its widget and
        // gets its new position from layOut below.
        const auto now = index.constFind(it.key());
        if (now == index.constEnd()) {
            retireWidget(it.value());
            it = m_views.erase(it);
            continue;
        }
        if (!(it.value()->card() == cards[*now]))
            it.value()->setCard(cards[*now]);
        ++it;
    }

    m_cards = std::move(cards);
    m_ids = std::move(ids);
    m_index = std::move(index);
    showCount();
    // This order matters: fillViewport lays out by itself only when the width changed, so without
    // this call it would read m_tops of the previous cards.
    layOut();
    fillViewport();
}

bool BoardColumn::drop(const QStringList &droppedTexts, const std::optional<QString> &before)
{
    const std::optional<BoardMove> move = BoardMove::read(droppedTexts, m_state.library());
    if (!move)
        return false;
    // The column does not touch its own cards here; the move runs later, and a changed list comes
    // back through setCards.
    move->queue(m_state, m_section, before);
    return true;
}

void BoardColumn::flush()
{
    layOut();
    m_fill->flush();
    // Fills the viewport whether or not a request was waiting in m_fill.
    fillViewport();
}

int BoardColumn::cardHeight(const QString &id, const BoardCard &card, int width, bool exact)
{
    // A new id gets an entry of width -1, which matches no real width and so is filled in below. A
    // measured height also answers later calls that would accept an estimate: if 60 was estimated
    // and 74 measured at the same width, layOut gets 74 from then on. Another width discards both.
    CachedHeight &cached = m_heights[id];
    if (cached.width != width || (exact && !cached.exact)) {
        cached.width = width;
        cached.exact = exact;
        cached.height = exact ? BoardCardView::heightFor(card, width) : BoardCardView::estimatedHeightFor(card, width);
    }
    return cached.height;
}

void BoardColumn::layOut()
{
    const int width = m_scroll->viewport()->width();
    const qsizetype shown = shownCount();
    // One entry more than there are cards, so that each height is the difference of two
    // neighbours: heights of 50, 70 and 60 give tops of 0, 50, 120 and 180.
    m_tops.resize(size_t(shown) + 1);
    int y = 0;
    for (qsizetype i = 0; i < shown; ++i) {
        m_tops[size_t(i)] = y;
        y += cardHeight(m_ids[i], m_cards[i], width, false);
    }
    m_tops[size_t(shown)] = y;

    if (shown < m_cards.size()) {
        // With 30 Done cards and 12 shown this reads "Show 18 more".
        m_showMore->setText(QStringLiteral("Show %1 more").arg(m_cards.size() - shown));
        const QSize hint = m_showMore->sizeHint();
        m_showMore->setGeometry(0, y + boardColumnButtonPadding, std::min(hint.width(), width), hint.height());
        m_showMore->show();
        y += hint.height() + 2 * boardColumnButtonPadding;
    } else {
        m_showMore->hide();
    }
    if (m_cards.isEmpty()) {
        const int height = std::max(boardColumnEmptyHeight, m_empty->sizeHint().height());
        m_empty->setGeometry(0, y, width, height);
        m_empty->show();
        y += height;
    } else {
        m_empty->hide();
    }
    y += boardColumnBottomPadding;
    // Recorded before the resize, because resizing the content can show or hide the scroll bar and
    // so lead back into eventFilter or fillViewport, which compare the viewport's width with this
    // one.
    m_laidOutWidth = width;
    m_content->resize(width, y);

    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
        // A widget whose card has slipped behind the "Show more" limit has no entry in m_tops; it
        // is left where it is until fillViewport retires it.
        const qsizetype i = m_index.value(it.key(), -1);
        if (i >= 0 && i < shown)
            it.value()->setGeometry(0, m_tops[size_t(i)], width, m_tops[size_t(i) + 1] - m_tops[size_t(i)]);
    }
}

void BoardColumn::fillViewport()
{
    // Measuring may move the scroll position, which asks for this again.
    if (m_filling)
        return;
    m_filling = true;
    if (m_laidOutWidth != m_scroll->viewport()->width())
        layOut();
    const qsizetype shown = shownCount();
    // At least 1, so that a viewport without height still yields a range that is not empty.
    const int viewportHeight = std::max(1, m_scroll->viewport()->height());
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // The cards from about one screen above the visible part to one screen below it.
    const auto nearRange = [&] {
        const int scrolled = bar->value();
        // With a viewport 600 high scrolled to 1000, this covers 400 to 2200.
        return virtualrows::between(m_tops, shown, scrolled - viewportHeight, scrolled + 2 * viewportHeight);
    };

    // The cards near the viewport are measured; where a measure differs from the estimate
    // the cards are placed again.
    virtualrows::settle(
        *bar, m_tops, nearRange,
        [this](qsizetype i) {
            // Returns by how much the height changed: 14 when 60 was laid out and 74 is measured.
            // Once layOut has placed the measured height, the same card gives 0.
            const int before = m_tops[size_t(i) + 1] - m_tops[size_t(i)];
            return cardHeight(m_ids[i], m_cards[i], m_laidOutWidth, true) - before;
        },
        [this] { layOut(); });

    // Asked again after settling, since the new heights may have moved both the cards and the
    // scroll position.
    const auto [first, last] = nearRange();
    QHash<QString, BoardCardView *> kept;
    kept.reserve(std::max<qsizetype>(0, last - first));
    for (qsizetype i = first; i < last; ++i) {
        const QString &id = m_ids[i];
        // Taking the widget out of m_views leaves behind just those outside the range, which the
        // loop below retires.
        BoardCardView *view = m_views.take(id);
        if (!view) {
            view = new BoardCardView(m_state, m_cards[i], m_content);
            view->setGeometry(0, m_tops[size_t(i)], m_laidOutWidth, m_tops[size_t(i) + 1] - m_tops[size_t(i)]);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            view->show();
        }
        kept.insert(id, view);
    }
    for (BoardCardView *view : std::as_const(m_views))
        retireWidget(view);
    m_views = std::move(kept);
    m_filling = false;
}

void BoardColumn::showCount()
{
    const QString number = QString::number(m_cards.size());
    m_count->setText(number);
    // Digits of one width: a count that changes does not move its neighbours.
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, m_count->fontMetrics().horizontalAdvance(QLatin1Char(c)));
    // With digits 8 wide, a count of 20 gets 17, and so does 21; only another number of digits
    // changes the width.
    m_count->setFixedWidth(digit * int(number.size()) + 1);
    // Adding the count to the header's layout made the header its parent, so the spoken name is
    // set there.
    if (QWidget *header = m_count->parentWidget())
        header->setAccessibleName(BoardCard::sectionTitle(m_section) + QStringLiteral(", ") + number);
}

// Runs at construction and again on each palette change, because the content's fill and the link's
// colour are stored as fixed values that do not follow the palette.
void BoardColumn::styleHeader()
{
    fillContent();
    setTextColor(m_count, secondaryTextColor(palette()));
    QColor tertiary = tertiaryColor(palette());
    setTextColor(m_empty, tertiary);
    const QColor link = palette().color(QPalette::Link);
    // A button with a style sheet keeps the palette it was polished with, so the link's
    // colour goes into the sheet.
    m_showMore->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; color: %1; }").arg(link.name()));
}

void BoardColumn::setTargeted(bool targeted)
{
    // Drag moves call this again and again; only a real change repaints.
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    // The cards' ground is opaque and paints from its own palette, so update() alone would
    // recolour just the rim around it.
    fillContent();
    update();
}

QColor BoardColumn::fillColor() const
{
    // The column's fill, ink at 9% or 3.5% over the window's colour, as one opaque colour.
    return blendedColor(
        palette().color(QPalette::Window), palette().color(QPalette::WindowText), m_targeted ? 0.09f : 0.035f);
}

void BoardColumn::fillContent()
{
    QPalette palette = m_content->palette();
    // fillColor reads the column's palette, not the content's. The content's Window colour is
    // already a blend, and blending over it again would darken or lighten it a little more on each
    // call.
    palette.setColor(QPalette::Window, fillColor());
    m_content->setPalette(palette);
}

void BoardColumn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half of the 1.5 wide border, which is centred on the path and would otherwise
    // be cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const QColor fill = fillColor();
    QPainterPath shape;
    shape.addRoundedRect(box, 10, 10);
    painter.fillPath(shape, fill);
    if (m_targeted) {
        QColor border = namedColor(sectionColor(m_section), palette());
        border.setAlphaF(0.6f);
        painter.strokePath(shape, QPen(border, 1.5));
    }
}

void BoardColumn::dragEnterEvent(QDragEnterEvent *event)
{
    // Only a first check on the kind of data; the record itself is read on the drop, which can
    // still be refused.
    if (!event->mimeData() || !BoardDrag::mayHoldRecord(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void BoardColumn::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
    setTargeted(true);
}

void BoardColumn::dragLeaveEvent(QDragLeaveEvent *)
{
    setTargeted(false);
}

void BoardColumn::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the highlight has to be cleared here, also when the
    // drop is refused.
    setTargeted(false);
    if (event->mimeData() && drop(BoardMove::droppedTexts(*event->mimeData()), std::nullopt))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool BoardColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        // A new width changes the card heights, so existing widgets are placed at once; a new
        // height only changes which cards are near, which can wait for m_fill.
        if (m_scroll->viewport()->width() != m_laidOutWidth)
            layOut();
        m_fill->request();
    }
    return QWidget::eventFilter(watched, event);
}

void BoardColumn::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // styleHeader sets palettes on child widgets and not on the column, so it does not trigger
    // this branch again.
    if (event->type() == QEvent::PaletteChange)
        styleHeader();
}

} // namespace quorvel
