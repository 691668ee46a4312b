/*
 * Shows one of two chat lists for a project, Claude's or Codex's, with a switch between them when
 * choice() calls for it. Three inputs meet in apply(): the coding-agent setting, the last check's
 * answer in m_hasCodexChats and the agent held in m_agent. A change to any of them ends in
 * apply(), which stores the resulting agent back and replaces the list only when its kind changes.
 * The check runs on a worker, is requested only while the tab is visible or being shown, and
 * leaves in m_lastKey what it was started for.
 */
#include "Quorvel/Chats/ClaudeSessionsView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Chats/ClaudeChatsView.h"
#include "Quorvel/Chats/CodexChatsView.h"
#include "Quorvel/Main/RetireWidget.h"
#include "Quorvel/Main/SegmentedPicker.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

constexpr int chatsTabSwitchTop = 8;

} // namespace

ClaudeSessionsView::Choice ClaudeSessionsView::choice(CodingAgent setting, bool hasCodexChats, CodingAgent picked)
{
    Choice choice;
    choice.showsSwitch = hasCodexChats || setting == CodingAgent::codex;
    // With the setting Claude, no Codex chats and Codex picked, the switch is hidden and the
    // result is Claude. With the setting Codex and Claude picked, the switch shows and the pick
    // stands.
    choice.agent = choice.showsSwitch ? picked : CodingAgent::claude;
    return choice;
}

ClaudeSessionsView::ClaudeSessionsView(AppState &state, const Project &project, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_agent(state.codingAgent())
{
    setObjectName(QStringLiteral("chatsTab"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_switchRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_switchRow);
    row->setContentsMargins(0, chatsTabSwitchTop, 0, 0);
    QList<SegmentedPicker::Segment> segments;
    // Segments follow the order of allCases(), because pick() and apply() translate between agent
    // and index through that same list.
    for (CodingAgent agent : CodingAgent::allCases())
        segments.append({agent == CodingAgent::codex ? QStringLiteral("Codex") : QStringLiteral("Claude")});
    m_switch = new SegmentedPicker(segments, m_switchRow);
    m_switch->setAccessibleName(QStringLiteral("Chats"));
    m_switch->setToolTip(QStringLiteral("Claude Code sessions, or Codex CLI chats"));
    row->addStretch();
    row->addWidget(m_switch);
    row->addStretch();
    m_layout->addWidget(m_switchRow);
    connect(m_switch, &SegmentedPicker::currentIndexChanged, this,
        [this](int index) { pick(CodingAgent::allCases().value(index)); });

    m_check = new LoadCoalescer<bool>(
        [this] {
            // The key is taken when a check starts, not when it is requested, so it describes the
            // folders this check really reads.
            m_lastKey = checkKey();
            const Project current = m_state.library().project(m_project.id).value_or(m_project);
            QStringList paths;
            for (const ProjectFolder &folder : m_state.library().usableFolders(current))
                paths.append(folder.path);
            // The worker gets the history's address and its own copy of the paths, and touches
            // neither this widget nor the library.
            return QtConcurrent::run(&m_state.workers(),
                [history = &m_state.codexHistory(), paths] { return !history->sessions(paths).isEmpty(); });
        },
        [this](bool found) {
            m_hasCodexChats = found;
            apply();
        },
        this);
    m_check->setSpacing(std::chrono::milliseconds(500));
    // A hidden tab ignores refreshes; showEvent() requests the check it missed.
    connect(&m_state, &AppState::refreshGenerationChanged, this, [this] {
        if (isVisible())
            requestCheck();
    });
    connect(&m_state.library(), &ProjectLibrary::projectsChanged, this, [this] {
        if (isVisible() && checkKey() != m_lastKey)
            requestCheck();
    });
    connect(&m_state, &AppState::codingAgentChanged, this, &ClaudeSessionsView::apply);
    apply();
}

ClaudeSessionsView::~ClaudeSessionsView() = default;

SegmentedPicker *ClaudeSessionsView::agentSwitch() const
{
    // isHidden() reports only an explicit hide, so the answer is right even before the tab itself
    // is on screen.
    return m_switchRow->isHidden() ? nullptr : m_switch;
}

QString ClaudeSessionsView::checkKey() const
{
    QStringList paths;
    for (const ProjectFolder &folder : m_state.library().project(m_project.id).value_or(m_project).folders())
        paths.append(folder.path);
    return paths.join(QLatin1Char('\n')) + QLatin1Char('|') + QString::number(m_state.refreshGeneration())
        + QStringLiteral("|codex");
}

void ClaudeSessionsView::requestCheck()
{
    const QString key = checkKey();
    // Drops the last two fields, the refresh generation and the suffix: "/a\n/b|7|codex" gives
    // "/a\n/b". Counting from the end keeps a path that itself contains "|" whole.
    const auto folders = [](const QString &k) { return k.section(QLatin1Char('|'), 0, -3); };
    // The first check and a changed folder list ask for a fresh load; a new generation alone makes
    // an ordinary request.
    if (m_lastKey.isNull() || folders(key) != folders(m_lastKey))
        m_check->requestFresh();
    else
        m_check->request();
}

void ClaudeSessionsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    requestCheck();
}

void ClaudeSessionsView::pick(CodingAgent agent)
{
    m_agent = agent;
    apply();
}

void ClaudeSessionsView::apply()
{
    const Choice now = choice(m_state.codingAgent(), m_hasCodexChats, m_agent);
    // Storing the result drops a pick that no longer counts: if the switch goes while Codex is
    // picked, the agent becomes Claude and is still Claude when the switch returns. It also comes
    // before setCurrentIndex(), so a signal from that call would pick the agent already held.
    m_agent = now.agent;
    m_switchRow->setVisible(now.showsSwitch);
    m_switch->setCurrentIndex(int(CodingAgent::allCases().indexOf(m_agent)));
    const bool showsCodex = m_agent == CodingAgent::codex;
    // A list of the right kind stays, and with it whatever state it holds.
    if (m_list && (qobject_cast<CodexChatsView *>(m_list) != nullptr) == showsCodex)
        return;
    retireWidget(m_list);
    if (showsCodex)
        m_list = new CodexChatsView(m_state, m_project, this);
    else
        m_list = new ClaudeChatsView(m_state, m_project, this);
    m_layout->addWidget(m_list, 1);
}

} // namespace quorvel
