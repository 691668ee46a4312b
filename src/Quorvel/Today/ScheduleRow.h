#pragma once

#include "Quorvel/Today/SmartScheduleContent.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class AppState;

// One planned task on the Smart Schedule card: its number (or a check mark once done), the
// project's name as a link to the project, the task's text (struck through once it is not
// open), today's reasons, and the Start, Show or "Waiting in line" control by the task's
// run. It reads the state afresh on `refresh()`; the card calls it on every change. Start
// starts the task and shows its tab, Show shows the tab. GUI thread.
class ScheduleRow : public QWidget {
    Q_OBJECT
public:
    ScheduleRow(AppState &state, const SmartScheduleContent::Row &row, QWidget *parent = nullptr);

    const SmartScheduleContent::Row &row() const { return m_row; }
    void setRow(const SmartScheduleContent::Row &row);
    void refresh();

    const SmartScheduleContent::RowLook &look() const { return m_look; }

protected:
    void changeEvent(QEvent *event) override;

private:
    AppState &m_state;
    SmartScheduleContent::Row m_row;
    SmartScheduleContent::RowLook m_look;
    std::optional<QUuid> m_projectID;
    QLabel *m_mark;
    QToolButton *m_nameLink;
    QLabel *m_name;
    QLabel *m_task;
    QWidget *m_textColumn;
    QVBoxLayout *m_reasons;
    QLabel *m_waiting;
    QPushButton *m_start;
    QToolButton *m_startIcon;
    QPushButton *m_show;
};

} // namespace quorvel
