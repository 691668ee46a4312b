#pragma once

#include "Quorvel/App/AppStateTypes.h"
#include "Quorvel/Board/BoardCard.h"
#include "Quorvel/Board/BoardEntries.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace quorvel {

class AppState;
class BoardColumn;
class CoalescedUpdate;
class ProjectLibrary;
class ScheduledTasksView;
class SegmentedPicker;
class SidebarScanPass;
class UnavailablePage;

// The Board page: a header with the page switch (Tasks, Scheduled, kept in the setting
// "board.page") and a project picker shared by both pages, over either the Scheduled page or
// the Tasks page's four columns (Next, Now, Blocked, Done) with every project's tasks.
//
// It keeps no task of its own: each pass derives the entries and cards again from the
// library and the insights store, once per event-loop turn after any change of either, of
// the refresh generation or of the page, and hands each column its cards. While it shows, a
// scan pass brings every usable project's scan up to date, again whenever the library's
// folder paths or the refresh generation change. GUI thread.
class BoardView : public QWidget {
    Q_OBJECT
public:
    explicit BoardView(AppState &state, QWidget *parent = nullptr);
    ~BoardView() override;

    // The eight card colours, handed out by library index: blue, purple, pink, orange, teal,
    // green, indigo, brown.
    static const std::array<NamedColor, 8> &tints();
    // The projects on the Board, in Board order: a project shows when its status is not
    // archived, its main folder can be used and its scan found a QUORVEL.md. High priority
    // comes first, then the status order active, planning, paused, idea, shipped; ties keep
    // library order. Tints follow the index among all library projects, shown or not. Pure.
    static QList<BoardEntry> projects(const ProjectLibrary &library, const QHash<QString, ProjectInsights> &byPath);
    // One section's cards, entry by entry: Now, Next and Blocked in file order, Done in
    // reverse file order (the latest line first). Pure.
    static QList<BoardCard> cards(QuorvelFile::Section in, const QList<BoardEntry> &from);
    // The entries of the filtered project; all without a filter. Pure.
    static QList<BoardEntry> visibleEntries(const QList<BoardEntry> &entries, const std::optional<QUuid> &projectFilter);

    // The entries of the last pass.
    const QList<BoardEntry> &entries() const { return m_entries; }
    const std::optional<QUuid> &projectFilter() const { return m_projectFilter; }
    // Chooses a project as the picker does; none for All Projects.
    void setProjectFilter(const std::optional<QUuid> &projectFilter);

    QLabel *subtitleLabel() const { return m_subtitle; }
    SegmentedPicker *pagePicker() const { return m_pagePicker; }
    QComboBox *projectPicker() const { return m_projectPicker; }
    // What the content shows; each is null while another shows.
    ScheduledTasksView *scheduledPage() const { return m_scheduled; }
    UnavailablePage *emptyState() const { return m_empty; }
    // The Tasks page's columns, in Board order (Next, Now, Blocked, Done); empty while the
    // Tasks page does not show them.
    QList<BoardColumn *> columns() const;
    SidebarScanPass &scanPass() const { return *m_scanPass; }

    // Brings the page up to date now (tests, benchmarks).
    void flush();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void showPicker();
    void showContent();
    void clearContent();

    AppState &m_state;
    QLabel *m_subtitle;
    SegmentedPicker *m_pagePicker;
    QComboBox *m_projectPicker;
    QVBoxLayout *m_page;
    QWidget *m_columnsRow = nullptr;
    std::array<BoardColumn *, 4> m_columns {};
    ScheduledTasksView *m_scheduled = nullptr;
    UnavailablePage *m_empty = nullptr;
    CoalescedUpdate *m_update;
    SidebarScanPass *m_scanPass;

    QList<BoardEntry> m_entries;
    std::optional<QList<QUuid>> m_entryIDs;
    // The picker's items after "All Projects" and the divider: project and name.
    QList<std::pair<QUuid, QString>> m_pickerItems;
    std::optional<QUuid> m_projectFilter;
};

} // namespace quorvel
