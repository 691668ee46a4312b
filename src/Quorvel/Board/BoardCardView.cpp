/*
 * Draws one task of the Board as a card and turns clicks, keys, menus and drags on it into calls
 * on AppState. The free functions measure text and build a Layout; layout() caches it, and
 * painting, hit testing and tool tips read the same rectangles from it. The schedule lookup is
 * cached apart in m_plan, so a changed card, font or schedule has to drop the cache it makes
 * stale. Moves, ticks and drops go to the state, not to m_card, which changes through setCard().
 * An action may lead to this card being replaced, so handlers touch no members after one.
 */
#include "Quorvel/Board/BoardCardView.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Board/BoardDrop.h"
#include "Quorvel/Main/AccessibleActions.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Style/WrappedLines.h"
#include "QuorvelCore/Board/BoardDrag.h"
#include "QuorvelCore/Tasks/TaskRunRules.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// The face's measures, in logical pixels.
constexpr qreal boardCardGap = 6;          // above the face, where the drop indicator lies
// boardCardGround() draws the shadow one pixel below the face, so this must be at least that
// offset or the shadow is cut off.
constexpr qreal boardCardShadowRoom = 1;   // below it, for the shadow
constexpr qreal boardCardPadding = 9;
constexpr qreal boardCardRadius = 7;
constexpr qreal boardCardSymbol = 14;
constexpr qreal boardCardSpacing = 6;      // between the rows, and within the first row
constexpr qreal boardCardBadgeSpacing = 8; // between the second row's badges
// Equals the symbol plus the spacing, 14 + 6 = 20, so the project badge starts at the same x as
// the task's text. Change the three together.
constexpr qreal boardCardBadgeIndent = 20;
// Wrapping in boardCardLayout() and heightFor() and the clamp in estimatedHeightFor() share this
// limit; with different limits the measured height would not fit the lines drawn.
constexpr int boardCardMaxLines = 4;
// Also the width sizeHint() reports, so a card's preferred size and its drag picture are measured
// alike.
constexpr int boardCardDragWidth = 240;

// The task and the project's name as the card shows them: their direction controls show and
// each lays out on its own, so a task cannot read reversed.
QString boardCardProjectName(const BoardCard &card)
{
    return card.project.name.isEmpty() ? QStringLiteral("Untitled Project") : isolatedText(card.project.name);
}

QString boardCardText(const BoardCard &card)
{
    return isolatedText(card.item.text);
}

// The fonts and measures every card shares, made again when the application's font changes.
struct BoardCardFonts {
    // The application font the other members were made from; boardCardFonts() compares it with the
    // current one to see whether they are stale.
    QFont base;
    QFont text;
    QFont badge;
    QFont caption;
    QFontMetricsF textMetrics {QFont()};
    QFontMetricsF badgeMetrics {QFont()};
    QFontMetricsF captionMetrics {QFont()};
};

// Returns a reference to one shared object that is refilled in place, so a later call after a font
// change alters what the caller holds. It has no locking and belongs on the GUI thread.
const BoardCardFonts &boardCardFonts()
{
    // The application's font, never a widget's, so that a column can measure cards it has
    // no widget for.
    static BoardCardFonts fonts;
    static bool made = false;
    const QFont base = QGuiApplication::font();
    // The resolve mask is a separate condition, because two fonts can compare equal while
    // differing in which properties were set explicitly.
    if (!made || !(fonts.base == base) || fonts.base.resolveMask() != base.resolveMask()) {
        made = true;
        fonts.base = base;
        fonts.text = roleFont(FontRole::callout);
        fonts.badge = roleFont(FontRole::caption);
        fonts.badge.setWeight(QFont::Medium);
        fonts.caption = roleFont(FontRole::caption);
        fonts.textMetrics = QFontMetricsF(fonts.text);
        fonts.badgeMetrics = QFontMetricsF(fonts.badge);
        fonts.captionMetrics = QFontMetricsF(fonts.caption);
    }
    return fonts;
}

// The room the text has on a card of a width.
qreal boardCardTextWidth(const BoardCard &card, int width)
{
    // Done cards have no chat button, so their text runs on to the right padding. On a 240-pixel
    // card the text starts at 9 + 14 + 6 = 29; it ends at 211 with the button (182 pixels of room)
    // and at 231 without it (202 pixels).
    const bool hasChat = card.section != QuorvelFile::Section::done;
    const qreal textLeft = boardCardPadding + boardCardSymbol + boardCardSpacing;
    const qreal textRight = hasChat ? width - boardCardPadding - boardCardSymbol - boardCardSpacing
                                    : width - boardCardPadding;
    // At least one pixel, so a card narrower than its paddings still gives wrapping a positive
    // width and estimatedHeightFor() a divisor above zero.
    return std::max<qreal>(1, textRight - textLeft);
}

