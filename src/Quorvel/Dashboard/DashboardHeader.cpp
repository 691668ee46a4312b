/*
 * Builds the header's widgets once and refills them in place. The constructor lays them out,
 * colours them through restyle and ends in setData, the same path later updates take. setData
 * stores the project, which the two buttons read when clicked, and passes the scan's findings on
 * to the description, the chips and the status menu. A missing scan is a normal input: it shows
 * the project's own summary, no chips and a status menu told that there is no file.
 */
#include "Quorvel/Dashboard/DashboardHeader.h"

#include "Quorvel/Dashboard/ChipFlow.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Dashboard/ClampedLabel.h"
#include "Quorvel/Dashboard/DetailsSheet.h"
#include "Quorvel/Dashboard/StatusMenu.h"
#include "Quorvel/Shell/KeyTable.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelShared/Foundation/HomeFolder.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int dashboardHeaderDescriptionLines = 3;

// One technology as a capsule: its name in the caption size at medium weight, padded 8
// across and 3 down, on the quaternary fill.
class DashboardHeaderChip : public QWidget {
public:
    DashboardHeaderChip(const QString &text, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
    {
        QFont chipFont = roleFont(FontRole::caption, font());
        chipFont.setWeight(QFont::Medium);
        // Set on the widget itself, because sizeHint measures with the widget's metrics and a
        // painter on the widget starts with its font; a font set in just one place would make text
        // and capsule disagree.
        setFont(chipFont);
        // The text is painted, not held by a label, so assistive tools can learn it from this
        // name.
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    const QString &text() const { return m_text; }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        // The 16 and 6 are twice the 8 and 3 that paintEvent takes off each side, so change them
        // together. A name 40 wide in a font 14 high gives a chip of 56 by 20, whose ends are
        // rounded with radius 10.
        return QSize(metrics.horizontalAdvance(m_text) + 16, metrics.height() + 6);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(quaternaryColor(palette()));
        const QRectF capsule = QRectF(rect());
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setPen(palette().color(QPalette::WindowText));
        // Drawn as it is: a name never turns into markup.
        painter.drawText(rect().adjusted(8, 3, -8, -3), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
};

// Where the chips go. A plain row for now; switch it to the chip flow layout (spacing 6)
// once that lands, and nothing else here changes.
QLayout *dashboardHeaderChipLayout(QWidget *chips)
{
    // The constructor below drops the returned pointer, so the flow must become the layout of
    // `chips` through this argument: showTechnologies later fetches it with m_chips->layout().
    auto *flow = new ChipFlow(6, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    return flow;
}

} // namespace

DetailsSheet *DashboardHeader::detailsSheet() const
{
    // The QPointer turns null by itself when the sheet is destroyed, so this never returns a
    // dangling pointer.
    return m_sheet;
}

QString dashboardHeaderName(const Project &project)
{
    return project.name.isEmpty() ? QStringLiteral("Untitled Project") : project.name;
}

std::optional<QString> dashboardHeaderDescription(const Project &project, const ProjectInsights *insights)
{
    // A scanned description that is present but empty counts as not found and falls through to the
    // summary.
    if (insights && insights->description && !insights->description->isEmpty())
        return insights->description;
    if (!project.summary.isEmpty())
        return project.summary;
    return std::nullopt;
}

DashboardHeader::DashboardHeader(AppState &state, const Project &project, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_name(new ElidedLabel(Qt::ElideRight, this))
    , m_description(new ClampedLabel(dashboardHeaderDescriptionLines, this))
    , m_chips(new QWidget(this))
    , m_path(plainLabel(QString(), this))
    , m_status(new StatusMenu(state, project, false, this))
    , m_details(new QPushButton(QStringLiteral("Details"), this))
    , m_fileManager(new QPushButton(QStringLiteral("File Manager"), this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto *left = new QVBoxLayout;
    left->setSpacing(8);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setTextFormat(Qt::PlainText);
    QFont nameFont = roleFont(FontRole::largeTitle, font());
    nameFont.setWeight(QFont::DemiBold);
    m_name->setFont(nameFont);
    left->addWidget(m_name);

    m_description->setObjectName(QStringLiteral("description"));
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    applyFont(m_description, FontRole::title3);
    left->addWidget(m_description);

    m_chips->setObjectName(QStringLiteral("chips"));
    dashboardHeaderChipLayout(m_chips);
    left->addWidget(m_chips);

    m_path->setObjectName(QStringLiteral("path"));
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setFont(roleFont(FontRole::caption, QFontDatabase::systemFont(QFontDatabase::FixedFont)));
    left->addWidget(m_path);
    row->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(8);
    m_status->setObjectName(QStringLiteral("status"));
    right->addWidget(m_status, 0, Qt::AlignRight);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_details->setObjectName(QStringLiteral("details"));
    m_details->setToolTip(plainToolTip(QStringLiteral("Name, description, status, and Git details")));
    m_fileManager->setObjectName(QStringLiteral("fileManager"));
    m_fileManager->setToolTip(plainToolTip(
        QStringLiteral("Open in File Manager (%1)").arg(KeyTable::text(KeyTable::Command::showInFileManager))));
    for (QPushButton *button : {m_details, m_fileManager}) {
        applyFont(button, FontRole::callout);
        buttons->addWidget(button);
    }
    right->addLayout(buttons);
    right->addStretch(1);
    row->addLayout(right, 0);

    connect(m_details, &QPushButton::clicked, this, &DashboardHeader::openDetails);
    // Reads m_project at the time of the click, so it opens the project last given to setData, not
    // the one from construction.
    connect(m_fileManager, &QPushButton::clicked, this, [this] { m_state.openInFileManager(m_project); });

    restyle();
    // Comes last because it fills the widgets built above and needs the chips' layout in place. It
    // also replaces the `false` the status menu was constructed with.
    setData(project, state.insights().insights(project));
}

void DashboardHeader::setData(const Project &project, const std::optional<ProjectInsights> &insights)
{
    m_project = project;
    // Points into the caller's optional, so it is good for this call only and must not be stored.
    const ProjectInsights *scan = insights ? &*insights : nullptr;
    m_name->setFullText(isolatedText(dashboardHeaderName(project)));
    const std::optional<QString> description = dashboardHeaderDescription(project, scan);
    m_description->setFullText(description.value_or(QString()));
    m_description->setVisible(description.has_value());
    showTechnologies(scan ? scan->technologies : QStringList());
    m_path->setText(isolatedText(abbreviatedPath(project.folderPath)));
    m_status->setProject(project, scan && scan->file.has_value());
}

void DashboardHeader::showTechnologies(const QStringList &technologies)
{
    // Must come before the early return: on a first call without technologies the list equals the
    // still empty m_technologies, and the empty row would otherwise stay visible and take up
    // spacing.
    m_chips->setVisible(!technologies.isEmpty());
    if (technologies == m_technologies)
        return;
    m_technologies = technologies;
    QLayout *layout = m_chips->layout();
    // A layout item does not own its widget, so both are deleted. Taking index 0 until null
    // empties the layout without skipping items as they shift down.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &technology : technologies)
        layout->addWidget(new DashboardHeaderChip(technology, m_chips));
}

QStringList DashboardHeader::chipTexts() const
{
    QStringList texts;
    for (const auto *chip : m_chips->findChildren<DashboardHeaderChip *>(Qt::FindDirectChildrenOnly))
        texts.append(chip->text());
    return texts;
}

QLabel *DashboardHeader::nameLabel() const
{
    // Defined here because the header only forward-declares ElidedLabel, and the conversion to
    // QLabel needs the full class.
    return m_name;
}

QLabel *DashboardHeader::descriptionLabel() const
{
    return m_description;
}

void DashboardHeader::openDetails()
{
    // An existing sheet is reused and keeps the project it was built with, since setData does not
    // reach it. Deletion on close clears m_sheet, so the next opening builds a sheet from the
    // current m_project.
    if (!m_sheet) {
        m_sheet = new DetailsSheet(m_state, m_project, window());
        m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_sheet->open();
    m_sheet->raise();
}

// Text colours and icons are computed from the palette as it is now and do not follow it, so this
// runs at construction and again from changeEvent after each palette change.
void DashboardHeader::restyle()
{
    setTextColor(m_description, secondaryTextColor(palette()));
    setTextColor(m_path, tertiaryColor(palette()));
    m_details->setIcon(symbolIcon(QStringLiteral("info.circle"), palette().color(QPalette::ButtonText)));
    m_fileManager->setIcon(symbolIcon(QStringLiteral("folder"), palette().color(QPalette::ButtonText)));
}

void DashboardHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

} // namespace quorvel
