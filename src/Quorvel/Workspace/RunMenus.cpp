/*
 * Works out what the run and editor buttons and their menus offer, and fills those menus. The
 * first step is plain data: lists of commands and apps become item and button models without
 * touching a widget. The RunMenus functions then turn the items into menu actions, which call
 * WorkspaceActions when triggered. A run command becomes a RunMenuItemAction, whose createWidget()
 * supplies a painted two-line entry while the menu goes on handling the input.
 */
#include "Quorvel/Workspace/RunMenus.h"

#include "Quorvel/Shell/KeyTable.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Workspace/WorkspaceActions.h"

#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace quorvel {

namespace {

const QString noEditorHint =
    QStringLiteral("No code editor found. Install VS Code, Cursor, or another editor to open projects in it.");

// Draws one run command in two lines. The menu keeps handling the mouse and the keys:
// the widget only paints, highlighted while its action is the menu's active one.
class RunMenuItemWidget : public QWidget {
public:
    // Holds references to the action and the menu, so both must outlive the widget. Its texts are
    // only painted, so they are also set as accessible name and description for screen readers.
    RunMenuItemWidget(RunMenuItemAction &action, QMenu &menu)
        : QWidget(&menu), m_action(action), m_menu(menu)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(action.item().title);
        setAccessibleDescription(action.item().detail.value_or(QString()));
        // The highlight depends on the menu's active action, so the widget repaints when the menu
        // reports a hovered one. qOverload<>() picks the update() that takes no arguments.
        connect(&menu, &QMenu::hovered, this, qOverload<>(&QWidget::update));
    }

    // The detail counts up to 520 pixels and wraps beyond that, while the title is not capped. A
    // title of 120, a detail of 700 and a shortcut of 30 give 24 + 520 + 24 + 30 = 598; the height
    // is then worked out for that width.
    QSize sizeHint() const override
    {
        const int textWidth = std::max(titleWidth(), std::min(detailMetrics().horizontalAdvance(detail()), maxWidth));
        const int width = margin * 2 + textWidth + (shortcutText().isEmpty() ? 0 : gap + shortcutWidth());
        return QSize(width, heightFor(width));
    }

    bool hasHeightForWidth() const override { return true; }
    // Goes through heightFor() like sizeHint(), so both give the same height for the same width.
    int heightForWidth(int width) const override { return heightFor(width); }

protected:
    // The style draws an item without text, which gives the background and the highlight, and the
    // texts are painted over it. Margins, line gap, fonts and wrapping have to match heightFor(),
    // or the detail is cut off or leaves a gap.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // A disabled entry is not highlighted, even while it is the menu's active one.
        const bool active = m_menu.activeAction() == &m_action && m_action.isEnabled();
        QStyleOptionMenuItem option;
        option.initFrom(&m_menu);
        option.rect = rect();
        option.menuItemType = QStyleOptionMenuItem::Normal;
        // initFrom() copied the state of the menu itself, which is cleared so that only the flags
        // set below describe this entry.
        option.state = QStyle::State_None;
        if (m_action.isEnabled())
            option.state |= QStyle::State_Enabled;
        if (active)
            option.state |= QStyle::State_Selected;
        style()->drawControl(QStyle::CE_MenuItem, &option, &painter, &m_menu);

