/*
 * Keeps a fixed set of stat cards in a grid and refills them whenever the project, the page's data
 * or the scan results change. Each of these paths ends in redraw(), which combines the stored
 * m_project and m_data with the scan read afresh from the insights store.
 */
#include "Quorvel/Dashboard/NumbersCard.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Dashboard/NumberTiles.h"
#include "Quorvel/Dashboard/StatCard.h"
#include "Quorvel/Main/AdaptiveGrid.h"
#include "QuorvelShared/Foundation/LocalTime.h"

namespace quorvel {

namespace {

// Must equal the length of the list from NumberTiles::tiles(): a surplus tile would not be shown,
// and a surplus card would never be filled.
constexpr int numbersCardTileCount = 6;

} // namespace

NumbersCard::NumbersCard(AppState &state, const Project &project, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_grid(new AdaptiveGrid(minimumTileWidth, tileSpacing, this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setItemAlignment(AdaptiveGrid::Alignment::centred);
    for (int index = 0; index < numbersCardTileCount; ++index) {
        auto *tile = new StatCard(this);
        m_grid->addWidget(tile);
        m_tiles << tile;
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A new scan redraws with the page's last data but the current time, so relative dates may
    // move on too.
    connect(
        &m_state.insights(), &InsightsStore::byPathChanged, this, [this] { redraw(QDateTime::currentDateTimeUtc()); });
    redraw(QDateTime::currentDateTimeUtc());
}

void NumbersCard::setProject(const Project &project)
{
    if (project == m_project)
        return;
    m_project = project;
    redraw(QDateTime::currentDateTimeUtc());
}

void NumbersCard::setData(const DashboardState &state, const QDateTime &now)
{
    m_data = state;
    redraw(now);
}

void NumbersCard::redraw(const QDateTime &now)
{
    // The local optional keeps the scan alive while tiles() reads it through a pointer.
    const std::optional<ProjectInsights> insights = m_state.insights().insights(m_project);
    const QList<NumberTiles::Tile> shown
        = NumberTiles::tiles(m_data, insights ? &*insights : nullptr, now, userTimeZone(), nullptr);
    for (qsizetype index = 0; index < m_tiles.size() && index < shown.size(); ++index) {
        const NumberTiles::Tile &tile = shown[index];
        m_tiles[index]->setTile(tile.title, tile.value, tile.detail, tile.systemImage);
    }
}

} // namespace quorvel