// The card's whole height with its text in `lines` lines.
int boardCardHeight(int lines)
{
    // Repeats the vertical sums of boardCardLayout() without building a layout, so the two must
    // change together. With a line height and spacing of 16 and badge and caption heights of 13,
    // two lines give a first row of 32, a second row of 15 and a face of 9 + 32 + 6 + 15 + 9 = 71;
    // gap and shadow make it 78.
    const BoardCardFonts &fonts = boardCardFonts();
    const qreal textHeight = lines * fonts.textMetrics.lineSpacing();
    const qreal symbolTop = (fonts.textMetrics.height() - boardCardSymbol) / 2;
    const qreal firstRow = std::max(textHeight, symbolTop + boardCardSymbol);
    const qreal secondRow = std::max(fonts.badgeMetrics.height() + 2, fonts.captionMetrics.height());
    const qreal faceHeight = boardCardPadding + firstRow + boardCardSpacing + secondRow + boardCardPadding;
    // Rounded up because widget heights are whole pixels; rounding down could cut off the shadow.
    return int(std::ceil(boardCardGap + faceHeight + boardCardShadowRoom));
}

// Works from the top down: wrapped text, symbols, then the badge row under the taller of the two.
// It depends on its arguments and the shared fonts alone, so dragPixmap() can lay the same card
// out at another width without touching the cached layout.
BoardCardView::Layout boardCardLayout(const BoardCard &card, int width, const std::optional<QString> &planText)
{
    const BoardCardFonts &fonts = boardCardFonts();
    BoardCardView::Layout layout;
    layout.width = width;
    layout.textFont = fonts.text;
    layout.badgeFont = fonts.badge;
    layout.captionFont = fonts.caption;
    const QFontMetricsF &text = fonts.textMetrics;
    const QFontMetricsF &badge = fonts.badgeMetrics;
    const QFontMetricsF &caption = fonts.captionMetrics;

    const bool hasChat = card.section != QuorvelFile::Section::done;
    const qreal left = boardCardPadding;
    const qreal right = width - boardCardPadding;
    const qreal top = boardCardGap + boardCardPadding;
    const qreal textLeft = left + boardCardSymbol + boardCardSpacing;
    const qreal textWidth = boardCardTextWidth(card, width);

    layout.lines = wrappedLines(boardCardText(card), layout.textFont, textWidth, boardCardMaxLines);
    layout.drawnLines.reserve(layout.lines.size());
    for (const QString &line : std::as_const(layout.lines)) {
        QStaticText drawn(line);
        // QStaticText otherwise guesses the format, and a task containing tags could be shown as
        // rich text.
        drawn.setTextFormat(Qt::PlainText);
        drawn.setPerformanceHint(QStaticText::AggressiveCaching);
        // Prepared with the font paintCard() sets before drawing; a different font there would
        // make Qt lay the text out again.
        drawn.prepare(QTransform(), layout.textFont);
        layout.drawnLines.append(drawn);
    }
    layout.lineSpacing = text.lineSpacing();
    layout.ascent = text.ascent();
    const qreal textHeight = layout.lines.size() * layout.lineSpacing;
    layout.text = QRectF(textLeft, top, textWidth, textHeight);
    // The symbols sit on the first line, as a baseline-aligned row puts them.
    const qreal symbolTop = top + (text.height() - boardCardSymbol) / 2;
    layout.mark = QRectF(left, symbolTop, boardCardSymbol, boardCardSymbol);
    if (hasChat)
        layout.chat = QRectF(right - boardCardSymbol, symbolTop, boardCardSymbol, boardCardSymbol);
    // Measured from `top`, like textHeight. The symbol's bottom edge counts too, so a small font
    // cannot let the 14-pixel symbol run into the badge row.
    const qreal firstRow = std::max({textHeight, symbolTop + boardCardSymbol - top});

    const qreal secondTop = top + firstRow + boardCardSpacing;
    const qreal badgeHeight = badge.height() + 2;
    const qreal secondRow = std::max(badgeHeight, caption.height());
    const qreal badgeLeft = left + boardCardBadgeIndent;
    qreal planWidth = 0;
    if (planText) {
        layout.planText = *planText;
        // The icon is a square as high as the caption, followed by 3 pixels and the text.
        // paintCard() splits the plan badge by the same numbers.
        const qreal icon = caption.height();
        planWidth = icon + 3 + caption.horizontalAdvance(*planText);
    }
    // The 12 is the badge's own side padding, added again to its width below. On a 240-pixel card
    // the name may take 231 - 29 - 12 = 190 pixels; a plan badge 60 wide takes 68 of them with its
    // spacing and leaves 122. The name is shortened, the plan text is not.
    const qreal nameRoom =
        std::max<qreal>(0, right - badgeLeft - 12 - (planText ? planWidth + boardCardBadgeSpacing : 0));
    layout.projectText = badge.elidedText(boardCardProjectName(card), Qt::ElideRight, nameRoom);
    layout.drawnProject.setText(layout.projectText);
    layout.drawnProject.setTextFormat(Qt::PlainText);
    layout.drawnProject.prepare(QTransform(), layout.badgeFont);
    layout.projectBadge = QRectF(badgeLeft, secondTop + (secondRow - badgeHeight) / 2,
        std::ceil(badge.horizontalAdvance(layout.projectText)) + 12, badgeHeight);
    if (planText)
        layout.planBadge = QRectF(layout.projectBadge.right() + boardCardBadgeSpacing,
            secondTop + (secondRow - caption.height()) / 2, planWidth, caption.height());

    const qreal faceHeight = boardCardPadding + firstRow + boardCardSpacing + secondRow + boardCardPadding;
    layout.face = QRectF(0, boardCardGap, width, faceHeight);
    layout.height = boardCardHeight(int(layout.lines.size()));
    return layout;
}

