#include "Quorvel/Board/BoardCardView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Board/BoardDrop.h"
#include "Quorvel/Style/Style.h"

#include <QMenu>
#include <QPainter>

namespace quorvel {

// A first face: the task's text on the card's background. The full card follows.

BoardCardView::BoardCardView(AppState &state, BoardCard card, QWidget *parent)
    : QWidget(parent), m_state(state), m_card(std::move(card))
{
}

BoardCardView::~BoardCardView() = default;

void BoardCardView::setCard(BoardCard card)
{
    m_card = std::move(card);
    update();
}

int BoardCardView::heightFor(const BoardCard &card, int width)
{
    Q_UNUSED(card);
    Q_UNUSED(width);
    return 6 + QFontMetrics(roleFont(FontRole::callout)).height() * 2 + 24;
}

std::optional<bool> BoardCardView::scheduledToday() const { return std::nullopt; }

QMenu *BoardCardView::scheduleMenu(QWidget *) const { return nullptr; }

QMenu *BoardCardView::contextMenu(QWidget *parent) const { return new QMenu(parent); }

bool BoardCardView::drop(const QStringList &droppedTexts)
{
    const std::optional<BoardMove> move = BoardMove::read(droppedTexts, m_state.library());
    if (!move)
        return false;
    const std::optional<QString> anchor =
        move->project.id == m_card.project.id ? std::optional<QString>(m_card.item.text) : std::nullopt;
    move->queue(m_state, m_card.section, anchor);
    return true;
}

QSize BoardCardView::sizeHint() const { return {240, heightFor(m_card, 240)}; }

void BoardCardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(roleFont(FontRole::callout));
    painter.drawText(rect().adjusted(9, 15, -9, -9), Qt::TextWordWrap, m_card.item.text);
}

} // namespace quorvel
