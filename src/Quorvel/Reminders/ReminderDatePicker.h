#pragma once

#include "Quorvel/Main/Popover.h"

#include <QDateTime>

class QCalendarWidget;
class QPushButton;
class QTimeEdit;

namespace quorvel {

// The day-and-time popover of the Reminders card: a calendar from today on and the time in
// hours and minutes, both editing one date, which the picker reports on every change, and a
// Done button, the default (Return), that closes it. Times earlier today can be chosen; the
// card warns about them. Dates are read and given in the user's current time zone. GUI thread.
class ReminderDatePicker : public Popover {
    Q_OBJECT
public:
    ReminderDatePicker(QWidget *anchor, const QDateTime &date, const QDateTime &now);

    QDateTime date() const { return m_date; }

    QCalendarWidget *calendar() const { return m_calendar; }
    QTimeEdit *timeEdit() const { return m_time; }
    QPushButton *doneButton() const { return m_done; }

signals:
    void dateChanged(const QDateTime &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void takeDate();

    QDateTime m_date;
    QCalendarWidget *m_calendar;
    QTimeEdit *m_time;
    QPushButton *m_done;
};

} // namespace quorvel