        const QPalette::ColorGroup group = m_action.isEnabled() ? QPalette::Active : QPalette::Disabled;
        const QColor ink = palette().color(group, active ? QPalette::HighlightedText : QPalette::Text);
        QRect area = rect().adjusted(margin, vertical, -margin, -vertical);
        const QString shortcut = shortcutText();
        painter.setPen(ink);
        painter.setFont(font());
        const QFontMetrics metrics(font());
        if (!shortcut.isEmpty())
            painter.drawText(QRect(area.left(), area.top(), area.width(), metrics.height()),
                             Qt::AlignRight | Qt::AlignVCenter, shortcut);
        // The title gives way to the shortcut and is elided to the width that is left: in an area
        // of 300 with a shortcut of 30 it gets 300 - 54 = 246.
        const int titleRoom = area.width() - (shortcut.isEmpty() ? 0 : gap + shortcutWidth());
        painter.drawText(QRect(area.left(), area.top(), titleRoom, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(m_action.item().title, Qt::ElideRight, titleRoom));
        if (!detail().isEmpty()) {
            // The detail is drawn at 70 percent opacity to stand back behind the title, except on
            // the highlight, where it keeps the full colour.
            QColor secondary = ink;
            if (!active)
                secondary.setAlphaF(0.7f);
            painter.setPen(secondary);
            painter.setFont(detailFont());
            area.setTop(area.top() + metrics.height() + lineGap);
            painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, detail());
        }
    }

private:
    static constexpr int margin = 12;
    static constexpr int vertical = 4;
    static constexpr int lineGap = 1;
    static constexpr int gap = 24;
    static constexpr int maxWidth = 520;

    QString detail() const { return m_action.item().detail.value_or(QString()); }
    QString shortcutText() const
    {
        return m_action.item().hasShortcut ? KeyTable::text(KeyTable::Command::run) : QString();
    }
    QFont detailFont() const
    {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // A font sized in pixels reports a point size of -1, in which case the fixed font keeps
        // its own size. Otherwise it is scaled: a 10 point menu font gives a 9 point detail.
        fixed.setPointSizeF(font().pointSizeF() > 0 ? font().pointSizeF() * 0.9 : fixed.pointSizeF());
        return fixed;
    }
    QFontMetrics detailMetrics() const { return QFontMetrics(detailFont()); }
    int titleWidth() const { return QFontMetrics(font()).horizontalAdvance(m_action.item().title); }
    int shortcutWidth() const { return QFontMetrics(font()).horizontalAdvance(shortcutText()); }

    // One title line and the vertical margins, plus the gap and the wrapped detail if there is
    // one. A title line of 18 and a detail of two lines at 15 give 8 + 18 + 1 + 30 = 57.
    int heightFor(int width) const
    {
        int height = vertical * 2 + QFontMetrics(font()).height();
        if (!detail().isEmpty()) {
            // The text is given at least 40 pixels, so a tiny or zero width cannot make the
            // rectangle negative. The height of 100000 merely leaves room for as many lines as the
            // wrapping needs.
            const QRect bounds = detailMetrics().boundingRect(QRect(0, 0, std::max(width - margin * 2, 40), 100000),
                                                              Qt::AlignLeft | Qt::TextWrapAnywhere, detail());
            height += lineGap + bounds.height();
        }
        return height;
    }

    RunMenuItemAction &m_action;
    QMenu &m_menu;
};

QString editorTitle(const OutsideApp &editor)
{
    return QStringLiteral("Open in ") + editor.name;
}

} // namespace

// An ellipsis marks a command that asks before it runs. The detail is left out where it would
// repeat the name: a command named "build" whose command line is also "build" gets one line.
RunMenuItem RunMenuItems::item(const RunCommand &command, bool hasShortcut)
{
    RunMenuItem item {command, command.name(), std::nullopt, hasShortcut};
    if (command.asksFirst())
        item.title += QStringLiteral("…");
    if (command.command() != command.name())
        item.detail = command.command();
    return item;
}

// Without main commands the other scripts move up to the top level and the second list stays
// empty, so no script is listed twice. Only the first item can carry the shortcut, since that key
// runs the first command.
RunMenuItems RunMenuItems::make(const QList<RunCommand> &commands, const QList<RunCommand> &otherScripts,
                                bool showsShortcut)
{
    RunMenuItems model;
    const QList<RunCommand> &top = commands.isEmpty() ? otherScripts : commands;
    for (qsizetype i = 0; i < top.size(); ++i)
        model.items.append(item(top.at(i), showsShortcut && i == 0));
    if (!commands.isEmpty()) {
        for (const RunCommand &script : otherScripts)
            model.otherScripts.append(item(script, false));
    }
    return model;
}

