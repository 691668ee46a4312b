/*
 * Builds a project's terminal panel once and then keeps it in step with the application state. The
 * constructor makes the fixed parts (toolbar, dictation bar, tab bar, stack) and connects the
 * session and agent signals to scheduleRebuild(), which gathers them into one later rebuild().
 * That pass reads the tabs afresh, replaces the activity label and picks the page of the stack.
 * Buttons and menus change nothing in the panel directly: they act on the application state or its
 * sessions, and the result comes back through a rebuild. The state is held weakly, so callbacks
 * test it before use.
 */
#include "Quorvel/Terminal/ClaudeTerminalPanel.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Dashboard/NewTerminalMenuItems.h"
#include "Quorvel/Shell/KeyTable.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Terminal/ClaudeActivityViews.h"
#include "Quorvel/Terminal/TerminalHost.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "Quorvel/Terminal/TerminalTabBar.h"
#include "Quorvel/Terminal/VoiceViews.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// A plain frame is drawn in the widget's foreground colour, so the Mid role is what gives the line
// its tint.
QFrame *panelDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// The text is not drawn, since the style is icon only; it names the button for assistive
// technology. The icon is tinted from the parent's palette at the time of the call.
QToolButton *iconButton(const QString &text, const QString &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setIcon(symbolIcon(icon, parent->palette().color(QPalette::ButtonText)));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    return button;
}

} // namespace

