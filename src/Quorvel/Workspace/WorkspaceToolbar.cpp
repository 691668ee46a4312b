/*
 * Works out the toolbar's look as a plain WorkspaceToolbarState and then applies it to the
 * widgets. make() derives the state from its input without touching a widget; show() copies it to
 * the buttons and keeps it in m_shown. The Run and editor clicks and the folder menu act on
 * m_shown, so they match what the user sees, while the project itself is looked up in the library
 * again by its ID. The Run and editor menus are filled from live data as they open. A button's
 * icon name travels in its "symbol" property, which applyIcons() reads, so it has to run after a
 * symbol changes.
 */
#include "Quorvel/Workspace/WorkspaceToolbar.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/ProjectRow.h"
#include "Quorvel/Main/StatusBadge.h"
#include "Quorvel/Shell/KeyTable.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Workspace/InstalledApps.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace quorvel {

WorkspaceToolbarState WorkspaceToolbarState::make(const Input &input)
{
    const Project &project = input.project;
    const bool usable = input.folderIsUsable;
    WorkspaceToolbarState state;
    state.title = projectDisplayName(project);
    state.status = project.status;
    state.run = RunButtonModel::make(input.commands, input.otherScripts, usable);
    state.editor = EditorButtonModel::make(project, input.apps.editors, input.suggestedEditor, usable);
    state.showsT3Code = input.apps.t3CodeInstalled;
    state.t3CodeEnabled = usable;

    state.showsFolderMenu = project.isMultiFolder();
    if (state.showsFolderMenu) {
        const bool oneFolderTab = showsOneFolder(input.tab, input.section);
        // The menu needs visible tabs and a tab that shows one folder; in terminal-only mode it
        // stays in place but disabled.
        state.folderMenuEnabled = !input.onlyTerminal && oneFolderTab;
        state.folderMenuLabel = input.shownFolder.name;
        state.folderMenuToolTip = oneFolderTab ? QStringLiteral("Choose which folder this tab shows")
                                               : QStringLiteral("Code, Commits, Diagrams, and Database show one "
                                                                "folder at a time. This tab shows every folder.");
        state.folderMenuAccessibleName = QStringLiteral("Folder: ") + input.shownFolder.name;
        // A caller may leave isUsable empty: each folder then counts as usable, and the empty
        // std::function is not called, which would throw.
        for (const ProjectFolder &folder : project.folders())
            state.folders.append({folder, folder.id == input.shownFolder.id, !input.isUsable || input.isUsable(folder.id)});
    }

    state.tabs = input.layout.shown();
    // Left empty in terminal-only mode, so that show() checks none of the tab buttons.
    if (!input.onlyTerminal)
        state.selectedTab = input.tab;
    // With four tabs the tip names the shortcuts of tabs 1 and 4. With fewer than two there is no
    // range to give, so it names the Dashboard and the first shortcut.
    state.tabsToolTip = state.tabs.size() < 2
                            ? QStringLiteral("Dashboard (%1)").arg(KeyTable::text(KeyTable::tabShortcut(1)))
                            : QStringLiteral("Switch views (%1 to %2)")
                                  .arg(KeyTable::text(KeyTable::tabShortcut(1)),
                                       KeyTable::text(KeyTable::tabShortcut(int(state.tabs.size()))));

    const QString panelKey = KeyTable::text(KeyTable::Command::toggleTerminal);
    // The text names what a click will do, not the present state: with the panel visible it reads
    // "Hide Terminal".
    state.terminal = input.showsTerminalPanel
                         ? ToolbarButtonState {QStringLiteral("Hide Terminal"), QStringLiteral("terminal"),
                                               QStringLiteral("Hide the terminal (%1)").arg(panelKey), usable}
                         : ToolbarButtonState {QStringLiteral("Show Terminal"), QStringLiteral("terminal"),
                                               QStringLiteral("Show the terminal (%1)").arg(panelKey), usable};
    const QString onlyKey = KeyTable::text(KeyTable::Command::onlyTerminal);
    state.onlyTerminal =
        input.onlyTerminal
            ? ToolbarButtonState {QStringLiteral("Show Tabs"), QStringLiteral("rectangle.split.2x1"),
                                  QStringLiteral("Show the Dashboard and other tabs again (%1)").arg(onlyKey), usable}
            : ToolbarButtonState {QStringLiteral("Show Only Terminal"), QStringLiteral("rectangle.righthalf.inset.filled"),
                                  QStringLiteral("Show only the terminal (%1)").arg(onlyKey), usable};
    return state;
}