// Has to prefer main commands over other scripts just as RunMenuItems::make() does, or the
// shortcut would be shown beside a different command from the one chosen here.
std::optional<RunCommand> firstRunCommand(const QList<RunCommand> &commands, const QList<RunCommand> &otherScripts)
{
    if (!commands.isEmpty())
        return commands.first();
    if (!otherScripts.isEmpty())
        return otherScripts.first();
    return std::nullopt;
}

// Both lists count together: one command and one script already make a menu. A single entry gives
// a button that runs it, and none gives a disabled button whose tooltip says how to add a command.
RunButtonModel RunButtonModel::make(const QList<RunCommand> &commands, const QList<RunCommand> &otherScripts,
                                    bool folderIsUsable)
{
    RunButtonModel model;
    if (commands.size() + otherScripts.size() >= 2) {
        model.isMenu = true;
        model.enabled = folderIsUsable;
        model.toolTip = QStringLiteral("Choose what to run (%1 runs the first)").arg(KeyTable::text(KeyTable::Command::run));
        return model;
    }
    model.command = firstRunCommand(commands, otherScripts);
    model.enabled = folderIsUsable && model.command.has_value();
    model.toolTip = model.command ? QStringLiteral("Run “%1” in its own terminal (%2)")
                                        .arg(model.command->command(), KeyTable::text(KeyTable::Command::run))
                                  : QStringLiteral("No run script found. Add a Run section to QUORVEL.md to say how "
                                                   "to run this project.");
    return model;
}

QList<EditorMenuItem> editorMenuItems(const QList<OutsideApp> &editors)
{
    QList<EditorMenuItem> items;
    for (const OutsideApp &editor : editors)
        items.append({editor, editorTitle(editor)});
    return items;
}

// Gives one menu for each folder, in the project's order, with the suggested editor first and the
// others in their given order. With editors A, B and C and B suggested, the items are B, A, C.
QList<FolderEditorMenu> folderEditorMenus(const Project &project, const QList<OutsideApp> &editors,
                                          const std::function<std::optional<OutsideApp>(const ProjectFolder &)> &suggested,
                                          const std::function<bool(const QUuid &folderID)> &isUsable)
{
    QList<FolderEditorMenu> menus;
    for (const ProjectFolder &folder : project.folders()) {
        // An unusable folder still gets its menu, only disabled, so the list of folders stays
        // complete.
        FolderEditorMenu menu {folder, isUsable(folder.id), {}};
        const std::optional<OutsideApp> first = suggested(folder);
        if (first)
            menu.items.append({*first, editorTitle(*first)});
        for (const OutsideApp &editor : editors) {
            // Skips the editor already put first. An empty suggestion differs from every editor,
            // so then none is skipped.
            if (editor != first)
                menu.items.append({editor, editorTitle(editor)});
        }
        menus.append(menu);
    }
    return menus;
}

// Several folders and at least one editor give a menu for each folder; a single folder with two or
// more editors gives a menu of editors. What remains is a plain button, for a single folder with
// exactly one editor or for no editors at all, where it is disabled and the tooltip explains why.
EditorButtonModel EditorButtonModel::make(const Project &project, const QList<OutsideApp> &editors,
                                          const std::optional<OutsideApp> &suggestedForProject, bool folderIsUsable)
{
    const QString key = KeyTable::text(KeyTable::Command::openInEditor);
    EditorButtonModel model;
    if (project.isMultiFolder() && !editors.isEmpty()) {
        model.form = Form::folderMenus;
        model.enabled = folderIsUsable;
        model.toolTip = QStringLiteral("Open a folder in an editor (%1 opens the main folder)").arg(key);
    } else if (!project.isMultiFolder() && editors.size() >= 2) {
        model.form = Form::editorMenu;
        model.enabled = folderIsUsable;
        model.toolTip = QStringLiteral("Open in an editor (%1 opens %2)")
                            .arg(key, suggestedForProject ? suggestedForProject->name
                                                          : QStringLiteral("the last one used"));
    } else {
        model.form = Form::button;
        if (!project.isMultiFolder() && editors.size() == 1)
            model.editor = editors.first();
        model.enabled = folderIsUsable && model.editor.has_value();
        model.toolTip = model.editor ? QStringLiteral("Open in %1 (%2)").arg(model.editor->name, key) : noEditorHint;
    }
    return model;
}

