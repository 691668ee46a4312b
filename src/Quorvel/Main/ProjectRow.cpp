/*
 * Turns a project, its folder's state and its latest scan into a plain model, then measures and
 * paints that model as one or two lines of text. The drawing functions are static and take the
 * rectangle, model and font, so they need no widget. Painting, the tooltip's hit test and the
 * shown text share one computation of the name line and therefore agree. The widget keeps the
 * current model and refreshes its accessible texts, size and picture when that changes.
 */
#include "Quorvel/Main/ProjectRow.h"

#include "Quorvel/Main/StatusBadge.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace quorvel {

namespace {

constexpr int padding = 2;
constexpr int lineGap = 2;
constexpr int itemGap = 6;
constexpr int warningSize = 14;
constexpr int minimumSpace = 4;

// Measuring and drawing both use this font; with different ones the elided name would not match
// the width worked out for it.
QFont nameFont(const QFont &base)
{
    QFont font = roleFont(FontRole::body, base);
    font.setWeight(QFont::Medium);
    return font;
}

// The name's rectangle and, when there is one, the warning's, in a row painted into `rect`.
struct NameLine {
    QRect name;
    QRect warning;
    QRectF badge;
    QString elidedName;
};

// Works inwards from the right: the badge takes the trailing edge, the warning reserves its space,
// and the name gets the rest. The warning then follows the name's actual width. In a row 200 wide
// from x 0 with a badge 50 wide, the badge starts at 150 and the name has 146, or 126 with a
// warning; a name 80 wide puts the warning at 86.
NameLine nameLine(const QRect &rect, const ProjectRowModel &model, const QFont &base)
{
    const QFontMetrics metrics(nameFont(base));
    const int top = rect.top() + padding;
    // Never lower than the symbol, with or without a warning, so a warning that comes or goes does
    // not change the row's height.
    const int lineHeight = std::max(metrics.height(), warningSize);
    const QSize badgeSize = StatusBadge::size(model.status, base);
    NameLine line;
    // `QRect::right()` is one pixel short of the true edge, hence the + 1 here and below.
    line.badge = QRectF(rect.right() + 1 - badgeSize.width(), top + (lineHeight - badgeSize.height()) / 2.0,
                        badgeSize.width(), badgeSize.height());
    int room = int(line.badge.left()) - minimumSpace - rect.left();
    if (!model.folderWarning.isEmpty())
        room -= itemGap + warningSize;
    line.elidedName = elidedIsolatedText(model.name, metrics, std::max(room, 0));
    // The room is negative in a very narrow row and counts as 0. The cap keeps the warning from
    // being pushed towards the badge by text wider than its room.
    const int nameWidth = std::min(metrics.horizontalAdvance(line.elidedName), std::max(room, 0));
    line.name = QRect(rect.left(), top, nameWidth, lineHeight);
    if (!model.folderWarning.isEmpty())
        line.warning = QRect(line.name.right() + 1 + itemGap, top + (lineHeight - warningSize) / 2, warningSize,
                             warningSize);
    return line;
}

// Where the subtitle lies in a row painted into `rect` whose name line is `name`.
QRect subtitleRect(const QRect &rect, const QRect &name, const QFont &captionFont)
{
    return QRect(rect.left(), name.bottom() + 1 + lineGap, rect.width(), QFontMetrics(captionFont).height());
}

} // namespace

QString elidedIsolatedText(const QString &text, const QFontMetrics &metrics, int width)
{
    // Eliding keeps the direction controls of the part it cuts off, so the run is still
    // closed after the ellipsis.
    return metrics.elidedText(isolatedText(text), Qt::ElideRight, width);
}

QString projectDisplayName(const Project &project)
{
    return project.name.isEmpty() ? QStringLiteral("Untitled Project") : project.name;
}

QString folderWarning(const FolderAvailability &availability)
{
    if (availability.isUsable())
        return {};
    if (availability.kind() == FolderAvailability::Kind::unreadable)
        return QStringLiteral("Folder can’t be opened: ") + availability.reason();
    return QStringLiteral("Folder not found");
}

ProjectRowModel ProjectRowModel::make(const Project &project, const FolderAvailability &availability,
                                      const std::optional<ProjectInsights> &insights)
{
    ProjectRowModel model;
    model.name = projectDisplayName(project);
    model.status = project.status;
    // The qualification is needed: inside this struct the plain name means the field, not the
    // function.
    model.folderWarning = quorvel::folderWarning(availability);
    if (insights) {
        if (insights->file) {
            if (const std::optional<QuorvelFile::Item> next = insights->file->nextTask())
                model.subtitle = next->text;
        }
        // Tests the text rather than whether a task was found, so a task with empty text also
        // gives way to the description.
        if (model.subtitle.isEmpty() && insights->description)
            model.subtitle = *insights->description;
    }
    return model;
}