// The card's ground: its shadow (black at 6%, one pixel down), a one-pixel border (ink at 8%,
// or the focus colour) and the face in the control background. Cards of one size share one
// picture; the few sizes a Board shows are kept.
QPixmap boardCardGround(const QSizeF &faceSize, const QPalette &palette, bool focused, qreal ratio)
{
    const QColor base = palette.color(QPalette::Base);
    QColor border = palette.color(QPalette::Highlight);
    if (!focused)
        border = blendedColor(base, palette.color(QPalette::WindowText), 0.08f);
    // Holds what the picture depends on. Focus needs no entry of its own, since it shows only
    // through the border colour; anything new that changes the drawing must be added here.
    const QString key = QStringLiteral("%1x%2@%3 %4 %5")
                            .arg(faceSize.width())
                            .arg(faceSize.height())
                            .arg(ratio)
                            .arg(base.rgba())
                            .arg(border.rgba());
    // Allocated once and not destroyed, so its pixmaps are not released at exit after the
    // application object is gone, which QPixmap does not allow.
    static auto &kept = *new QHash<QString, QPixmap>;
    if (const auto found = kept.constFind(key); found != kept.constEnd())
        return *found;
    // Logical size, one pixel taller than the face for the shadow. A face of 240 by 71 at a ratio
    // of 2 gives a picture of 480 by 144 device pixels.
    const QSizeF size(faceSize.width(), faceSize.height() + boardCardShadowRoom);
    QPixmap ground((size * ratio).toSize());
    ground.setDevicePixelRatio(ratio);
    ground.fill(Qt::transparent);
    QPainter painter(&ground);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF face(QPointF(0, 0), faceSize);
    painter.setBrush(QColor(0, 0, 0, 15));
    painter.drawRoundedRect(face.translated(0, 1), boardCardRadius, boardCardRadius);
    // The border, then the face inside it: two fills cost less than a stroke.
    painter.setBrush(border);
    painter.drawRoundedRect(face, boardCardRadius, boardCardRadius);
    painter.setBrush(base);
    // One pixel smaller on each side with a radius one smaller, so the border keeps an even width
    // round the corners.
    painter.drawRoundedRect(face.adjusted(1, 1, -1, -1), boardCardRadius - 1, boardCardRadius - 1);
    painter.end();
    // Emptied as a whole at 64 pictures: resizing a window passes through many widths, and each
    // would otherwise leave its picture behind. Pictures still needed are drawn again on the next
    // paint.
    if (kept.size() >= 64)
        kept.clear();
    kept.insert(key, ground);
    return ground;
}

QColor boardCardColor(BoardCardView::Tint tint, const QPalette &palette)
{
    switch (tint) {
    case BoardCardView::Tint::primary:
        return palette.color(QPalette::WindowText);
    case BoardCardView::Tint::secondary:
        return secondaryTextColor(palette);
    case BoardCardView::Tint::green:
        return namedColor(NamedColor::green, palette);
    case BoardCardView::Tint::orange:
        return namedColor(NamedColor::orange, palette);
    }
    // Reached only by a value outside the enumerators; the switch has no default, so that
    // compilers can warn when a new tint is left out.
    return palette.color(QPalette::WindowText);
}

QString boardCardChatEntry(CodingAgent agent)
{
    return QStringLiteral("Chat with %1 About This Task").arg(agent.name());
}

} // namespace

