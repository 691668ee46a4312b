#include "Quorvel/App/AppState.h"

#include "Quorvel/Terminal/ProjectTerminalView.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "Quorvel/Terminal/VoiceInput.h"
#include "QuorvelCore/Launcher/DesktopWorkspace.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"

#include <QDesktopServices>
#include <QPointer>

namespace quorvel {

AppState::AppState(ProjectLibrary *library, QObject *parent)
    : QObject(parent)
    , m_library(library)
    , m_terminals(std::make_unique<TerminalSessions>())
    , m_launcher(std::make_unique<ProjectLauncher>(
          std::make_shared<DesktopWorkspace>([](const QUrl &url) { return QDesktopServices::openUrl(url); })))
    , m_voice(std::make_unique<VoiceInput>())
    , m_terminalBundleIdentifier(TerminalApp::terminal().bundleIdentifier)
{
    const QPointer<AppState> self(this);
    m_terminals->onClaudeChange = [self] {
        if (self)
            emit self->claudesChanged();
    };
    ProjectTerminalView::setTheme(m_terminalTheme);
}

AppState::~AppState() = default;

void AppState::setAlert(const std::optional<AlertContent> &alert)
{
    m_alert = alert;
    emit alertChanged();
}

void AppState::setShowsTerminalPanel(bool shows)
{
    m_showsTerminalPanel = shows;
    emit showsTerminalPanelChanged();
    if (!shows)
        setShowsOnlyTerminal(false);
}

void AppState::setShowsOnlyTerminal(bool only)
{
    m_showsOnlyTerminal = only;
    emit showsOnlyTerminalChanged();
}

void AppState::setCodingAgent(CodingAgent agent)
{
    m_codingAgent = agent;
    emit codingAgentChanged();
}

void AppState::setTerminalBundleIdentifier(const QString &identifier)
{
    m_terminalBundleIdentifier = identifier;
    emit terminalBundleIdentifierChanged();
}

void AppState::setTerminalTheme(TerminalTheme theme)
{
    m_terminalTheme = theme;
    ProjectTerminalView::setTheme(theme);
    emit terminalThemeChanged();
}

} // namespace quorvel
