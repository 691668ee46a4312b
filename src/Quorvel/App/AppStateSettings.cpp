// The interface settings AppState keeps: read once at start-up, written after every
// assignment of their property (also an equal one), each with its side effects.
#include "Quorvel/App/AppState.h"

#include "Quorvel/Terminal/ProjectTerminalView.h"
#include "QuorvelCore/Launcher/LaunchApps.h"
#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Foundation/UuidText.h"

namespace quorvel {

namespace {

// Each key is shared by readSettings and the setter of the same property. Changing the text of one
// makes the stored value unreachable, and the property falls back to its default at the next
// start.
const QString terminalBundleIdentifierKey = QStringLiteral("terminalBundleIdentifier");
const QString terminalThemeKey = QStringLiteral("terminalTheme");
const QString workspaceTabKey = QStringLiteral("workspaceTab");
const QString gitSectionKey = QStringLiteral("gitSection");
const QString showsTerminalPanelKey = QStringLiteral("showsTerminalPanel");
const QString showsOnlyTerminalKey = QStringLiteral("showsOnlyTerminal");
const QString editorByProjectKey = QStringLiteral("editorByProject");
const QString showsMenuBarTodayKey = QStringLiteral("showsMenuBarToday");
const QString smartScheduleShowsWeekKey = QStringLiteral("smartSchedule.showsWeek");
const QString boardPageKey = QStringLiteral("board.page");
const QString scheduledAddProjectKey = QStringLiteral("scheduled.addProject");
const QString codingAgentKey = QStringLiteral("codingAgent");
const QString trashedClaudeChatsKey = QStringLiteral("trashedClaudeChats");
const QString wrapsLongLinesKey = QStringLiteral("wrapsLongLines");
const QString commitsShowAllBranchesKey = QStringLiteral("commitsShowAllBranches");
const QString codePreviewModeKey = QStringLiteral("codePreviewMode");
const QString imagePreviewFitsKey = QStringLiteral("imagePreviewFits");
const QString diagramsFitWidthKey = QStringLiteral("diagramsFitWidth");

// Only the exact text "activity" selects the activity section; an absent or unknown value gives
// commits. The text has to match what rawValue writes in setGitSection, or the choice is lost on
// restart.
GitSection storedGitSection(const Settings &settings)
{
    return settings.stringValue(gitSectionKey) == QLatin1String("activity") ? GitSection::activity
                                                                              : GitSection::commits;
}

// Used for both writing and reading, so the stored text and the comparison in readSettings can't
// drift apart.
QString boardPageText(BoardPage page)
{
    return page == BoardPage::scheduled ? QStringLiteral("scheduled") : QStringLiteral("tasks");
}

} // namespace

// Assigns the members directly, so most values are neither announced through change() nor written
// back. The exceptions are the old "commits" tab, which is stored in its new form, and the trashed
// chats, which go through their setter. The order matters: the tab layout is read before the tab
// it filters, and the panel flag before the terminal-only flag that depends on it.
void AppState::readSettings()
{
    Settings &settings = *m_defaults;
    m_terminalBundleIdentifier =
        settings.stringValue(terminalBundleIdentifierKey).value_or(TerminalApp::terminal().bundleIdentifier);
    m_tabLayout = WorkspaceTabLayout(settings);

    const std::optional<QString> storedTab = settings.stringValue(workspaceTabKey);
    if (storedTab == QLatin1String("commits")) {
        // The old "commits" tab is the GitHub tab's commits section now.
        m_workspaceTab = m_tabLayout.visible(WorkspaceTab::gitHub);
        m_gitSection = GitSection::commits;
        // Both values are written back at once. If "commits" stayed stored, each start would take
        // this branch again and reset a section the user had since switched to activity.
        settings.setString(workspaceTabKey, rawValue(m_workspaceTab));
        settings.setString(gitSectionKey, rawValue(m_gitSection));
    } else {
        // An absent tab and one whose text is no longer known both become overview. The layout
        // then has the last word, because the stored tab may have been hidden.
        const WorkspaceTab tab =
            storedTab ? workspaceTabFromRawValue(*storedTab).value_or(WorkspaceTab::overview) : WorkspaceTab::overview;
        m_workspaceTab = m_tabLayout.visible(tab);
        m_gitSection = storedGitSection(settings);
    }

    m_showsTerminalPanel = settings.boolValue(showsTerminalPanelKey, true);
    // Terminal-only needs the panel, as in the two setters. A stored pair of panel false and only
    // true therefore reads as only false.
    m_showsOnlyTerminal = m_showsTerminalPanel && settings.boolValue(showsOnlyTerminalKey, false);
    m_editorChoices = settings.stringMapValue(editorByProjectKey).value_or(QMap<QString, QString>());
    m_pageLayout = PageLayout(settings);
    m_showsMenuBarToday = settings.boolValue(showsMenuBarTodayKey, true);
    m_smartScheduleShowsWeek = settings.boolValue(smartScheduleShowsWeekKey, false);
    m_boardPage = settings.stringValue(boardPageKey) == boardPageText(BoardPage::scheduled) ? BoardPage::scheduled
                                                                                              : BoardPage::tasks;
    // A cleared choice is stored as an empty text by setScheduledAddProject, and an absent key is
    // turned into the same before parsing, so both take one path.
    m_scheduledAddProject = parseUuid(settings.stringValue(scheduledAddProjectKey).value_or(QString()));
    m_terminalTheme = settings.stringValue(terminalThemeKey) == TerminalThemes::rawValue(TerminalTheme::system)
                          ? TerminalTheme::system
                          : TerminalTheme::quorvel;
    // The text compared here has to be what program() gives for Codex, since setCodingAgent stores
    // that. Anything else, including no value, means Claude.
    m_codingAgent = settings.stringValue(codingAgentKey) == QLatin1String("codex") ? CodingAgent::codex
                                                                                    : CodingAgent::claude;
    m_wrapsLongLines = settings.boolValue(wrapsLongLinesKey, true);
    m_commitsShowAllBranches = settings.boolValue(commitsShowAllBranchesKey, true);
    m_codePreviewMode = previewModeFromRawValue(settings.stringValue(codePreviewModeKey));
    m_imagePreviewFits = settings.boolValue(imagePreviewFitsKey, true);
    m_diagramsFitWidth = settings.boolValue(diagramsFitWidthKey, true);
    // Every terminal view takes the theme (they hear of it when it changes).
    ProjectTerminalView::setTheme(m_terminalTheme);

    // A stored list that does not read is kept as it is until the user changes the list,
    // so no put-back record is lost to a start-up; the Trash list shows empty meanwhile.
    // Only an absent list is written (empty) now.
    if (!settings.contains(trashedClaudeChatsKey)) {
        setTrashedChats({});
    } else if (const std::optional<QByteArray> stored = settings.bytesValue(trashedClaudeChatsKey)) {
        // A list that decodes goes through the setter and so is encoded and stored again. When
        // decoding fails the setter must not run, because it would overwrite the stored bytes.
        if (auto chats = TrashedChat::decodeList(*stored))
            setTrashedChats(*chats);
    }
}

// Takes the tab as given, without asking the layout whether it is shown; setTabLayout does that
// before it calls this. The value is stored before change() runs, so whatever reacts to the change
// finds the settings already up to date.
void AppState::setWorkspaceTab(WorkspaceTab tab)
{
    m_defaults->setString(workspaceTabKey, rawValue(tab));
    change(m_workspaceTab, tab, &AppState::workspaceTabChanged);
}

void AppState::setGitSection(GitSection section)
{
    m_defaults->setString(gitSectionKey, rawValue(section));
    change(m_gitSection, section, &AppState::gitSectionChanged);
}

// Hiding the panel also ends terminal-only mode. The two setters call each other but stop after
// one step: false here calls setShowsOnlyTerminal(false), which calls nothing back.
void AppState::setShowsTerminalPanel(bool shows)
{
    m_defaults->setBool(showsTerminalPanelKey, shows);
    change(m_showsTerminalPanel, shows, &AppState::showsTerminalPanelChanged);
    if (!shows)
        setShowsOnlyTerminal(false);
}

// Turning this on also shows the panel, so terminal-only never stays set with a hidden panel.
// Turning it off leaves the panel as it is.
void AppState::setShowsOnlyTerminal(bool only)
{
    m_defaults->setBool(showsOnlyTerminalKey, only);
    change(m_showsOnlyTerminal, only, &AppState::showsOnlyTerminalChanged);
    if (only)
        setShowsTerminalPanel(true);
}

// The new layout has to be in place before visible() is asked, so that an open tab it hides is
// replaced. The workspace tab is stored again even when it stays the same.
void AppState::setTabLayout(const WorkspaceTabLayout &layout)
{
    layout.save(*m_defaults);
    change(m_tabLayout, layout, &AppState::tabLayoutChanged);
    setWorkspaceTab(m_tabLayout.visible(m_workspaceTab));
}

// sendIPhoneSnapshots reads the status order from this layout when it sends, so a new order
// reaches the sync folder with the next send; none is requested here.
void AppState::setPageLayout(const PageLayout &layout)
{
    layout.save(*m_defaults);
    change(m_pageLayout, layout, &AppState::pageLayoutChanged);
}

void AppState::setShowsMenuBarToday(bool shows)
{
    m_defaults->setBool(showsMenuBarTodayKey, shows);
    change(m_showsMenuBarToday, shows, &AppState::showsMenuBarTodayChanged);
}

void AppState::setSmartScheduleShowsWeek(bool shows)
{
    m_defaults->setBool(smartScheduleShowsWeekKey, shows);
    change(m_smartScheduleShowsWeek, shows, &AppState::smartScheduleShowsWeekChanged);
}

void AppState::setBoardPage(BoardPage page)
{
    m_defaults->setString(boardPageKey, boardPageText(page));
    change(m_boardPage, page, &AppState::boardPageChanged);
}

void AppState::setScheduledAddProject(const std::optional<QUuid> &projectID)
{
    m_defaults->setString(scheduledAddProjectKey, projectID ? uuidText(*projectID) : QString());
    change(m_scheduledAddProject, projectID, &AppState::scheduledAddProjectChanged);
}

// The map is stored whole and replaces the old one, so a caller changing one entry must pass the
// others along.
void AppState::setEditorChoices(const QMap<QString, QString> &choices)
{
    m_defaults->setStringMap(editorByProjectKey, choices);
    change(m_editorChoices, choices, &AppState::editorChoicesChanged);
}

} // namespace quorvel

