/*
 * Builds the View and Project menus and keeps them in step with the application state. State flows
 * one way: input() gathers it, ProjectMenuState::make() turns it into a plain description, and
 * rebuild() applies that to long-lived actions. Signals ask for a rebuild through `m_update`,
 * while an opening menu rebuilds directly; the submenus are filled only as they open. The actions
 * look up the selected project when triggered, so they don't depend on how fresh the menu is.
 * Shortcuts are set apart from the rest, because they also change with the keyboard focus.
 */
#include "Quorvel/Workspace/ProjectCommands.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/SidebarRows.h"
#include "Quorvel/Shell/KeyTable.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Workspace/RunMenus.h"
#include "Quorvel/Dashboard/NewTerminalMenuItems.h"
#include "Quorvel/Workspace/InstalledApps.h"
#include "Quorvel/Terminal/VoiceInput.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace quorvel {

namespace {

using Command = KeyTable::Command;

// The key as it is outside a terminal. The menu description carries this one, while
// updateShortcuts() gives the actions the key that fits the focus.
QKeySequence key(Command command)
{
    return KeyTable::shortcut(command, false);
}

} // namespace

// Tab keys count positions among the shown tabs, not fixed tab numbers: if the second of three
// tabs is hidden, the third gets the key for 2. Tabs need a project to be enabled; Today and Board
// do not.
QList<ViewMenuItem> viewMenuItems(const WorkspaceTabLayout &layout, bool hasProject)
{
    QList<ViewMenuItem> items;
    const QList<WorkspaceTab> shown = layout.shown();
    for (qsizetype i = 0; i < shown.size(); ++i)
        items.append({title(shown.at(i)), KeyTable::tabShortcut(int(i) + 1), hasProject, shown.at(i)});
    items.append({QStringLiteral("Today"), key(Command::today), true, std::nullopt});
    items.append({QStringLiteral("Board"), key(Command::board), true, std::nullopt});
    return items;
}