RunMenuItemAction::RunMenuItemAction(const RunMenuItem &item, QObject *parent)
    : QWidgetAction(parent), m_item(item)
{
    // The painted widget takes its title from m_item; the action's own text is what shows where
    // createWidget() gives no widget.
    setText(mnemonicSafe(item.title));
}

// Qt calls this with the container as the parent when the action is added to it. Only a QMenu gets
// the painted widget, which needs the menu's active action and style; null lets another container
// show the action in the ordinary way.
QWidget *RunMenuItemAction::createWidget(QWidget *parent)
{
    auto *menu = qobject_cast<QMenu *>(parent);
    return menu ? new RunMenuItemWidget(*this, *menu) : nullptr;
}

namespace RunMenus {

// Only adds to the menu and does not clear it, so a caller that fills the same menu again has to
// empty it first.
void fill(QMenu &menu, AppState &state, const Project &project, const RunMenuItems &model)
{
    // The helper may hold project by reference because it is used only during this call. The
    // triggered handler runs later, so it captures copies of the project and the command; the
    // state stays a reference and must outlive the menu. Each action belongs to the menu it is
    // added to and is deleted with it.
    const auto add = [&state, &project](QMenu &into, const RunMenuItem &item) {
        auto *action = new RunMenuItemAction(item, &into);
        QObject::connect(action, &QAction::triggered, &into, [&state, project, command = item.command] {
            WorkspaceActions::run(state, command, project);
        });
        into.addAction(action);
    };
    for (const RunMenuItem &item : model.items)
        add(menu, item);
    // Returns before the separator is added, so a menu without other scripts does not end in a
    // line or an empty submenu.
    if (model.otherScripts.isEmpty())
        return;
    menu.addSeparator();
    QMenu *scripts = menu.addMenu(QStringLiteral("Other Scripts"));
    for (const RunMenuItem &item : model.otherScripts)
        add(*scripts, item);
}

// The entries open the project's main folder, so this suits the editorMenu form, which is chosen
// for projects with one folder.
void fillEditors(QMenu &menu, AppState &state, const Project &project, const QList<EditorMenuItem> &items)
{
    for (const EditorMenuItem &item : items) {
        menu.addAction(mnemonicSafe(item.title), &menu, [&state, project, editor = item.editor] {
            WorkspaceActions::openInEditor(state, project.mainFolder(), project, editor);
        });
    }
}

// Each handler copies its folder and editor, so the list of menus need not outlive this call.
// Disabling a submenu greys out its entry in the parent menu and keeps its items out of reach.
void fillFolderEditors(QMenu &menu, AppState &state, const Project &project, const QList<FolderEditorMenu> &menus)
{
    for (const FolderEditorMenu &folderMenu : menus) {
        QMenu *submenu = menu.addMenu(mnemonicSafe(folderMenu.folder.name));
        submenu->setEnabled(folderMenu.enabled);
        for (const EditorMenuItem &item : folderMenu.items) {
            submenu->addAction(mnemonicSafe(item.title), submenu,
                               [&state, project, folder = folderMenu.folder, editor = item.editor] {
                                   WorkspaceActions::openInEditor(state, folder, project, editor);
                               });
        }
    }
}

} // namespace RunMenus

} // namespace quorvel
