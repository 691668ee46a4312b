/*
 * Shows one reminder as a symbol, its wrapped text and a date line, with buttons revealed on
 * hover. The text view works out its lines for each width the layout asks about and keeps recent
 * results. Buttons, menus and accessible actions end in the same few private methods, which pass
 * the reminder's key to the handlers given at construction; the row never edits its reminder.
 * refresh sets the symbol, date line and accessible name from the clock and the palette, and runs
 * at construction, on showing and after palette or font changes.
 */
#include "Quorvel/Reminders/ReminderRow.h"

#include "Quorvel/Main/AccessibleActions.h"
#include "Quorvel/Main/HoverReveal.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Style/WrappedLines.h"
#include "QuorvelCore/Reminders/ReminderTimes.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace quorvel {

namespace {

constexpr int reminderRowMaxTextLines = 2;

} // namespace

// The reminder's text as plain text in at most two lines, the last one elided, as given: the
// row hands it over with its direction controls already shown as marks.
class ReminderRowTextView : public QWidget {
public:
    ReminderRowTextView(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
    {
        // The text wraps, so its height follows from its width; the policy and hasHeightForWidth
        // both say so to the layout.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    const QStringList &lines() const { return linesFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return int(linesFor(width).size()) * fontMetrics().lineSpacing();
    }
    QSize sizeHint() const override
    {
        // About sixty characters wide at most.
        const int width = std::min(naturalWidth(), fontMetrics().averageCharWidth() * 60);
        return QSize(width, heightForWidth(width));
    }
    // No width is demanded, so a narrow card can squeeze the text, which then wraps and is elided.
    QSize minimumSizeHint() const override { return QSize(0, fontMetrics().lineSpacing()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics metrics = fontMetrics();
        const QStringList &shown = lines();
        // drawText places the baseline, hence the ascent on top of the line's offset: with a
        // spacing of 16 and an ascent of 12 the two baselines lie at 12 and 28.
        for (qsizetype index = 0; index < shown.size(); ++index)
            painter.drawText(QPoint(0, int(index) * metrics.lineSpacing() + metrics.ascent()), shown[index]);
    }
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            // Cached lines and width were measured in the old font. Each slot goes back to width
            // -1, the mark of an unused one; m_oneLine holds the bare text and stays.
            m_laidOut.fill({});
            m_naturalWidth = -1;
            updateGeometry();
        }
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The new width may need another number of lines, so the layout is told to ask for the
        // height again.
        updateGeometry();
    }

private:
    // The text on one line, as wide as it is; the layout asks at several widths, and most
    // reminders fit on one line at each of them.
    int naturalWidth() const
    {
        // -1 means not measured yet. The added pixel counts in linesFor: a text measured at 200 is
        // treated as one line from a width of 201 on.
        if (m_naturalWidth < 0)
            m_naturalWidth = fontMetrics().horizontalAdvance(m_text) + 1;
        return m_naturalWidth;
    }
    // The result refers to this widget's own storage, either m_oneLine or a slot that a later call
    // can overwrite, so use or copy it before asking for another width.
    const QStringList &linesFor(int width) const
    {
        if (width >= naturalWidth())
            return m_oneLine;
        // A layout pass asks at a few widths in turn: the last few are kept.
        for (const LaidOut &known : m_laidOut)
            if (known.width == width)
                return known.lines;
        // Slots are overwritten in turn: with four of them, the fifth new width replaces the
        // first.
        LaidOut &slot = m_laidOut[m_nextSlot];
        m_nextSlot = (m_nextSlot + 1) % int(m_laidOut.size());
        // The width is kept as asked, even 0, so that the lookup above finds it again; only the
        // wrapping gets at least 1.
        slot.width = width;
        slot.lines = wrappedLines(m_text, font(), std::max(1, width), reminderRowMaxTextLines);
        return slot.lines;
    }

    QString m_text;
    struct LaidOut {
        int width = -1;
        QStringList lines;
    };
    // Initialised from m_text, so it has to stay declared after it.
    QStringList m_oneLine {m_text};
    mutable int m_naturalWidth = -1;
    mutable std::array<LaidOut, 4> m_laidOut;
    mutable int m_nextSlot = 0;
};

