#pragma once

#include "QuorvelCore/Agents/ClaudeProjectFolder.h"
#include "QuorvelShared/Projects/Project.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QListView;
class QPushButton;

namespace quorvel {

class AppState;
class ClaudeProjectsModel;
class Spinner;
template<typename T> class LoadCoalescer;

// The folders of Claude Code's history that no project holds yet, to add with tick
// boxes: a header with the count of ticked folders and Select All / Select None, a box of
// checkable rows (a model drawn by a delegate, so a history of thousands of folders stays
// light), and the add button. It reports how many it lists after every load (`onLoaded`)
// and how many were added (`onAdded`); with none it shows nothing when `hidesWhenEmpty`,
// else a line saying so, and how many folders it left out for lying in temporary folders.
//
// The history is searched on the state's worker pool when the list is first shown and
// again whenever the number of projects changes; a load replaces the rows and resets the
// ticks to the recently used folders. GUI thread.
class ClaudeProjectsPicker : public QWidget {
    Q_OBJECT
public:
    // Finds the folders; runs on a worker thread.
    using Finder = std::function<QList<ClaudeProjectFolder>()>;

    // What a load shows: the found folders no project covers, in the finder's order, and
    // the paths ticked by default.
    struct Offer {
        QList<ClaudeProjectFolder> folders;
        QSet<QString> selected;
        friend bool operator==(const Offer &, const Offer &) = default;
    };

    // A folder is ticked by default when it was used within this many seconds.
    static constexpr qint64 recentSeconds = 2592000;
    static constexpr int rowHeight = 52;
    static constexpr int boxMaximumHeight = 300;

    ClaudeProjectsPicker(AppState &state, std::function<void(int)> onAdded, std::function<void(int)> onLoaded,
        bool hidesWhenEmpty, QWidget *parent = nullptr);
    ~ClaudeProjectsPicker() override;

    // Leaves out every found folder that a project's folder is, holds or lies inside, and
    // ticks the offered folders used after `now` less 30 days that hold no other offered one.
    static Offer offer(const QList<ClaudeProjectFolder> &found, const QList<Project> &projects, const QDateTime &now);
    // The path with the user's home folder written "~".
    static QString shortPath(const QString &path);
    // "12 chats · 3 weeks ago".
    static QString details(
        const ClaudeProjectFolder &folder, const QDateTime &now, const QTimeZone &zone, const char *locale = nullptr);
    // "2 of 3 selected".
    static QString headerText(qsizetype selected, qsizetype listed);
    // "Add 1 Project", "Add 3 Projects".
    static QString addButtonText(qsizetype selected);
    // What the list says when it offers nothing, with the number of folders it left out
    // because they lie in temporary folders.
    static QString emptyText(qsizetype temporary);
    // The folder box's height for a number of rows: a row each, at most 300.
    static int boxHeight(qsizetype rows);

    // Replaces where the folders come from (the state's Claude history searched with the
    // user's home folder and the temporary folders); set it before the list is shown.
    void setFinder(Finder finder);

    // Nothing until the first load has ended.
    const std::optional<QList<ClaudeProjectFolder>> &folders() const { return m_folders; }
    QSet<QString> selected() const;
    // Ticks or unticks a listed folder, as its row's tick box does.
    void setChecked(const QString &path, bool checked);
    void selectAll();
    void selectNone();
    // Adds the ticked folders as projects, in list order.
    void add();
    bool isLoading() const;

    QLabel *header() const { return m_header; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *selectNoneButton() const { return m_selectNone; }
    QPushButton *addButton() const { return m_add; }
    QListView *list() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }
    Spinner *spinner() const { return m_spinner; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What a search found: the folders to offer, and those left out for lying in temporary
    // folders (none with a finder of the caller's).
    struct Found {
        QList<ClaudeProjectFolder> folders;
        QList<ClaudeProjectFolder> temporary;
    };

    void load();
    void loaded(const Found &found);
    void showState();
    void restyle();

    AppState &m_state;
    std::function<void(int)> m_onAdded;
    std::function<void(int)> m_onLoaded;
    bool m_hidesWhenEmpty;
    Finder m_finder;
    std::optional<QList<ClaudeProjectFolder>> m_folders;
    // The number of projects the last load was asked for; nothing before the first.
    std::optional<qsizetype> m_loadedProjectCount;

    ClaudeProjectsModel *m_model;
    LoadCoalescer<Found> *m_load;
    Spinner *m_spinner;
    QLabel *m_empty;
    QWidget *m_content;
    QLabel *m_header;
    QPushButton *m_selectAll;
    QPushButton *m_selectNone;
    QWidget *m_box;
    QListView *m_list;
    QPushButton *m_add;
};

// The sheet that adds projects found in Claude Code's history: a title, a sentence, the
// list, "Choose a Folder Instead…" and Cancel (also Escape). Window-modal, 560 wide;
// closing it clears the state's `showsClaudeProjects`. GUI thread.
class ClaudeProjectsSheet : public QDialog {
    Q_OBJECT
public:
    explicit ClaudeProjectsSheet(AppState &state, QWidget *parent = nullptr);

    ClaudeProjectsPicker *picker() const { return m_picker; }
    QPushButton *chooseFolderButton() const { return m_chooseFolder; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    ClaudeProjectsPicker *m_picker;
    QPushButton *m_chooseFolder;
    QPushButton *m_cancel;
};

} // namespace quorvel
