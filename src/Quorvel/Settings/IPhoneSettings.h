#pragma once

#include "QuorvelCore/Phone/PhoneCommandLogEntry.h"
#include "QuorvelCore/Sync/ICloudSync.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimeZone;
class QVBoxLayout;

namespace quorvel {

class AppState;
class SettingsSection;

// One handled command of the log: a mark (done or not run), the summary above the outcome,
// and the time of day it was handled. One element for assistive tools, named after all four.
class PhoneCommandLogRow : public QWidget {
    Q_OBJECT
public:
    explicit PhoneCommandLogRow(const PhoneCommandLogEntry &entry, QWidget *parent = nullptr);

    const PhoneCommandLogEntry &entry() const { return m_entry; }
    // The time of day of `date` in the locale's form, with seconds ("3:04:05 PM").
    static QString timeText(const QDateTime &date, const QTimeZone &zone, const char *locale = nullptr);
    // Words the row again, for a change of day or locale.
    void reword();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PhoneCommandLogEntry m_entry;
    QString m_time;
};

// The Sync page of Settings: the switch that writes the Today projects into the sync folder,
// with the state of the last send; the switch that allows commands from the sync folder,
// with the problem of the last pass of agent sessions and the log of handled commands.
// Without a sync service it shows only a notice of how to set a folder. The page keeps no
// state: it shows the service's and AppState's values again whenever they change, and acts
// only through them. GUI thread.
class IPhoneSettings : public QWidget {
    Q_OBJECT
public:
    using CommandLog = std::function<QList<PhoneCommandLogEntry>()>;

    // `commandLog` gives the log rows; absent reads AppState's (tests give their own, shown
    // again at each `phoneCommandLogChanged`).
    explicit IPhoneSettings(AppState &state, CommandLog commandLog = {}, QWidget *parent = nullptr);

    // The line of the service's state: nothing for off, else a row for the others.
    QWidget *status(const ICloudSync::State &state);
    // "1 project sent 5 minutes ago".
    static QString sentText(qint64 projects, const QDateTime &date, const QDateTime &now, const QTimeZone &zone,
        const char *locale = nullptr);

    // Under a refusal of a folder open to others: the folder and what to do.
    static QString notPrivateHint(const QString &folder);

    // Absent without a service.
    QCheckBox *syncToggle() const { return m_syncToggle; }
    QCheckBox *commandsToggle() const { return m_commandsToggle; }
    // The shown status line; absent while sync is off.
    QWidget *statusLine() const { return m_status; }
    // The shown problem line of the agent sessions; absent when there is none to show.
    QWidget *problemLine() const { return m_problem; }
    QList<PhoneCommandLogRow *> logRows() const;
    // The notice of a build without a service; absent with one.
    QWidget *notice() const { return m_notice; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildNotice(QVBoxLayout *layout);
    void buildSections(QVBoxLayout *layout, ICloudSync &sync);
    void showSwitches();
    void showStatus();
    void showProblem();
    void showLog();
    // The relative send time and the log's times, again each minute while shown.
    void reword();
    void sendOrRetry();

    AppState &m_state;
    CommandLog m_commandLog;
    ICloudSync *m_sync;
    QCheckBox *m_syncToggle = nullptr;
    QCheckBox *m_commandsToggle = nullptr;
    QVBoxLayout *m_statusHolder = nullptr;
    QVBoxLayout *m_problemHolder = nullptr;
    QVBoxLayout *m_logHolder = nullptr;
    QPointer<QWidget> m_status;
    QPointer<QWidget> m_problem;
    QWidget *m_notice = nullptr;
    std::optional<ICloudSync::State> m_shownState;
    QTimer m_minute;
};

} // namespace quorvel
