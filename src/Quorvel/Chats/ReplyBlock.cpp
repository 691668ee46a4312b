/*
 * Draws one agent reply as a header, a work row that folds a list of steps, and a Markdown answer.
 * Placement has one source: geometryFor stacks the parts for a given width, heightForWidth reports
 * the resulting height, and placeParts applies the rectangles, so reported and real sizes agree.
 * No layout manages the block's own children, so a change that moves a part has to call
 * updateGeometry and placeParts, as setOpen does. A click on the row goes through setOpen, then
 * animates the chevron and emits openToggled. setFind turns a search into opacities, which
 * paintEvent fills behind the child widgets.
 */
#include "Quorvel/Chats/ReplyBlock.h"

#include "Quorvel/Chats/MessageParts.h"
#include "Quorvel/Chats/WorkStep.h"
#include "Quorvel/MarkdownView/MarkdownText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Agents/ChatTurn.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace quorvel {

namespace {

constexpr int replyBlockGap = 6;
constexpr int replyBlockWorkListGap = 8;
constexpr int replyBlockAnswerExtra = 4;
constexpr int replyBlockMaximumWidth = 680;
constexpr int replyBlockChevron = 9;
constexpr int replyBlockChevronGap = 4;
// Should stay within half of the work list's spacing of 8: two highlighted neighbours each grow by
// 4 and just meet, while a larger outset would make their translucent fills overlap in a stronger
// band.
constexpr int replyBlockHighlightOutset = 4;

// The work row: a chevron and one line of text, drawn without border or fill, its whole
// rectangle clickable. The chevron points right while closed and down while open.
class ReplyBlockWorkButton : public QAbstractButton {
public:
    explicit ReplyBlockWorkButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("workRow"));
        setFont(roleFont(FontRole::caption, font()));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

    qreal angle() const { return m_angle; }
    void setAngle(qreal angle)
    {
        m_angle = angle;
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Text 100 wide and 14 high gives 9 + 4 + 100 + 2 = 115 by max(14, 9) + 4 = 18. paintEvent
        // starts the text at 13, which leaves it 102 pixels, so at this size it is not elided.
        return {replyBlockChevron + replyBlockChevronGap + metrics.horizontalAdvance(text()) + 2,
            std::max(metrics.height(), replyBlockChevron) + 4};
    }
    QSize minimumSizeHint() const override
    {
        return {replyBlockChevron + replyBlockChevronGap + fontMetrics().averageCharWidth() * 6, sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = secondaryTextColor(palette());
        if (hasFocus()) {
            QColor ring = palette().color(QPalette::Highlight);
            painter.setPen(QPen(ring, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
        const QPixmap chevron = symbolIcon(QStringLiteral("chevron.right"), ink)
                                    .pixmap(QSize(replyBlockChevron, replyBlockChevron), devicePixelRatioF());
        painter.save();
        // The origin moves to the chevron's centre before the rotation, so the chevron turns in
        // place; the target rectangle therefore starts at -4.5. The restore afterwards keeps the
        // text level.
        painter.translate(replyBlockChevron / 2.0, height() / 2.0);
        painter.rotate(m_angle);
        painter.drawPixmap(
            QRectF(-replyBlockChevron / 2.0, -replyBlockChevron / 2.0, replyBlockChevron, replyBlockChevron), chevron,
            QRectF(chevron.rect()));
        painter.restore();
        const QRect textRect = rect().adjusted(replyBlockChevron + replyBlockChevronGap, 0, 0, 0);
        painter.setPen(ink);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    }

private:
    qreal m_angle = 0;
};

// The steps of the work, indented past a thin rule along the leading edge.
class ReplyBlockWorkList : public QWidget {
public:
    explicit ReplyBlockWorkList(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("workList"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 0, 0, 0);
        layout->setSpacing(8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(0, 0, 2, height()), quaternaryColor(palette()));
    }
};

// QWidget::heightForWidth returns -1 when the height does not depend on the width; the size hint's
// height stands in then.
int replyBlockHeight(QWidget *widget, int width)
{
    const int height = widget->heightForWidth(width);
    return height >= 0 ? height : widget->sizeHint().height();
}

void replyBlockFillHighlight(QPainter &painter, const QRect &around, qreal opacity, const QPalette &palette)
{
    QColor yellow = namedColor(NamedColor::yellow, palette);
    yellow.setAlphaF(float(opacity));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(around.adjusted(-replyBlockHighlightOutset, -replyBlockHighlightOutset,
                             replyBlockHighlightOutset, replyBlockHighlightOutset)),
        8, 8);
    painter.fillPath(shape, yellow);
}

} // namespace

// A reply without a work summary gets no work row, and one without answer text gets no answer
// view, so the other methods test both pointers for null. The row is created without text, which
// is why showOpenState has to run once here.
ReplyBlock::ReplyBlock(
    CodingAgent agent, const std::optional<ClaudeMessage> &answer, const QList<ClaudeMessage> &work, QWidget *parent)
    : QWidget(parent)
    , m_work(work)
    , m_answer(answer)
    , m_header(messageHeader(agent.name(), date(answer, work), this))
{
    if (const std::optional<QString> summary = ChatTurn::workSummary(work)) {
        m_summary = lineBreaksAsSpaces(*summary);
        auto *button = new ReplyBlockWorkButton(this);
        m_workRow = button;
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            // Read before setOpen, because showOpenState puts the chevron straight at its final
            // angle; read afterwards, start and end would be equal and nothing would turn.
            const qreal from = button->angle();
            // A quick second click turns back from where the first one got to.
            for (QVariantAnimation *running : button->findChildren<QVariantAnimation *>())
                running->stop();
            setOpen(!m_open);
            auto *turn = new QVariantAnimation(button);
            turn->setDuration(150);
            turn->setEasingCurve(QEasingCurve::OutCubic);
            // Opening from rest runs from 0 to 90 degrees; a second click at 60 degrees runs from
            // 60 back to 0.
            turn->setStartValue(from);
            turn->setEndValue(m_open ? 90.0 : 0.0);
            connect(turn, &QVariantAnimation::valueChanged, button,
                [button](const QVariant &value) { button->setAngle(value.toReal()); });
            turn->start(QAbstractAnimation::DeleteWhenStopped);
            emit openToggled(m_open);
        });
    }
    if (answer && !answer->text.isEmpty()) {
        m_answerView = messageMarkdown(answer->text, this);
        m_answerView->setObjectName(QStringLiteral("answer"));
    }
    // One empty slot per message keeps this list as long as the one setFind builds, so a first
    // search without matches compares equal and repaints nothing.
    m_stepHighlights.resize(m_work.size());
    showOpenState();

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const QString time = messageTimeText(date(answer, work));
    setAccessibleName(time.isEmpty() ? agent.name() : agent.name() + QStringLiteral(", ") + time);
}

