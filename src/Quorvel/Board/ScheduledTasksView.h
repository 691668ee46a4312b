#pragma once

#include "Quorvel/Board/ScheduledTasksList.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quorvel {

class AddTaskBar;
class AppState;
class CoalescedUpdate;
class ScheduledTaskRow;
class UnavailablePage;

// The Board's Scheduled page: the Smart Schedule's tasks and the runs left from an earlier
// plan, with their run state, the add bar, the summary and Start All / Stop All. It keeps
// nothing of its own; it re-derives from the plan, the runner and the terminals.
//
// Each row is one ScheduledTaskRow kept per plan item across changes: a change of the plan,
// the runs or the library re-derives the sections once per event-loop turn, moves the kept
// rows, makes rows only for new items and deletes the gone ones. The runner's tick and the
// run states only recount the summary and Start All; the rows follow them by themselves.
// GUI thread.
class ScheduledTasksView : public QWidget {
    Q_OBJECT
public:
    ScheduledTasksView(AppState &state, const std::optional<QUuid> &projectFilter, QWidget *parent = nullptr);
    ~ScheduledTasksView() override;

    const std::optional<QUuid> &projectFilter() const { return m_projectFilter; }
    // The Board's project picker changed.
    void setProjectFilter(const std::optional<QUuid> &projectFilter);

    // What the page shows now.
    const ScheduledTasksList::Lists &lists() const { return m_lists; }
    const ScheduledTasksList::Counts &counts() const { return m_counts; }
    // The kept row of a plan item, if shown.
    ScheduledTaskRow *row(const QString &itemID) const;
    AddTaskBar *addTaskBar() const { return m_addBar; }
    // The Stop All confirmation while it is open.
    QMessageBox *stopAllConfirmation() const { return m_confirmation; }

    // Runs the pending passes of the page and its rows now (tests, benchmarks).
    void flush();

protected:
    void changeEvent(QEvent *event) override;

private:
    class Section;

    void rederive();
    void placeRows();
    void recount();
    void confirmStopAll();
    void showEmptyPage();
    ScheduledTasksList::Match matcher() const;

    AppState &m_state;
    std::optional<QUuid> m_projectFilter;
    ScheduledTasksList::Lists m_lists;
    ScheduledTasksList::Counts m_counts;
    // The sections must be derived again before the next count.
    bool m_listsStale = true;
    bool m_placed = false;

    AddTaskBar *m_addBar;
    QLabel *m_summary;
    QPushButton *m_stopAll;
    QVBoxLayout *m_layout;
    UnavailablePage *m_empty = nullptr;
    QString m_emptyTitle;
    QScrollArea *m_scroll;
    Section *m_today;
    Section *m_week;
    Section *m_earlier;
    QPushButton *m_startAll;
    // By plan-item identifier (with the occurrence for a repeated one).
    QHash<QString, ScheduledTaskRow *> m_rows;
    QPointer<QMessageBox> m_confirmation;
    CoalescedUpdate *m_update;
};

} // namespace quorvel
