/*
 * Shows a project's reminders as rows and adds new ones from a text field, a date and a checkbox.
 * A change in the insights store requests an update, which runs showReminders: it reads the last
 * scanned list and matches it by key with the rows it has. Row actions and add go to the app
 * state, and the rows themselves change only when showReminders reads the list again. While the
 * card is visible, a single-shot timer armed anew at each firing keeps dates and the overdue look
 * current.
 */
#include "Quorvel/Reminders/RemindersCard.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/RetireWidget.h"
#include "Quorvel/Reminders/ReminderDatePicker.h"
#include "Quorvel/Reminders/ReminderRow.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Reminders/ReminderTimes.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The project's reminders as last scanned: every one the file's reader kept, by date, and
// the lines it could not read as one.
struct RemindersCardList {
    QList<Reminder> reminders;
    QStringList unreadable;
};

RemindersCardList remindersCardList(const AppState &state, const Project &project)
{
    const std::optional<ProjectInsights> insights = state.insights().insights(project);
    // With no insights or no project file the list is empty, and the card shows its empty text.
    if (!insights || !insights->file)
        return {};
    return {insights->file->upcomingReminders(), insights->file->unreadableReminders};
}

// restyle finds the labels made by showUnreadable through these object names.
const QString remindersCardUnreadableCaption = QStringLiteral("unreadableCaption");
const QString remindersCardUnreadableSymbol = QStringLiteral("unreadableSymbol");

// Milliseconds from `now` to just past the start of the next minute.
int remindersCardToNextMinute(const QDateTime &now)
{
    constexpr qint64 minute = 60 * 1000;
    // At 12 seconds into a minute this gives 60000 - 12000 + 20 = 48020; exactly on the minute it
    // gives 60020, so the wait is never zero. The 20 put the firing past the boundary, where the
    // new minute can be shown.
    const qint64 into = now.toMSecsSinceEpoch() % minute;
    return int(minute - into + 20);
}

} // namespace

