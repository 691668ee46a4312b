/*
 * Builds the page for the sync folder: two switches, a status line, a problem line and a log of
 * commands, or a single notice when AppState has no sync service. Clicks go to the service or
 * AppState, and their signals come back to the show methods. Those for the status, the problem and
 * the log compare the new content with what is shown and replace widgets only on a difference,
 * inside holder layouts made once by buildSections(). While the page is visible, a minute timer
 * words the times again without replacing anything.
 */
#include "Quorvel/Settings/IPhoneSettings.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Settings/SettingsBlocks.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Sync/LocalCloudDatabase.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/FutureContinuation.h"
#include "QuorvelShared/Foundation/LocalTime.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Shared by sizeHint() and paintEvent(), which must agree on the room the mark takes.
constexpr int iPhoneSettingsMarkSize = 16;

// A row of a section: a symbol in a named colour before a plain, wrapping text.
QWidget *iPhoneSettingsMarkedText(const QString &symbol, NamedColor color, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *mark = new QLabel(row);
    mark->setObjectName(QStringLiteral("mark"));
    mark->setProperty("symbol", symbol);
    setSymbolPixmap(mark, symbol, namedColor(color, row->palette()));
    auto *label = plainLabel(text, row);
    // showProblem() and reword() find this label by its name to compare or replace its text, so
    // the name has to stay the same in all three places.
    label->setObjectName(QStringLiteral("text"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(mark, 0, Qt::AlignVCenter);
    // The stretch factor of 1 gives the text all the width the mark leaves, and the text wraps
    // within it.
    layout->addWidget(label, 1, Qt::AlignVCenter);
    return row;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The log row. It paints its mark and texts itself, so that assistive tools meet one
// element that says all of it.

PhoneCommandLogRow::PhoneCommandLogRow(const PhoneCommandLogEntry &entry, QWidget *parent)
    : QWidget(parent)
    , m_entry(entry)
{
    setObjectName(QStringLiteral("commandLogRow"));
    // The height is exactly that of sizeHint(), while the width may shrink to minimumSizeHint(),
    // with the texts elided in painting.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    reword();
}

// Depends on its arguments alone, not on a row, so the zone and locale can be chosen by the
// caller; reword() passes the user's zone and leaves the locale at its default.
QString PhoneCommandLogRow::timeText(const QDateTime &date, const QTimeZone &zone, const char *locale)
{
    return formattedDate(date, "jmmss", zone, locale);
}

// Works out the time text once and keeps it in m_time, so that measuring and painting use the same
// string. Called again by the page, it picks up a changed time zone.
void PhoneCommandLogRow::reword()
{
    m_time = timeText(m_entry.date, userTimeZone());
    const QString mark = m_entry.ran ? QStringLiteral("Done") : QStringLiteral("Not run");
    // Gives assistive tools one sentence, such as "Done, Add a task, Added" followed by the time.
    // An empty outcome is left out, as it would read as a gap between two commas.
    QStringList parts {mark, m_entry.summary};
    if (!m_entry.outcome.isEmpty())
        parts.append(m_entry.outcome);
    parts.append(m_time);
    setAccessibleName(parts.join(QStringLiteral(", ")));
    // The tooltip carries both texts in full, because painting may cut them off.
    setToolTip(plainToolTip(m_entry.summary + QLatin1Char('\n') + m_entry.outcome));
    // The width of m_time is part of sizeHint(), so the layout has to ask again before the
    // repaint.
    updateGeometry();
    update();
}

// Two lines of text with 2 pixels between them, or the mark if that is taller, plus 2 pixels above
// and below. With a body height of 17 and a caption height of 14 this is max(16, 33) + 4 = 37. The
// outcome has no part in the width, so a long one is elided rather than widening the row.
QSize PhoneCommandLogRow::sizeHint() const
{
    const QFontMetrics body(font());
    const QFontMetrics caption(roleFont(FontRole::caption, font()));
    const int height = std::max(iPhoneSettingsMarkSize, body.height() + 2 + caption.height());
    return {
        iPhoneSettingsMarkSize + 8 + body.horizontalAdvance(m_entry.summary) + 12 + caption.horizontalAdvance(m_time),
        height + 4};
}

// Lets the row become narrow without losing its second line: the width may drop to 120, the height
// stays.
QSize PhoneCommandLogRow::minimumSizeHint() const
{
    return {120, sizeHint().height()};
}

// Follows the measures of sizeHint(): top is the upper half of its 4 extra pixels, and the gaps of
// 8, 12 and 2 are the same. A change to one method needs the same change in the other.
void PhoneCommandLogRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont captionFont = roleFont(FontRole::caption, font());
    const QFontMetrics body(font());
    const QFontMetrics caption(captionFont);
    const QColor secondary = secondaryTextColor(palette());
    const int top = 2;

    // The mark sits on the summary's line.
    const QString symbol = m_entry.ran ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill");
    const QColor markColor = namedColor(m_entry.ran ? NamedColor::green : NamedColor::orange, palette());
    // Centres the mark on the first line: with a body height of 20 it starts at 2 + (20 - 16) / 2
    // = 4.
    const int markTop = top + (body.height() - iPhoneSettingsMarkSize) / 2;
    symbolIcon(symbol, markColor).paint(&painter, QRect(0, markTop, iPhoneSettingsMarkSize, iPhoneSettingsMarkSize));

    // The time of day at the right, on the summary's baseline.
    const int timeWidth = caption.horizontalAdvance(m_time);
    const int baseline = top + body.ascent();
    painter.setFont(captionFont);
    painter.setPen(secondary);
    painter.drawText(QPoint(width() - timeWidth, baseline), m_time);

    const int left = iPhoneSettingsMarkSize + 8;
    // What is left between the mark and the time: in a row 300 wide with a time of 50, 300 - 24 -
    // 50 - 12 = 214. In a very narrow row the difference would be negative, so it stops at 0.
    const int textWidth = std::max(0, width() - left - timeWidth - 12);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QPoint(left, baseline), body.elidedText(m_entry.summary, Qt::ElideRight, textWidth));
    painter.setFont(captionFont);
    painter.setPen(secondary);
    // The outcome may run to the right edge, since the time stands on the first line only. An
    // empty outcome draws nothing, but its line keeps its height.
    painter.drawText(QPoint(left, top + body.height() + 2 + caption.ascent()),
        caption.elidedText(m_entry.outcome, Qt::ElideRight, std::max(0, width() - left)));
}

// ---------------------------------------------------------------------------------------

IPhoneSettings::IPhoneSettings(AppState &state, CommandLog commandLog, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_commandLog(std::move(commandLog))
    , m_sync(state.iPhoneSync())
{
    setObjectName(QStringLiteral("syncSettings"));
    // An empty function means the state's own log; a caller can pass another source of entries.
    // After this line showLog() can call it without a test.
    if (!m_commandLog)
        m_commandLog = [&state] { return state.phoneCommandLog(); };
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    // Decided once, here: the service's signals are connected in buildSections(), so the notice
    // form follows none of them.
    if (m_sync)
        buildSections(layout, *m_sync);
    else
        buildNotice(layout);
    layout->addStretch();

    // Only set up here; showEvent() starts the timer and hideEvent() stops it.
    m_minute.setInterval(60 * 1000);
    connect(&m_minute, &QTimer::timeout, this, &IPhoneSettings::reword);
}

// In this form the switches and the holder layouts are not made. logRows() and reword() check for
// that, because the timer and the show event reach them here as well.
void IPhoneSettings::buildNotice(QVBoxLayout *layout)
{
    // One section, with no header.
    auto *section = new SettingsSection(new QWidget);
    m_notice = iPhoneSettingsMarkedText(QStringLiteral("folder.badge.questionmark"), NamedColor::gray,
        QStringLiteral("Quorvel has no sync folder."), section);
    m_notice->setObjectName(QStringLiteral("notice"));
    section->addWide(m_notice);
    section->setFooter(QStringLiteral("To write your projects there, set sync.container to a private folder of yours "
                                      "and restart Quorvel (README › Sync folder)."));
    layout->addWidget(section);
}

// The order matters: the switches and holders are made first, then the signals are connected, and
// last the show methods fill everything in, since they use those widgets and layouts.
void IPhoneSettings::buildSections(QVBoxLayout *layout, ICloudSync &sync)
{
    auto *projects = new SettingsSection(new SettingsHeader(QStringLiteral("Projects"),
        QStringLiteral("Writes the projects Today shows (Settings › Pages) into your sync folder on this computer: "
                       "name, status, version, tasks and reminders from QUORVEL.md, Git branch and last commit "
                       "message, the last 7 days, and GitHub pull requests and CI.\n\n"
                       "Everything is encrypted with a key in your keyring. Turning this off deletes it from the sync "
                       "folder.")));
    auto *projectsBody = new QWidget;
    auto *projectsColumn = new QVBoxLayout(projectsBody);
    projectsColumn->setContentsMargins(0, 0, 0, 0);
    m_syncToggle = new QCheckBox(QStringLiteral("Write my projects to the sync folder"));
    projectsColumn->addWidget(m_syncToggle);
    // An empty layout that keeps the status line's place under the switch while showStatus() swaps
    // the line itself.
    m_statusHolder = new QVBoxLayout;
    m_statusHolder->setContentsMargins(0, 0, 0, 0);
    projectsColumn->addLayout(m_statusHolder);
    projects->addWide(projectsBody);
    projects->setFooter(QStringLiteral("The projects Today shows, encrypted in your sync folder. Never your code."));
    layout->addWidget(projects);

    auto *commands = new SettingsSection(new SettingsHeader(QStringLiteral("Claude from the sync folder"),
        QStringLiteral("From commands in the sync folder (quorvel --phone-command writes them): Start Claude, Resume "
                       "a recent session, send a message to a Claude that Quorvel started, add a task to Next in "
                       "QUORVEL.md, or add, complete, snooze, and delete reminders in it, and Send to Claude on a "
                       "reminder for Claude. Only for projects on Today, only while this computer is awake and "
                       "Quorvel is open. Claude runs in a new terminal tab; a message waits until Claude is ready for "
                       "one. A command can never run other commands or answer Claude’s questions.\n\n"
                       "Also writes what each Claude here is doing, its session title, its question, and its last "
                       "reply, encrypted. Turning this off deletes them from the sync folder.")));
    // One column of rows: the problem line's height follows its width, which the rows of a
    // form would not give it.
    auto *commandsBody = new QWidget;
    auto *commandsColumn = new QVBoxLayout(commandsBody);
    commandsColumn->setContentsMargins(0, 0, 0, 0);
    m_commandsToggle = new QCheckBox(QStringLiteral("Allow commands from the sync folder"));
    commandsColumn->addWidget(m_commandsToggle);
    m_problemHolder = new QVBoxLayout;
    m_problemHolder->setContentsMargins(0, 0, 0, 0);
    commandsColumn->addLayout(m_problemHolder);
    m_logHolder = new QVBoxLayout;
    m_logHolder->setContentsMargins(0, 0, 0, 0);
    m_logHolder->setSpacing(6);
    commandsColumn->addLayout(m_logHolder);
    commands->addWide(commandsBody);
    commands->setFooter(
        QStringLiteral("Start Claude, resume, send a message, or add a task or reminder. Nothing else."));
    layout->addWidget(commands);

    // Each flip acts through the service and AppState, whose signals bring the page up to
    // date; what a flip starts runs on even when the window closes.
    connect(m_syncToggle, &QCheckBox::toggled, this, [this](bool on) {
        ICloudSync *sync = m_state.iPhoneSync();
        if (!sync)
            return;
        if (on) {
            sync->turnOn();
            m_state.sendToIPhone();
        } else {
            sync->turnOff();
        }
    });
    connect(m_commandsToggle, &QCheckBox::toggled, this, [this](bool on) {
        ICloudSync *sync = m_state.iPhoneSync();
        if (!sync)
            return;
        // The overview tells the new setting once the service has it.
        AppState *state = &m_state;
        // The continuation captures the state and not the page, so it does not rely on the page
        // still existing when the service is done.
        continueOn(state, sync->setAllowsCommands(on), [state] {
            // The command inbox starts or stops at once, not at the loop's next pass.
            state->updatePhoneCommands();
            state->sendToIPhone();
        });
    });

    connect(&sync, &ICloudSync::stateChanged, this, &IPhoneSettings::showStatus);
    // The commands switch and the problem line follow both switches.
    const auto showSwitchesAndProblem = [this] {
        showSwitches();
        showProblem();
    };
    connect(&sync, &ICloudSync::enabledChanged, this, showSwitchesAndProblem);
    connect(&sync, &ICloudSync::commandsAllowedChanged, this, showSwitchesAndProblem);
    connect(&sync, &ICloudSync::claudeErrorChanged, this, &IPhoneSettings::showProblem);
    connect(&m_state, &AppState::phoneCommandLogChanged, this, &IPhoneSettings::showLog);

    // The signals tell of later changes only, so each part is brought up to date once by hand.
    showSwitches();
    showStatus();
    showProblem();
    showLog();
}

// Only a count of 1 takes the singular: "1 project sent", but "0 projects sent" and "3 projects
// sent", each followed by the relative date. The current time is an argument, so the same sent
// date can be worded again as time passes.
QString IPhoneSettings::sentText(
    qint64 projects, const QDateTime &date, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    return QStringLiteral("%1 %2 sent %3")
        .arg(projects)
        .arg(projects == 1 ? QStringLiteral("project") : QStringLiteral("projects"),
            relativeDate(date, now, zone, locale));
}

// Builds a new line for the given state, or returns null for Off, which has no line. The row has
// no parent yet; showStatus() puts it into its holder. Sending gets a spinner and no button, while
// the other states get a marked text and one button.
QWidget *IPhoneSettings::status(const ICloudSync::State &state)
{
    if (std::holds_alternative<ICloudSync::Off>(state))
        return nullptr;
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("status"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    if (std::holds_alternative<ICloudSync::Sending>(state)) {
        auto *spinner = new Spinner(row);
        spinner->setDiameter(14);
        auto *text = new QLabel(QStringLiteral("Sending…"), row);
        text->setObjectName(QStringLiteral("text"));
        makeSecondary(text);
        layout->addWidget(spinner, 0, Qt::AlignVCenter);
        layout->addWidget(text, 0, Qt::AlignVCenter);
        layout->addStretch();
        return row;
    }

    QWidget *marked = nullptr;
    QPushButton *button = nullptr;
    if (const auto *sent = std::get_if<ICloudSync::Sent>(&state)) {
        marked = iPhoneSettingsMarkedText(QStringLiteral("checkmark.circle.fill"), NamedColor::green,
            sentText(sent->projects, sent->date, m_state.now(), userTimeZone()), row);
        button = new QPushButton(QStringLiteral("Send Now"), row);
        connect(button, &QPushButton::clicked, this, [this] { m_state.sendToIPhone(); });
    } else {
        // Off, Sending and Sent are handled above, so Failed and Unavailable remain. std::get
        // throws on any other alternative, so a state added to the service needs its own branch
        // before this one.
        const QString message = std::holds_alternative<ICloudSync::Failed>(state)
            ? std::get<ICloudSync::Failed>(state).text
            : std::get<ICloudSync::Unavailable>(state).text;
        marked = iPhoneSettingsMarkedText(
            QStringLiteral("exclamationmark.triangle.fill"), NamedColor::orange, message, row);
        // A folder opened to others is the user's to mend: say which and how.
        const LocalCloudDatabase *database = m_state.syncDatabase();
        // The case is recognised by its text within the message. Without a database there is no
        // folder to name, and the message stands alone.
        if (database && message.contains(LocalCloudDatabase::notPrivateText())) {
            auto *column = new QWidget(row);
            auto *lines = new QVBoxLayout(column);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            marked->setParent(column);
            lines->addWidget(marked);
            auto *hint = plainLabel(notPrivateHint(database->folder()), column);
            hint->setObjectName(QStringLiteral("hint"));
            hint->setWordWrap(true);
            hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
            makeSecondary(hint);
            lines->addWidget(hint);
            // From here on the column takes the place of the single line, so the layout code below
            // handles both forms alike.
            marked = column;
        }
        button = new QPushButton(QStringLiteral("Try Again"), row);
        connect(button, &QPushButton::clicked, this, &IPhoneSettings::sendOrRetry);
    }
    button->setObjectName(QStringLiteral("action"));
    layout->addWidget(marked, 1, Qt::AlignVCenter);
    layout->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

// The command in the text takes all rights from the group and from others and leaves the owner's
// as they are; -R does so for everything inside the folder too.
QString IPhoneSettings::notPrivateHint(const QString &folder)
{
    return QStringLiteral("Quorvel writes only to a folder that only you can open: %1. Close it to others (for "
                          "example, chmod -R go= on it in a terminal), then try again.")
        .arg(folder);
}

// Serves the Try Again button for two kinds of failure. With sync on, the projects are sent again.
// With sync off, the pending deletion is repeated and showStatus() is called directly afterwards,
// because the service may keep its old failure state and so have no change to announce.
void IPhoneSettings::sendOrRetry()
{
    ICloudSync *sync = m_state.iPhoneSync();
    if (!sync)
        return;
    // With sync off the line can only show a failed switch-off: its deletion is retried.
    if (!sync->isEnabled())
        continueOn(this, sync->retryPendingDeletion(), [this] { showStatus(); });
    else
        m_state.sendToIPhone();
}

// Copies the service's values into the boxes. Without the blockers, setChecked() would run the
// flip handlers and switch the service or send again as if the user had clicked. With sync off,
// the commands box is disabled but still shows its stored value.
void IPhoneSettings::showSwitches()
{
    const QSignalBlocker syncBlocker(m_syncToggle);
    const QSignalBlocker commandsBlocker(m_commandsToggle);
    m_syncToggle->setChecked(m_sync->isEnabled());
    m_commandsToggle->setChecked(m_sync->commandsAllowed());
    m_commandsToggle->setEnabled(m_sync->isEnabled());
}

void IPhoneSettings::showStatus()
{
    // A copy, since the shown state may differ from the service's own: a settled switch-off is
    // turned into Off below.
    ICloudSync::State state = m_sync->state();
    // The service keeps the failure of a switch-off after a retried deletion went through;
    // with nothing left to delete there is nothing to try again.
    if (!m_sync->isEnabled() && std::holds_alternative<ICloudSync::Failed>(state) && !m_sync->deletionPending())
        state = ICloudSync::Off {};
    // The comparison uses the adjusted state, so a repeated signal leaves the line and its button
    // in place.
    if (m_shownState == state)
        return;
    m_shownState = state;
    // The old line may hold the button whose click brought this change.
    if (m_status) {
        // deleteLater() waits for the event loop, so the old line is hidden and taken out of the
        // layout now; otherwise it could still be seen beside the new one.
        m_status->hide();
        m_statusHolder->removeWidget(m_status);
        m_status->deleteLater();
    }
    m_status = status(state);
    if (m_status)
        m_statusHolder->addWidget(m_status);
}

// Shows the service's error while commands are allowed and removes the line otherwise. An
// unchanged text keeps its widget, which also keeps a selection the user has made in it.
void IPhoneSettings::showProblem()
{
    const std::optional<QString> &error = m_sync->claudeError();
    const bool shows = error && m_sync->commandsAllowed();
    if (m_problem) {
        if (shows && m_problem->findChild<QLabel *>(QStringLiteral("text"))->text() == *error)
            return;
        m_problemHolder->removeWidget(m_problem);
        // Deleted at once, unlike the status line: this row has no button whose click could still
        // be running.
        delete m_problem;
    }
    if (shows) {
        m_problem = iPhoneSettingsMarkedText(
            QStringLiteral("exclamationmark.triangle.fill"), NamedColor::orange, *error, nullptr);
        m_problem->setObjectName(QStringLiteral("problem"));
        m_problemHolder->addWidget(m_problem);
    }
}

// Compares the rows with the entries by count, content and order, and on any difference builds all
// of them anew. With rows A, B and entries C, A, B the counts 2 and 3 differ, so three new rows
// are made. The count is compared first, which keeps the index within both lists.
void IPhoneSettings::showLog()
{
    const QList<PhoneCommandLogEntry> entries = m_commandLog();
    const QList<PhoneCommandLogRow *> rows = logRows();
    bool same = rows.size() == entries.size();
    for (qsizetype i = 0; same && i < rows.size(); ++i)
        same = rows[i]->entry() == entries[i];
    if (same)
        return;
    // Deleting a widget also takes it out of its layout, so the holder is empty before the new
    // rows are added. The loop runs over a separate list, which the deletions do not change.
    for (PhoneCommandLogRow *row : rows)
        delete row;
    for (const PhoneCommandLogEntry &entry : entries)
        m_logHolder->addWidget(new PhoneCommandLogRow(entry));
}

// Reads the rows from the layout, so no second list has to be kept in step; their order is that of
// the entries. The result is empty when the page shows only the notice.
QList<PhoneCommandLogRow *> IPhoneSettings::logRows() const
{
    QList<PhoneCommandLogRow *> rows;
    if (!m_logHolder)
        return rows;
    for (int i = 0; i < m_logHolder->count(); ++i) {
        if (auto *row = qobject_cast<PhoneCommandLogRow *>(m_logHolder->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

// Changes the words in place. showStatus() would not do here: the state itself is the same a
// minute later, so it would return before touching the text.
void IPhoneSettings::reword()
{
    if (!m_sync)
        return;
    if (const auto *sent = std::get_if<ICloudSync::Sent>(&m_sync->state()); sent && m_status) {
        if (auto *text = m_status->findChild<QLabel *>(QStringLiteral("text")))
            text->setText(sentText(sent->projects, sent->date, m_state.now(), userTimeZone()));
    }
    for (PhoneCommandLogRow *row : logRows())
        row->reword();
}

void IPhoneSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Times may have gone stale while the page was hidden and the timer stopped, so they are
    // worded at once. The first tick then comes a full minute after showing, not at the next
    // minute of the clock.
    reword();
    m_minute.start();
}

void IPhoneSettings::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden page needs no new wording, as showEvent() catches up.
    m_minute.stop();
}

} // namespace quorvel
