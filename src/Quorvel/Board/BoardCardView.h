#pragma once

#include "Quorvel/Board/BoardCard.h"

#include <QWidget>

#include <optional>

class QMenu;

namespace quorvel {

class AppState;

// One task of the Board as a card: one light widget without child widgets that paints its
// whole face and is the user's handle on the task (tick box, chat button, drag, drop, double
// click, context menu, accessibility actions). It keeps nothing but its card; every change
// goes through AppState or the advice store, and the Board redraws from what they publish.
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppState &m_state;
    BoardCard m_card;
};

} // namespace quorvel
