/*
 * Shows one plan task as symbol, clamped text and chat button, and sends each way of starting a
 * chat through chat(), which passes the task's text, section and project to the app state. Texts
 * that name the agent are built from the current setting when needed, so none is stored. Sizes,
 * colours and the tooltip come from restyle(), which runs once at construction and again when the
 * palette, the font or the agent changes.
 */
#include "Quorvel/Dashboard/PlanTaskRow.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Dashboard/ClampedLabel.h"
#include "Quorvel/Main/AccessibleActions.h"
#include "Quorvel/Main/HoverReveal.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace quorvel {

namespace {

constexpr int planTaskRowMaxLines = 2;

} // namespace

PlanTaskRow::PlanTaskRow(AppState &state, const Project &project, QuorvelFile::Section section,
    const QuorvelFile::Item &item, const QString &systemImage, DashboardTint tint, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_section(section)
    , m_item(item)
    , m_systemImage(systemImage)
    , m_tint(tint)
    , m_symbol(new QLabel(this))
    , m_text(new ClampedLabel(planTaskRowMaxLines, this))
    , m_chat(new QToolButton(this))
{
    // The row takes the keyboard focus and the chat button takes none, so Tab stops once per task
    // and Shift+F10 reaches keyPressEvent here.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(item.text);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    m_text->setObjectName(QStringLiteral("taskText"));
    m_text->setFullText(item.text);
    layout->addWidget(m_text, 1);

    m_chat->setObjectName(QStringLiteral("chat"));
    m_chat->setAutoRaise(true);
    m_chat->setFocusPolicy(Qt::NoFocus);
    m_chat->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_chat, 0, Qt::AlignTop);
    connect(m_chat, &QToolButton::clicked, this, &PlanTaskRow::chat);
    m_reveal = new HoverReveal(this, {m_chat});

    // The setting is read again whenever it changes, so an open card never names the
    // agent it started with.
    connect(&state, &AppState::codingAgentChanged, this, &PlanTaskRow::restyle);
    // The actions are given as a function, not a fixed list, so the name is built from the agent
    // set at the time it is asked for.
    AccessibleActions::set(this,
        AccessibleActions::Element {
            .actions =
                [this] {
                    return QList<AccessibleActions::Action> {
                        {chatActionText(m_state.codingAgent()), [this] { chat(); }}};
                },
            .value = {},
            .role = QAccessible::ListItem,
            .childrenIgnored = true,
        });
    restyle();
}

QString PlanTaskRow::chatActionText(CodingAgent agent)
{
    return QStringLiteral("Chat with %1 About This Task").arg(agent.name());
}

QString PlanTaskRow::chatToolTip(CodingAgent agent)
{
    // One arg() call fills both places, since it replaces each occurrence of the lowest-numbered
    // marker.
    return QStringLiteral("Chat with %1 about this task (starts %1 in a new terminal tab)").arg(agent.name());
}

bool PlanTaskRow::isHovered() const
{
    return m_reveal->isHovered();
}

void PlanTaskRow::chat()
{
    m_state.chat(m_item.text, m_section, m_project);
}

QMenu *PlanTaskRow::makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QAction *item = menu->addAction(chatActionText(m_state.codingAgent()));
    connect(item, &QAction::triggered, this, &PlanTaskRow::chat);
    return menu;
}

void PlanTaskRow::contextMenuEvent(QContextMenuEvent *event)
{
    // popup() returns at once, so the menu lives on the heap and deletes itself when it closes. A
    // keyboard request opens it at the row's lower left corner, as the pointer may be elsewhere.
    QMenu *menu = makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(0, height())) : event->globalPos());
    event->accept();
}

void PlanTaskRow::keyPressEvent(QKeyEvent *event)
{
    // The platform turns the Menu key into a context-menu request; Shift+F10 it leaves to us.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        openMenuBelow();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlanTaskRow::openMenuBelow()
{
    // The request can live on the stack because contextMenuEvent handles it before returning; the
    // Keyboard reason makes it choose the row's lower left corner.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(0, height()), mapToGlobal(QPoint(0, height())));
    contextMenuEvent(&request);
}

void PlanTaskRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        restyle();
}

void PlanTaskRow::restyle()
{
    // One text line sets the measure for both sides: with a line spacing of 16 the symbol is 16 by
    // 16 and the button 18 by 16.
    const int line = m_text->fontMetrics().lineSpacing();
    m_symbol->setFixedSize(line, line);
    setSymbolPixmap(m_symbol, m_systemImage, dashboardTintColor(m_tint, palette()));
    // No taller than a line of the task, so a one-line row stays one line high.
    m_chat->setIconSize(QSize(line, line));
    m_chat->setFixedSize(line + 2, line);
    m_chat->setIcon(symbolIcon(QStringLiteral("bubble.left"), secondaryTextColor(palette())));
    m_chat->setToolTip(plainToolTip(chatToolTip(m_state.codingAgent())));
    m_chat->setAccessibleName(QString());
}

} // namespace quorvel
