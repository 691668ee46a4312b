#pragma once

#include "Quorvel/Today/SmartScheduleContent.h"

#include <QHash>
#include <QTimer>
#include <QWidget>

#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class AppState;
class CoalescedUpdate;
class ScheduleRow;
class Spinner;

// The Smart Schedule on Today: a button that asks Claude for a plan, the planning line or
// the last request's problem, and the plan itself (today's tasks with their reasons and
// controls, the week's tasks and the waiting projects behind a disclosure), or an
// introduction before the first plan. It follows the advice store, the task states, the
// runs, the folders and the page layout, once per event-loop turn; the plan's time is
// reworded each minute while shown. When it sees today's tasks all finished it lets the
// store plan if a plan is due. GUI thread.
class SmartScheduleCard : public QWidget {
    Q_OBJECT
public:
    explicit SmartScheduleCard(AppState &state, QWidget *parent = nullptr);
    ~SmartScheduleCard() override;

    // Asks Claude for a new plan; the request runs to its end even when the card goes.
    void plan();

    bool showsWeek() const;
    void setShowsWeek(bool shows);

    // Brings the card up to date now (tests).
    void flush();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void rebuildPlan(const ClaudeAdviceStore::Schedule &schedule, bool todayIsDone, bool automatic);
    // The row's widget: the one kept for its identifier, updated, or a new one.
    ScheduleRow *rowFor(const SmartScheduleContent::Row &row, QHash<QString, ScheduleRow *> &old, QWidget *parent);
    void setAutomatic(bool automatic);
    void replanWhenTodayIsDone();
    void updateColors();

    AppState &m_state;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_madeAt;
    QPushButton *m_planButton;
    QToolButton *m_options;
    QAction *m_automaticAction;
    QWidget *m_planning;
    Spinner *m_spinner;
    QLabel *m_planningText;
    QWidget *m_problem;
    QLabel *m_problemSymbol;
    QLabel *m_problemText;
    QWidget *m_introduction;
    QCheckBox *m_automaticBox;
    QWidget *m_plan;
    QLabel *m_emptyPlan;
    QVBoxLayout *m_todayRows;
    QWidget *m_doneNote;
    QLabel *m_doneSymbol;
    QLabel *m_doneText;
    QToolButton *m_disclosure;
    QWidget *m_weekList;
    QVBoxLayout *m_weekRows;
    QWidget *m_waiting;
    QLabel *m_waitingTitle;
    QVBoxLayout *m_waitingLines;
    // The rows by where they stand ("today"/"week") and the item's identifier.
    QHash<QString, ScheduleRow *> m_rows;
    CoalescedUpdate *m_update;
    QTimer m_rewording;
    std::optional<bool> m_seenTodayIsDone;
};

} // namespace quorvel
