#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace quorvel {

// A row of exclusive choices drawn as one segmented control: one checkable tool button
// per segment inside a shared rounded frame, the chosen one filled with the highlight
// colour. Titles are plain text. `currentIndexChanged` tells of a choice the user made
// (a click or Space on a segment), once per change; `setCurrentIndex` is silent. GUI
// thread.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString title;
        // Help text; none when empty.
        QString toolTip = {};
        // The name assistive tools read; the title when empty.
        QString accessibleName = {};
    };

    explicit SegmentedPicker(const QStringList &titles, QWidget *parent = nullptr);
    explicit SegmentedPicker(const QList<Segment> &segments, QWidget *parent = nullptr);

    int count() const;
    // The chosen segment: the first until something else is chosen; -1 without segments.
    int currentIndex() const { return m_current; }
    // Chooses the segment without telling; an index out of range changes nothing.
    void setCurrentIndex(int index);
    QToolButton *segmentButton(int index) const;

signals:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QButtonGroup *m_group;
    int m_current = -1;
};

} // namespace quorvel
