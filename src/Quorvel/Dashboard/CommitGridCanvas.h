#pragma once

#include "Quorvel/Dashboard/CommitGridLayout.h"
#include "QuorvelShared/Analysis/ContributionCalendar.h"

#include <QByteArray>
#include <QTimeZone>
#include <QWidget>

#include <optional>

namespace quorvel {

// The drawing of the commit grid: the month labels and the 53 × 7 day cells painted in one
// pass (no widget per cell), at most `CommitGridLayout::maximumWidth` wide at the leading
// edge, its height following its width. It follows the pointer: the day under it is the
// hovered day, outlined, found by arithmetic from the pointer's position. Assistive tools
// read it as one element with the grid's total as its value. GUI thread.
class CommitGridCanvas : public QWidget {
    Q_OBJECT
public:
    static inline const QString accessibleTitle = QStringLiteral("Commits per day over the last year");

    explicit CommitGridCanvas(QWidget *parent = nullptr);

    // Shows the grid, its months read in `zone` and named in the ICU `locale` (empty: the
    // user's). A pointer over the canvas keeps its cell, which now shows this grid's day.
    void setGrid(const ContributionCalendar &grid, const QTimeZone &zone, const QByteArray &locale = {});
    // The grid shown; none before the first.
    const ContributionCalendar *grid() const { return m_grid ? &*m_grid : nullptr; }
    const QList<CommitGridLayout::MonthLabel> &monthLabels() const { return m_monthLabels; }

    // The day under the pointer; none when the pointer is elsewhere or over a cell after
    // today.
    std::optional<ContributionCalendar::Day> hovered() const;
    std::optional<CommitGridLayout::Cell> hoveredCell() const { return m_cell; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return CommitGridLayout::heightForWidth(width); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void hoveredChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::optional<CommitGridLayout::Cell> cellUnder(const std::optional<QPointF> &pointer) const;
    void follow(const std::optional<QPointF> &pointer);
    void updateCell(const std::optional<CommitGridLayout::Cell> &cell);

    std::optional<ContributionCalendar> m_grid;
    QList<CommitGridLayout::MonthLabel> m_monthLabels;
    // Where the pointer last was over the canvas, and the cell there.
    std::optional<QPointF> m_pointer;
    std::optional<CommitGridLayout::Cell> m_cell;
};

} // namespace quorvel
