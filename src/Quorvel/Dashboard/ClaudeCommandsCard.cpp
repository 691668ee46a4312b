/*
 * Shows the newest commands from a list of sessions, each with its age, above a button that opens
 * the Claude tab. The constructor builds a fixed set of row widgets; setData then picks the
 * commands, fills one row for each and hides the rest, so a refresh creates no widgets. The button
 * depends on the tab layout and not on the sessions, which is why it is also updated when that
 * layout changes.
 */
#include "Quorvel/Dashboard/ClaudeCommandsCard.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Pages/WorkspaceTabs.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <vector>

namespace quorvel {

namespace {

// One command: its line, selectable and cut at the end when too long, then its age at
// full size.
class ClaudeCommandsCardRow : public QWidget {
public:
    explicit ClaudeCommandsCardRow(QWidget *parent)
        : QWidget(parent)
        , m_line(new QLineEdit(this))
        , m_date(plainLabel(QString(), this))
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        // A read-only line without a frame: plain text that can be selected and copied
        // whole, however much of it shows.
        m_line->setObjectName(QStringLiteral("command"));
        m_line->setReadOnly(true);
        m_line->setFrame(false);
        m_line->setContextMenuPolicy(Qt::DefaultContextMenu);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The fixed font takes the caption role's pixel size, to match the age beside it.
        mono.setPixelSize(roleFont(FontRole::caption, font()).pixelSize());
        m_line->setFont(mono);
        // Ignored keeps a long command's width out of the layout, so the line gets the room the
        // age leaves and may shrink.
        m_line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_line->setMinimumWidth(0);
        m_line->setAttribute(Qt::WA_MacShowFocusRect, false);
        applyFont(m_date, FontRole::caption);
        m_date->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        layout->addWidget(m_line, 1, Qt::AlignVCenter);
        layout->addSpacing(8);
        layout->addWidget(m_date, 0, Qt::AlignVCenter);
        restyle();
    }

    void setRow(const ClaudeCommandsCard::Row &row)
    {
        m_line->setText(row.line);
        // setText leaves the cursor at the end, which would scroll a long command to its tail;
        // position 0 shows its beginning.
        m_line->setCursorPosition(0);
        m_line->setAccessibleName(row.line);
        m_date->setText(row.date.value_or(QString()));
        m_date->setVisible(row.date.has_value());
        setToolTip(plainToolTip(isolatedText(row.toolTip)));
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            restyle();
    }

private:
    void restyle()
    {
        // The line sits on the card as text does, not in a field.
        QPalette palette = m_line->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, this->palette().color(QPalette::WindowText));
        // Set on the line and not on this widget, so that it does not raise this widget's own
        // palette change again.
        m_line->setPalette(palette);
        setTextColor(m_date, secondaryTextColor(this->palette()));
    }

    QLineEdit *m_line;
    QLabel *m_date;
};

} // namespace

QList<ClaudeCommand> ClaudeCommandsCard::commands(const QList<ClaudeSession> &sessions)
{
    // The first eight of a stable sort, newest first, without copying or fully sorting the
    // hundreds of commands a long session list holds: each command's key is its time (an
    // undated one older than any) and, on equal times, its place in the concatenation.
    struct Key {
        qint64 time;
        qsizetype place;
        // Points into the sessions, which must stay unchanged until the chosen commands are copied
        // below.
        const ClaudeCommand *command;
    };
    std::vector<Key> keys;
    for (const ClaudeSession &session : sessions) {
        for (const ClaudeCommand &command : session.recentCommands) {
            const qint64 time = command.date ? command.date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
            keys.push_back({time, qsizetype(keys.size()), &command});
        }
    }
    // With fewer commands than the maximum this is the end of the list, and the sort below orders
    // them all.
    const auto shown = keys.begin() + std::min<qsizetype>(maximumCommands, qsizetype(keys.size()));
    // partial_sort is not stable by itself, so the place decides between equal times: times 50,
    // 80, 80 at places 0, 1, 2 come out as places 1, 2, 0.
    std::partial_sort(keys.begin(), shown, keys.end(), [](const Key &one, const Key &other) {
        return one.time != other.time ? one.time > other.time : one.place < other.place;
    });
    QList<ClaudeCommand> commands;
    commands.reserve(shown - keys.begin());
    for (auto key = keys.begin(); key != shown; ++key)
        commands.append(*key->command);
    return commands;
}

ClaudeCommandsCard::Row ClaudeCommandsCard::commandRow(
    const ClaudeCommand &command, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    // The shown line loses its line breaks, while the tool tip falls back to the command as given
    // when there is no description. A description that is present but empty is used as it is.
    Row row {lineBreaksAsSpaces(command.command), command.description.value_or(command.command), std::nullopt};
    if (command.date)
        row.date = relativeDate(*command.date, now, zone, locale);
    return row;
}

ClaudeCommandsCard::ClaudeCommandsCard(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_empty(new QLabel(QStringLiteral("None yet. Shell commands Claude runs in this folder appear here."), this))
    , m_allSessions(new QPushButton(QStringLiteral("All Sessions"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setWordWrap(true);
    makeSecondary(m_empty);
    layout->addWidget(m_empty);
    for (qsizetype index = 0; index < maximumCommands; ++index) {
        auto *row = new ClaudeCommandsCardRow(this);
        layout->addWidget(row);
        m_rows << row;
    }
    applyFont(m_allSessions, FontRole::callout);
    layout->addWidget(m_allSessions, 0, Qt::AlignLeft);
    connect(m_allSessions, &QPushButton::clicked, this, [this] { m_state.showTab(WorkspaceTab::claude); });
    connect(&m_state, &AppState::tabLayoutChanged, this, &ClaudeCommandsCard::updateButton);
    // A first pass without sessions shows the empty text, hides the rows and sets the button.
    setData({}, QDateTime::currentDateTimeUtc());
}

void ClaudeCommandsCard::setData(const QList<ClaudeSession> &sessions, const QDateTime &now)
{
    m_commands = commands(sessions);
    m_empty->setVisible(m_commands.isEmpty());
    // One zone and one current time serve the whole pass, so that the ages agree with each other.
    const QTimeZone zone = userTimeZone();
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        // The list holds plain widget pointers; the cast is valid because the constructor appends
        // nothing but this row type.
        auto *row = static_cast<ClaudeCommandsCardRow *>(m_rows[index]);
        if (index < m_commands.size())
            row->setRow(commandRow(m_commands[index], now, zone, nullptr));
        row->setVisible(index < m_commands.size());
    }
    updateButton();
}

bool ClaudeCommandsCard::showsEmptyText() const
{
    // isHidden tells what the card chose, even while the card itself is not on screen; isVisible
    // would then be false.
    return !m_empty->isHidden();
}

bool ClaudeCommandsCard::showsAllSessions() const
{
    return !m_allSessions->isHidden();
}

QList<QWidget *> ClaudeCommandsCard::rowWidgets() const
{
    // Rows are filled from the front, so the first ones, as many as there are commands, are those
    // in use; the others may still hold text from an earlier pass.
    return m_rows.mid(0, m_commands.size());
}

void ClaudeCommandsCard::updateButton()
{
    // Offered only while the layout shows the tab that the button opens.
    m_allSessions->setVisible(m_state.tabLayout().shows(WorkspaceTab::claude));
}

} // namespace quorvel
