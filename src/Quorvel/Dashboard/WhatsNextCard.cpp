/*
 * Turns a project's loaded data into a short list of suggestion rows, or a sentence when there are
 * none. setData works out the steps and passes them to showSteps, which cuts the list, compares it
 * with the one on screen and rebuilds the rows just when they differ. The constructor goes through
 * showSteps too, with an empty list, so the card has a sensible text before any data arrives.
 */
#include "Quorvel/Dashboard/WhatsNextCard.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Dashboard/DashboardState.h"
#include "Quorvel/Dashboard/NextStepRow.h"
#include "Quorvel/Main/RetireWidget.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelShared/Foundation/LocalTime.h"

#include <QEvent>
#include <QLabel>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

const QString WhatsNextCard::title = QStringLiteral("What’s next");
const QString WhatsNextCard::systemImage = QStringLiteral("arrow.right.circle");

// The optional and the session reach suggest as pointers: gitHub lives on this stack frame and
// lastSession points into the dashboard's own list, so both hold for the length of the call. Null
// stands for nothing loaded. The leading null keeps the project file's tasks out of the
// suggestions.
QList<NextStep> WhatsNextCard::steps(const DashboardState &dashboard, const Project &project,
    const ProjectInsights *insights, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    const std::optional<GitHubActivity> gitHub = GitHubActivity::combined(dashboard.loadedGitHubActivities(project));
    const ClaudeSession *lastSession = dashboard.sessions.isEmpty() ? nullptr : &dashboard.sessions.first();
    return NextSteps::suggest(
        nullptr, dashboard.snapshot(), lastSession, gitHub ? &*gitHub : nullptr, insights, now, zone, locale);
}

QString WhatsNextCard::emptyText(bool scanned)
{
    return scanned ? QStringLiteral("Nothing waiting: no uncommitted changes, open checklist items, or TODO comments.")
                   : QStringLiteral("Looking through the project…");
}

WhatsNextCard::WhatsNextCard(AppState &state, const Project &project, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_empty(plainLabel(QString(), this))
    , m_rows(new QWidget(this))
    , m_rowsLayout(new QVBoxLayout(m_rows))
    , m_footer(plainLabel(
          QStringLiteral("Found in your README, TODO files, code comments, Git, Claude history, and GitHub."), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_empty->setObjectName(QStringLiteral("empty"));
    m_empty->setWordWrap(true);
    layout->addWidget(m_empty);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(10);
    layout->addWidget(m_rows);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setWordWrap(true);
    applyFont(m_footer, FontRole::caption2);
    layout->addWidget(m_footer);
    restyle();
    const std::optional<ProjectInsights> insights = state.insights().insights(project);
    // The steps are not known yet, but an existing scan already decides which sentence the empty
    // card shows.
    showSteps(project, {}, insights.has_value());
}

void WhatsNextCard::setData(
    const Project &project, const DashboardState &dashboard, const std::optional<ProjectInsights> &insights)
{
    showSteps(project, steps(dashboard, project, insights ? &*insights : nullptr, m_state.now(), userTimeZone()),
        insights.has_value());
}

void WhatsNextCard::showSteps(const Project &project, const QList<NextStep> &steps, bool scanned)
{
    // first needs a count no larger than the list, hence the minimum: 11 steps show 8, and 3 show
    // 3. The comparison below uses the cut list, so a change beyond the eighth step leaves the
    // rows alone.
    const QList<NextStep> shown = steps.first(std::min(steps.size(), maxSteps));
    m_empty->setText(emptyText(scanned));
    m_empty->setVisible(shown.isEmpty());
    if (!m_hasShown || shown != m_shown) {
        // Rows are kept while the list is the same, so a redraw that changes nothing keeps
        // the focus and the pointer where they were.
        m_hasShown = true;
        m_shown = shown;
        // A row's own button may have led here: the old rows go once control is back.
        for (NextStepRow *row : std::as_const(m_rowWidgets)) {
            m_rowsLayout->removeWidget(row);
            retireWidget(row);
        }
        m_rowWidgets.clear();
        for (const NextStep &step : shown) {
            auto *row = new NextStepRow(m_state, project, step, m_rows);
            m_rowsLayout->addWidget(row);
            m_rowWidgets.append(row);
        }
    }
    // Rows that were kept still hold the project they were built with, so they are handed the
    // current one even when the steps are the same.
    for (NextStepRow *row : std::as_const(m_rowWidgets))
        row->setProject(project);
    m_rows->setVisible(!shown.isEmpty());
}

void WhatsNextCard::restyle()
{
    setTextColor(m_empty, secondaryTextColor(palette()));
    setTextColor(m_footer, tertiaryColor(palette()));
}

void WhatsNextCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The text colours are derived from the palette and set on the labels, so they have to be
    // derived again when it changes.
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

} // namespace quorvel