// The widgets made here without a parent get one, and with it an owner, once the layouts below are
// joined to content().
RemindersCard::RemindersCard(AppState &state, const Project &project, QWidget *parent)
    : DashboardCard(QStringLiteral("Reminders"), QStringLiteral("bell"), new QWidget, parent)
    , m_state(state)
    , m_project(project)
    , m_date(ReminderTimes::inOneHour(state.now(), userTimeZone()))
    , m_empty(plainLabel(QStringLiteral("Nothing scheduled. Add one here, or ask Claude: “remind me in 2 hours to "
                                        "check the build”.")))
    , m_field(new QLineEdit)
    , m_dateButton(new QPushButton)
    , m_quickButton(new QPushButton(QStringLiteral("Quick")))
    , m_forClaude(new QCheckBox(QStringLiteral("For Claude")))
    , m_add(new QPushButton(QStringLiteral("Add")))
    , m_warning(plainLabel(QStringLiteral("That time has passed. Pick a later one.")))
    , m_footnote(plainLabel(QStringLiteral("You get a notification on this computer while Quorvel is running.")))
    , m_unreadable(new QWidget)
    , m_update(new CoalescedUpdate(this, [this] { showReminders(); }))
{
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    layout->addLayout(m_rowsLayout);

    auto *unreadable = new QVBoxLayout(m_unreadable);
    unreadable->setContentsMargins(0, 0, 0, 0);
    unreadable->setSpacing(8);
    // Hidden here because showUnreadable returns early for an unchanged list, and a first list
    // without unreadable lines counts as unchanged.
    m_unreadable->hide();
    layout->addWidget(m_unreadable);

    m_empty->setWordWrap(true);
    layout->addWidget(m_empty);

    m_field->setClearButtonEnabled(false);
    m_field->setAccessibleName(QStringLiteral("Reminder"));
    layout->addWidget(m_field);

    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    m_dateButton->setToolTip(QStringLiteral("Pick the day and time"));
    controls->addWidget(m_dateButton);
    // The quick times are worked out from the time the menu opens.
    auto *quick = new QMenu(m_quickButton);
    m_quickButton->setMenu(quick);
    m_quickButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(quick, &QMenu::aboutToShow, this, [this, quick] {
        // clear also deletes the actions of the last opening, which the menu owns.
        quick->clear();
        const QDateTime now = m_state.now();
        for (const ReminderTimes::Choice &choice : ReminderTimes::quickChoices(now, userTimeZone())) {
            QAction *item = quick->addAction(mnemonicSafe(choice.title));
            // The date is copied into the handler, so the item sets the time worked out on
            // opening, even if the menu stays open for a while.
            connect(item, &QAction::triggered, this, [this, date = choice.date] { setDate(date); });
        }
    });
    controls->addWidget(m_quickButton);
    controls->addStretch(1);
    layout->addLayout(controls);
    // A second row, so that the card keeps its controls whole at the grid's narrowest.
    auto *kind = new QHBoxLayout;
    kind->setContentsMargins(0, 0, 0, 0);
    kind->setSpacing(8);
    m_forClaude->setToolTip(
        QStringLiteral("At that time you get a notification with Send to Claude, which starts Claude with the text."));
    kind->addWidget(m_forClaude);
    kind->addStretch(1);
    kind->addWidget(m_add);
    layout->addLayout(kind);

    applyFont(m_warning, FontRole::caption);
    m_warning->setWordWrap(true);
    layout->addWidget(m_warning);
    applyFont(m_footnote, FontRole::caption2);
    m_footnote->setWordWrap(true);
    layout->addWidget(m_footnote);
    // Room the card is given beyond what it needs stays below it.
    layout->addStretch(1);

    connect(m_field, &QLineEdit::textChanged, this, &RemindersCard::showControls);
    connect(m_field, &QLineEdit::returnPressed, this, &RemindersCard::add);
    connect(m_forClaude, &QCheckBox::toggled, this, &RemindersCard::showControls);
    connect(m_dateButton, &QPushButton::clicked, this, &RemindersCard::togglePicker);
    connect(m_add, &QPushButton::clicked, this, &RemindersCard::add);
    connect(&state.insights(), &InsightsStore::byPathChanged, m_update, &CoalescedUpdate::request);

    m_minute.setSingleShot(true);
    connect(&m_minute, &QTimer::timeout, this, &RemindersCard::minutePassed);

    restyle();
    // Called directly and not requested, so the rows are there when the constructor returns.
    showReminders();
    showControls();
}

void RemindersCard::setProject(const Project &project)
{
    // Text, date and checkbox are left as they are for another project; just the list is read
    // again, and that when the requested update runs.
    if (project == m_project)
        return;
    m_project = project;
    m_update->request();
}

bool RemindersCard::forClaude() const
{
    return m_forClaude->isChecked();
}

bool RemindersCard::showsPicker() const
{
    return m_picker != nullptr;
}

ReminderDatePicker *RemindersCard::picker() const
{
    return m_picker;
}

// The one way in for the picker, the quick times and add. A date in the past is accepted:
// showControls warns about it and add replaces it.
void RemindersCard::setDate(const QDateTime &date)
{
    m_date = date;
    showControls();
}

QList<ReminderRow *> RemindersCard::rows()
{
    // A waiting update is carried out first, so the rows returned match the store. Retired rows
    // have already left the layout and are not among them.
    flush();
    QList<ReminderRow *> rows;
    for (int index = 0; index < m_rowsLayout->count(); ++index)
        if (auto *row = qobject_cast<ReminderRow *>(m_rowsLayout->itemAt(index)->widget()))
            rows.append(row);
    return rows;
}

void RemindersCard::flush()
{
    m_update->flush();
}