// The row holds its own copy of the reminder and has no way to replace it, so a changed reminder
// needs a new row. m_send stays null unless the reminder is meant for Claude.
ReminderRow::ReminderRow(const Reminder &reminder, Actions actions, Clock now, QWidget *parent)
    : QWidget(parent)
    , m_reminder(reminder)
    , m_actions(std::move(actions))
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_symbol(new QLabel(this))
    , m_text(new ReminderRowTextView(isolatedText(reminder.text), this))
    , m_when(new QLabel(this))
    , m_controls(new QWidget(this))
{
    setFocusPolicy(Qt::StrongFocus);
    m_text->setObjectName(QStringLiteral("reminderText"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto *label = new QHBoxLayout;
    label->setSpacing(6);
    label->addWidget(m_symbol, 0, Qt::AlignTop);
    auto *title = new QVBoxLayout;
    title->setSpacing(2);
    title->addWidget(m_text);
    m_when->setTextFormat(Qt::PlainText);
    applyFont(m_when, FontRole::caption);
    title->addWidget(m_when);
    title->addStretch();
    label->addLayout(title, 1);
    layout->addLayout(label, 1);

    // This layout must exist before the first addButton, which adds to it through m_controls.
    auto *controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    if (m_reminder.toClaude) {
        m_send = addButton(QStringLiteral("paperplane"),
                           QStringLiteral("Send to Claude (starts Claude in a new terminal tab)"));
        connect(m_send, &QToolButton::clicked, this, &ReminderRow::sendToClaude);
    }
    m_snooze = addButton(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Snooze"));
    connect(m_snooze, &QToolButton::clicked, this, [this] {
        // A new menu for each click. popup returns at once, so the menu has to outlive this call
        // and deletes itself when it closes.
        auto *menu = new QMenu(m_snooze);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        addSnoozeItems(*menu);
        menu->popup(m_snooze->mapToGlobal(QPoint(0, m_snooze->height())));
    });
    m_done = addButton(QStringLiteral("checkmark.circle"),
                       QStringLiteral("Done (removes it from ") + QuorvelFile::fileName + u')');
    connect(m_done, &QToolButton::clicked, this, &ReminderRow::done);
    m_delete = addButton(QStringLiteral("trash"), QStringLiteral("Delete"));
    connect(m_delete, &QToolButton::clicked, this, &ReminderRow::done);
    layout->addWidget(m_controls, 0, Qt::AlignVCenter);
    m_reveal = new HoverReveal(this, {m_controls});

    // The row is one list item standing for its parts: refresh puts text and date into its
    // accessible name, and both of these actions end in done.
    AccessibleActions::set(this, AccessibleActions::Element{
        .actions = [this] {
            return QList<AccessibleActions::Action>{{QStringLiteral("Done"), [this] { done(); }},
                                                    {QStringLiteral("Delete"), [this] { done(); }}};
        },
        .value = {},
        .role = QAccessible::ListItem,
        .childrenIgnored = true,
    });
    // Comes last, as it fills widgets set up above.
    refresh();
}

QString ReminderRow::whenText(const Reminder &reminder, const QDateTime &now, const char *locale,
                              const QTimeZone &zone)
{
    // Built from the back: the label first, then each prefix in front of what is there, so the
    // prefix added last is read first.
    QString text = ReminderTimes::label(reminder.date, now, zone, locale);
    if (reminder.isOverdue(now))
        text.prepend(QStringLiteral("Overdue · "));
    if (reminder.toClaude)
        text.prepend(QStringLiteral("For Claude · "));
    return text;
}

bool ReminderRow::isHovered() const
{
    return m_reveal->isHovered();
}

QStringList ReminderRow::shownLines() const
{
    return m_text->lines();
}

void ReminderRow::refresh()
{
    const QDateTime now = m_now();
    m_overdue = m_reminder.isOverdue(now);
    const QColor color = m_overdue ? namedColor(NamedColor::orange, palette()) : secondaryTextColor(palette());
    const int size = m_when->fontMetrics().height();
    // The width comes from the caption font and the height from one line of text, which centres
    // the symbol on the first line. A caption height of 13 gives a width of 17; RemindersCard uses
    // the same sum for its unreadable lines, so change both together.
    m_symbol->setFixedSize(size + 4, m_text->fontMetrics().lineSpacing());
    m_symbol->setAlignment(Qt::AlignCenter);
    setSymbolPixmap(m_symbol, m_reminder.toClaude ? QStringLiteral("sparkles") : QStringLiteral("bell"), color);
    const QString when = whenText(m_reminder, now, nullptr, userTimeZone());
    m_when->setText(when);
    setTextColor(m_when, color);
    setAccessibleName(m_reminder.text + QStringLiteral(", ") + when);
}

QToolButton *ReminderRow::addButton(const QString &symbol, const QString &help)
{
    auto *button = new QToolButton(m_controls);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol, secondaryTextColor(palette())));
    // changeEvent reads the symbol's name back from here to draw the icon in a new colour.
    button->setProperty("reminderRowSymbol", symbol);
    button->setToolTip(help);
    button->setAccessibleName(help);
    // Tab stops at the row, not at its buttons; from the keyboard the context menu offers their
    // actions.
    button->setFocusPolicy(Qt::NoFocus);
    m_controls->layout()->addWidget(button);
    return button;
}

// The caller decides how long the menu lives: it belongs to parent, and contextMenuEvent also has
// it deleted on closing.
QMenu *ReminderRow::makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    if (m_reminder.toClaude)
        connect(menu->addAction(QStringLiteral("Send to Claude")), &QAction::triggered, this, &ReminderRow::sendToClaude);
    connect(menu->addAction(QStringLiteral("Done")), &QAction::triggered, this, &ReminderRow::done);
    addSnoozeItems(*menu);
    menu->addSeparator();
    QAction *remove = menu->addAction(symbolIcon(QStringLiteral("trash"), namedColor(NamedColor::red, palette())),
                                      QStringLiteral("Delete"));
    connect(remove, &QAction::triggered, this, &ReminderRow::done);
    return menu;
}