BoardCardView::BoardCardView(AppState &state, BoardCard card, QWidget *parent)
    : QWidget(parent), m_state(state), m_card(std::move(card))
{
    setAttribute(Qt::WA_Hover);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_card.item.text);

    AccessibleActions::Element element;
    element.role = QAccessible::ListItem;
    // Both functions read m_card when they are called, not now, so they stay right after setCard()
    // without being registered again.
    element.value = [this] {
        return boardCardProjectName(m_card) + QStringLiteral(", ") + BoardCard::sectionTitle(m_card.section);
    };
    element.actions = [this] {
        QList<AccessibleActions::Action> actions;
        for (const QuorvelFile::Section section : BoardCard::sections) {
            if (section != m_card.section)
                actions.append({QStringLiteral("Move to ") + BoardCard::sectionTitle(section),
                    [this, section] { move(section); }});
        }
        actions.append({QStringLiteral("Open Project"), [this] { openProject(); }});
        if (m_card.section != QuorvelFile::Section::done)
            actions.append({boardCardChatEntry(m_state.codingAgent()), [this] { chat(); }});
        if (isOpen()) {
            // Captures the state and a copy of the plan item instead of `this`, unlike the entries
            // above, so it adds the task as it was when the list was made.
            actions.append({QStringLiteral("Add to Today’s Schedule"),
                [&state = m_state, item = planItem()] { state.advice().addToSchedule(item, true); }});
            actions.append({QStringLiteral("Add to This Week’s Schedule"),
                [&state = m_state, item = planItem()] { state.advice().addToSchedule(item, false); }});
        }
        return actions;
    };
    AccessibleActions::set(this, std::move(element));

    // The menus and help texts name the agent when they open; the face shows the plan.
    connect(&state, &AppState::codingAgentChanged, this, qOverload<>(&QWidget::update));
    // Only the lookup is dropped here. The next layout() finds the new plan text, compares it with
    // the one it holds and rebuilds itself if they differ.
    connect(&state.advice(), &ClaudeAdviceStore::scheduleChanged, this, [this] {
        m_plan.reset();
        update();
    });
}

BoardCardView::~BoardCardView() = default;

void BoardCardView::setCard(BoardCard card)
{
    if (card == m_card)
        return;
    // The section counts as part of the text because it decides whether there is a chat button,
    // and with it the room for the text. A task moved from Now to Done with the same words can
    // wrap differently.
    const bool sameText = card.item.text == m_card.item.text && card.section == m_card.section;
    const bool sameName = card.project.name == m_card.project.name;
    // A line that only moved within its file (its number changed) shows the same face.
    const bool sameFace = sameText && sameName && card.item.isDone == m_card.item.isDone
        && card.tint == m_card.tint && card.project.id == m_card.project.id;
    // Stored before the early return below, so the card has its new line number even when nothing
    // needs repainting.
    m_card = std::move(card);
    if (sameFace)
        return;
    // The plan item is made from the project, the text and the section, so a change in any of them
    // can change whether the schedule holds it. Project and section changes reach this line too,
    // as sameFace covers them.
    m_plan.reset();
    // layout() checks only the width and the plan text, so it would not notice new words or a new
    // name by itself.
    if (!sameText || !sameName)
        m_layout = Layout {};
    if (!sameText)
        setAccessibleName(m_card.item.text);
    updateGeometry();
    update();
}

int BoardCardView::heightFor(const BoardCard &card, int width)
{
    // The plan badge shares the project badge's row, so only the text's lines count.
    const qreal room = boardCardTextWidth(card, width);
    const BoardCardFonts &fonts = boardCardFonts();
    // A text that fits on one line needs no line breaking.
    const QString text = boardCardText(card);
    // One pixel is kept in reserve, so a text that barely fits goes through wrappedLines() like
    // the real layout. A line separator does as well, since it can break even a short text.
    if (!text.contains(QChar::LineSeparator) && fonts.textMetrics.horizontalAdvance(text) < room - 1)
        return boardCardHeight(1);
    return boardCardHeight(int(wrappedLines(text, fonts.text, room, boardCardMaxLines).size()));
}

int BoardCardView::estimatedHeightFor(const BoardCard &card, int width)
{
    const qreal room = boardCardTextWidth(card, width);
    // Counts characters instead of shaping the text, so it is cheap but may be off by some lines.
    // With an average width of 7, 60 characters need 420 pixels; in 182 pixels that is 2.3, so 3
    // lines. An empty text gives one line and a very long one stops at four.
    const qreal advance = card.item.text.size() * boardCardFonts().textMetrics.averageCharWidth();
    return boardCardHeight(std::clamp(int(std::ceil(advance / room)), 1, boardCardMaxLines));
}

QSize BoardCardView::sizeHint() const
{
    return {boardCardDragWidth, heightFor(m_card, boardCardDragWidth)};
}

// The schedule's view of this card. scheduledToday() searches by its id, and the menus hand the
// same item to the store, so lookup and change speak of the same task.
ClaudeAdvice::ScheduleItem BoardCardView::planItem() const
{
    ClaudeAdvice::ScheduleItem item;
    item.projectID = m_card.project.id;
    item.project = m_card.project.name;
    item.task = m_card.item.text;
    item.inNow = m_card.section == QuorvelFile::Section::now;
    return item;
}

// Decides whether a card can be scheduled. A ticked line still standing in Now or Next is not
// open: it has no plan badge or schedule menu, though its tick box still works.
bool BoardCardView::isOpen() const
{
    return (m_card.section == QuorvelFile::Section::now || m_card.section == QuorvelFile::Section::next)
        && !m_card.item.isDone;
}