void RemindersCard::add()
{
    // The Add button is disabled by this same test, but Return in the field comes here without the
    // button, so it is made again.
    const std::optional<QString> text = Reminder::newText(m_field->text());
    if (!text)
        return;
    const QTimeZone zone = userTimeZone();
    const QDateTime now = m_state.now();
    // A date that has passed is replaced, not refused. One equal to now counts as passed, just as
    // for the warning in showControls.
    const QDateTime date = m_date > now ? m_date : ReminderTimes::inOneHour(now, zone);
    // The state alerts when the file can't be changed; the field is cleared either way.
    m_state.addReminder(Reminder(date, *text, m_forClaude->isChecked(), zone), m_project);
    m_field->clear();
    // Sets the next default date and updates the controls with it. The checkbox keeps its state
    // for the next reminder.
    setDate(ReminderTimes::inOneHour(m_state.now(), zone));
}

void RemindersCard::showReminders()
{
    const RemindersCardList list = remindersCardList(m_state, m_project);
    const QList<Reminder> &reminders = list.reminders;
    showUnreadable(list.unreadable);
    // The handlers hold a guarded pointer, so one called after the card is gone does nothing.
    const QPointer<RemindersCard> card(this);
    const ReminderRow::Actions actions{
        [card](const QString &key) {
            if (card)
                card->m_state.startClaude(key, card->m_project.id, true);
        },
        [card](const QString &key) {
            if (card)
                card->m_state.reminderDone(key, card->m_project.id);
        },
        [card](const QString &key, const QDateTime &to) {
            if (card)
                card->m_state.reschedule(key, to, card->m_project);
        },
    };

    // Rows are kept by key: a key holds the reminder's time, text and kind, so a row whose
    // key stays needs no change but its place.
    QHash<QString, ReminderRow *> kept;
    for (const Reminder &reminder : reminders) {
        // A key met before has its row in kept already. Going on would find nothing left in m_rows
        // and make a second row for it.
        if (kept.contains(reminder.key))
            continue;
        // take moves a reused row out of m_rows, so what remains there after the loop are the rows
        // whose reminders have left the list.
        ReminderRow *row = m_rows.take(reminder.key);
        if (!row)
            row = new ReminderRow(reminder, actions, [&state = m_state] { return state.now(); }, content());
        kept.insert(reminder.key, row);
    }
    for (ReminderRow *gone : std::as_const(m_rows)) {
        m_rowsLayout->removeWidget(gone);
        retireWidget(gone);
    }
    m_rows = kept;

    // Into list order, moving only the rows that are out of place.
    int index = 0;
    // Places before index are settled. With A, B, C in the layout and C, A, B in the list, C is
    // moved from 2 to 0, after which A at 1 and B at 2 are already right: one move in all. A new
    // row has position -1 and is inserted.
    for (const Reminder &reminder : reminders) {
        ReminderRow *row = m_rows.value(reminder.key);
        if (m_rowsLayout->indexOf(row) == index) {
            ++index;
            continue;
        }
        if (m_rowsLayout->indexOf(row) >= 0 && m_rowsLayout->indexOf(row) < index)
            continue; // a second reminder with the same key shows once
        m_rowsLayout->removeWidget(row);
        m_rowsLayout->insertWidget(index++, row);
        // A row made while the card shows appears at once; the others with the card.
        if (content()->isVisible())
            row->show();
    }
    m_empty->setVisible(m_rows.isEmpty());
}

