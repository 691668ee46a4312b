#pragma once

#include "Quorvel/Dashboard/DashboardCard.h"
#include "QuorvelShared/Projects/Project.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class AppState;
class CoalescedUpdate;
class ReminderDatePicker;
class ReminderRow;

// The Reminders card of a project's Dashboard: one row per reminder of the project's
// QUORVEL.md as last scanned (past ones included, earliest first), each line of its
// Reminders section that reads as no reminder with "Can’t be read", and below them a field, a
// day-and-time button with its popover, the "Quick" times, "For Claude" and Add for a new one.
// The card never writes the file: every change goes through the state's reminder actions,
// which put the edited file into the scan cache, and the list follows that cache. Rows are
// kept by their reminder's key and rebuilt after the event loop turns, never inside one of
// their own actions. While shown, the dates are worded again at each minute boundary.
// GUI thread.
class RemindersCard : public DashboardCard {
    Q_OBJECT
public:
    RemindersCard(AppState &state, const Project &project, QWidget *parent = nullptr);

    const Project &project() const { return m_project; }
    // The same project as it stands now in the library (a new name, a moved folder).
    void setProject(const Project &project);

    // Adds the typed reminder (the Add button and Return in the field): nothing when the
    // text is no reminder text; a time already passed becomes the next in-one-hour time.
    // The field empties and the time resets whether or not the file could be changed.
    void add();

    QDateTime date() const { return m_date; }
    void setDate(const QDateTime &date);
    bool forClaude() const;
    bool showsPicker() const;

    // The listed reminders' rows, in list order (after pending changes are taken in).
    QList<ReminderRow *> rows();
    QLineEdit *textField() const { return m_field; }
    QPushButton *dateButton() const { return m_dateButton; }
    QPushButton *quickButton() const { return m_quickButton; }
    QCheckBox *forClaudeBox() const { return m_forClaude; }
    QPushButton *addButton() const { return m_add; }
    QLabel *emptyLabel() const { return m_empty; }
    // Holds one entry per unreadable reminder line: the line, and "Can’t be read" below it.
    QWidget *unreadableBox() const { return m_unreadable; }
    QLabel *warningLabel() const { return m_warning; }
    QLabel *footnoteLabel() const { return m_footnote; }
    ReminderDatePicker *picker() const;

    // Takes in a pending change of the listed reminders now (tests, and before a paint).
    void flush();
    // Words the dates, the overdue marks and the warning again for the current time; done
    // at each minute boundary while the card shows.
    void refresh();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showReminders();
    void showUnreadable(const QStringList &lines);
    // The controls that depend on the time and the typed text.
    void showControls();
    void togglePicker();
    void armMinute();
    void minutePassed();
    void restyle();

    AppState &m_state;
    Project m_project;
    QDateTime m_date;

    QVBoxLayout *m_rowsLayout;
    QHash<QString, ReminderRow *> m_rows;
    QLabel *m_empty;
    QLineEdit *m_field;
    QPushButton *m_dateButton;
    QPushButton *m_quickButton;
    QCheckBox *m_forClaude;
    QPushButton *m_add;
    QLabel *m_warning;
    QLabel *m_footnote;
    QWidget *m_unreadable;
    QStringList m_unreadableLines;
    QPointer<ReminderDatePicker> m_picker;
    CoalescedUpdate *m_update;
    QTimer m_minute;
};

} // namespace quorvel