// Has three answers: true for today, false for later this week, nothing when the task is in
// neither list or there is no schedule. Today is searched first, so a task in both lists counts as
// today's. It searches anew on each call; planBadgeText() keeps the result for painting.
std::optional<bool> BoardCardView::scheduledToday() const
{
    const std::optional<ClaudeAdviceStore::Schedule> &schedule = m_state.advice().schedule();
    if (!schedule)
        return std::nullopt;
    // Matched by identity alone: an item stored without a project identifier never matches.
    const QString id = planItem().id();
    const auto holds = [&id](const QList<ClaudeAdvice::ScheduleItem> &list) {
        return std::any_of(list.cbegin(), list.cend(), [&id](const auto &item) { return item.id() == id; });
    };
    if (holds(schedule->plan.today))
        return true;
    if (holds(schedule->plan.week))
        return false;
    return std::nullopt;
}

std::optional<QString> BoardCardView::planBadgeText() const
{
    if (!isOpen())
        return std::nullopt;
    // m_plan is an optional within an optional. The outer one empty means not looked up yet; the
    // inner one empty means looked up and not scheduled, which is worth keeping too, or
    // unscheduled cards would search the lists on each paint.
    if (!m_plan)
        m_plan = scheduledToday();
    if (!*m_plan)
        return std::nullopt;
    return **m_plan ? QStringLiteral("Today") : QStringLiteral("This week");
}

// Rebuilds on demand when the width or the plan text has changed; other causes must reset m_layout
// themselves. The reference points at the cached member, so a later rebuild changes what it shows.
const BoardCardView::Layout &BoardCardView::layout() const
{
    const std::optional<QString> plan = planBadgeText();
    if (m_layout.width != width() || m_layout.planText != plan.value_or(QString()))
        m_layout = boardCardLayout(m_card, width(), plan);
    return m_layout;
}

// The state the card shows apart from its geometry. paintCard() takes symbols and colours from it
// but the text from the layout it is given, so the drag picture can wrap differently.
BoardCardView::Face BoardCardView::face() const
{
    Face face;
    switch (m_card.section) {
    case QuorvelFile::Section::now:
    case QuorvelFile::Section::next:
        face.markIsButton = true;
        face.markSymbol = m_card.item.isDone ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
        face.markTint = m_card.item.isDone ? Tint::green : Tint::secondary;
        break;
    case QuorvelFile::Section::done:
        face.markSymbol = QStringLiteral("checkmark.circle.fill");
        face.markTint = Tint::green;
        break;
    case QuorvelFile::Section::blocked:
        face.markSymbol = QStringLiteral("pause.circle.fill");
        face.markTint = Tint::orange;
        break;
    }
    face.lines = layout().lines;
    face.textTint = m_card.section == QuorvelFile::Section::done || m_card.item.isDone ? Tint::secondary : Tint::primary;
    face.hasChatButton = m_card.section != QuorvelFile::Section::done;
    face.chatButtonShows = face.hasChatButton && m_hovered;
    face.projectBadge = layout().projectText;
    face.planBadge = planBadgeText();
    face.dropIndicatorShows = m_targeted;
    return face;
}

QRect BoardCardView::areaRect(Area area) const
{
    const Layout &shown = layout();
    // A little larger than the symbols, so that they are easy to hit.
    const auto around = [](const QRectF &symbol) {
        // An empty rectangle must stay empty: widened by 3 on each side it would become a 6-pixel
        // spot at the corner that answers clicks for a missing button. A real 14-pixel symbol
        // becomes 20 pixels wide.
        return symbol.isEmpty() ? QRect() : symbol.adjusted(-3, -3, 3, 3).toAlignedRect();
    };
    switch (area) {
    case Area::card:
        return shown.face.toAlignedRect();
    case Area::tickBox:
        return m_card.section == QuorvelFile::Section::now || m_card.section == QuorvelFile::Section::next
            ? around(shown.mark)
            : QRect();
    case Area::chatButton:
        return around(shown.chat);
    case Area::planBadge:
        return shown.planBadge.toAlignedRect();
    }
    return {};
}

BoardCardView::Area BoardCardView::areaAt(const QPoint &position) const
{
    // The small areas are tried first because they lie on the face. Any other point, the gap above
    // the face included, counts as the card.
    for (const Area area : {Area::tickBox, Area::chatButton, Area::planBadge}) {
        if (areaRect(area).contains(position))
            return area;
    }
    return Area::card;
}

