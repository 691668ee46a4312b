#pragma once

#include "Quorvel/Main/SidebarRows.h"

#include <QAbstractListModel>
#include <QWidget>

class QLineEdit;
class QListView;
class QMenu;

namespace quorvel {

class AppState;
class CoalescedUpdate;
class SidebarScanPass;

// The rows of the sidebar (see sidebarRows), read again from the state on every change.
class SidebarModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, SymbolRole, BadgeRole, FilterSymbolRole };

    explicit SidebarModel(AppState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Reads the rows again from the state; the model resets only when they differ.
    void reload();
    const SidebarRow &rowAt(int row) const { return m_rows.at(row); }
    // The row that selects an item; -1 when it is not listed.
    int row(const SidebarItem &item) const;

private:
    AppState &m_state;
    QList<SidebarRow> m_rows;
};

// The main window's sidebar: the search field "Find a project" above one list of Today
// and the Board, the projects (with the status filter in their header, the add row and a
// context menu on each project) and Ideas. Its selection is the state's `selection`: only
// what the user picks is written back, so a search that hides the selected project leaves
// the selection alone. It also runs the background scan pass. GUI thread.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(AppState &state, QWidget *parent = nullptr);

    SidebarModel &model() const { return *m_model; }
    QListView &list() const { return *m_list; }
    QLineEdit &searchField() const { return *m_search; }
    SidebarScanPass &scanPass() const { return *m_scanPass; }
    // Runs a pending update now (tests).
    void flush();

    // The menus, as the user opens them (tests).
    QMenu *makeContextMenu(const Project &project);
    QMenu *makeStatusFilterMenu();

private:
    void showSelection();
    void showContextMenu(const QPoint &position);
    void activate(const QModelIndex &index);

    AppState &m_state;
    QLineEdit *m_search;
    QListView *m_list;
    SidebarModel *m_model;
    CoalescedUpdate *m_reload;
    SidebarScanPass *m_scanPass;
    bool m_showingSelection = false;
};

} // namespace quorvel
