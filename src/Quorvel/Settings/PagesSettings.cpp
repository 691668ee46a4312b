/*
 * Builds a settings page of check boxes bound to AppState's page layout and tab layout. addToggle
 * makes each box from a reader and a writer: the reader is kept in a table under the box's name,
 * and the writer runs when the box is flipped. A write goes to AppState, whose change signals ask
 * m_refresh to run refresh(), which reads the boxes' values again and updates the Show Everything
 * button. The boxes hold no setting of their own, so a change made elsewhere in AppState reaches
 * them the same way.
 */
#include "Quorvel/Settings/PagesSettings.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Settings/SettingsBlocks.h"
#include "Quorvel/Style/Style.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QString statusLabel(ProjectStatus status)
{
    return label(status);
}

// Works on its own copy of the set, so the caller has to store the result. Adding a present item
// or erasing an absent one changes nothing. Callers that keep a set of hidden items pass the
// inverse of the switch: unchecking a tab gives on = false, so !on = true puts the tab into the
// hidden set.
template<typename T> std::set<T> toggled(std::set<T> set, T item, bool on)
{
    if (on)
        set.insert(item);
    else
        set.erase(item);
    return set;
}

} // namespace

// Binds one box to one setting and adds it as a row. The section must really be a SettingsSection,
// since the cast below is unchecked. The name must be unique on the page: it keys both tables, and
// a second insert would replace the first, leaving the earlier box out of refresh().
QCheckBox *PagesSettings::addToggle(QWidget *section, const QString &name, const QString &title,
                                    const QString &detail, std::function<bool()> isOn, std::function<void(bool)> set)
{
    auto *toggle = new QCheckBox(title);
    toggle->setObjectName(name);
    // Set before the connection below, so that showing the starting value does not write it back.
    toggle->setChecked(isOn());
    connect(toggle, &QCheckBox::toggled, this, [set](bool on) { set(on); });
    auto *rows = static_cast<SettingsSection *>(section);
    if (detail.isEmpty()) {
        rows->addWide(toggle);
    } else {
        // Two lines: the title, and the description below it.
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *line = new QLabel(detail, box);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        // Indents the description by the indicator's width plus 6 pixels, to start it near the
        // title's left edge; an indicator of 16 pixels gives 22.
        line->setContentsMargins(toggle->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6, 0, 0, 0);
        applyFont(line, FontRole::caption);
        makeSecondary(line);
        toggle->setParent(box);
        layout->addWidget(toggle);
        layout->addWidget(line);
        // The visible description is a separate label, so the box carries the text too for
        // assistive tools.
        toggle->setAccessibleDescription(detail);
        rows->addWide(box);
    }
    m_toggles.insert(name, toggle);
    // The reader is moved away here, so the starting value has to be read before this point.
    m_readers.insert(name, std::move(isOn));
    return toggle;
}