QString BoardCardView::toolTipOf(Area area) const
{
    switch (area) {
    case Area::tickBox:
        return QStringLiteral("Mark as done (moves it to Done)");
    case Area::chatButton: {
        const QString name = m_state.codingAgent().name();
        return QStringLiteral("Chat with %1 about this task (starts %1 in a new terminal tab)").arg(name);
    }
    case Area::planBadge:
        // Without a plan to report, control leaves the switch and the tip is the whole task text,
        // which is how a task cut to four lines can be read.
        if (const std::optional<bool> today = scheduledToday(); today && isOpen())
            return *today ? QStringLiteral("In Smart Schedule for today")
                          : QStringLiteral("In Smart Schedule for this week");
        break;
    case Area::card:
        break;
    }
    return boardCardText(m_card);
}

// Returns null for a card that cannot be scheduled, and contextMenu() then leaves the entry out.
// Otherwise the menu belongs to `parent`.
QMenu *BoardCardView::scheduleMenu(QWidget *parent) const
{
    if (!isOpen())
        return nullptr;
    const std::optional<bool> today = scheduledToday();
    auto *menu = new QMenu(today ? QStringLiteral("Schedule") : QStringLiteral("Add to Schedule"), parent);
    AppState &state = m_state;
    const ClaudeAdvice::ScheduleItem item = planItem();
    QAction *toToday = menu->addAction(QStringLiteral("Today"));
    // Comparing an optional with a bool makes an unscheduled task unequal to both values. So both
    // entries are enabled for it, only This Week for a task planned today, and only Today for one
    // planned this week.
    toToday->setEnabled(today != true);
    connect(toToday, &QAction::triggered, menu, [&state, item] { state.advice().addToSchedule(item, true); });
    QAction *toWeek = menu->addAction(QStringLiteral("This Week"));
    toWeek->setEnabled(today != false);
    connect(toWeek, &QAction::triggered, menu, [&state, item] { state.advice().addToSchedule(item, false); });
    if (today) {
        menu->addSeparator();
        QAction *remove = menu->addAction(QStringLiteral("Remove from Schedule"));
        remove->setEnabled(!state.runStatus(item).isRunning());
        connect(remove, &QAction::triggered, menu, [&state, item] {
            // Out of the line first, so that the runner never starts a task the plan dropped.
            state.removeFromLine(item);
            state.advice().removeFromSchedule(item);
        });
    }
    return menu;
}

QMenu *BoardCardView::contextMenu(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    // The entries act on the card as the menu showed it, also when the card goes meanwhile.
    AppState &state = m_state;
    const BoardCard card = m_card;
    const QString agent = state.codingAgent().name();
    if (card.section != QuorvelFile::Section::done) {
        connect(menu->addAction(boardCardChatEntry(state.codingAgent())), &QAction::triggered, menu,
            [&state, card] { state.chat(card.item.text, card.section, card.project); });
        menu->addSeparator();
    }
    QMenu *moveTo = menu->addMenu(QStringLiteral("Move to"));
    for (const QuorvelFile::Section section : BoardCard::sections) {
        if (section == card.section)
            continue;
        connect(moveTo->addAction(BoardCard::sectionTitle(section)), &QAction::triggered, menu,
            [&state, card, section] {
                state.moveTask(card.item.text, card.section, section, std::nullopt, card.project);
            });
    }
    if (QMenu *schedule = scheduleMenu(menu))
        menu->addMenu(schedule);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Open Project")), &QAction::triggered, menu,
        [&state, id = card.project.id] { state.setSelection(SidebarItem::project(id)); });
    connect(menu->addAction(QStringLiteral("Start ") + agent), &QAction::triggered, menu,
        [&state, project = card.project] {
            state.setSelection(SidebarItem::project(project.id));
            const QString command = state.codingAgent() == CodingAgent::codex
                ? state.codexCommand(QString(), project)
                : state.claudeCommand(QString(), project);
            state.typeInTerminal(command, project, project.id);
        });
    return menu;
}

bool BoardCardView::drop(const QStringList &droppedTexts)
{
    // Nothing is read when the dropped texts hold no usable move; the false result makes
    // dropEvent() refuse the drop.
    const std::optional<BoardMove> move = BoardMove::read(droppedTexts, m_state.library());
    if (!move)
        return false;
    // Within its own project the task goes before this card's; from another project it goes
    // to the end of this card's section in its own file.
    const std::optional<QString> anchor =
        move->project.id == m_card.project.id ? std::optional<QString>(m_card.item.text) : std::nullopt;
    move->queue(m_state, m_card.section, anchor);
    return true;
}

// The record names the task by project, section and text, without its line number, so it does not
// depend on the line staying where it was.
QMimeData *BoardCardView::dragMimeData() const
{
    return BoardDrag {m_card.project.id, QuorvelFile::rawValue(m_card.section), m_card.item.text}.mimeData();
}

