/*
 * Shows one task of the schedule as a row with its mark, text, status, problem line, buttons and
 * menu. The constructor makes the widgets once; refresh() then reads the task's status, problem
 * and button facts, has ScheduledTaskRowContent turn them into a Look, and draw() puts that on the
 * widgets if it differs from the last one. Clicks and menu entries go the other way, to AppState
 * and its advice store. The row does not change its own look after them: the signals of the
 * runner, the insights store and the library request the next refresh.
 */
#include "Quorvel/Board/ScheduledTaskRow.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Tasks/TaskRunner.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace TaskRowContent = ScheduledTaskRowContent;

namespace {

// A label of one caption line: the symbol, 4 apart, then the text.
QWidget *scheduledSymbolLine(QLabel *symbol, QLabel *text, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Both labels may come in without a parent, as the row's status and problem labels do; from
    // here on the line owns them. The symbol keeps its own width and the text takes the rest.
    symbol->setParent(line);
    text->setParent(line);
    applyFont(symbol, FontRole::caption);
    applyFont(text, FontRole::caption);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    layout->addWidget(text, 1, Qt::AlignTop);
    return line;
}

} // namespace

// The status and problem labels start without a parent and get one from scheduledSymbolLine().
// m_problem stays null until its line is built from them further down, so nothing may draw the row
// before that.
ScheduledTaskRow::ScheduledTaskRow(AppState &state, const std::optional<int> &number,
    const ClaudeAdvice::ScheduleItem &item, const std::optional<bool> &inToday, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_number(number)
    , m_item(item)
    , m_inToday(inToday)
    , m_mark(new QLabel(this))
    , m_text(new QWidget(this))
    , m_project(plainLabel(QString(), m_text))
    , m_task(plainLabel(QString(), m_text))
    , m_addedByYou(new QLabel(QStringLiteral("Added by you"), m_text))
    , m_statusSymbol(new QLabel)
    , m_statusText(new ElidedLabel(Qt::ElideRight, nullptr))
    , m_problem(nullptr)
    , m_problemSymbol(new QLabel)
    , m_problemText(plainLabel(QString()))
    , m_buttons(new QHBoxLayout)
    , m_show(new QPushButton(QStringLiteral("Show"), this))
    , m_start(new QPushButton(QStringLiteral("Start"), this))
    , m_takeOut(new QToolButton(this))
    , m_stop(new QPushButton(QStringLiteral("Stop"), this))
    , m_menuButton(new QToolButton(this))
    , m_update(new CoalescedUpdate(this, [this] { refresh(); }))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);

    m_mark->setObjectName(QStringLiteral("mark"));
    m_mark->setAlignment(Qt::AlignCenter);
    m_mark->setFont(roleFont(FontRole::headline, font()));
    // Numbers of one width, so that the rows' marks line up.
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, m_mark->fontMetrics().horizontalAdvance(QLatin1Char(c)));
    // Room for two of the widest digits, but at least 20: a digit 9 wide gives 18 and so 20, one
    // 12 wide gives 24. It is a minimum only, so a number of three digits can still widen its own
    // mark.
    m_mark->setMinimumWidth(std::max(20, 2 * digit));
    row->addWidget(m_mark, 0, Qt::AlignVCenter);

    m_text->setObjectName(QStringLiteral("text"));
    auto *column = new QVBoxLayout(m_text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    m_project->setObjectName(QStringLiteral("project"));
    QFont projectFont = font();
    projectFont.setWeight(QFont::DemiBold);
    m_project->setFont(projectFont);
    m_task->setObjectName(QStringLiteral("task"));
    m_task->setWordWrap(true);
    m_addedByYou->setObjectName(QStringLiteral("addedByYou"));
    // The font is set before the ascents are compared. With an ascent of 15 for the task and 12
    // for the caption, the caption gets a top margin of 3; a taller caption gets 0.
    applyFont(m_addedByYou, FontRole::caption);
    // On the first line's baseline: the caption starts lower by the difference of ascents.
    m_addedByYou->setContentsMargins(
        0, std::max(0, m_task->fontMetrics().ascent() - m_addedByYou->fontMetrics().ascent()), 0, 0);
    first->addWidget(m_project, 0, Qt::AlignTop);
    first->addWidget(m_task, 1, Qt::AlignTop);
    first->addWidget(m_addedByYou, 0, Qt::AlignTop);
    column->addLayout(first);

    m_statusSymbol->setObjectName(QStringLiteral("statusSymbol"));
    m_statusText->setObjectName(QStringLiteral("statusText"));
    // The ignored width keeps a long status from widening the row; the label cuts the text at the
    // right instead, and draw() puts all of it in the tooltip.
    m_statusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(scheduledSymbolLine(m_statusSymbol, m_statusText, m_text));
    m_problemSymbol->setObjectName(QStringLiteral("problemSymbol"));
    m_problemText->setObjectName(QStringLiteral("problemText"));
    m_problemText->setWordWrap(true);
    m_problem = scheduledSymbolLine(m_problemSymbol, m_problemText, m_text);
    m_problem->setObjectName(QStringLiteral("problem"));
    column->addWidget(m_problem);
    row->addWidget(m_text, 1, Qt::AlignVCenter);

    // Every control the table names has its own widget, in the one order the table uses.
    m_buttons->setSpacing(8);
    m_show->setObjectName(QStringLiteral("show"));
    m_start->setObjectName(QStringLiteral("start"));
    m_takeOut->setObjectName(QStringLiteral("takeOut"));
    m_takeOut->setAutoRaise(true);
    m_stop->setObjectName(QStringLiteral("stop"));
    // The order of this list is the order of the buttons from left to right.
    for (QWidget *control : {static_cast<QWidget *>(m_show), static_cast<QWidget *>(m_start),
             static_cast<QWidget *>(m_takeOut), static_cast<QWidget *>(m_stop)}) {
        // The small control size.
        applyFont(control, FontRole::callout);
        // Hidden explicitly, so that showing the row does not show them too. From then on draw()
        // decides which ones are visible.
        control->hide();
        m_buttons->addWidget(control, 0, Qt::AlignVCenter);
    }
    row->addLayout(m_buttons);

    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_menuButton->setToolTip(QStringLiteral("Move or remove this task"));
    m_menuButton->setAccessibleName(QStringLiteral("Move or remove this task"));
    m_menuButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *menu = new QMenu(m_menuButton);
    // Made as it opens, from the status at that moment.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillMenu(*menu); });
    // QToolButton does not take ownership of its menu; the menu goes with the button because it
    // was made as its child.
    m_menuButton->setMenu(menu);
    row->addWidget(m_menuButton, 0, Qt::AlignVCenter);

    connect(m_show, &QPushButton::clicked, this, [this] { act(TaskRowContent::Action::show); });
    connect(m_start, &QPushButton::clicked, this, [this] { act(TaskRowContent::Action::start); });
    connect(m_takeOut, &QToolButton::clicked, this, [this] { act(TaskRowContent::Action::removeFromLine); });
    connect(m_stop, &QPushButton::clicked, this, [this] { act(TaskRowContent::Action::stop); });

    // The status follows the runner's members, its tabs and agents, and its tick (the start
    // grace ends without any other change); done follows the scans; Start Now's busy rule
    // follows the library.
    const auto request = [this] { m_update->request(); };
    // The list needs pointers of a single type, so a runner signal with other parameters has to
    // get a connect of its own. Several signals may follow one change; the coalesced update joins
    // them into one refresh.
    TaskRunner &runner = state.taskRunner();
    for (const auto changed : {&TaskRunner::runsChanged, &TaskRunner::lineChanged, &TaskRunner::stoppedChanged,
             &TaskRunner::problemsChanged, &TaskRunner::tickChanged, &TaskRunner::terminalsChanged})
        connect(&runner, changed, this, request);
    connect(&state.insights(), &InsightsStore::byPathChanged, this, request);
    connect(&state.library(), &ProjectLibrary::projectsChanged, this, request);
    connect(&state.library(), &ProjectLibrary::folderAvailabilityChanged, this, request);
    // Called directly, so the row has its look before it is first shown.
    refresh();
}

