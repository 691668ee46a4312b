#pragma once

#include "QuorvelShared/Analysis/ContributionCalendar.h"

#include <QByteArray>
#include <QWidget>

#include <optional>

class QLabel;

namespace quorvel {

class CommitGridCanvas;
class ElidedLabel;

// The commit grid of the Dashboard: the drawing of a year of commits per day
// (`CommitGridCanvas`), and under it a line that reads out the hovered day, or without one
// sums up the year's commits and Claude sessions, beside a five-step legend from "Less" to
// "More". It shows what it is given and loads nothing. GUI thread.
class ContributionGraph : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 8;
    static constexpr int footerSpacing = 4;
    static constexpr int legendSquare = 10;
    static constexpr qreal legendCornerRadius = 2;
    static constexpr int levelCount = 5;

    explicit ContributionGraph(QWidget *parent = nullptr);

    // Shows the grid with the number of Claude sessions of its period. Days and months are
    // read in the calendar's zone and written in the ICU `locale` (empty: the user's). The
    // same grid again keeps everything as it is.
    void setData(const ContributionCalendar &grid, const ContributionCalendar::Calendar &calendar, qint64 sessionCount,
        const QByteArray &locale = {});

    // The fill of a level's cells and legend square: the secondary text colour faintly for
    // level 0, then green at rising strength; level 4 and any other value opaque green.
    static QColor color(qint64 level, const QPalette &palette);

    // The grid shown; none before the first.
    const ContributionCalendar *grid() const;
    qint64 sessionCount() const { return m_sessionCount; }
    std::optional<ContributionCalendar::Day> hovered() const;
    CommitGridCanvas *canvas() const { return m_canvas; }
    // The line under the grid as shown.
    QString readOut() const;
    QWidget *footer() const { return m_footer; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateReadOut();
    void restyle();

    CommitGridCanvas *m_canvas;
    QWidget *m_footer;
    ElidedLabel *m_readOut;
    QLabel *m_less;
    QLabel *m_more;
    ContributionCalendar::Calendar m_calendar;
    qint64 m_sessionCount = 0;
    QByteArray m_locale;
};

} // namespace quorvel