// Shared by the Snooze button's menu and the context menu. The new date is worked out when an item
// is triggered, not when the menu opens.
void ReminderRow::addSnoozeItems(QMenu &menu)
{
    connect(menu.addAction(QStringLiteral("In 1 Hour")), &QAction::triggered, this, &ReminderRow::snooze);
    connect(menu.addAction(QStringLiteral("Tomorrow at 9:00")), &QAction::triggered, this,
            &ReminderRow::postponeToTomorrow);
}

void ReminderRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The Menu key points at no place, so the menu then opens at the row's lower left corner.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(0, height()))
                                                                      : event->globalPos();
    menu->popup(at);
    event->accept();
}

void ReminderRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        // The icons have their colour drawn in, so a new palette needs new ones; refresh does the
        // same for the symbol and the date line.
        for (QToolButton *button : m_controls->findChildren<QToolButton *>())
            button->setIcon(symbolIcon(button->property("reminderRowSymbol").toString(), secondaryTextColor(palette())));
        refresh();
    }
}

void ReminderRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Time went on while the row was hidden, so it may have become overdue.
    refresh();
}

// Serves both Done and Delete. The handler call comes last and should stay so, since acting on it
// can take this row out of the card. An empty handler makes this a no-op, as in the methods below.
void ReminderRow::done()
{
    if (m_actions.done)
        m_actions.done(m_reminder.key);
}

void ReminderRow::snooze()
{
    if (m_actions.reschedule)
        m_actions.reschedule(m_reminder.key, m_reminder.snoozed(m_now()));
}

void ReminderRow::postponeToTomorrow()
{
    if (m_actions.reschedule)
        m_actions.reschedule(m_reminder.key, ReminderTimes::tomorrowMorning(m_now(), userTimeZone()));
}

void ReminderRow::sendToClaude()
{
    if (m_actions.sendToClaude)
        m_actions.sendToClaude(m_reminder.key);
}

} // namespace quorvel
