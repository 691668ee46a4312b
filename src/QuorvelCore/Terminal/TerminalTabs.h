#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorvel {

// One project's row of terminal tabs, as a plain value: the tabs in display order and
// the selected one. It starts no process; the terminal sessions keep one per project
// and run a shell for each tab. Pure; use from one thread at a time.
class TerminalTabs {
public:
    struct Tab {
        QUuid id;
        // 1, 2, 3 … for tabs made by add(); 0 for run tabs.
        int number = 0;
        std::optional<QString> runName;
        std::optional<QString> runCommand;
        std::optional<QString> taskName;
        // The extra folder the tab's shell starts in; absent means the main folder.
        std::optional<QUuid> folderID;
        std::optional<QString> folderName;

        // The run name, else the task name, else the folder name, else "Terminal <number>".
        QString title() const;
        friend bool operator==(const Tab &, const Tab &) = default;
    };

    struct Folder {
        QUuid id;
        QString name;
    };

    const QList<Tab> &tabs() const { return m_tabs; }
    const std::optional<QUuid> &selectedID() const { return m_selectedID; }
    // The first tab whose id is the selected one.
    std::optional<Tab> selected() const;

    // Appends a tab numbered one above the highest (1 in an empty list). The task is
    // trimmed of spaces and tabs (not line breaks) and cut to 29 characters and "…" when
    // longer than 30. Selected when asked or when nothing is selected.
    Tab add(const std::optional<QString> &task, bool select, const std::optional<Folder> &folder = std::nullopt);
    // The first tab of the same folder whose run command equals the command (when one is
    // given) or whose run name equals the name, renamed and given the command; else a new
    // run tab (number 0). Either way it is selected; a copy is returned.
    Tab showRunTab(const QString &name, const std::optional<QString> &command, const std::optional<QUuid> &folderID);
    // Gives every tab of the folder the new folder name.
    void renameFolder(const QUuid &folderID, const QString &name);
    // Selects the tab when the list holds it.
    void select(const QUuid &id);
    // Removes the tab; when it was selected, the tab now at its place is selected, else the
    // new last tab, else none.
    void remove(const QUuid &id);

    friend bool operator==(const TerminalTabs &, const TerminalTabs &) = default;

private:
    QList<Tab> m_tabs;
    std::optional<QUuid> m_selectedID;
};

} // namespace quorvel