QPixmap BoardCardView::dragPixmap(qreal devicePixelRatio) const
{
    const Layout shown = boardCardLayout(m_card, boardCardDragWidth, planBadgeText());
    // The face and its shadow, without the gap above.
    const QSizeF size(boardCardDragWidth, shown.height - boardCardGap);
    QPixmap face((size * devicePixelRatio).toSize());
    face.setDevicePixelRatio(devicePixelRatio);
    face.fill(Qt::transparent);
    {
        QPainter painter(&face);
        // Moves the face to the top of the picture, since the gap for the drop line is not part of
        // it. The three false arguments leave out hover, drop line and focus border, whatever the
        // card shows at the moment.
        painter.translate(0, -shown.face.top());
        paintCard(painter, shown, false, false, false);
    }
    // The face is painted in layers, so its translucency is given to the finished picture.
    QPixmap pixmap(face.size());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setOpacity(0.9);
    painter.drawPixmap(0, 0, face);
    return pixmap;
}

void BoardCardView::move(QuorvelFile::Section to) const
{
    m_state.moveTask(m_card.item.text, m_card.section, to, std::nullopt, m_card.project);
}

void BoardCardView::tick() const
{
    move(QuorvelFile::Section::done);
}

void BoardCardView::chat() const
{
    m_state.chat(m_card.item.text, m_card.section, m_card.project);
}

void BoardCardView::openProject() const
{
    m_state.setSelection(SidebarItem::project(m_card.project.id));
}

void BoardCardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCard(painter, layout(), m_hovered, m_targeted, hasFocus());
}

void BoardCardView::paintCard(QPainter &painter, const Layout &shown, bool hovered, bool targeted, bool focused) const
{
    const QPalette &palette = this->palette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const QRectF faceRect = shown.face;
    // The focus border gives way to the drop line while a drag is over the card. The ratio comes
    // from the device painted on, so the ground is sharp both in the window and in the drag
    // picture.
    painter.drawPixmap(faceRect.topLeft(), boardCardGround(faceRect.size(), palette, focused && !targeted,
        painter.device() ? painter.device()->devicePixelRatioF() : 1.0));

    if (targeted) {
        // A capsule as wide as the card, from 5 to 2 pixels above its top edge.
        painter.setBrush(palette.color(QPalette::Highlight));
        painter.drawRoundedRect(QRectF(faceRect.left(), faceRect.top() - 5, faceRect.width(), 3), 1.5, 1.5);
    }

    const Face marks = face();
    // The buttons show a faint ground under the pointer.
    if (hovered && (m_hoveredArea == Area::tickBox || m_hoveredArea == Area::chatButton)) {
        const QRectF part = m_hoveredArea == Area::tickBox ? shown.mark : shown.chat;
        // Blocked and Done cards have a mark that is no button, so it gets no ground under the
        // pointer.
        if (!part.isEmpty() && (m_hoveredArea == Area::chatButton || marks.markIsButton)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(quaternaryColor(palette));
            painter.drawEllipse(part.adjusted(-2, -2, 2, 2));
        }
    }
    symbolIcon(marks.markSymbol, boardCardColor(marks.markTint, palette)).paint(&painter, shown.mark.toRect());

    painter.setFont(shown.textFont);
    painter.setPen(boardCardColor(marks.textTint, palette));
    qreal lineTop = shown.text.top();
    // drawStaticText() takes the top left corner of the text, not its baseline, so the lines
    // advance from the text's top by the line spacing alone.
    for (const QStaticText &line : shown.drawnLines) {
        painter.drawStaticText(QPointF(shown.text.left(), lineTop), line);
        lineTop += shown.lineSpacing;
    }

    if (marks.hasChatButton && hovered)
        symbolIcon(QStringLiteral("bubble.left"), boardCardColor(Tint::secondary, palette))
            .paint(&painter, shown.chat.toRect());

    QColor tint = namedColor(m_card.tint, palette);
    // Only the badge's ground is made translucent; the name is drawn over it in the full text
    // colour.
    tint.setAlphaF(0.22f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(shown.projectBadge, 4, 4);
    painter.setFont(shown.badgeFont);
    painter.setPen(palette.color(QPalette::WindowText));
    const QSizeF name = shown.drawnProject.size();
    painter.drawStaticText(QPointF(shown.projectBadge.center().x() - name.width() / 2,
                               shown.projectBadge.center().y() - name.height() / 2),
        shown.drawnProject);

    if (!shown.planText.isEmpty()) {
        const QColor secondary = boardCardColor(Tint::secondary, palette);
        const qreal icon = shown.planBadge.height();
        symbolIcon(QStringLiteral("sparkles"), secondary)
            .paint(&painter, QRectF(shown.planBadge.topLeft(), QSizeF(icon, icon)).toRect());
        painter.setFont(shown.captionFont);
        painter.setPen(secondary);
        painter.drawText(shown.planBadge.adjusted(icon + 3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            shown.planText);
    }
}

bool BoardCardView::event(QEvent *event)
{
    // Hover events arrive because the constructor sets WA_Hover. Except for the tool tip, which is
    // finished here, events go on to QWidget as well, which passes them to the specific handlers.
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        setHoveredArea(true, areaAt(static_cast<QHoverEvent *>(event)->position().toPoint()));
        break;
    case QEvent::HoverLeave:
        setHoveredArea(false, Area::card);
        break;
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        const Area area = areaAt(help->pos());
        const QString text = toolTipOf(area);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            // Tied to the area, so that moving off it brings the next area's help.
            QToolTip::showText(help->globalPos(), plainToolTip(text), this, areaRect(area));
        return true;
    }
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
        // The layout holds its own copies of the fonts, and layout() does not compare them, so the
        // old text would otherwise stay until the width or the plan changed.
        m_layout = Layout {};
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void BoardCardView::setHoveredArea(bool hovered, Area area)
{
    // Hover moves arrive for each small pointer movement; only entering, leaving or crossing into
    // another area repaints.
    if (hovered == m_hovered && area == m_hoveredArea)
        return;
    m_hovered = hovered;
    m_hoveredArea = area;
    update();
}

void BoardCardView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Remembers a click in progress. The action waits for the release, which must be in the same
    // area, so the user can still slide off a button to cancel.
    m_pressAt = event->position().toPoint();
    m_pressArea = areaAt(*m_pressAt);
    event->accept();
}

void BoardCardView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton))
        return;
    // Sums the horizontal and vertical distance, so with a start distance of 10 a move of 6 across
    // and 5 down begins a drag, while 4 and 5 is still a click.
    if ((event->position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressAt.reset();
    startDrag();
}

void BoardCardView::mouseReleaseEvent(QMouseEvent *event)
{
    // The second press of a double click arrives as a double-click event, which does not set
    // m_pressAt, so the release after it ends here.
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return;
    m_pressAt.reset();
    const Area area = areaAt(event->position().toPoint());
    if (area != m_pressArea)
        return;
    // Each action is the last thing done: the Board may replace the card after it.
    if (area == Area::tickBox)
        tick();
    else if (area == Area::chatButton)
        chat();
}

void BoardCardView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A double click on a button is the button's single click: its second click does
    // nothing, so a task is never ticked twice.
    const Area area = areaAt(event->position().toPoint());
    if (area == Area::tickBox || area == Area::chatButton)
        return;
    openProject();
}

