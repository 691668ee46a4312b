#pragma once

#include "Quorvel/Board/BoardCard.h"
#include "QuorvelCore/Advice/SmartSchedule.h"

#include <QFont>
#include <QRectF>
#include <QStaticText>
#include <QStringList>
#include <QWidget>

#include <optional>

class QMenu;
class QMimeData;

namespace quorvel {

class AppState;

// One task of the Board as a card: one light widget without child widgets that paints its
// whole face and is the user's handle on the task (tick box, chat button, drag, drop, double
// click, context menu, accessibility actions). It keeps nothing but its card; every change
// goes through AppState or the advice store, and the Board redraws from what they publish.
// Besides its card it holds the pointer and drag flags and, so that painting stays cheap in
// a column of hundreds, the face laid out for its width. GUI thread.
class BoardCardView final : public QWidget {
    Q_OBJECT
public:
    BoardCardView(AppState &state, BoardCard card, QWidget *parent = nullptr);
    ~BoardCardView() override;

    const BoardCard &card() const { return m_card; }
    // The same card (same id) with a changed face: a ticked box, a renamed project, a tint.
    void setCard(BoardCard card);

    // The widget's whole height at a width, without making a widget: the face and, above it,
    // the gap in which the drop indicator lies. Columns cache it per card and width and stack
    // cards without further spacing.
    static int heightFor(const BoardCard &card, int width);
    // A guess at that height from the text's length alone, without shaping it: for cards far
    // from the viewport, measured with heightFor once they come near.
    static int estimatedHeightFor(const BoardCard &card, int width);

    // True when today's plan holds the card's task, false when only this week's does, none
    // when neither does or no plan is stored.
    std::optional<bool> scheduledToday() const;
    // The schedule submenu, made when asked for; none for cards that are not open.
    QMenu *scheduleMenu(QWidget *parent) const;
    // The whole context menu, made when asked for.
    QMenu *contextMenu(QWidget *parent) const;
    // A drop of texts on the card; true when it handed a move on.
    bool drop(const QStringList &droppedTexts);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightFor(m_card, width); }

    // The plan's entry for the card's task: what every plan and run operation is handed.
    ClaudeAdvice::ScheduleItem planItem() const;
    // Now or Next, and not ticked: only such cards offer the plan.
    bool isOpen() const;

    // The marks of the face as they read now.
    enum class Tint { primary, secondary, green, orange };
    struct Face {
        QString markSymbol;
        Tint markTint = Tint::secondary;
        // The tick box (Now and Next) is a control; the marks of Done and Blocked are not.
        bool markIsButton = false;
        QStringList lines;
        Tint textTint = Tint::primary;
        bool hasChatButton = false;
        // Only while the pointer is over the card; the button keeps its place either way.
        bool chatButtonShows = false;
        QString projectBadge;
        // "Today" or "This week"; none outside the plan and for cards that are not open.
        std::optional<QString> planBadge;
        bool dropIndicatorShows = false;

        friend bool operator==(const Face &, const Face &) = default;
    };
    Face face() const;

    // The areas of the face that answer the pointer on their own.
    enum class Area { card, tickBox, chatButton, planBadge };
    // Where an area lies in the widget; empty for one the card lacks.
    QRect areaRect(Area area) const;
    Area areaAt(const QPoint &position) const;
    // The help text an area shows.
    QString toolTipOf(Area area) const;

    // What a drag of the card carries, and the picture it shows: the face 240 logical pixels
    // wide at 90% opacity, at the given pixel ratio.
    QMimeData *dragMimeData() const;
    QPixmap dragPixmap(qreal devicePixelRatio) const;

    bool isTargeted() const { return m_targeted; }
    bool isHovered() const { return m_hovered; }

    // Where everything on the face lies at one width (in the widget, the gap included).
    struct Layout {
        int width = -1;
        int height = 0;
        QFont textFont;
        QFont badgeFont;
        QFont captionFont;
        QStringList lines;
        // The lines as painted, shaped once.
        QList<QStaticText> drawnLines;
        qreal lineSpacing = 0;
        qreal ascent = 0;
        QRectF face;
        QRectF mark;
        QRectF chat;
        QRectF text;
        QRectF projectBadge;
        QString projectText;
        QStaticText drawnProject;
        QRectF planBadge;
        QString planText;
    };

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    const Layout &layout() const;
    std::optional<QString> planBadgeText() const;
    void setTargeted(bool targeted);
    void setHoveredArea(bool hovered, Area area);
    void startDrag();
    void tick() const;
    void chat() const;
    void openProject() const;
    void startAgent() const;
    void move(QuorvelFile::Section to) const;
    void paintCard(QPainter &painter, const Layout &layout, bool hovered, bool targeted, bool focused) const;

    AppState &m_state;
    BoardCard m_card;
    bool m_targeted = false;
    bool m_hovered = false;
    Area m_hoveredArea = Area::card;
    // A press of the left button that may become a click on an area or a drag.
    std::optional<QPoint> m_pressAt;
    Area m_pressArea = Area::card;
    // The plan as last read (refreshed on the store's change); outer none: not read yet.
    mutable std::optional<std::optional<bool>> m_plan;
    mutable Layout m_layout;
};

} // namespace quorvel
