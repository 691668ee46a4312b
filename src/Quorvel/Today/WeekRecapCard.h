#pragma once

#include "QuorvelShared/Analysis/WeekRecap.h"
#include "QuorvelShared/Projects/Project.h"

#include <QFrame>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QUuid>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace quorvel {

class AdaptiveGrid;
class AppState;
class CoalescedUpdate;
class Spinner;
template<typename T> class LoadCoalescer;

// The recap's words and rows, worked out from the library and the loaded weeks. Pure; any
// thread.

// One project with news this week, as a tile or a name under "Also: " shows it.
struct WeekRecapRow {
    Project project;
    ProjectWeek week;
};

// One figure of the totals line: the number for people ("1,234") and its word under it.
struct WeekRecapTotal {
    QString number;
    QString word;
};

// The projects the recap loads and lists: those not archived, in library order.
QList<Project> weekRecapProjects(const QList<Project> &library);
// The projects whose loaded week has news, the heaviest first; equal weights keep the
// order of `projects`.
QList<WeekRecapRow> weekRecapRows(const QList<Project> &projects, const QHash<QUuid, ProjectWeek> &weeks);
// Commits, tasks done, releases (only when some week has one) and Claude sessions over every
// loaded week, empty ones included; the singular word only for exactly 1. Numbers are
// grouped as `locale` writes them (the user's when null).
QList<WeekRecapTotal> weekRecapTotals(const QHash<QUuid, ProjectWeek> &weeks, const char *locale = nullptr);
// "3 commits · 1 task done · 2 Claude sessions", with the parts that apply and plain
// digits; empty for a week whose only news is a release.
QString weekRecapSummary(const ProjectWeek &week);
// "Also: " and the names of the fourth and later rows as an "and" list; empty for fewer
// than four rows.
QString weekRecapAlso(const QList<WeekRecapRow> &rows, const char *locale = nullptr);
// What a load covers: the folders of `projects` in order, and the refresh generation.
QString weekRecapLoadIdentity(const QList<Project> &projects, qint64 refreshGeneration);

// The "Last 7 days" card: the week's totals, tiles for the three busiest projects, the names
// of the others with news, or a sentence for a quiet week. It loads the weeks of the
// projects that are not archived when first shown and again when they or the refresh
// generation change; loads run one at a time with at most one queued, an older result never
// replaces a newer one, and none arrives after the card is gone. Until the first load ends
// only the header and a spinner show; after it, a reload keeps the numbers shown. GUI
// thread.
class WeekRecapCard : public QFrame {
    Q_OBJECT
public:
    using Weeks = QHash<QUuid, ProjectWeek>;
    // Starts one load of the weeks of these projects (`AppState::loadWeeks` in the product).
    using Loader = std::function<QFuture<Weeks>(const QList<Project> &)>;

    explicit WeekRecapCard(AppState &state, QWidget *parent = nullptr);
    WeekRecapCard(AppState &state, Loader loader, QWidget *parent = nullptr);
    ~WeekRecapCard() override;

    // Absent until the first load has ended; then what the newest load returned.
    const std::optional<Weeks> &weeks() const { return m_weeks; }

    // The card's menu: "Hide “Last 7 days”" and "Customize…". Made anew for each opening.
    QMenu *makeMenu(QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Starts a load when what it would cover differs from the last one asked for.
    void loadIfChanged();
    // Loads again when a project's checked-off tasks, as the scans and edits tell them,
    // differ from the last ones seen: a task ticked off on the Board counts at once.
    void loadIfTasksChanged();
    void showWeeks();
    void restyle();

    AppState &m_state;
    Loader m_loader;
    LoadCoalescer<Weeks> *m_load;
    CoalescedUpdate *m_update;
    std::optional<Weeks> m_weeks;
    std::optional<QString> m_requestedIdentity;
    // Per main folder, the checked-off tasks of its parsed QUORVEL.md last seen.
    QHash<QString, QStringList> m_doneSeen;

    QLabel *m_headerIcon;
    QLabel *m_title;
    Spinner *m_spinner;
    QWidget *m_totals;
    QWidget *m_tiles;
    AdaptiveGrid *m_grid;
    QLabel *m_also;
    QLabel *m_quiet;
    // The tiles shown, by project identifier, in row order.
    QList<QPair<QUuid, QWidget *>> m_tileWidgets;
};

} // namespace quorvel
