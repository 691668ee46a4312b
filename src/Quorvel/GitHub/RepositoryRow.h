#pragma once

#include "QuorvelCore/GitHub/GitHubAPI.h"
#include "QuorvelShared/Projects/Project.h"

#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTimeZone>

#include <functional>
#include <optional>

class QListView;
class QMenu;

namespace quorvel {

class AppState;
class RepositoryProjects;

// One repository of the shared repositories list, painted: its name (with a lock when it
// is private), its description on up to two lines, when it was last pushed, then the link
// control (the linked project's button, or the "Link to Project" menu, filled when it
// opens) and the button that opens it on GitHub. The list's model gives the rows
// (RepositoryListModel); captions are painted here too. GUI thread.
class RepositoryRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    RepositoryRow(AppState &state, RepositoryProjects &projects, QListView *view);

    // "Last pushed " and the push time relative to `now`.
    static QString lastPushed(
        const QDateTime &updatedAt, const QDateTime &now, const QTimeZone &zone, const char *locale = nullptr);
    // The project's name, "Untitled Project" when it has none.
    static QString projectTitle(const Project &project);

    // One item of the "Link to Project" menu, in order.
    struct MenuEntry {
        enum class Kind { note, project, divider, heading };
        Kind kind = Kind::project;
        QString title;
        QUuid projectID;
        friend bool operator==(const MenuEntry &, const MenuEntry &) = default;
    };
    static QList<MenuEntry> linkMenu(const QList<Project> &projects);
    // Fills `menu` with the entries; each project entry calls `link` with its project.
    static void fillLinkMenu(
        QMenu *menu, const QList<Project> &projects, const std::function<void(const QUuid &)> &link);

    // The parts of a row laid out in `rect`.
    struct Geometry {
        QRect name;
        QRect lock;
        QRect summary;
        QRect pushed;
        QRect linkControl;
        QRect open;
    };
    Geometry geometry(const QModelIndex &index, const QRect &rect) const;

    // Presses the link control of the row: the linked project's button selects that project
    // and brings the main window forward; otherwise the "Link to Project" menu opens under
    // the control. Returns the menu it opened.
    QMenu *pressLinkControl(const QModelIndex &index);
    void pressOpen(const QModelIndex &index);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    const GitHubRemoteRepository *remoteAt(const QModelIndex &index) const;
    const Project *linkedProject(const QModelIndex &index) const;
    QString linkControlTitle(const QModelIndex &index) const;
    QStyleOptionButton linkControlOption(const QModelIndex &index) const;
    int linkControlWidth(const QModelIndex &index) const;
    QStringList summaryLines(const QString &summary, int width) const;
    int textWidth(int rowWidth, const QModelIndex &index) const;

    AppState &m_state;
    RepositoryProjects &m_projects;
    QListView *m_view;
};

} // namespace quorvel