void BoardCardView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openProject();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BoardCardView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    QMenu *menu = contextMenu(this);
    // popup() returns at once while the menu is still open, so the menu must live on the heap and
    // delete itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A menu opened from the keyboard has no useful pointer position, so it appears at the start
    // of the task's text.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
        ? mapToGlobal(layout().text.topLeft().toPoint())
        : event->globalPos();
    menu->popup(at);
}

void BoardCardView::startDrag()
{
    // The drag belongs to the window: a drop may move this very task, and the Board then
    // replaces this card while the drag is still running.
    auto *drag = new QDrag(window());
    drag->setMimeData(dragMimeData());
    const qreal ratio = screen() ? screen()->devicePixelRatio() : devicePixelRatioF();
    drag->setPixmap(dragPixmap(ratio));
    const QPointF pressed = m_pressAt.value_or(QPoint()) - layout().face.topLeft();
    drag->setHotSpot(QPoint(int(std::clamp<qreal>(pressed.x(), 0, boardCardDragWidth - 1)),
        int(std::max<qreal>(0, pressed.y()))));
    // exec() returns only when the drag is over, and by then this card may have been deleted. The
    // guard must be made before the call and checked before any member is used after it.
    QPointer<BoardCardView> self(this);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    if (self)
        self->setHoveredArea(false, Area::card);
}

void BoardCardView::setTargeted(bool targeted)
{
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    update();
}

// Accepting here is what makes Qt send the later move, leave and drop events to this card. When
// the record cannot be read into a move the card still takes the drag, and drop() decides at the
// end.
void BoardCardView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData() || !BoardDrag::mayHoldRecord(*event->mimeData())) {
        event->ignore();
        return;
    }
    // A task of another project lands at the end of the column's section in its own file,
    // not before this card: the card shows no drop line for it and leaves the drag to the
    // column, whose outline tells where it goes.
    const std::optional<BoardMove> move = BoardMove::read(BoardMove::droppedTexts(*event->mimeData()), m_state.library());
    if (move && move->project.id != m_card.project.id) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void BoardCardView::dragMoveEvent(QDragMoveEvent *event)
{
    // m_targeted is set only by an accepted enter, so it stands for that decision and the record
    // is not read again on each move.
    if (!m_targeted) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void BoardCardView::dragLeaveEvent(QDragLeaveEvent *)
{
    setTargeted(false);
}

void BoardCardView::dropEvent(QDropEvent *event)
{
    // Cleared first because Qt sends no leave event after a drop, and because drop() may cause
    // this card to be replaced. After it only the event is touched.
    setTargeted(false);
    if (!event->mimeData() || !drop(BoardMove::droppedTexts(*event->mimeData()))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

} // namespace quorvel
