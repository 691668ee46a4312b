#pragma once

#include "Quorvel/Dashboard/DashboardState.h"
#include "QuorvelShared/Projects/Project.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

namespace quorvel {

class AdaptiveGrid;
class AppState;
class StatCard;

// The numbers at the top of a project's Dashboard: six tiles (progress, version, branch,
// last commit, commits and Claude sessions of the week) in an adaptive grid of columns at
// least 150 wide with 12 between tiles, centred in their rows, without a card frame. The
// page hands it its loaded state at each load and redraw; the project's scan result is
// read from the insights store, and a new scan redraws the tiles at once. Nothing here
// loads or runs anything. GUI thread.
class NumbersCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumTileWidth = 150;
    static constexpr int tileSpacing = 12;

    NumbersCard(AppState &state, const Project &project, QWidget *parent = nullptr);

    // The project as the library holds it now (its folders decide which scan is read).
    void setProject(const Project &project);
    // The page's state, with relative dates measured from `now`.
    void setData(const DashboardState &state, const QDateTime &now);

    // The tiles in their order.
    QList<StatCard *> tiles() const { return m_tiles; }

private:
    void redraw(const QDateTime &now);

    AppState &m_state;
    Project m_project;
    DashboardState m_data;
    AdaptiveGrid *m_grid;
    QList<StatCard *> m_tiles;
};

} // namespace quorvel