void ReplyBlock::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    if (open)
        buildSteps();
    showOpenState();
    updateGeometry();
    // resizeEvent comes only if the widget's size really changes, and a layout may change it
    // later, so the parts are placed now at the current width.
    placeParts();
    update();
}

void ReplyBlock::buildSteps()
{
    if (m_workList || m_work.isEmpty())
        return;
    m_workList = new ReplyBlockWorkList(this);
    for (const ClaudeMessage &step : std::as_const(m_work)) {
        auto *view = new WorkStep(step, m_workList);
        m_workList->layout()->addWidget(view);
        // Appended in the order of m_work, so an index names the same message here and in
        // m_stepHighlights.
        m_steps.append(view);
    }
}

void ReplyBlock::showOpenState()
{
    if (auto *button = static_cast<ReplyBlockWorkButton *>(m_workRow)) {
        button->setText(workRowText(m_open, m_summary));
        button->setToolTip(workRowHelp(m_open));
        button->setAngle(m_open ? 90 : 0);
        button->updateGeometry();
    }
    if (m_workList)
        m_workList->setVisible(m_open);
}

// Computes an opacity for the answer and for each step even while the work is closed, so opening
// it later shows the current highlights without another call. Equal results are dropped to spare a
// repaint.
void ReplyBlock::setFind(
    const LocalizedSearch *search, const QSet<qint64> &matchSet, const std::optional<qint64> &currentMatchID)
{
    const std::optional<qreal> answer
        = m_answer ? highlightOpacity(*m_answer, search, matchSet, currentMatchID) : std::nullopt;
    QList<std::optional<qreal>> steps;
    steps.reserve(m_work.size());
    for (const ClaudeMessage &step : std::as_const(m_work))
        steps.append(highlightOpacity(step, search, matchSet, currentMatchID));
    if (answer == m_answerHighlight && steps == m_stepHighlights)
        return;
    m_answerHighlight = answer;
    m_stepHighlights = std::move(steps);
    update();
}

// Missing and invalid dates are passed over. An answer at 10:05 with work at 10:01 and 10:03 gives
// 10:01; without a valid date the result is empty.
std::optional<QDateTime> ReplyBlock::date(const std::optional<ClaudeMessage> &answer, const QList<ClaudeMessage> &work)
{
    std::optional<QDateTime> earliest;
    const auto consider = [&earliest](const ClaudeMessage &message) {
        if (message.date && message.date->isValid() && (!earliest || *message.date < *earliest))
            earliest = message.date;
    };
    if (answer)
        consider(*answer);
    for (const ClaudeMessage &message : work)
        consider(message);
    return earliest;
}

