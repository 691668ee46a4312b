/*
 * Builds a popover in which a calendar and a time field edit one stored date. A change in either
 * runs takeDate, which joins day and time in the user's zone, stores the result and emits
 * dateChanged. Done, Return and choosing a day merely close the popover, because each change has
 * been reported by then.
 */
#include "Quorvel/Reminders/ReminderDatePicker.h"

#include "Quorvel/Style/Style.h"
#include "QuorvelShared/Foundation/LocalTime.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QTimeZone>
#include <QVBoxLayout>

namespace quorvel {

ReminderDatePicker::ReminderDatePicker(QWidget *anchor, const QDateTime &date, const QDateTime &now)
    : Popover(anchor)
    , m_date(date)
    , m_calendar(new QCalendarWidget(this))
    , m_time(new QTimeEdit(this))
    , m_done(new QPushButton(QStringLiteral("Done"), this))
{
    const QTimeZone zone = userTimeZone();
    const QDateTime local = zonedTime(date, zone);
    setFixedWidth(260);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);

    m_calendar->setAccessibleName(QStringLiteral("Day"));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The limit is a day, not a moment, so every time of today stays within reach.
    m_calendar->setMinimumDate(zonedTime(now, zone).date());
    m_calendar->setSelectedDate(local.date());
    layout->addWidget(m_calendar);

    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Time"), this);
    makeSecondary(label);
    row->addWidget(label);
    m_time->setAccessibleName(QStringLiteral("Time"));
    // Hours and minutes only, also where the locale's short form shows seconds.
    m_time->setDisplayFormat(
        QLocale().timeFormat(QLocale::ShortFormat).remove(QRegularExpression(QStringLiteral("[:.]?s+"))));
    m_time->setTime(QTime(local.time().hour(), local.time().minute()));
    row->addWidget(m_time);
    row->addStretch();
    m_done->setDefault(true);
    row->addWidget(m_done);
    layout->addLayout(row);

    // Connected after the starting values are set, so that filling the controls does not run
    // takeDate.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &ReminderDatePicker::takeDate);
    connect(m_time, &QTimeEdit::timeChanged, this, &ReminderDatePicker::takeDate);
    // Return on the calendar's day grid chooses the day and is Done as well.
    connect(m_calendar, &QCalendarWidget::activated, this, &QWidget::close);
    connect(m_done, &QPushButton::clicked, this, &QWidget::close);
}

void ReminderDatePicker::takeDate()
{
    const QTime time = m_time->time();
    const std::optional<QDateTime> date
        = localDateTime(m_calendar->selectedDate(), QTime(time.hour(), time.minute()), userTimeZone());
    // Without a valid date for this day and time the last one stays. An unchanged date is not
    // reported again.
    if (!date || *date == m_date)
        return;
    // Stored before the signal, so a listener that calls date() gets the new value.
    m_date = *date;
    emit dateChanged(m_date);
}

void ReminderDatePicker::keyPressEvent(QKeyEvent *event)
{
    // Enter on the keypad carries KeypadModifier, so that modifier is let through; Return with
    // Ctrl, Shift or another one goes on to Popover.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        close();
        return;
    }
    Popover::keyPressEvent(event);
}

} // namespace quorvel