namespace {

QToolButton *toolButton(QWidget *parent, const QString &text, Qt::ToolButtonStyle style = Qt::ToolButtonIconOnly)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolButtonStyle(style);
    button->setAutoRaise(true);
    return button;
}

void showButton(QToolButton *button, const ToolbarButtonState &state)
{
    button->setText(state.text);
    // These buttons show an icon without text, so the accessible name is set together with the
    // text and changes with it.
    button->setAccessibleName(state.text);
    button->setToolTip(plainToolTip(state.toolTip));
    button->setEnabled(state.enabled);
    // Stores the symbol's name without drawing it; the old icon stays until applyIcons() runs.
    button->setProperty("symbol", state.symbol);
}

} // namespace

// Members are initialised in the order the class declares them, so m_titleBox must be declared
// before m_title and m_badge, and each button before the menu that takes it as parent. The badge's
// active status and the empty texts hold until the first show().
WorkspaceToolbar::WorkspaceToolbar(AppState &state, const QUuid &projectID, QWidget *parent)
    : QToolBar(parent),
      m_state(state),
      m_projectID(projectID),
      m_titleBox(new QWidget(this)),
      m_title(plainLabel(QString(), m_titleBox)),
      m_badge(new StatusBadge(ProjectStatus::active, m_titleBox)),
      m_run(toolButton(this, QStringLiteral("Run"))),
      m_editor(toolButton(this, QStringLiteral("Open in Editor"))),
      m_t3Code(toolButton(this, QStringLiteral("Open in T3 Code"))),
      m_folder(toolButton(this, QString(), Qt::ToolButtonTextBesideIcon)),
      m_runMenu(new QMenu(m_run)),
      m_editorMenu(new QMenu(m_editor)),
      m_folderMenu(new QMenu(m_folder)),
      m_tabBox(new QWidget(this)),
      m_terminal(toolButton(this, QString())),
      m_onlyTerminal(toolButton(this, QString()))
{
    setObjectName(QStringLiteral("workspaceToolbar"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(18, 18));

    auto *titleLayout = new QHBoxLayout(m_titleBox);
    titleLayout->setContentsMargins(4, 0, 4, 0);
    titleLayout->setSpacing(8);
    applyFont(m_title, FontRole::headline);
    titleLayout->addWidget(m_title);
    titleLayout->addWidget(m_badge);
    addWidget(m_titleBox);

    m_run->setProperty("symbol", QStringLiteral("play.fill"));
    m_run->setAccessibleName(QStringLiteral("Run"));
    m_editor->setProperty("symbol", QStringLiteral("chevron.left.forwardslash.chevron.right"));
    m_editor->setAccessibleName(QStringLiteral("Open in Editor"));
    m_t3Code->setProperty("symbol", QStringLiteral("bubble.left.and.text.bubble.right"));
    m_t3Code->setAccessibleName(QStringLiteral("Open in T3 Code"));
    m_t3Code->setToolTip(plainToolTip(
        QStringLiteral("Open in T3 Code: your newest T3 Code thread for this project, or T3 Code itself")));
    m_folder->setProperty("symbol", QStringLiteral("folder"));
    m_folder->setPopupMode(QToolButton::InstantPopup);
    addWidget(m_run);
    addWidget(m_editor);
    // A toolbar item is shown or hidden through the action that addWidget returns, not through the
    // widget, so the actions of the two controls that can disappear are kept.
    m_t3CodeAction = addWidget(m_t3Code);
    m_folderAction = addWidget(m_folder);

    // Filled at opening time, so the items reflect the insights and editors known then. The Run
    // and editor menus are attached later by show(), which knows whether the control is a menu;
    // the folder control is always one.
    connect(m_runMenu, &QMenu::aboutToShow, this, &WorkspaceToolbar::fillRunMenu);
    connect(m_editorMenu, &QMenu::aboutToShow, this, &WorkspaceToolbar::fillEditorMenu);
    m_folder->setMenu(m_folderMenu);
    connect(m_folderMenu, &QMenu::aboutToShow, this, &WorkspaceToolbar::fillFolderMenu);

    // This expanding spacer and the trailing one share the spare width, which keeps the tabs
    // between the project controls on one side and the terminal buttons on the other.
    auto *leading = new QWidget(this);
    leading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(leading);
    // setTabs() adds its buttons through m_tabBox->layout(), so this layout has to exist before
    // the first show().
    auto *tabLayout = new QHBoxLayout(m_tabBox);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(0);
    m_tabBox->setAccessibleName(QStringLiteral("View"));
    addWidget(m_tabBox);
    auto *trailing = new QWidget(this);
    trailing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(trailing);
    addWidget(m_terminal);
    addWidget(m_onlyTerminal);

    // Runs the command the button was last shown with, for the project as the library has it now.
    // Nothing happens if the control is a menu, there is no command, or the project has left the
    // library.
    connect(m_run, &QToolButton::clicked, this, [this] {
        if (m_shown.run.isMenu || !m_shown.run.command)
            return;
        if (const auto project = this->project())
            m_state.run(*m_shown.run.command, *project);
    });
    connect(m_editor, &QToolButton::clicked, this, [this] {
        if (m_shown.editor.form != EditorButtonModel::Form::button || !m_shown.editor.editor)
            return;
        // The single button has no folder choice, so it opens the main folder, also when another
        // folder is shown in the tab.
        if (const auto project = this->project())
            m_state.openInEditor(project->mainFolder(), *project, m_shown.editor.editor);
    });
    connect(m_t3Code, &QToolButton::clicked, this, [this] {
        if (const auto project = this->project())
            m_state.openInT3Code(*project);
    });
    // Both toggles negate the application's current value rather than m_shown, so a change made
    // elsewhere, such as by a key, is not undone by a toolbar that has yet to be refreshed.
    connect(m_terminal, &QToolButton::clicked, this,
            [this] { m_state.setShowsTerminalPanel(!m_state.showsTerminalPanel()); });
    connect(m_onlyTerminal, &QToolButton::clicked, this,
            [this] { m_state.setShowsOnlyTerminal(!m_state.showsOnlyTerminal()); });
    applyIcons();
}

void WorkspaceToolbar::show(const WorkspaceToolbarState &toolbarState)
{
    const WorkspaceToolbarState &state = toolbarState;
    m_title->setText(isolatedText(state.title));
    m_badge->setStatus(state.status);
    m_titleBox->setAccessibleName(state.title + QStringLiteral(", ") + label(state.status));

    // InstantPopup opens the menu on a press. For a single command the menu is detached as well,
    // so the press ends in clicked and reaches the handler set in the constructor.
    m_run->setPopupMode(state.run.isMenu ? QToolButton::InstantPopup : QToolButton::DelayedPopup);
    m_run->setMenu(state.run.isMenu ? m_runMenu : nullptr);
    m_run->setEnabled(state.run.enabled);
    m_run->setToolTip(plainToolTip(state.run.toolTip));

    // Folder submenus and the plain editor list share m_editorMenu; fillEditorMenu() decides which
    // of the two goes in.
    const bool editorMenu = state.editor.form != EditorButtonModel::Form::button;
    m_editor->setPopupMode(editorMenu ? QToolButton::InstantPopup : QToolButton::DelayedPopup);
    m_editor->setMenu(editorMenu ? m_editorMenu : nullptr);
    m_editor->setEnabled(state.editor.enabled);
    m_editor->setToolTip(plainToolTip(state.editor.toolTip));

    m_t3CodeAction->setVisible(state.showsT3Code);
    m_t3Code->setEnabled(state.t3CodeEnabled);

    m_folderAction->setVisible(state.showsFolderMenu);
    // Qt reads & in button text as a mnemonic marker, so a folder name such as R&D goes through
    // mnemonicSafe first; the accessible name below takes the name without that step.
    m_folder->setText(mnemonicSafe(isolatedText(state.folderMenuLabel)));
    m_folder->setEnabled(state.folderMenuEnabled);
    m_folder->setToolTip(plainToolTip(state.folderMenuToolTip));
    m_folder->setAccessibleName(state.folderMenuAccessibleName);

    // The buttons are rebuilt when the list of tabs differs from the last one shown. Otherwise
    // they are kept, since setTabs() deletes them and the keyboard focus would go with them.
    if (state.tabs != m_shown.tabs || m_tabButtons.isEmpty())
        setTabs(state.tabs);
    for (QToolButton *button : std::as_const(m_tabButtons)) {
        button->setChecked(state.selectedTab && button->property("tab").toInt() == int(*state.selectedTab));
        button->setToolTip(plainToolTip(state.tabsToolTip));
    }
    m_tabBox->setToolTip(plainToolTip(state.tabsToolTip));

    showButton(m_terminal, state.terminal);
    showButton(m_onlyTerminal, state.onlyTerminal);
    // Assigned after the tab comparison above, which needs the previous state; assigning earlier
    // would make the lists equal and leave old buttons in place.
    m_shown = state;
    // showButton() may have changed the terminal buttons' symbols, for example on entering
    // terminal-only mode, so the icons are drawn again.
    applyIcons();
}

void WorkspaceToolbar::setTabs(const QList<WorkspaceTab> &tabs)
{
    // Deleting a button also takes it out of the layout. The new ones start unchecked and without
    // a tooltip, which show() sets right after this call.
    qDeleteAll(m_tabButtons);
    m_tabButtons.clear();
    for (WorkspaceTab tab : tabs) {
        // Checkable without exclusivity, so that terminal-only mode can select none.
        QToolButton *button = toolButton(m_tabBox, title(tab), Qt::ToolButtonTextOnly);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setProperty("tab", int(tab));
        button->setAccessibleName(title(tab));
        // A checkable button flips itself on a click, so clicking the selected tab would clear it.
        // After showTab() the marks of all tab buttons are set again from the application's
        // current tab, which checks that button again.
        connect(button, &QToolButton::clicked, this, [this, tab] {
            m_state.showTab(tab);
            for (QToolButton *other : std::as_const(m_tabButtons))
                other->setChecked(other->property("tab").toInt() == int(m_state.workspaceTab()));
        });
        m_tabBox->layout()->addWidget(button);
        m_tabButtons.append(button);
    }
}

void WorkspaceToolbar::fillRunMenu()
{
    QMenu *menu = m_runMenu;
    // Cleared first, so reopening does not double the items; if the project is gone, the menu
    // stays empty.
    menu->clear();
    const std::optional<Project> project = this->project();
    if (!project)
        return;
    const std::optional<ProjectInsights> insights = m_state.insights().insights(*project);
    // Until the project has insights, both lists are empty. The closing false leaves the Run key
    // off the items.
    RunMenus::fill(*menu, m_state, *project,
                   RunMenuItems::make(insights ? insights->runCommands : QList<RunCommand>(),
                                      insights ? insights->otherScripts : QList<RunCommand>(), false));
}

void WorkspaceToolbar::fillEditorMenu()
{
    QMenu *menu = m_editorMenu;
    menu->clear();
    const std::optional<Project> project = this->project();
    if (!project)
        return;
    const QList<EditorApp> editors = InstalledAppsCache::of(m_state).current().editors;
    // Decided from the live project rather than from m_shown, so the menu fits the folders the
    // project has when it opens.
    if (project->isMultiFolder()) {
        RunMenus::fillFolderEditors(
            *menu, m_state, *project,
            folderEditorMenus(
                *project, editors,
                [this](const ProjectFolder &folder) { return InstalledAppsCache::of(m_state).suggestedEditor(folder); },
                [this](const QUuid &id) { return m_state.library().availability(id).isUsable(); }));
    } else {
        RunMenus::fillEditors(*menu, m_state, *project, editorMenuItems(editors));
    }
}

void WorkspaceToolbar::fillFolderMenu()
{
    QMenu *menu = m_folderMenu;
    menu->clear();
    const std::optional<Project> project = this->project();
    if (!project)
        return;
    // The folders come from m_shown, so the check marks and disabled items agree with the toolbar;
    // the library supplies just the project to act on.
    for (const FolderToggle &toggle : std::as_const(m_shown.folders)) {
        QAction *action = menu->addAction(mnemonicSafe(toggle.folder.name));
        action->setCheckable(true);
        // Choosing an item flips its mark, but the next opening builds the items anew from
        // m_shown, so a stray mark does not last.
        action->setChecked(toggle.checked);
        action->setEnabled(toggle.enabled);
        // The ID and project are captured by value, because show() can replace m_shown.folders,
        // and the toggle with it, while the menu is open.
        connect(action, &QAction::triggered, this,
                [this, id = toggle.folder.id, project = *project] { m_state.showFolder(id, project); });
    }
}

// Looked up at each call instead of being kept, so callers get the library's present data, or
// nullopt once the project is gone, which they must check.
std::optional<Project> WorkspaceToolbar::project() const
{
    return m_state.library().project(m_projectID);
}

void WorkspaceToolbar::applyIcons()
{
    // The icons are drawn in the palette's button text colour and do not follow a later palette by
    // themselves.
    const QColor ink = palette().color(QPalette::ButtonText);
    for (QToolButton *button : {m_run, m_editor, m_t3Code, m_folder, m_terminal, m_onlyTerminal})
        button->setIcon(symbolIcon(button->property("symbol").toString(), ink));
}

void WorkspaceToolbar::changeEvent(QEvent *event)
{
    QToolBar::changeEvent(event);
    // A switch between light and dark arrives as a palette change; without a redraw the icons
    // would keep the old ink.
    if (event->type() == QEvent::PaletteChange)
        applyIcons();
}

} // namespace quorvel