// Works only from `input`, without touching widgets or the application state, so equal inputs give
// equal menus. The submenu kinds and the run command are settled first, because the titles and
// flags in the item list depend on them.
ProjectMenuState ProjectMenuState::make(const Input &input)
{
    const bool hasProject = input.project.has_value();
    const bool usable = hasProject && input.usable;
    const QList<EditorApp> &editors = input.apps.editors;
    ProjectMenuState state;

    // A project with several folders needs only one editor for its submenu, since the choice there
    // is also which folder to open. Otherwise two editors are needed: a single one is already
    // covered by the "Open in" item.
    if (hasProject && input.project->isMultiFolder() && !editors.isEmpty()) {
        state.editorSubmenu = EditorSubmenu::folderEditors;
    } else if (hasProject && editors.size() >= 2) {
        state.editorSubmenu = EditorSubmenu::otherEditors;
        for (const EditorApp &editor : editors) {
            // Without a suggested editor the comparison with an empty optional is unequal for
            // every editor, so all of them are listed.
            if (editor != input.suggestedEditor)
                state.otherEditors.append(editor);
        }
    }
    if (hasProject) {
        const QList<Project::LinkedRepository> linked = input.project->linkedRepositories();
        if (!linked.isEmpty())
            state.repository = linked.first().repository;
    }
    // Commands and scripts count together: one of each makes two and so a submenu. In that case
    // `runCommand` stays empty, and code reading it must look at `runIsSubmenu` first.
    state.runIsSubmenu = hasProject && input.commands.size() + input.otherScripts.size() >= 2;
    if (!state.runIsSubmenu && hasProject)
        state.runCommand = firstRunCommand(input.commands, input.otherScripts);

    // Dropped without a project, which gives the item the neutral title "Open in Editor" and
    // disables it.
    const std::optional<EditorApp> suggested = hasProject ? input.suggestedEditor : std::nullopt;
    const QString editorSubmenuTitle = state.editorSubmenu == EditorSubmenu::folderEditors
                                           ? QStringLiteral("Open Folder in Editor")
                                           : QStringLiteral("Open in Other Editor");
    // The ellipsis appears only on a single Run item whose command asks first. A submenu is titled
    // plain "Run" whatever its commands do.
    const QString runTitle = state.runIsSubmenu || !(state.runCommand && state.runCommand->asksFirst())
                                 ? QStringLiteral("Run")
                                 : QStringLiteral("Run…");
    // The entries must stand in the order of ProjectSlot, one for each value, because item() uses
    // the slot as an index. An item that does not apply is therefore kept with `present` false,
    // not left out. Items that need no folder on disk, such as removing the project or opening its
    // repository, do not ask for `usable`.
    state.items = {
        {ProjectSlot::openInFileManager, QStringLiteral("Open in File Manager"), key(Command::showInFileManager), true,
         usable},
        {ProjectSlot::openInTerminal, QStringLiteral("Open in ") + input.terminal.name, key(Command::openInTerminalApp),
         true, usable},
        {ProjectSlot::openInEditor, QStringLiteral("Open in ") + (suggested ? suggested->name : QStringLiteral("Editor")),
         key(Command::openInEditor), true, usable && suggested.has_value()},
        {ProjectSlot::editorSubmenu, editorSubmenuTitle, {}, state.editorSubmenu != EditorSubmenu::none, usable},
        {ProjectSlot::openInT3Code, QStringLiteral("Open in T3 Code"), {}, input.apps.t3CodeInstalled, usable},
        {ProjectSlot::openOnGitHub, QStringLiteral("Open on GitHub"), key(Command::openOnGitHub), true,
         state.repository.has_value()},
        {ProjectSlot::run, runTitle, key(Command::run), true,
         usable && (state.runIsSubmenu || state.runCommand.has_value())},
        {ProjectSlot::startAgent, startAgentTitle(input.agent), key(Command::startAgent), true, usable},
        {ProjectSlot::talkInTerminal, QStringLiteral("Talk in Terminal"), key(Command::talkInTerminal), true,
         usable && input.voiceInputAvailable},
        {ProjectSlot::terminalPanel,
         input.showsTerminalPanel ? QStringLiteral("Hide Terminal") : QStringLiteral("Show Terminal"),
         key(Command::toggleTerminal), true, usable},
        {ProjectSlot::onlyTerminal,
         input.showsOnlyTerminal ? QStringLiteral("Show Tabs") : QStringLiteral("Show Only Terminal"),
         key(Command::onlyTerminal), true, usable},
        {ProjectSlot::newTerminal, QStringLiteral("New Terminal"), key(Command::newTerminal), true, usable},
        {ProjectSlot::newTerminalIn, QStringLiteral("New Terminal in"), {}, hasProject && input.project->isMultiFolder(),
         usable},
        {ProjectSlot::addFolder, QStringLiteral("Add Folder to Project…"), {}, true, hasProject},
        {ProjectSlot::refresh, QStringLiteral("Refresh"), key(Command::refresh), true, true},
        {ProjectSlot::locateFolder, QStringLiteral("Locate Folder…"), {},
         hasProject && !input.usable && !input.folderUnreadable, true},
        {ProjectSlot::remove, QStringLiteral("Remove from Quorvel…"), {}, true, hasProject},
    };
    return state;
}

// Valid only on a state that make() has filled; a default-constructed one has no items to index.
const ProjectMenuItem &ProjectMenuState::item(ProjectSlot slot) const
{
    return items.at(qsizetype(slot));
}