ScheduledTaskRow::~ScheduledTaskRow() = default;

void ScheduledTaskRow::setItem(
    const std::optional<int> &number, const ClaudeAdvice::ScheduleItem &item, const std::optional<bool> &inToday)
{
    // All three values count, since the same task may get another number or move between today and
    // the week. A change is drawn at once, without waiting for the coalesced update.
    if (number == m_number && item == m_item && inToday == m_inToday)
        return;
    m_number = number;
    m_item = item;
    m_inToday = inToday;
    refresh();
}

void ScheduledTaskRow::flush()
{
    m_update->flush();
}

void ScheduledTaskRow::refresh()
{
    const ClaudeAdvice::ScheduleItem &item = m_item;
    const TaskRunStatus status = m_state.runStatus(item);
    // Problems are kept by item id. A task without an entry gives no value, and draw() then hides
    // the problem line.
    const std::optional<QString> problem = m_state.taskRunner().problems().contains(item.id())
        ? std::optional(m_state.taskRunner().problems().value(item.id()))
        : std::nullopt;
    // The facts are functions, so look() can ask for just those it needs. They capture this
    // function's locals by reference and must not be kept after refresh() returns.
    const TaskRowContent::ButtonFacts facts {
        [&] { return m_state.hasOpenTerminal(item); },
        [&] {
            const std::optional<Project> project = m_state.project(item);
            // A task whose project is not found counts as busy, just like one whose project is in
            // busyProjects().
            return !project || m_state.busyProjects().contains(project->id);
        },
    };
    const TaskRowContent::Look next = ScheduledTaskRowContent::look(m_number, item, m_inToday, status, problem, facts);
    // The signals, the runner's tick among them, often leave the look as it was, and then no
    // widget is touched. m_drawn lets a draw through even for an equal look, which changeEvent()
    // relies on.
    if (m_drawn && next == m_look)
        return;
    draw(next);
}