void RemindersCard::showUnreadable(const QStringList &lines)
{
    // This runs at each update, so an unchanged list keeps its widgets.
    if (lines == m_unreadableLines)
        return;
    m_unreadableLines = lines;
    // Direct children only: deleting an entry takes its labels with it, and a list holding those
    // as well would delete them twice.
    qDeleteAll(m_unreadable->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    for (const QString &line : lines) {
        auto *entry = new QWidget(m_unreadable);
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *symbol = new QLabel(entry);
        symbol->setObjectName(remindersCardUnreadableSymbol);
        symbol->setAlignment(Qt::AlignCenter);
        row->addWidget(symbol, 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        row->addLayout(column, 1);
        // The line as the file has it, so that it can be found and mended there.
        auto *text = new ElidedLabel(Qt::ElideRight, entry);
        text->setObjectName(QStringLiteral("unreadableLine"));
        text->setFullText(isolatedText(line));
        text->setToolTip(plainToolTip(isolatedText(line)));
        column->addWidget(text);
        QLabel *caption = plainLabel(QStringLiteral("Can’t be read"), entry);
        caption->setObjectName(remindersCardUnreadableCaption);
        applyFont(caption, FontRole::caption);
        column->addWidget(caption);
        // As wide as a reminder row's symbol, so that the texts line up.
        symbol->setFixedSize(caption->fontMetrics().height() + 4, text->fontMetrics().lineSpacing());
        m_unreadable->layout()->addWidget(entry);
    }
    m_unreadable->setVisible(!lines.isEmpty());
    // The new labels have neither colour nor symbol until restyle gives them both.
    restyle();
}

// Derives the controls from the field, the checkbox, the date and the clock, and so runs after a
// change to each of them. A passed date shows the warning but leaves Add enabled, which depends on
// the text alone.
void RemindersCard::showControls()
{
    const QDateTime now = m_state.now();
    m_field->setPlaceholderText(m_forClaude->isChecked() ? QStringLiteral("Message for Claude")
                                                         : QStringLiteral("What to remember"));
    m_dateButton->setText(mnemonicSafe(ReminderTimes::label(m_date, now, userTimeZone())));
    m_add->setEnabled(Reminder::newText(m_field->text()).has_value());
    m_warning->setVisible(m_date <= now);
}

void RemindersCard::togglePicker()
{
    // While a picker is open, the date button closes it.
    if (m_picker) {
        m_picker->close();
        return;
    }
    m_picker = new ReminderDatePicker(m_dateButton, m_date, m_state.now());
    // A picker lasts for one opening, built with the date and time of that moment. It deletes
    // itself on closing, and m_picker is cleared then so that the next click makes a new one.
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_picker, &ReminderDatePicker::dateChanged, this, &RemindersCard::setDate);
    // Closed by Done, Escape or a click elsewhere: it goes away by itself.
    connect(m_picker, &Popover::closed, this, [this] { m_picker.clear(); });
    m_picker->open();
}

void RemindersCard::armMinute()
{
    // Measured on the system clock, since the timer waits in real time; the texts shown go by the
    // state's clock. Starting a running timer restarts it, so repeated calls leave one wait.
    m_minute.start(remindersCardToNextMinute(QDateTime::currentDateTimeUtc()));
}

// Updates what depends on the time; rows are neither added, removed nor moved here.
void RemindersCard::refresh()
{
    for (ReminderRow *row : std::as_const(m_rows))
        row->refresh();
    showControls();
}

void RemindersCard::minutePassed()
{
    refresh();
    armMinute();
}

// These colours are set on the widgets one by one, so they do not follow a new palette by
// themselves. The rows are not covered here, as ReminderRow handles its own palette change.
void RemindersCard::restyle()
{
    setTextColor(m_empty, secondaryTextColor(palette()));
    setTextColor(m_warning, namedColor(NamedColor::orange, palette()));
    const QColor orange = namedColor(NamedColor::orange, palette());
    for (QLabel *caption : m_unreadable->findChildren<QLabel *>(remindersCardUnreadableCaption))
        setTextColor(caption, orange);
    for (QLabel *symbol : m_unreadable->findChildren<QLabel *>(remindersCardUnreadableSymbol))
        setSymbolPixmap(symbol, QStringLiteral("exclamationmark.triangle"), orange);
    setTextColor(m_footnote, tertiaryColor(palette()));
    m_dateButton->setIcon(symbolIcon(QStringLiteral("calendar"), palette().color(QPalette::ButtonText)));
}

void RemindersCard::changeEvent(QEvent *event)
{
    DashboardCard::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

void RemindersCard::showEvent(QShowEvent *event)
{
    DashboardCard::showEvent(event);
    // What passed while hidden shows at once; then the dates follow each minute.
    minutePassed();
}

void RemindersCard::hideEvent(QHideEvent *event)
{
    DashboardCard::hideEvent(event);
    // Nothing needs the minute while hidden; showEvent catches up and arms the timer again.
    m_minute.stop();
}

} // namespace quorvel