QString ProjectRowModel::accessibilitySummary() const
{
    QStringList parts {label(status)};
    // The warning now stands mid-sentence, so its first letter is lowered: "Folder not found"
    // becomes "folder not found". `front` needs the non-empty text checked here.
    if (!folderWarning.isEmpty())
        parts.append(folderWarning.front().toLower() + folderWarning.mid(1));
    if (!subtitle.isEmpty())
        parts.append(subtitle);
    return parts.join(QStringLiteral(", "));
}

ProjectRow::ProjectRow(const Project &project, const FolderAvailability &availability,
                       const std::optional<ProjectInsights> &insights, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setModel(ProjectRowModel::make(project, availability, insights));
}

void ProjectRow::setModel(const ProjectRowModel &model)
{
    // An empty accessible name means no named model was set yet, so a first model equal to the
    // default one still gets through.
    if (model == m_model && !accessibleName().isEmpty())
        return;
    m_model = model;
    setAccessibleName(model.name);
    setAccessibleDescription(model.accessibilitySummary());
    // A subtitle that appears or goes changes the height in `sizeHint`, so the layout has to ask
    // again.
    updateGeometry();
    update();
}

// Must add up the same parts as `nameLine` and `subtitleRect`, or the text is cut off. With a name
// 17 high and a caption 13 high: 4 + 17 = 21, and 21 + 2 + 13 = 36 with a subtitle.
int ProjectRow::height(const ProjectRowModel &model, const QFont &font)
{
    int height = padding * 2 + std::max(QFontMetrics(nameFont(font)).height(), warningSize);
    if (!model.subtitle.isEmpty())
        height += lineGap + QFontMetrics(roleFont(FontRole::caption, font)).height();
    return height;
}

QRect ProjectRow::warningRect(const QRect &rect, const ProjectRowModel &model, const QFont &font)
{
    return nameLine(rect, model, font).warning;
}

// Elides with the same fonts and widths as `paint`; a change to one belongs in the other too.
ProjectRow::ShownText ProjectRow::shownText(const QRect &rect, const ProjectRowModel &model, const QFont &font)
{
    const NameLine line = nameLine(rect, model, font);
    const QFont captionFont = roleFont(FontRole::caption, font);
    return {line.elidedName,
            model.subtitle.isEmpty()
                ? QString()
                : elidedIsolatedText(model.subtitle, QFontMetrics(captionFont),
                                     subtitleRect(rect, line.name, captionFont).width())};
}

void ProjectRow::paint(QPainter &painter, const QRect &rect, const ProjectRowModel &model, const QPalette &palette,
                       const QFont &font, bool selected)
{
    // The painter may be the caller's, so its font and pen are put back at the end.
    painter.save();
    const NameLine line = nameLine(rect, model, font);
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    painter.setFont(nameFont(font));
    painter.setPen(text);
    painter.drawText(line.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line.elidedName);
    if (!line.warning.isNull())
        symbolIcon(QStringLiteral("exclamationmark.triangle.fill"), namedColor(NamedColor::orange, palette))
            .paint(&painter, line.warning);
    if (selected) {
        // The tinted capsule stays readable on the selection's colour.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.color(QPalette::Base));
        // Drawn before the badge so that it lies beneath it; a radius of half the height gives
        // round ends.
        painter.drawRoundedRect(line.badge, line.badge.height() / 2, line.badge.height() / 2);
        painter.restore();
    }
    StatusBadge::paint(painter, line.badge, model.status, palette, font);
    if (!model.subtitle.isEmpty()) {
        const QFont captionFont = roleFont(FontRole::caption, font);
        const QRect subtitle = subtitleRect(rect, line.name, captionFont);
        painter.setFont(captionFont);
        painter.setPen(selected ? text : secondaryTextColor(palette));
        painter.drawText(subtitle, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         elidedIsolatedText(model.subtitle, QFontMetrics(captionFont), subtitle.width()));
    }
    painter.restore();
}

QSize ProjectRow::sizeHint() const
{
    // The vertical policy is fixed, so this height is the one the row gets, while the width may
    // grow.
    return QSize(220, height(m_model, font()));
}

void ProjectRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), m_model, palette(), font());
}

bool ProjectRow::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // Without a warning the rectangle is empty and contains no point, so the tooltip is
        // hidden.
        if (warningRect(rect(), m_model, font()).contains(help->pos()))
            QToolTip::showText(help->globalPos(), plainToolTip(m_model.folderWarning), this);
        else
            QToolTip::hideText();
        // Handled even when nothing is shown, so the event does not go on to the parent widget.
        return true;
    }
    return QWidget::event(event);
}

} // namespace quorvel