ClaudeTerminalPanel::ClaudeTerminalPanel(const Project &project, AppState &state, QWidget *parent)
    : QWidget(parent), m_project(project), m_state(&state), m_rebuild(new QTimer(this))
{
    TerminalSessions &sessions = state.terminals();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The toolbar.
    auto *toolbar = new QWidget(this);
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    auto *titleIcon = new QLabel(toolbar);
    titleIcon->setPixmap(symbolIcon(QStringLiteral("terminal"), palette().color(QPalette::WindowText)).pixmap(16, 16));
    auto *title = new QLabel(tr("Terminal"), toolbar);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    row->addWidget(titleIcon);
    row->addWidget(title);
    // Keeps the label's place in the row, between the title and the stretch. rebuild() deletes and
    // recreates the label inside it without having to find the position again.
    m_activitySlot = new QWidget(toolbar);
    auto *activityLayout = new QHBoxLayout(m_activitySlot);
    activityLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_activitySlot);
    row->addStretch(1);

    // These two are copied into callbacks instead of the panel itself: the weak pointer turns a
    // late click into nothing once the state is gone, and the project copy does not depend on the
    // panel's lifetime.
    const QPointer<AppState> target(&state);
    const Project shown = project;
    const auto toggleVoice = [target, shown] {
        if (target)
            target->toggleVoiceInput(shown);
    };
    row->addWidget(new VoiceButton(project, state.voice(), sessions, toggleVoice, toolbar));

    m_start = new QToolButton(toolbar);
    m_start->setText(tr("Start Chat"));
    m_start->setIcon(symbolIcon(QStringLiteral("sparkles"), palette().color(QPalette::ButtonText)));
    m_start->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The button has two parts: the main part starts the agent chosen in the settings, the arrow
    // lists every agent for a single start.
    m_start->setPopupMode(QToolButton::MenuButtonPopup);
    auto *agents = new QMenu(m_start);
    for (const CodingAgent agent : CodingAgent::allCases()) {
        agents->addAction(agent.productName(), this, [this, agent] { startAgent(agent); });
    }
    m_start->setMenu(agents);
    // The chosen agent is read at the click, so a changed setting applies without connecting
    // again.
    connect(m_start, &QToolButton::clicked, this, [this] {
        if (m_state)
            startAgent(m_state->codingAgent());
    });
    row->addWidget(m_start);

    m_newTerminal = iconButton(tr("New Terminal"), QStringLiteral("plus"), toolbar);
    const QString newTerminalKey = KeyTable::text(KeyTable::Command::newTerminal);
    connect(m_newTerminal, &QToolButton::clicked, this, [target, shown] {
        if (target)
            target->newTerminal(shown, std::nullopt);
    });
    if (project.isMultiFolder()) {
        auto *folders = new QMenu(m_newTerminal);
        // Emptied and refilled at each opening; without the clear() the entries would pile up.
        connect(folders, &QMenu::aboutToShow, this, [this, folders] {
            folders->clear();
            if (m_state)
                addNewTerminalMenuItems(*folders, *m_state, m_project);
        });
        m_newTerminal->setMenu(folders);
        m_newTerminal->setPopupMode(QToolButton::MenuButtonPopup);
        m_newTerminal->setToolTip(tr("Open another terminal (%1), or choose its folder").arg(newTerminalKey));
    } else {
        m_newTerminal->setToolTip(tr("Open another terminal (%1)").arg(newTerminalKey));
    }
    row->addWidget(m_newTerminal);

    m_more = iconButton(tr("More"), QStringLiteral("ellipsis.circle"), toolbar);
    auto *more = new QMenu(m_more);
    connect(more, &QMenu::aboutToShow, this, [this, more] {
        more->clear();
        fillMoreMenu(*more);
    });
    m_more->setMenu(more);
    m_more->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(m_more);

    auto *hide = iconButton(tr("Hide Terminal"), QStringLiteral("rectangle.righthalf.inset.filled"), toolbar);
    hide->setToolTip(tr("Hide the terminal (%1)").arg(KeyTable::text(KeyTable::Command::toggleTerminal)));
    connect(hide, &QToolButton::clicked, this, [target] {
        if (target)
            target->setShowsTerminalPanel(false);
    });
    row->addWidget(hide);

    layout->addWidget(toolbar);
    layout->addWidget(panelDivider(this));
    layout->addWidget(new VoiceBar(project, state.voice(), sessions, toggleVoice, this));

    // The tab bar and the divider under it share one parent, so rebuild() shows or hides both with
    // a single call.
    m_tabBarArea = new QWidget(this);
    auto *tabBarLayout = new QVBoxLayout(m_tabBarArea);
    tabBarLayout->setContentsMargins(0, 0, 0, 0);
    tabBarLayout->setSpacing(0);
    m_tabBar = new TerminalTabBar(project, sessions, m_tabBarArea);
    tabBarLayout->addWidget(m_tabBar);
    tabBarLayout->addWidget(panelDivider(m_tabBarArea));
    layout->addWidget(m_tabBarArea);

    // The terminal host and the blank opening page stay in the stack for good. The ended and empty
    // pages are made by rebuild() when needed and removed on its next pass.
    m_lower = new QStackedWidget(this);
    m_host = new TerminalHost(m_lower);
    m_openingState = new QWidget(m_lower);
    m_lower->addWidget(m_host);
    m_lower->addWidget(m_openingState);
    layout->addWidget(m_lower, 1);

    // With a zero interval the timer fires once control is back in the event loop, so several
    // signals sent in one turn lead to a single rebuild.
    m_rebuild->setSingleShot(true);
    m_rebuild->setInterval(0);
    connect(m_rebuild, &QTimer::timeout, this, &ClaudeTerminalPanel::rebuild);
    connect(&sessions, &TerminalSessions::tabsChanged, this, &ClaudeTerminalPanel::scheduleRebuild);
    connect(&sessions, &TerminalSessions::endedChanged, this, &ClaudeTerminalPanel::scheduleRebuild);
    connect(&sessions, &TerminalSessions::claudeChanged, this, &ClaudeTerminalPanel::scheduleRebuild);
    connect(&state, &AppState::codingAgentChanged, this, &ClaudeTerminalPanel::scheduleRebuild);
    // Called directly so that the panel is filled before it is first shown. It is not yet visible
    // here, so a project that never had a terminal stops at the opening page, and showEvent() asks
    // for the pass that opens one.
    rebuild();
}

void ClaudeTerminalPanel::scheduleRebuild()
{
    // A pending rebuild reads the state when it fires, so it covers this change too.
    if (!m_rebuild->isActive())
        m_rebuild->start();
}

