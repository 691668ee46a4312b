/*
 * Draws a row of exclusive choices as one control and reports those the user makes. The
 * constructor adds one checkable button per segment to an exclusive group under its index, so
 * group id, segment index and `m_current` are the same number. A click returns through the group,
 * moves `m_current` and is announced; `setCurrentIndex` does the same silently. The picker paints
 * frame and dividers from `m_current`, the segments their fill from the checked state, so both
 * must change together.
 */
#include "Quorvel/Main/SegmentedPicker.h"

#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QToolButton>

namespace quorvel {

namespace {

constexpr qreal segmentedPickerRadius = 5;

// One segment: its title, centred, on the highlight while chosen. The frame and the
// lines between segments are the picker's.
class PickerSegment : public QToolButton {
public:
    PickerSegment(const QString &title, QWidget *parent) : QToolButton(parent), m_title(title)
    {
        setCheckable(true);
        setAutoRaise(true);
        // Tab reaches a segment, while a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
        // The text only serves assistive tools and the style's size; painting uses the title.
        setText(mnemonicSafe(title));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // Measured from the title, not from the text given to the style: a title 40 wide in a font
        // 16 high asks for 64 by 24.
        const QFontMetrics metrics = fontMetrics();
        return {metrics.horizontalAdvance(m_title) + 24, metrics.height() + 8};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette &colors = palette();
        const QRectF area = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.color(QPalette::Highlight));
            painter.drawRoundedRect(area, segmentedPickerRadius - 1.5, segmentedPickerRadius - 1.5);
        } else if (isDown() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(quaternaryColor(colors));
            painter.drawRoundedRect(area, segmentedPickerRadius - 1.5, segmentedPickerRadius - 1.5);
        }
        if (hasFocus()) {
            // A ring in the highlight colour would vanish on the chosen segment's fill, so it
            // switches to the text colour used there.
            QColor ring = colors.color(QPalette::Highlight);
            if (isChecked())
                ring = colors.color(QPalette::HighlightedText);
            painter.setPen(QPen(ring, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(area.adjusted(2, 2, -2, -2), 2, 2);
        }
        QColor ink = colors.color(isChecked() ? QPalette::HighlightedText : QPalette::ButtonText);
        if (!isEnabled())
            ink = colors.color(QPalette::Disabled, QPalette::ButtonText);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_title);
    }

private:
    QString m_title;
};

QList<SegmentedPicker::Segment> segmentsTitled(const QStringList &titles)
{
    QList<SegmentedPicker::Segment> segments;
    for (const QString &title : titles)
        segments.append({title});
    return segments;
}

} // namespace

SegmentedPicker::SegmentedPicker(const QStringList &titles, QWidget *parent)
    : SegmentedPicker(segmentsTitled(titles), parent)
{
}

SegmentedPicker::SegmentedPicker(const QList<Segment> &segments, QWidget *parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    m_group->setExclusive(true);
    for (int index = 0; index < segments.size(); ++index) {
        const Segment &segment = segments.at(index);
        auto *button = new PickerSegment(segment.title, this);
        if (!segment.toolTip.isEmpty())
            button->setToolTip(plainToolTip(segment.toolTip));
        button->setAccessibleName(segment.accessibleName.isEmpty() ? segment.title : segment.accessibleName);
        m_group->addButton(button, index);
        layout->addWidget(button);
    }
    // Without segments there is no button 0 to check, and `m_current` keeps its -1.
    if (!segments.isEmpty()) {
        m_current = 0;
        m_group->button(0)->setChecked(true);
    }
    // Clicks only: a choice made in code checks its button without a click.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
        // The exclusive group keeps a chosen segment checked when it is clicked again, yet still
        // reports the click. Nothing changed, so it ends here.
        if (index == m_current)
            return;
        m_current = index;
        update();
        emit currentIndexChanged(index);
    });
    // Checking a button repaints that button, not the picker behind it. This redraws the dividers
    // after `setCurrentIndex`, which causes no click.
    connect(m_group, &QButtonGroup::idToggled, this, [this] { update(); });
}

int SegmentedPicker::count() const
{
    return int(m_group->buttons().size());
}

void SegmentedPicker::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    m_group->button(index)->setChecked(true);
}

QToolButton *SegmentedPicker::segmentButton(int index) const
{
    // The cast holds because the constructor adds only `PickerSegment` buttons; an index without a
    // segment gives null.
    return static_cast<QToolButton *>(m_group->button(index));
}

void SegmentedPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    painter.setPen(QPen(separatorColor(colors), 1));
    painter.setBrush(colors.color(QPalette::Button));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), segmentedPickerRadius,
                            segmentedPickerRadius);
    // A line between two segments, left out beside the chosen one.
    for (int index = 1; index < count(); ++index) {
        if (index == m_current || index - 1 == m_current)
            continue;
        const QRect right = m_group->button(index)->geometry();
        // The layout leaves one pixel between segments: if the right one starts at 66, the gap is
        // column 65 and 65.5 its centre. `bottom()` is the last row inside the rectangle, so 3
        // less leaves 4 pixels free, as at the top.
        const qreal x = right.left() - 0.5;
        painter.drawLine(QPointF(x, right.top() + 4), QPointF(x, right.bottom() - 3));
    }
}

} // namespace quorvel