namespace quorvel {

// Raising the refresh generation lets the next pass of the sync loop see a difference and send the
// new agent, instead of waiting for iPhoneResendSeconds to run out. The member is set first, since
// the send reads it.
void AppState::setCodingAgent(CodingAgent agent)
{
    m_defaults->setString(codingAgentKey, agent.program());
    change(m_codingAgent, agent, &AppState::codingAgentChanged);
    raiseRefreshGeneration();
}

void AppState::setTerminalBundleIdentifier(const QString &identifier)
{
    m_defaults->setString(terminalBundleIdentifierKey, identifier);
    change(m_terminalBundleIdentifier, identifier, &AppState::terminalBundleIdentifierChanged);
}

// The views are told directly, even when the theme is unchanged, and only after change() has run.
void AppState::setTerminalTheme(TerminalTheme theme)
{
    m_defaults->setString(terminalThemeKey, TerminalThemes::rawValue(theme));
    change(m_terminalTheme, theme, &AppState::terminalThemeChanged);
    ProjectTerminalView::setTheme(theme);
}

// Replaces the whole stored list, including one that readSettings could not decode and had left
// alone.
void AppState::setTrashedChats(const QList<TrashedChat> &chats)
{
    m_defaults->setBytes(trashedClaudeChatsKey, TrashedChat::encodeList(chats));
    change(m_trashedChats, chats, &AppState::trashedChatsChanged);
}

// An absent key reads as true at start-up, so turning this off lasts only because false is stored
// explicitly.
void AppState::setWrapsLongLines(bool wraps)
{
    m_defaults->setBool(wrapsLongLinesKey, wraps);
    change(m_wrapsLongLines, wraps, &AppState::wrapsLongLinesChanged);
}

void AppState::setCommitsShowAllBranches(bool all)
{
    m_defaults->setBool(commitsShowAllBranchesKey, all);
    change(m_commitsShowAllBranches, all, &AppState::commitsShowAllBranchesChanged);
}

// previewModeFromRawValue has to understand the text written here. It also receives the absent
// value in readSettings, so the default mode is decided there.
void AppState::setCodePreviewMode(PreviewMode mode)
{
    m_defaults->setString(codePreviewModeKey, rawValue(mode));
    change(m_codePreviewMode, mode, &AppState::codePreviewModeChanged);
}

void AppState::setImagePreviewFits(bool fits)
{
    m_defaults->setBool(imagePreviewFitsKey, fits);
    change(m_imagePreviewFits, fits, &AppState::imagePreviewFitsChanged);
}

void AppState::setDiagramsFitWidth(bool fits)
{
    m_defaults->setBool(diagramsFitWidthKey, fits);
    change(m_diagramsFitWidth, fits, &AppState::diagramsFitWidthChanged);
}

} // namespace quorvel
