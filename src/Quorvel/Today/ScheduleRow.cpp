/*
 * Draws one planned task from child widgets that the constructor builds once. `setRow()` swaps in
 * new data, and `refresh()` asks AppState for the project, the task's state and its run, lets
 * `SmartScheduleContent::rowLook` choose the look and applies it to the widgets. Clicks act on
 * AppState and leave the row as it is. The row listens to no state signal, so its owner has to
 * call `setRow()` or `refresh()` after a change.
 */
#include "Quorvel/Today/ScheduleRow.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Today/BulletText.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

// Margins and fonts are chosen here from `row.showsReasons` and not again later, so a row passed
// to `setRow()` should have the same value. SmartScheduleCard keeps to this by putting the today
// or week kind into each row's key.
ScheduleRow::ScheduleRow(AppState &state, const SmartScheduleContent::Row &row, QWidget *parent)
    : QWidget(parent), m_state(state), m_row(row), m_mark(new QLabel(this)), m_nameLink(new QToolButton(this)),
      m_name(plainLabel(QString(), this)), m_task(plainLabel(QString(), this)), m_textColumn(new QWidget(this)),
      m_reasons(new QVBoxLayout), m_waiting(new QLabel(QStringLiteral("Waiting in line"), this)),
      m_start(new QPushButton(QStringLiteral("Start"), this)), m_startIcon(new QToolButton(this)),
      m_show(new QPushButton(QStringLiteral("Show"), this))
{
    auto *line = new QHBoxLayout(this);
    line->setSpacing(10);
    const int extra = row.showsReasons ? 2 : 0;
    line->setContentsMargins(0, extra, 0, extra);

    const FontRole textRole = row.showsReasons ? FontRole::body : FontRole::callout;
    m_mark->setObjectName(QStringLiteral("mark"));
    m_mark->setMinimumWidth(16);
    m_mark->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Digits of one width: the numbers of the rows line up.
    QFont markFont = roleFont(row.showsReasons ? FontRole::headline : FontRole::callout, font());
    // Only the family is replaced; size and weight stay those of the role's font.
    markFont.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    m_mark->setFont(markFont);
    line->addWidget(m_mark, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout(m_textColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    QFont nameFont = roleFont(textRole, font());
    nameFont.setWeight(QFont::DemiBold);
    m_nameLink->setObjectName(QStringLiteral("projectLink"));
    m_nameLink->setAutoRaise(true);
    m_nameLink->setCursor(Qt::PointingHandCursor);
    m_nameLink->setFont(nameFont);
    m_name->setObjectName(QStringLiteral("projectName"));
    m_name->setFont(nameFont);
    m_task->setObjectName(QStringLiteral("task"));
    m_task->setWordWrap(true);
    m_task->setFont(roleFont(textRole, font()));
    title->addWidget(m_nameLink, 0, Qt::AlignTop);
    title->addWidget(m_name, 0, Qt::AlignTop);
    // The stretch gives the task the width that the project name leaves over.
    title->addWidget(m_task, 1, Qt::AlignTop);
    column->addLayout(title);
    m_reasons->setContentsMargins(0, 0, 0, 0);
    m_reasons->setSpacing(2);
    // `m_reasons` was made without a parent and gets its owner here.
    column->addLayout(m_reasons);
    line->addWidget(m_textColumn, 1, Qt::AlignTop);

    m_waiting->setObjectName(QStringLiteral("waitingInLine"));
    applyFont(m_waiting, FontRole::caption);
    m_start->setObjectName(QStringLiteral("start"));
    m_start->setDefault(true);
    m_startIcon->setObjectName(QStringLiteral("startIcon"));
    m_startIcon->setAutoRaise(true);
    m_startIcon->setAccessibleName(QStringLiteral("Start Claude with this task"));
    m_show->setObjectName(QStringLiteral("show"));
    for (QWidget *control : {static_cast<QWidget *>(m_waiting), static_cast<QWidget *>(m_start),
                             static_cast<QWidget *>(m_startIcon), static_cast<QWidget *>(m_show)})
        line->addWidget(control, 0, Qt::AlignTop);

    // The project is looked up at click time from what the last `refresh()` stored; without one
    // the click does nothing.
    connect(m_nameLink, &QToolButton::clicked, this, [this] {
        if (m_projectID)
            m_state.setSelection(SidebarItem::project(*m_projectID));
    });
    // Start brings the new run's tab forward too; a task that had to wait shows nothing.
    const auto start = [this] {
        // A copy, so that both calls get the same task even if a change set off by the first
        // replaces `m_row` in between.
        const ClaudeAdvice::ScheduleItem item = m_row.item;
        m_state.startTask(item);
        m_state.showTask(item);
    };
    connect(m_start, &QPushButton::clicked, this, start);
    connect(m_startIcon, &QToolButton::clicked, this, start);
    connect(m_show, &QPushButton::clicked, this, [this] { m_state.showTask(m_row.item); });
    refresh();
}

void ScheduleRow::setRow(const SmartScheduleContent::Row &row)
{
    m_row = row;
    refresh();
}

void ScheduleRow::refresh()
{
    const ClaudeAdvice::ScheduleItem &item = m_row.item;
    const std::optional<Project> project = m_state.project(item);
    // Kept for the name link, whose click handler outlives this call.
    m_projectID = project ? std::optional(project->id) : std::nullopt;
    // The project is tested first because its id is needed for the availability; a task without a
    // project is never usable.
    const bool usable = project && SmartScheduleContent::canStartIn(m_state.library().availability(project->id));
    m_look = SmartScheduleContent::rowLook(m_row, project.has_value(), m_state.taskState(item),
                                           m_state.runStatus(item), usable);
    using Look = SmartScheduleContent::RowLook;
    const QPalette &palette = this->palette();

    if (m_look.mark == Look::Mark::done) {
        // The check mark is as high as the mark's font, so it takes about the place of a number.
        // The pixel ratio passed below keeps it sharp on dense screens.
        const int size = m_mark->fontMetrics().height();
        const QColor green = namedColor(NamedColor::green, palette);
        const QIcon check = symbolIcon(QStringLiteral("checkmark.circle.fill"), green);
        // Without a drawing of the symbol, a check mark character stands in.
        if (check.isNull()) {
            m_mark->setText(QStringLiteral("\u2713"));
            setTextColor(m_mark, green);
        } else {
            m_mark->setPixmap(check.pixmap(QSize(size, size), devicePixelRatioF()));
        }
        // A pixmap has no text to read out, so the name is given here. The other branch clears it
        // again, for a row that goes from done back to a number.
        m_mark->setAccessibleName(QStringLiteral("Done"));
    } else {
        // Setting a text drops a pixmap set earlier, so the number replaces the check mark.
        m_mark->setText(QString::number(m_row.number));
        m_mark->setAccessibleName(QString());
        setTextColor(m_mark, m_look.mark == Look::Mark::openNumber ? secondaryTextColor(palette) : tertiaryColor(palette));
    }

    // Link and plain label hold the same name, and exactly one of them is shown.
    m_nameLink->setVisible(m_look.nameIsLink);
    m_name->setVisible(!m_look.nameIsLink);
    // The plan's names, tasks and reasons come from project files and from Claude: their
    // direction controls show and each lays out on its own.
    const QString name = isolatedText(item.project);
    // A button takes "&" as the mark of a shortcut, as in "R&D", so the link's text needs the
    // extra step that the label's does not.
    m_nameLink->setText(mnemonicSafe(name));
    m_nameLink->setToolTip(plainToolTip(QStringLiteral("Open ") + name));
    setTextColor(m_nameLink, palette.color(QPalette::Link));
    m_name->setText(name);

    m_task->setText(isolatedText(item.task));
    // Starts from the label's own font, so only the strike-out changes between refreshes.
    QFont taskFont = m_task->font();
    taskFont.setStrikeOut(m_look.struck);
    m_task->setFont(taskFont);
    setTextColor(m_task, m_look.struck ? secondaryTextColor(palette) : palette.color(QPalette::WindowText));
    // At most two lines of the task.
    m_task->setMaximumHeight(m_task->fontMetrics().lineSpacing() * 2);

    // The layout's entries do not own their widgets, so both are deleted. `takeAt(0)` returns null
    // once the layout is empty, which ends the loop.
    while (QLayoutItem *entry = m_reasons->takeAt(0)) {
        delete entry->widget();
        delete entry;
    }
    if (m_look.showsReasons)
        for (const QString &reason : item.reasons) {
            auto *bullet = new BulletText(isolatedText(reason), m_textColumn);
            m_reasons->addWidget(bullet);
            // Shown at once, also in a row already on screen.
            bullet->show();
        }
    m_textColumn->setToolTip(m_look.textToolTip.isEmpty() ? QString() : plainToolTip(m_look.textToolTip));

    // The look names one control, so at most one of these four is visible.
    m_waiting->setVisible(m_look.control == Look::Control::waitingInLine);
    m_start->setVisible(m_look.control == Look::Control::startProminent);
    m_startIcon->setVisible(m_look.control == Look::Control::startIcon);
    m_show->setVisible(m_look.control == Look::Control::show);
    setTextColor(m_waiting, secondaryTextColor(palette));
    m_start->setIcon(symbolIcon(QStringLiteral("play.fill"), palette.color(QPalette::ButtonText)));
    const QIcon bubble = symbolIcon(QStringLiteral("bubble.left"), secondaryTextColor(palette));
    // The play symbol stands in when there is no drawing of the bubble.
    m_startIcon->setIcon(bubble.isNull() ? symbolIcon(QStringLiteral("play.fill"), secondaryTextColor(palette)) : bubble);
    // `isVisibleTo(this)` tells whether a control would show if the row did. `isVisible()` would
    // be false for each of them while the row is off screen, and the tooltip would be lost.
    for (QWidget *control : {static_cast<QWidget *>(m_waiting), static_cast<QWidget *>(m_start),
                             static_cast<QWidget *>(m_startIcon), static_cast<QWidget *>(m_show)})
        control->setToolTip(control->isVisibleTo(this) ? plainToolTip(m_look.controlToolTip) : QString());
}

// Icons and text colours were made from the old palette, so the row is drawn again from the state.
void ScheduleRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

} // namespace quorvel