QColor ScheduledTaskRow::color(TaskRowContent::Tint tint) const
{
    // A Look holds tints, not colours, so the palette is read here at each draw.
    const QPalette &palette = this->palette();
    switch (tint) {
    case TaskRowContent::Tint::primary:
        return palette.color(QPalette::WindowText);
    case TaskRowContent::Tint::secondary:
        return secondaryTextColor(palette);
    case TaskRowContent::Tint::tertiary:
        return tertiaryColor(palette);
    case TaskRowContent::Tint::blue:
        return namedColor(NamedColor::blue, palette);
    case TaskRowContent::Tint::green:
        return namedColor(NamedColor::green, palette);
    case TaskRowContent::Tint::orange:
        return namedColor(NamedColor::orange, palette);
    }
    return palette.color(QPalette::WindowText);
}

void ScheduledTaskRow::draw(const TaskRowContent::Look &look)
{
    // Kept for the comparison in the next refresh().
    m_look = look;
    m_drawn = true;

    // A mark is either a symbol or a number; with neither it is empty. Setting text on a QLabel
    // drops its earlier pixmap, but not its accessible name, so that is cleared too: a row that is
    // no longer done would otherwise still be read as "Done".
    if (look.mark.symbol.isEmpty()) {
        m_mark->setText(look.mark.number ? QString::number(*look.mark.number) : QString());
        setTextColor(m_mark, color(look.mark.tint));
        m_mark->setAccessibleName(QString());
    } else {
        setSymbolPixmap(m_mark, look.mark.symbol, color(look.mark.tint));
        m_mark->setAccessibleName(
            look.mark.symbol == QLatin1String("checkmark.circle.fill") ? QStringLiteral("Done") : QString());
    }

    m_project->setText(look.project);
    m_task->setText(look.task);
    // Starts from the label's present font, so only the strike-out changes. It is set both ways,
    // because a task can go from done back to open.
    QFont taskFont = m_task->font();
    taskFont.setStrikeOut(look.taskIsDone);
    m_task->setFont(taskFont);
    setTextColor(
        m_task, color(look.taskIsDone ? TaskRowContent::Tint::secondary : TaskRowContent::Tint::primary));
    // At most two lines of the task.
    m_task->setMaximumHeight(m_task->fontMetrics().lineSpacing() * 2);
    m_addedByYou->setVisible(look.addedByYou);
    setTextColor(m_addedByYou, color(TaskRowContent::Tint::tertiary));
    m_text->setToolTip(look.reasons.isEmpty() ? QString() : plainToolTip(look.reasons));

    setSymbolPixmap(m_statusSymbol, look.status.symbol, color(look.status.tint));
    static_cast<ElidedLabel *>(m_statusText)->setFullText(look.status.text);
    // The label may show the status cut short, so the tooltip carries the full text.
    m_statusText->setToolTip(plainToolTip(look.status.text));
    setTextColor(m_statusText, color(TaskRowContent::Tint::secondary));

    m_problem->setVisible(look.problem.has_value());
    if (look.problem) {
        const QColor orange = color(TaskRowContent::Tint::orange);
        setSymbolPixmap(m_problemSymbol, QStringLiteral("exclamationmark.triangle.fill"), orange);
        m_problemText->setText(*look.problem);
        setTextColor(m_problemText, orange);
    }

    // Each control shows as the table gives it; the ones it leaves out hide.
    const auto control = [this](TaskRowContent::Action action) -> QAbstractButton * {
        // The loop below uses the result without a null check, so each action that look() can put
        // on a button needs a case here.
        switch (action) {
        case TaskRowContent::Action::show:
            return m_show;
        case TaskRowContent::Action::start:
            return m_start;
        case TaskRowContent::Action::removeFromLine:
            return m_takeOut;
        case TaskRowContent::Action::stop:
            return m_stop;
        }
        return nullptr;
    };
    QList<QAbstractButton *> shown;
    // A button with a symbol gets only its icon and no text, so its accessible name and tooltip
    // have to say what it does.
    for (const TaskRowContent::Button &button : look.buttons) {
        QAbstractButton *widget = control(button.action);
        shown.append(widget);
        if (button.symbol.isEmpty())
            widget->setText(button.title);
        else
            widget->setIcon(symbolIcon(button.symbol, color(TaskRowContent::Tint::tertiary)));
        widget->setAccessibleName(button.accessibleName);
        widget->setToolTip(button.help.isEmpty() ? QString() : plainToolTip(button.help));
        widget->setEnabled(button.enabled);
    }
    // Goes over all four controls, not just those in the look, so that buttons from an earlier
    // look disappear. If the look gives show and stop, start and takeOut are hidden here.
    for (QAbstractButton *widget : {static_cast<QAbstractButton *>(m_show), static_cast<QAbstractButton *>(m_start),
             static_cast<QAbstractButton *>(m_takeOut), static_cast<QAbstractButton *>(m_stop)})
        widget->setVisible(shown.contains(widget));

    m_menuButton->setVisible(look.hasMenu);
    m_menuButton->setIcon(symbolIcon(QStringLiteral("ellipsis.circle"), color(TaskRowContent::Tint::secondary)));
}

