#pragma once

#include "Quorvel/App/AppStateTypes.h"

#include <QAbstractListModel>
#include <QWidget>

class QLineEdit;
class QListView;

namespace quorvel {

class AppState;
class CoalescedUpdate;

// The rows of the sidebar: Today, Board, the visible projects and Ideas.
class SidebarModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, ProjectIDRole, StatusRole, UnusableRole, SubtitleRole };

    explicit SidebarModel(AppState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Reads the rows again from the state.
    void reload();
    SidebarItem item(int row) const { return m_rows.at(row).item; }
    // The row of an item; -1 when it is not listed.
    int row(const SidebarItem &item) const;

private:
    struct Row {
        SidebarItem item;
        QString name;
        std::optional<ProjectStatus> status;
        bool unusable = false;
        QString subtitle;
        friend bool operator==(const Row &, const Row &) = default;
    };
    AppState &m_state;
    QList<Row> m_rows;
};

// The main window's sidebar: a search field above the list of Today, the Board, the
// projects and Ideas, and a row that adds a project folder. Its selection is the state's
// `selection`. The rows are one model with a painting delegate, so a long library costs
// no widget per project.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(AppState &state, QWidget *parent = nullptr);

    SidebarModel &model() const { return *m_model; }
    QListView &list() const { return *m_list; }

private:
    void showSelection();

    AppState &m_state;
    QLineEdit *m_search;
    QListView *m_list;
    SidebarModel *m_model;
    CoalescedUpdate *m_reload;
};

} // namespace quorvel