PagesSettings::PagesSettings(AppState &state, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_showEverything(new QPushButton(QStringLiteral("Show Everything"))),
      m_refresh(new CoalescedUpdate(this, [this] { refresh(); }))
{
    setObjectName(QStringLiteral("pagesSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    AppState *s = &state;
    // Edits a fresh copy of the whole layout and stores it, so the fields an edit leaves alone
    // keep their current values. The switches hold copies of this lambda, and with it the pointer
    // to AppState, which must therefore outlive the page.
    auto setPage = [s](const std::function<void(PageLayout &)> &edit) {
        PageLayout layout = s->pageLayout();
        edit(layout);
        s->setPageLayout(layout);
    };

    auto *tabs = new SettingsSection(new SettingsHeader(
        QStringLiteral("Project tabs"),
        QStringLiteral("The tabs at the top of a project. The Dashboard is always there. Ctrl+1, Ctrl+2, … follow the "
                       "tabs that are shown, in this order. Hiding a tab also hides the buttons on the Dashboard that "
                       "open it.")));
    for (const WorkspaceTab tab : allWorkspaceTabs()) {
        if (!canHide(tab))
            continue;
        addToggle(tabs, QStringLiteral("tab.") + rawValue(tab), title(tab), detail(tab),
                  [s, tab] { return s->tabLayout().shows(tab); },
                  [s, tab](bool on) {
                      s->setTabLayout(WorkspaceTabLayout(toggled(s->tabLayout().hidden(), tab, !on)));
                  });
    }
    layout->addWidget(tabs);

    auto *today = new SettingsSection(new SettingsHeader(
        QStringLiteral("Today"),
        QStringLiteral("“Need me” means blocked, high priority, uncommitted or unpushed work, or no commits in two "
                       "weeks. The recap counts commits, tasks checked off in QUORVEL.md, releases, and Claude "
                       "sessions. Smart Schedule plans by itself the first time each day after 5 in the morning, and "
                       "again when today’s tasks are done. Each time, your Claude Code gets a short summary of your "
                       "projects, never your code.")));
    QList<ProjectStatus> statuses = PageLayout::defaultTodayStatuses();
    statuses.append({ProjectStatus::shipped, ProjectStatus::archived});
    for (const ProjectStatus status : statuses) {
        addToggle(today, QStringLiteral("status.") + rawValue(status), statusLabel(status), {},
                  [s, status] { return s->pageLayout().todayStatuses.contains(status); },
                  [setPage, status](bool on) {
                      // Today stores the statuses it shows, not those it hides, so the switch's
                      // value is passed on as it is; the tabs, lines and cards pass its inverse.
                      setPage([&](PageLayout &l) { l.todayStatuses = toggled(l.todayStatuses, status, on); });
                  });
    }
    addToggle(today, QStringLiteral("onlyNeedingAttention"), QStringLiteral("Only projects that need me"), {},
              [s] { return s->pageLayout().todayOnlyNeedingAttention; },
              [setPage](bool on) { setPage([&](PageLayout &l) { l.todayOnlyNeedingAttention = on; }); });
    addToggle(today, QStringLiteral("recap"), QStringLiteral("“Last 7 days” recap at the top"), {},
              [s] { return s->pageLayout().todayShowsRecap; },
              [setPage](bool on) { setPage([&](PageLayout &l) { l.todayShowsRecap = on; }); });
    addToggle(today, QStringLiteral("smartSchedule"), QStringLiteral("Smart Schedule plans by itself each morning"), {},
              [s] { return s->pageLayout().smartScheduleAutomatic; },
              [setPage](bool on) { setPage([&](PageLayout &l) { l.smartScheduleAutomatic = on; }); });
    layout->addWidget(today);

    auto *lines = new SettingsSection(new SettingsHeader(QStringLiteral("Today: lines on each card")));
    for (const TodayDetail line : allTodayDetails()) {
        addToggle(lines, QStringLiteral("detail.") + rawValue(line), title(line), {},
                  [s, line] { return s->pageLayout().shows(line); },
                  [setPage, line](bool on) {
                      setPage([&](PageLayout &l) { l.hiddenTodayDetails = toggled(l.hiddenTodayDetails, line, !on); });
                  });
    }
    layout->addWidget(lines);

    auto *cards = new SettingsSection(new SettingsHeader(QStringLiteral("Project Dashboard: cards")));
    for (const DashboardPart part : allDashboardParts()) {
        addToggle(cards, QStringLiteral("card.") + rawValue(part), title(part), detail(part),
                  [s, part] { return s->pageLayout().shows(part); },
                  [setPage, part](bool on) {
                      setPage([&](PageLayout &l) {
                          l.hiddenDashboardParts = toggled(l.hiddenDashboardParts, part, !on);
                      });
                  });
    }
    cards->setFooter(QStringLiteral("You can also right-click a card on the Dashboard to hide it."));
    layout->addWidget(cards);

    m_showEverything->setToolTip(QStringLiteral("Back to how Quorvel starts: every tab, card, and line shown"));
    // The tabs are stored apart from the page layout, so both values have to be reset.
    connect(m_showEverything, &QPushButton::clicked, this, [s] {
        s->setPageLayout(PageLayout());
        s->setTabLayout(WorkspaceTabLayout());
    });
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_showEverything);
    layout->addLayout(row);
    layout->addStretch();

    connect(&state, &AppState::pageLayoutChanged, m_refresh, &CoalescedUpdate::request);
    connect(&state, &AppState::tabLayoutChanged, m_refresh, &CoalescedUpdate::request);
    // Comes last because refresh() walks the tables filled above; it also gives the button its
    // first enabled state.
    refresh();
}

void PagesSettings::refresh()
{
    for (auto it = m_toggles.cbegin(); it != m_toggles.cend(); ++it) {
        // Without the blocker, setChecked would emit toggled on a changed box and run its writer,
        // storing again a value that was just read from AppState.
        const QSignalBlocker blocker(it.value());
        // The lookup finds a reader for each box because addToggle fills both tables under the
        // same name; calling an empty std::function would throw.
        it.value()->setChecked(m_readers.value(it.key())());
    }
    // Enabled as soon as either value differs from the start: a default page layout with one
    // hidden tab gives !(true && false), which is true.
    m_showEverything->setEnabled(!(m_state.pageLayout().isDefault() && m_state.tabLayout().hidden().empty()));
}

} // namespace quorvel
