#pragma once

#include "Quorvel/Workspace/InstalledApps.h"
#include "QuorvelShared/Projects/Project.h"
#include "QuorvelShared/Projects/RunCommand.h"

#include <QList>
#include <QWidgetAction>

#include <functional>
#include <optional>

class QMenu;

// The run and editor controls of a project, shared by the workspace toolbar and the
// Project menu: what they show is worked out here as plain values, and the menus are
// filled from those values. GUI thread for the menus; the values are pure.
namespace quorvel {

class AppState;

// One run command as a menu item: its name ("…" added when it asks first), under it the
// command line when that differs from the name, and the Run key on the first item when
// the menu shows keys.
struct RunMenuItem {
    RunCommand command;
    QString title;
    std::optional<QString> detail;
    bool hasShortcut = false;
    friend bool operator==(const RunMenuItem &, const RunMenuItem &) = default;
};

// The items of a Run menu. With run commands, the other scripts follow a divider in the
// submenu "Other Scripts"; without any, the scripts stand at the top level.
struct RunMenuItems {
    QList<RunMenuItem> items;
    QList<RunMenuItem> otherScripts;

    static RunMenuItems make(const QList<RunCommand> &commands, const QList<RunCommand> &otherScripts,
                             bool showsShortcut);
    static RunMenuItem item(const RunCommand &command, bool hasShortcut);
};

// The command a single Run control runs: the first run command, else the first other
// script, else none.
std::optional<RunCommand> firstRunCommand(const QList<RunCommand> &commands, const QList<RunCommand> &otherScripts);

// The toolbar's Run control: a menu at two or more commands and scripts, else a button
// for the one command there may be.
struct RunButtonModel {
    bool isMenu = false;
    bool enabled = false;
    QString toolTip;
    std::optional<RunCommand> command;

    static RunButtonModel make(const QList<RunCommand> &commands, const QList<RunCommand> &otherScripts,
                               bool folderIsUsable);
    friend bool operator==(const RunButtonModel &, const RunButtonModel &) = default;
};

// "Open in <editor>" for an editor.
struct EditorMenuItem {
    OutsideApp editor;
    QString title;
    friend bool operator==(const EditorMenuItem &, const EditorMenuItem &) = default;
};
QList<EditorMenuItem> editorMenuItems(const QList<OutsideApp> &editors);

// One folder's submenu of editors: the folder's suggested editor first, then the others in
// their order; disabled while the folder cannot be used.
struct FolderEditorMenu {
    ProjectFolder folder;
    bool enabled = true;
    QList<EditorMenuItem> items;
    friend bool operator==(const FolderEditorMenu &, const FolderEditorMenu &) = default;
};
QList<FolderEditorMenu> folderEditorMenus(const Project &project, const QList<OutsideApp> &editors,
                                          const std::function<std::optional<OutsideApp>(const ProjectFolder &)> &suggested,
                                          const std::function<bool(const QUuid &folderID)> &isUsable);

// The toolbar's editor control: for a multi-folder project with editors a menu of folder
// submenus; for a one-folder project with two or more editors a menu of editors; else a
// button for the one installed editor, or a disabled button with the install hint.
struct EditorButtonModel {
    enum class Form { folderMenus, editorMenu, button };
    Form form = Form::button;
    bool enabled = false;
    QString toolTip;
    // The button's editor.
    std::optional<OutsideApp> editor;

    static EditorButtonModel make(const Project &project, const QList<OutsideApp> &editors,
                                  const std::optional<OutsideApp> &suggestedForProject, bool folderIsUsable);
    friend bool operator==(const EditorButtonModel &, const EditorButtonModel &) = default;
};

// Menus filled from the models; each item calls the workspace action for the project.
namespace RunMenus {

// Adds the Run menu's items: each draws its name and, under it, the whole command line in
// the fixed-pitch font.
void fill(QMenu &menu, AppState &state, const Project &project, const RunMenuItems &model);
void fillEditors(QMenu &menu, AppState &state, const Project &project, const QList<EditorMenuItem> &items);
void fillFolderEditors(QMenu &menu, AppState &state, const Project &project, const QList<FolderEditorMenu> &menus);

} // namespace RunMenus

// A menu item that draws a run command in two lines: the name, and the command line in
// the fixed-pitch font, wrapped but never cut. A plain menu item has one line only.
class RunMenuItemAction : public QWidgetAction {
    Q_OBJECT
public:
    RunMenuItemAction(const RunMenuItem &item, QObject *parent);

    const RunMenuItem &item() const { return m_item; }

protected:
    QWidget *createWidget(QWidget *parent) override;

private:
    RunMenuItem m_item;
};

} // namespace quorvel