// Makes a centred page of an icon, a title and a row of buttons. The page is a child of the stack
// widget but not yet one of its pages: the caller adds it, makes it current and keeps the pointer
// for removal. The actions are connected with the panel as context, so they are cut off when it is
// destroyed.
QWidget *ClaudeTerminalPanel::emptyState(const QString &title, const QList<QPair<QString, std::function<void()>>> &buttons)
{
    auto *state = new QWidget(m_lower);
    auto *layout = new QVBoxLayout(state);
    layout->addStretch(1);
    auto *icon = new QLabel(state);
    icon->setPixmap(symbolIcon(QStringLiteral("terminal"), secondaryTextColor(palette())).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    auto *label = new QLabel(title, state);
    label->setAlignment(Qt::AlignCenter);
    QFont big = label->font();
    // Relative to the label's own font: 10 points become 13.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    label->setFont(big);
    label->setObjectName(QStringLiteral("title"));
    layout->addWidget(icon);
    layout->addWidget(label);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (const auto &[text, action] : buttons) {
        auto *button = new QPushButton(text, state);
        connect(button, &QPushButton::clicked, this, action);
        row->addWidget(button);
    }
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    return state;
}

// Brings the whole panel in line with the sessions. It can run any number of times, as each pass
// first drops what the previous one made. The four cases of the lower part are tested in order:
// ended tab, live tab, all tabs closed, never opened; m_content records which one was taken.
void ClaudeTerminalPanel::rebuild()
{
    if (!m_state)
        return;
    TerminalSessions &sessions = m_state->terminals();
    const TerminalTabs tabs = sessions.tabs(m_project.id);
    const auto selected = tabs.selected();

    // The selected tab's agent state.
    delete m_activity;
    // Cleared at once because this pass may make no new label, when no tab is selected or the tab
    // has no agent activity. The next pass then deletes a null pointer, which does nothing.
    m_activity = nullptr;
    if (selected) {
        if (const auto activity = sessions.claudeActivity(selected->id)) {
            // An activity whose tab has no known agent is worded as Claude's.
            m_activity = new ClaudeActivityLabel(*activity, sessions.agent(selected->id).value_or(CodingAgent::claude),
                                                 m_activitySlot);
            m_activitySlot->layout()->addWidget(m_activity);
        }
    }

    m_start->setToolTip(QStringLiteral("Start ") + m_state->codingAgent().productName()
                        + QStringLiteral(" in this terminal (Settings › General › Coding agent), or choose one from the arrow"));

    // No tabs or one ordinary tab hide the bar; one tab with a run name, or two tabs of any sort,
    // show it.
    const bool showsTabBar = tabs.tabs().size() > 1 || (tabs.tabs().size() == 1 && tabs.tabs().first().runName);
    m_tabBarArea->setVisible(showsTabBar);

    // The lower part.
    if (m_endedState) {
        // Taking a page out of the stack does not delete it, so that is asked for separately. The
        // pointer is cleared now, because the branches below may not set it again.
        m_lower->removeWidget(m_endedState);
        m_endedState->deleteLater();
        m_endedState = nullptr;
    }
    if (m_noTerminalState) {
        m_lower->removeWidget(m_noTerminalState);
        m_noTerminalState->deleteLater();
        m_noTerminalState = nullptr;
    }
    // Tested before the plain selected case, which an ended tab would satisfy as well.
    if (selected && sessions.ended().contains(selected->id)) {
        // The buttons keep this identifier, so they act on the tab the page was made for even if
        // the selection moves before the click.
        const QUuid id = selected->id;
        m_endedState = emptyState(tr("The terminal has ended"),
                                  {{tr("Restart Terminal"), [this, id] { restart(id); }},
                                   {tr("Close Terminal"), [this, id] { close(id); }}});
        m_lower->addWidget(m_endedState);
        m_lower->setCurrentWidget(m_endedState);
        m_content = Content::ended;
    } else if (selected) {
        m_host->setTerminal(sessions.terminalView(selected->id, m_project));
        m_lower->setCurrentWidget(m_host);
        m_content = Content::terminal;
    } else if (sessions.hasOpenedTerminal(m_project.id)) {
        const QPointer<AppState> target = m_state;
        const Project shown = m_project;
        m_noTerminalState = emptyState(tr("No terminal open"), {{tr("New Terminal"), [target, shown] {
                                                                      if (target)
                                                                          target->newTerminal(shown, std::nullopt);
                                                                  }}});
        m_lower->addWidget(m_noTerminalState);
        m_lower->setCurrentWidget(m_noTerminalState);
        m_content = Content::noTerminal;
    } else {
        // A project shown for the first time opens its first terminal by itself, once the
        // panel is on the screen (a hidden panel starts no shell).
        m_lower->setCurrentWidget(m_openingState);
        m_content = Content::opening;
        // The content stays "opening" on this return, which is what showEvent() looks for.
        if (!isVisible())
            return;
        const QPointer<AppState> target = m_state;
        const Project shown = m_project;
        // Adding the tab waits for the next turn, outside this pass. The condition is tested again
        // there, since a terminal may have been opened in the meantime, for instance by an earlier
        // pass that queued the same step.
        QTimer::singleShot(0, this, [target, shown] {
            if (target && !target->terminals().hasOpenedTerminal(shown.id))
                target->terminals().addTab(shown, std::nullopt);
        });
    }
}

// Only adds entries: the caller must empty a menu that is used again. Nothing is added once the
// application state is gone.
void ClaudeTerminalPanel::fillMoreMenu(QMenu &menu)
{
    if (!m_state)
        return;
    const auto selected = m_state->terminals().tabs(m_project.id).selected();
    QAction *restartItem = menu.addAction(tr("Restart Terminal"));
    QAction *closeItem = menu.addAction(tr("Close Terminal"));
    // Without a selected tab both entries stay in the menu but are disabled, and they get no
    // action.
    restartItem->setEnabled(selected.has_value());
    closeItem->setEnabled(selected.has_value());
    if (selected) {
        const QUuid id = selected->id;
        connect(restartItem, &QAction::triggered, this, [this, id] { restart(id); });
        connect(closeItem, &QAction::triggered, this, [this, id] { close(id); });
    }
    menu.addSeparator();
    // The fallback name, kept when the chosen bundle identifier matches none of the installed
    // terminals.
    QString name = TerminalApp::terminal().name;
    for (const TerminalApp &app : m_state->launcher().installedTerminals()) {
        if (app.bundleIdentifier == m_state->terminalBundleIdentifier()) {
            name = app.name;
            break;
        }
    }
    // A single ampersand in a menu text marks a shortcut letter and is not shown, so it is
    // doubled: "A & B" becomes "A && B" and reads as "A & B".
    QAction *open = menu.addAction(QStringLiteral("Open in ") + name.replace(QLatin1Char('&'), QStringLiteral("&&")));
    const QPointer<AppState> target = m_state;
    const Project shown = m_project;
    connect(open, &QAction::triggered, this, [target, shown] {
        if (target)
            target->openTerminal(shown);
    });
}

void ClaudeTerminalPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the opening case depends on visibility, so the other contents need no new pass when the
    // panel is shown again.
    if (m_content == Content::opening)
        scheduleRebuild();
}

void ClaudeTerminalPanel::startAgent(CodingAgent agent)
{
    if (m_state)
        m_state->startAgent(agent, m_project);
}

// Stops the tab's shell, then asks the sessions for the tab's view again. The view is not used
// here; the scheduled rebuild fetches it and hands it to the host in place of the ended page.
void ClaudeTerminalPanel::restart(const QUuid &tabID)
{
    if (!m_state)
        return;
    m_state->terminals().stop(tabID);
    m_state->terminals().terminalView(tabID, m_project);
    scheduleRebuild();
}

// Stops the shell while the tab is still listed, then removes the tab. Unlike restart() it
// schedules no rebuild and relies on the session signals connected in the constructor.
void ClaudeTerminalPanel::close(const QUuid &tabID)
{
    if (!m_state)
        return;
    m_state->terminals().stop(tabID);
    m_state->terminals().removeTab(tabID, m_project.id);
}

} // namespace quorvel