std::optional<qreal> ReplyBlock::highlightOpacity(const ClaudeMessage &message, const LocalizedSearch *search,
    const QSet<qint64> &matchSet, const std::optional<qint64> &currentMatchID)
{
    if (!search || !matchSet.contains(message.id) || !message.contains(*search))
        return std::nullopt;
    // An empty currentMatchID equals no id, so every match then gets the fainter value.
    return currentMatchID == message.id ? 0.22 : 0.08;
}

QString ReplyBlock::workRowText(bool open, const QString &summary)
{
    return (open ? QStringLiteral("Hide work") : QStringLiteral("Show work")) + QStringLiteral(" · ") + summary;
}

QString ReplyBlock::workRowHelp(bool open)
{
    return open ? QStringLiteral("Hide the steps, tools, and commands")
                : QStringLiteral("Show the steps, tools, and commands");
}

// Stacks the parts from top to bottom, y being the next free position; a gap is added only
// together with the part below it. A header of 16, a closed row of 18 and an answer of 100 take 16
// + 6 + 18 + 10 + 100 = 150, plus chatTurnOutset above and below. An open work list of 60 adds 8 +
// 60. A part left out keeps a null rectangle.
ReplyBlock::Geometry ReplyBlock::geometryFor(int width) const
{
    const int column = std::max(0, width - 2 * chatTurnOutset);
    const int available = std::max(0, column - chatTurnMargin);
    // Only the work list and the answer are capped: 900 available pixels give them 680, and 500
    // give them 500. The header and the row may use the full 900 if their size hints ask for it.
    const int limited = std::min(available, replyBlockMaximumWidth);
    const int left = chatTurnOutset;
    Geometry geometry;
    int y = chatTurnOutset;
    const QSize header = m_header->sizeHint();
    geometry.header = QRect(left, y, std::min(available, header.width()), header.height());
    y += header.height();
    if (m_workRow) {
        y += replyBlockGap;
        const QSize row = m_workRow->sizeHint();
        geometry.workRow = QRect(left, y, std::min(available, row.width()), row.height());
        y += row.height();
        if (m_open && m_workList) {
            y += replyBlockWorkListGap;
            geometry.workList = QRect(left, y, limited, replyBlockHeight(m_workList, limited));
            y += geometry.workList.height();
        }
    }
    if (m_answerView) {
        y += replyBlockGap + replyBlockAnswerExtra;
        geometry.answer = QRect(left, y, limited, replyBlockHeight(m_answerView, limited));
        y += geometry.answer.height();
    }
    geometry.height = y + chatTurnOutset;
    return geometry;
}

int ReplyBlock::heightForWidth(int width) const
{
    return geometryFor(width).height;
}

QSize ReplyBlock::sizeHint() const
{
    const int width = 2 * chatTurnOutset + chatTurnMargin + 560;
    return {width, heightForWidth(width)};
}

QSize ReplyBlock::minimumSizeHint() const
{
    return {2 * chatTurnOutset + chatTurnMargin + 80, 2 * chatTurnOutset + m_header->sizeHint().height()};
}

void ReplyBlock::paintEvent(QPaintEvent *)
{
    if (!m_answerHighlight
        && std::none_of(m_stepHighlights.cbegin(), m_stepHighlights.cend(),
            [](const std::optional<qreal> &step) { return step.has_value(); }))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity comes from the message, but an answer with empty text has no view to draw
    // behind, hence both tests.
    if (m_answerHighlight && m_answerView)
        replyBlockFillHighlight(painter, m_answerView->geometry(), *m_answerHighlight, palette());
    // A matching step shows only while the work is open.
    if (!m_open || !m_workList)
        return;
    for (qsizetype i = 0; i < m_steps.size() && i < m_stepHighlights.size(); ++i) {
        // A step's geometry is relative to the work list, while this painter uses the block's
        // coordinates, so the list's position is added.
        if (m_stepHighlights[i])
            replyBlockFillHighlight(
                painter, m_steps[i]->geometry().translated(m_workList->pos()), *m_stepHighlights[i], palette());
    }
}

void ReplyBlock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeParts();
}

void ReplyBlock::placeParts()
{
    const Geometry geometry = geometryFor(width());
    m_header->setGeometry(geometry.header);
    if (m_workRow)
        m_workRow->setGeometry(geometry.workRow);
    if (m_workList && m_open)
        m_workList->setGeometry(geometry.workList);
    if (m_answerView)
        m_answerView->setGeometry(geometry.answer);
}

} // namespace quorvel
