#pragma once

#include "Quorvel/Board/ScheduledTaskRowContent.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace quorvel {

class AppState;
class CoalescedUpdate;

// One row of the Scheduled page: a planned task, or a run started from an earlier plan,
// with its number (a check once done), project, task, the reasons as its help, its run's
// status line, the runner's start problem, and the buttons that start, show, stop or take
// it out of the line. A row of today's list or the week's has a menu (button and context
// menu) that moves the task to the other list or removes it from the plan. The row keeps
// nothing but what the page gave it: it follows the runner, its tabs and tick, the scans
// and the library, redrawing in place at most once per event-loop turn, and builds its
// menu when it opens. The page keeps one row per plan item and hands it changes with
// `setItem`. GUI thread.
class ScheduledTaskRow : public QWidget {
    Q_OBJECT
public:
    // `number` is absent for a run of an earlier plan; `inToday` true for today's list,
    // false for the week's, absent for an item no longer in the plan.
    ScheduledTaskRow(AppState &state, const std::optional<int> &number, const ClaudeAdvice::ScheduleItem &item,
        const std::optional<bool> &inToday, QWidget *parent = nullptr);
    ~ScheduledTaskRow() override;

    const std::optional<int> &number() const { return m_number; }
    const ClaudeAdvice::ScheduleItem &item() const { return m_item; }
    const std::optional<bool> &inToday() const { return m_inToday; }
    void setItem(
        const std::optional<int> &number, const ClaudeAdvice::ScheduleItem &item, const std::optional<bool> &inToday);

    // What the row shows now.
    const ScheduledTaskRowContent::Look &look() const { return m_look; }
    // The row's menu as it would open now, owned by `parent`; empty outside the plan.
    QMenu *makeMenu(QWidget *parent);
    // Runs a pending redraw now (tests, and the page before it paints).
    void flush();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void draw(const ScheduledTaskRowContent::Look &look);
    void fillMenu(QMenu &menu);
    void act(ScheduledTaskRowContent::Action action);
    QColor color(ScheduledTaskRowContent::Tint tint) const;

    AppState &m_state;
    std::optional<int> m_number;
    ClaudeAdvice::ScheduleItem m_item;
    std::optional<bool> m_inToday;
    ScheduledTaskRowContent::Look m_look;
    // The look was drawn with the current palette.
    bool m_drawn = false;

    QLabel *m_mark;
    QWidget *m_text;
    QLabel *m_project;
    QLabel *m_task;
    QLabel *m_addedByYou;
    QLabel *m_statusSymbol;
    QLabel *m_statusText;
    QWidget *m_problem;
    QLabel *m_problemSymbol;
    QLabel *m_problemText;
    QHBoxLayout *m_buttons;
    QPushButton *m_show;
    QPushButton *m_start;
    QToolButton *m_takeOut;
    QPushButton *m_stop;
    QToolButton *m_menuButton;
    CoalescedUpdate *m_update;
};

} // namespace quorvel
