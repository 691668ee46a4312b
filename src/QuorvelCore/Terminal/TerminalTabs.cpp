/*
 * Keeps a list of tabs and the id of the selected one; each change leaves that id pointing at a
 * listed tab, or unset when the list is empty. Tabs are handed out as copies, so editing one does
 * not reach the list.
 */
#include "QuorvelCore/Terminal/TerminalTabs.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <algorithm>

namespace quorvel {

namespace {

constexpr qsizetype taskNameLimit = 30;

} // namespace

QString TerminalTabs::Tab::title() const
{
    if (runName)
        return *runName;
    if (taskName)
        return *taskName;
    if (folderName)
        return *folderName;
    return QStringLiteral("Terminal %1").arg(number);
}

std::optional<TerminalTabs::Tab> TerminalTabs::selected() const
{
    if (!m_selectedID)
        return std::nullopt;
    for (const Tab &tab : m_tabs) {
        if (tab.id == *m_selectedID)
            return tab;
    }
    return std::nullopt;
}

TerminalTabs::Tab TerminalTabs::add(const std::optional<QString> &task, bool select, const std::optional<Folder> &folder)
{
    Tab tab;
    tab.id = QUuid::createUuid();
    // Run tabs have number 0 and never raise the maximum. Tabs 1 and 3 give 4 next, but once 3 is
    // removed the next is 2.
    int highest = 0;
    for (const Tab &existing : m_tabs)
        highest = std::max(highest, existing.number);
    tab.number = highest + 1;
    if (task)
        tab.taskName = shortenedWithEllipsis(trimmed(*task), taskNameLimit);
    if (folder) {
        tab.folderID = folder->id;
        tab.folderName = folder->name;
    }
    m_tabs.append(tab);
    if (select || !m_selectedID)
        m_selectedID = tab.id;
    return tab;
}

TerminalTabs::Tab TerminalTabs::showRunTab(const QString &name, const std::optional<QString> &command,
                                           const std::optional<QUuid> &folderID)
{
    for (Tab &tab : m_tabs) {
        // Two absent folder ids compare equal, so runs in the main folder find each other.
        if (tab.folderID != folderID)
            continue;
        // Without the check that a command was given, two absent commands would compare equal and
        // a plain tab could be taken over.
        if ((command && tab.runCommand == command) || tab.runName == name) {
            tab.runName = name;
            if (command)
                tab.runCommand = command;
            m_selectedID = tab.id;
            return tab;
        }
    }
    Tab tab;
    tab.id = QUuid::createUuid();
    tab.runName = name;
    tab.runCommand = command;
    tab.folderID = folderID;
    m_tabs.append(tab);
    m_selectedID = tab.id;
    return tab;
}

void TerminalTabs::renameFolder(const QUuid &folderID, const QString &name)
{
    for (Tab &tab : m_tabs) {
        if (tab.folderID == folderID)
            tab.folderName = name;
    }
}

void TerminalTabs::select(const QUuid &id)
{
    if (std::any_of(m_tabs.cbegin(), m_tabs.cend(), [&](const Tab &tab) { return tab.id == id; }))
        m_selectedID = id;
}

void TerminalTabs::remove(const QUuid &id)
{
    const auto found = std::find_if(m_tabs.cbegin(), m_tabs.cend(), [&](const Tab &tab) { return tab.id == id; });
    if (found == m_tabs.cend())
        return;
    const qsizetype position = found - m_tabs.cbegin();
    m_tabs.removeAt(position);
    if (m_selectedID != id)
        return;
    // Removing index 2 of three tabs leaves two, so min(2, 1) selects the new last one.
    if (m_tabs.isEmpty())
        m_selectedID.reset();
    else
        m_selectedID = m_tabs.at(std::min(position, m_tabs.size() - 1)).id;
}

} // namespace quorvel