void ScheduledTaskRow::act(TaskRowContent::Action action)
{
    // A copy, because the call may change the schedule and lead back to setItem(), which replaces
    // m_item while the call is still running.
    const ClaudeAdvice::ScheduleItem item = m_item;
    switch (action) {
    case TaskRowContent::Action::start:
        m_state.startTask(item);
        break;
    case TaskRowContent::Action::removeFromLine:
        m_state.removeFromLine(item);
        break;
    case TaskRowContent::Action::show:
        m_state.showTask(item);
        break;
    case TaskRowContent::Action::stop:
        m_state.stopTask(item);
        break;
    }
}

void ScheduledTaskRow::fillMenu(QMenu &menu)
{
    // The button's menu is filled anew each time it opens. clear() deletes the menu's earlier
    // actions, and their connections go with them.
    menu.clear();
    // The entries act on the task as the menu showed it.
    const ClaudeAdvice::ScheduleItem item = m_item;
    // The handlers capture the state and their own copy of the item, so a setItem() while the menu
    // is open does not redirect them to another task. With the row as context, they are
    // disconnected when the row is destroyed.
    AppState &state = m_state;
    for (const TaskRowContent::MenuItem &entry : TaskRowContent::menuItems(m_inToday, state.runStatus(item))) {
        if (entry.entry == TaskRowContent::MenuEntry::divider) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(entry.title);
        action->setEnabled(entry.enabled);
        switch (entry.entry) {
        case TaskRowContent::MenuEntry::moveToToday:
        case TaskRowContent::MenuEntry::moveToThisWeek: {
            // One handler serves both moves: true puts the task into today, false into this week.
            const bool today = entry.entry == TaskRowContent::MenuEntry::moveToToday;
            connect(action, &QAction::triggered, this,
                [&state, item, today] { state.advice().moveInSchedule(item, today); });
            break;
        }
        case TaskRowContent::MenuEntry::removeFromSchedule:
            connect(action, &QAction::triggered, this, [&state, item] {
                // Out of the line first, so that the runner never starts a task the plan dropped.
                state.removeFromLine(item);
                state.advice().removeFromSchedule(item);
            });
            break;
        // Dividers were dealt with before the switch, and stopFirst gets no handler: its entry
        // only shows its title.
        case TaskRowContent::MenuEntry::divider:
        case TaskRowContent::MenuEntry::stopFirst:
            break;
        }
    }
}

QMenu *ScheduledTaskRow::makeMenu(QWidget *parent)
{
    // A separate menu, filled at once from the present status and not refilled later. It belongs
    // to the given parent; with none, the caller has to delete it.
    auto *menu = new QMenu(parent);
    fillMenu(*menu);
    return menu;
}

void ScheduledTaskRow::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted even when no menu opens, so the event does not go on to the parent widget.
    event->accept();
    // Without a value for m_inToday the row offers no context menu.
    if (!m_inToday)
        return;
    QMenu *menu = makeMenu(this);
    // popup() returns at once, so the menu has to delete itself on closing; otherwise each right
    // click would leave another menu as a child of the row.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void ScheduledTaskRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The Look is the same under a new palette, as it names only tints, so refresh() would return
    // early. Clearing m_drawn forces the draw. A palette change before the first draw needs
    // nothing, as that draw reads the current palette.
    if (event->type() == QEvent::PaletteChange && m_drawn) {
        // Every colour is drawn again from the new palette.
        m_drawn = false;
        refresh();
    }
}

} // namespace quorvel
