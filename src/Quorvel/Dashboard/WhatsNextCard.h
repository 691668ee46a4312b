#pragma once

#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelCore/Today/NextSteps.h"
#include "QuorvelShared/Projects/Project.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QTimeZone;
class QVBoxLayout;

namespace quorvel {

class AppState;
class NextStepRow;
struct DashboardState;

// The content of the Dashboard's What's next card (the page frames it as "What’s next"
// with the symbol "arrow.right.circle"): the first eight suggestions for the project, one
// row each, in the order they were suggested; a line saying why there are none; and a
// footer saying where they come from. It keeps nothing but its rows: the page hands it
// the project, its loaded state and the project's scan whenever one of them changes, and
// the suggestions are worked out again then. GUI thread.
class WhatsNextCard : public QWidget {
    Q_OBJECT
public:
    static const QString title;
    static const QString systemImage;
    static constexpr qsizetype maxSteps = 8;

    // The suggestions for the Dashboard: never from QUORVEL.md's tasks (the Plan card
    // lists those), from the page's Git snapshot, its newest Claude session, the GitHub
    // activity of the linked repositories that loaded (merged), and the scan. Pure.
    static QList<NextStep> steps(const DashboardState &dashboard, const Project &project,
        const ProjectInsights *insights, const QDateTime &now, const QTimeZone &zone, const char *locale = nullptr);
    // The line under an empty list: still looking before the first scan, else nothing waits.
    static QString emptyText(bool scanned);

    WhatsNextCard(AppState &state, const Project &project, QWidget *parent = nullptr);

    void setData(
        const Project &project, const DashboardState &dashboard, const std::optional<ProjectInsights> &insights);
    // The same with the steps worked out already.
    void showSteps(const Project &project, const QList<NextStep> &steps, bool scanned);

    const QList<NextStepRow *> &rows() const { return m_rowWidgets; }
    QLabel *emptyLabel() const { return m_empty; }
    QLabel *footer() const { return m_footer; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    AppState &m_state;
    QLabel *m_empty;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    QLabel *m_footer;
    QList<NextStepRow *> m_rowWidgets;
    QList<NextStep> m_shown;
    bool m_hasShown = false;
};

} // namespace quorvel