ProjectCommands::ProjectCommands(QMenuBar *menuBar, QWidget *window, AppState &state, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_window(window),
      m_view(new QMenu(QStringLiteral("&View"), menuBar)),
      m_project(new QMenu(QStringLiteral("&Project"), menuBar)),
      m_editorSubmenu(new QMenu(m_project)),
      m_runSubmenu(new QMenu(QStringLiteral("Run"), m_project)),
      m_newTerminalSubmenu(new QMenu(QStringLiteral("New Terminal in"), m_project)),
      m_update(new CoalescedUpdate(this, [this] { rebuild(); }))
{
    // View and Project stand before Help, which the application's own menus end with.
    QAction *before = nullptr;
    // The ampersand marks the mnemonic in a menu title, so "&Help" has to match as well. Without a
    // Help menu `before` stays null and insertMenu() appends at the end.
    for (QAction *action : menuBar->actions()) {
        if (action->menu() && action->menu()->title().remove(u'&') == QLatin1String("Help"))
            before = action;
    }
    // Qt menus do not show the tool tips of their actions by default; the Run item relies on its
    // own to name the command.
    m_project->setToolTipsVisible(true);
    menuBar->insertMenu(before, m_view);
    menuBar->insertMenu(before, m_project);

    // Every tab gets its action here, hidden ones too. rebuild() then only changes visibility and
    // keys, so pointers handed out by tabAction() stay valid.
    for (WorkspaceTab tab : allWorkspaceTabs()) {
        QAction *action = m_view->addAction(title(tab), this, [this, tab] { m_state.showTab(tab); });
        m_tabActions.insert(tab, action);
    }
    m_today = m_view->addAction(QStringLiteral("Today"), this, [this] { m_state.setSelection(SidebarItem::today()); });
    m_board = m_view->addAction(QStringLiteral("Board"), this, [this] { m_state.setSelection(SidebarItem::board()); });
    m_view->addSeparator();

    // The actions belong to this object, not to the menu. QMenu::clear() deletes the actions a
    // menu owns, and rebuild() clears the Project menu each time.
    const auto add = [this](ProjectSlot slot, const std::function<void()> &act) {
        auto *action = new QAction(this);
        connect(action, &QAction::triggered, this, act);
        m_actions.insert(slot, action);
    };
    AppState &s = m_state;
    add(ProjectSlot::openInFileManager,
        [this] { withProject([this](const Project &p) { m_state.openInFileManager(p); }); });
    add(ProjectSlot::openInTerminal,
        [this] { withProject([this](const Project &p) { m_state.openTerminal(p); }); });
    add(ProjectSlot::openInEditor, [this] {
        withProject([this](const Project &p) { m_state.openInEditor(p.mainFolder(), p); });
    });
    add(ProjectSlot::openInT3Code,
        [this] { withProject([this](const Project &p) { m_state.openInT3Code(p); }); });
    // The repository is looked up again on triggering, since the selection may have changed after
    // the menu was last built.
    add(ProjectSlot::openOnGitHub, [this] {
        withProject([this](const Project &p) {
            const QList<Project::LinkedRepository> linked = p.linkedRepositories();
            if (!linked.isEmpty())
                m_state.openOnGitHub(linked.first().repository);
        });
    });
    // Also reached by the run key while Run is a submenu; it then runs the command that
    // firstRunCommand() picks. Nothing happens while the project has no insights.
    add(ProjectSlot::run, [this] {
        withProject([this](const Project &p) {
            const std::optional<ProjectInsights> insights = m_state.insights().insights(p);
            if (!insights)
                return;
            if (const auto command = firstRunCommand(insights->runCommands, insights->otherScripts))
                m_state.run(*command, p);
        });
    });
    add(ProjectSlot::startAgent, [this] {
        withProject([this](const Project &p) {
            m_state.startAgent(m_state.codingAgent(), p);
        });
    });
    add(ProjectSlot::talkInTerminal,
        [this] { withProject([this](const Project &p) { m_state.toggleVoiceInput(p); }); });
    add(ProjectSlot::terminalPanel, [&s] { s.setShowsTerminalPanel(!s.showsTerminalPanel()); });
    add(ProjectSlot::onlyTerminal, [&s] { s.setShowsOnlyTerminal(!s.showsOnlyTerminal()); });
    add(ProjectSlot::newTerminal,
        [this] { withProject([this](const Project &p) { m_state.newTerminal(p); }); });
    add(ProjectSlot::addFolder,
        [this] { withProject([this](const Project &p) { m_state.pickFolder(FolderPurpose::addFolder(p.id)); }); });
    add(ProjectSlot::refresh, [&s] { s.refreshFromMenu(); });
    add(ProjectSlot::locateFolder,
        [this] { withProject([this](const Project &p) { m_state.pickFolder(FolderPurpose::relocate(p.id)); }); });
    add(ProjectSlot::remove, [this] { withProject([this](const Project &p) { m_state.setPendingRemoval(p); }); });
    // Entered in the map so that rebuild() can treat these submenus like ordinary items. The Run
    // submenu is left out: its slot already holds the action that carries the run key.
    m_actions.insert(ProjectSlot::editorSubmenu, m_editorSubmenu->menuAction());
    m_actions.insert(ProjectSlot::newTerminalIn, m_newTerminalSubmenu->menuAction());
    // The keys work with the menus closed, also while Run is a submenu and its own item
    // is out of the menu.
    for (QAction *action : std::as_const(m_actions))
        m_window->addAction(action);
    for (QAction *action : m_view->actions())
        m_window->addAction(action);

    // Connected directly, so that an opening menu is current even if a requested update has not
    // run yet.
    connect(m_project, &QMenu::aboutToShow, this, &ProjectCommands::rebuild);
    connect(m_view, &QMenu::aboutToShow, this, &ProjectCommands::rebuild);
    connect(m_editorSubmenu, &QMenu::aboutToShow, this, &ProjectCommands::fillEditorSubmenu);
    connect(m_runSubmenu, &QMenu::aboutToShow, this, &ProjectCommands::fillRunSubmenu);
    connect(m_newTerminalSubmenu, &QMenu::aboutToShow, this, &ProjectCommands::fillNewTerminalSubmenu);
    // All signals in one braced list must have the same member pointer type, or the loop does not
    // compile. Signals of another class or signature need a connection of their own.
    for (auto signal : {&AppState::selectionChanged, &AppState::tabLayoutChanged, &AppState::showsTerminalPanelChanged,
                        &AppState::showsOnlyTerminalChanged, &AppState::editorChoicesChanged,
                        &AppState::codingAgentChanged, &AppState::terminalBundleIdentifierChanged})
        connect(&state, signal, m_update, &CoalescedUpdate::request);
    for (auto signal : {&ProjectLibrary::projectsChanged, &ProjectLibrary::folderAvailabilityChanged})
        connect(&state.library(), signal, m_update, &CoalescedUpdate::request);
    connect(&state.insights(), &InsightsStore::byPathChanged, m_update, &CoalescedUpdate::request);
    connect(&InstalledAppsCache::of(state), &InstalledAppsCache::changed, m_update, &CoalescedUpdate::request);
    // A change of focus affects only the keys, so it does without a full rebuild.
    connect(qApp, &QApplication::focusChanged, this, &ProjectCommands::updateShortcuts);
    // Until this first run the Project menu is empty, its actions have no titles and `m_shown`
    // holds no items.
    rebuild();
}

// `project` is a local copy, so the reference passed to `act` stays valid even if the action
// changes the selection or removes the project.
void ProjectCommands::withProject(const std::function<void(const Project &)> &act)
{
    if (const std::optional<Project> project = m_state.selectedProject())
        act(*project);
}

ProjectMenuState::Input ProjectCommands::input() const
{
    ProjectMenuState::Input input;
    input.project = m_state.selectedProject();
    input.apps = InstalledAppsCache::of(m_state).current();
    input.terminal = InstalledAppsCache::of(m_state).chosenTerminal();
    input.agent = m_state.codingAgent();
    input.voiceInputAvailable = VoiceInput::isAvailable();
    input.showsTerminalPanel = m_state.showsTerminalPanel();
    input.showsOnlyTerminal = m_state.showsOnlyTerminal();
    // Without a project the folder flags, suggested editor and commands keep their defaults, which
    // make() shows as disabled or absent items. Missing insights leave both command lists empty,
    // and so disable Run.
    if (input.project) {
        const FolderAvailability availability = m_state.library().availability(input.project->id);
        input.usable = availability.isUsable();
        input.folderUnreadable = availability.kind() == FolderAvailability::Kind::unreadable;
        input.suggestedEditor = InstalledAppsCache::of(m_state).suggestedEditor(input.project->mainFolder());
        if (const std::optional<ProjectInsights> insights = m_state.insights().insights(*input.project)) {
            input.commands = insights->runCommands;
            input.otherScripts = insights->otherScripts;
        }
    }
    return input;
}

void ProjectCommands::rebuild()
{
    const bool hasProject = m_state.selectedProject().has_value();
    const QList<ViewMenuItem> view = viewMenuItems(m_state.tabLayout(), hasProject);
    // `view` lists only the shown tabs, so all are hidden first and the listed ones brought back.
    for (QAction *action : std::as_const(m_tabActions))
        action->setVisible(false);
    for (const ViewMenuItem &item : view) {
        if (!item.tab)
            continue;
        // The layout may show only tabs that allWorkspaceTabs() returned to the constructor; for
        // another one value() gives null.
        QAction *action = m_tabActions.value(*item.tab);
        action->setVisible(true);
        action->setEnabled(item.enabled);
        action->setShortcut(item.key);
    }

    const ProjectMenuState::Input in = input();
    // Kept beyond this call, because fillEditorSubmenu() reads which kind of submenu was announced
    // and which editors it holds.
    m_shown = ProjectMenuState::make(in);
    // The menu is emptied and filled again in slot order. The separators belong to the menu, so
    // clear() deletes them and they do not pile up.
    m_project->clear();
    // The single Run item names the command it runs.
    m_actions.value(ProjectSlot::run)
        ->setToolTip(m_shown.runCommand ? plainToolTip(RunButtonModel::make(in.commands, in.otherScripts, in.usable).toolTip)
                                        : QString());
    for (const ProjectMenuItem &item : std::as_const(m_shown.items)) {
        QAction *action = m_actions.value(item.slot);
        action->setText(mnemonicSafe(item.title));
        // Set for absent items as well: their actions are left out of the menu but remain attached
        // to the window.
        action->setVisible(item.present);
        action->setEnabled(item.enabled);
        if (item.slot == ProjectSlot::run && m_shown.runIsSubmenu) {
            // The run key stays on its own action, outside the menu.
            m_runSubmenu->setEnabled(item.enabled);
            // The submenu takes the place of the Run action, which stays attached to the window
            // with its own enabled state and key.
            m_project->addMenu(m_runSubmenu);
        } else if (item.present) {
            m_project->addAction(action);
        }
        // These three items are present in every state, so a separator always follows a visible
        // item and no two separators meet.
        if (item.slot == ProjectSlot::openOnGitHub || item.slot == ProjectSlot::addFolder
            || item.slot == ProjectSlot::refresh)
            m_project->addSeparator();
    }
    // The loop sets no keys on the Project actions; this call does, according to the present
    // focus.
    updateShortcuts();
}

void ProjectCommands::updateShortcuts()
{
    const bool terminal = KeyTable::isTerminal(QApplication::focusWidget());
    // Holds exactly the slots to which make() gives a key. A slot that gains a key there must be
    // added here too, or its action never receives it.
    const std::pair<ProjectSlot, Command> keyed[] = {
        {ProjectSlot::openInFileManager, Command::showInFileManager},
        {ProjectSlot::openInTerminal, Command::openInTerminalApp},
        {ProjectSlot::openInEditor, Command::openInEditor},
        {ProjectSlot::openOnGitHub, Command::openOnGitHub},
        {ProjectSlot::run, Command::run},
        {ProjectSlot::startAgent, Command::startAgent},
        {ProjectSlot::talkInTerminal, Command::talkInTerminal},
        {ProjectSlot::terminalPanel, Command::toggleTerminal},
        {ProjectSlot::onlyTerminal, Command::onlyTerminal},
        {ProjectSlot::newTerminal, Command::newTerminal},
        {ProjectSlot::refresh, Command::refresh},
    };
    // The plural call takes all keys the table has for a command; Today and Board below get one
    // each.
    for (const auto &[slot, command] : keyed)
        m_actions.value(slot)->setShortcuts(KeyTable::shortcuts(command, terminal));
    m_today->setShortcut(KeyTable::shortcut(Command::today, terminal));
    m_board->setShortcut(KeyTable::shortcut(Command::board, terminal));
}

void ProjectCommands::fillEditorSubmenu()
{
    m_editorSubmenu->clear();
    const std::optional<Project> project = m_state.selectedProject();
    if (!project)
        return;
    // The Project menu rebuilds as it opens, before its submenu can, so `m_shown` matches the
    // title the user sees. The project itself is read anew.
    if (m_shown.editorSubmenu == ProjectMenuState::EditorSubmenu::folderEditors) {
        RunMenus::fillFolderEditors(
            *m_editorSubmenu, m_state, *project,
            folderEditorMenus(
                *project, InstalledAppsCache::of(m_state).current().editors,
                [this](const ProjectFolder &folder) { return InstalledAppsCache::of(m_state).suggestedEditor(folder); },
                [this](const QUuid &id) { return m_state.library().availability(id).isUsable(); }));
    } else {
        RunMenus::fillEditors(*m_editorSubmenu, m_state, *project, editorMenuItems(m_shown.otherEditors));
    }
}

void ProjectCommands::fillRunSubmenu()
{
    m_runSubmenu->clear();
    const std::optional<Project> project = m_state.selectedProject();
    if (!project)
        return;
    const std::optional<ProjectInsights> insights = m_state.insights().insights(*project);
    // The submenu stays empty if the insights have gone since the menu was built.
    if (!insights)
        return;
    RunMenus::fill(*m_runSubmenu, m_state, *project,
                   RunMenuItems::make(insights->runCommands, insights->otherScripts, true));
}

void ProjectCommands::fillNewTerminalSubmenu()
{
    // Cleared on each opening, before the project is checked, so that no entries of an earlier
    // project remain.
    m_newTerminalSubmenu->clear();
    const std::optional<Project> project = m_state.selectedProject();
    if (!project)
        return;
    addNewTerminalMenuItems(*m_newTerminalSubmenu, m_state, *project);
}

} // namespace quorvel
