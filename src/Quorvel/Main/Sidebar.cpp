#include "Quorvel/Main/Sidebar.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/StatusBadge.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QString untitled(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Untitled Project") : name;
}

// Paints a project row (name, folder warning, status capsule, subtitle) or a page row.
class SidebarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QFontMetrics name(roleFont(FontRole::body, option.font));
        const QFontMetrics caption(roleFont(FontRole::caption, option.font));
        int height = name.height() + 10;
        if (!index.data(SidebarModel::SubtitleRole).toString().isEmpty())
            height += caption.height() + 2;
        return QSize(200, std::max(height, 26));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        background.icon = QIcon();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &palette = option.palette;
        const QColor text = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
        QRect area = option.rect.adjusted(10, 5, -10, -5);
        const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        if (!icon.isNull()) {
            icon.paint(painter, QRect(area.left(), area.top() + (area.height() - 16) / 2, 16, 16));
            area.setLeft(area.left() + 24);
        }
        QFont nameFont = roleFont(FontRole::body, option.font);
        const bool isProject = index.data(SidebarModel::StatusRole).isValid();
        if (isProject)
            nameFont.setWeight(QFont::Medium);
        painter->setFont(nameFont);
        const QFontMetrics nameMetrics(nameFont);

        int right = area.right();
        if (isProject) {
            const auto status = ProjectStatus(index.data(SidebarModel::StatusRole).toInt());
            const QSize size = StatusBadge::size(status, option.font);
            const QRectF badge(right - size.width(), area.top() + 1, size.width(), size.height());
            if (selected) {
                // On the selection's colour the capsule needs a ground of its own to be read.
                QPainterPath ground;
                ground.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
                painter->setRenderHint(QPainter::Antialiasing);
                painter->fillPath(ground, palette.color(QPalette::Base));
            }
            StatusBadge::paint(*painter, badge, status, palette, option.font);
            right = int(badge.left()) - 4;
            painter->setFont(nameFont);
        }
        int nameRight = right;
        if (index.data(SidebarModel::UnusableRole).toBool()) {
            const QIcon warning = symbolIcon(QStringLiteral("exclamationmark.triangle.fill"),
                                             namedColor(NamedColor::orange, palette));
            nameRight -= 20;
            warning.paint(painter, QRect(nameRight + 4, area.top() + 1, 14, 14));
        }
        painter->setPen(text);
        const QString name = index.data(Qt::DisplayRole).toString();
        painter->drawText(QRect(area.left(), area.top(), nameRight - area.left(), nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(name, Qt::ElideRight, nameRight - area.left()));
        const QString subtitle = index.data(SidebarModel::SubtitleRole).toString();
        if (!subtitle.isEmpty()) {
            const QFont captionFont = roleFont(FontRole::caption, option.font);
            const QFontMetrics captionMetrics(captionFont);
            painter->setFont(captionFont);
            painter->setPen(selected ? text : secondaryTextColor(palette));
            painter->drawText(QRect(area.left(), area.top() + nameMetrics.height() + 2, area.width(),
                                    captionMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              captionMetrics.elidedText(subtitle, Qt::ElideRight, area.width()));
        }
        painter->restore();
    }
};

} // namespace

SidebarModel::SidebarModel(AppState &state, QObject *parent)
    : QAbstractListModel(parent), m_state(state)
{
    reload();
}

int SidebarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.name;
    case Qt::ToolTipRole:
        return row.item.kind == SidebarItem::Kind::project ? QVariant(Qt::convertFromPlainText(row.name)) : QVariant();
    case Qt::AccessibleTextRole:
        return row.name;
    case Qt::AccessibleDescriptionRole: {
        if (!row.status)
            return {};
        QStringList summary {label(*row.status)};
        if (row.unusable)
            summary.append(QStringLiteral("folder not found"));
        if (!row.subtitle.isEmpty())
            summary.append(row.subtitle);
        return summary.join(QStringLiteral(", "));
    }
    case Qt::DecorationRole: {
        const QColor ink = secondaryTextColor(QPalette());
        switch (row.item.kind) {
        case SidebarItem::Kind::today: return symbolIcon(QStringLiteral("sun.max"), ink);
        case SidebarItem::Kind::board: return symbolIcon(QStringLiteral("square.grid.2x2"), ink);
        case SidebarItem::Kind::ideas: return symbolIcon(QStringLiteral("lightbulb"), ink);
        case SidebarItem::Kind::project: return {};
        }
        return {};
    }
    case KindRole:
        return int(row.item.kind);
    case ProjectIDRole:
        return row.item.projectID;
    case StatusRole:
        return row.status ? QVariant(int(*row.status)) : QVariant();
    case UnusableRole:
        return row.unusable;
    case SubtitleRole:
        return row.subtitle;
    default:
        return {};
    }
}

void SidebarModel::reload()
{
    QList<Row> rows {{SidebarItem::today(), QStringLiteral("Today"), {}, false, {}},
                     {SidebarItem::board(), QStringLiteral("Board"), {}, false, {}}};
    for (const Project &project : m_state.visibleProjects()) {
        Row row {SidebarItem::project(project.id), untitled(project.name), project.status,
                 !m_state.library().availability(project.id).isUsable(), {}};
        if (const std::optional<ProjectInsights> insights = m_state.insights().insights(project)) {
            if (insights->file) {
                if (const auto next = insights->file->nextTask())
                    row.subtitle = next->text;
            }
            if (row.subtitle.isEmpty() && insights->description)
                row.subtitle = *insights->description;
        }
        rows.append(row);
    }
    rows.append({SidebarItem::ideas(), QStringLiteral("Ideas"), {}, false, {}});
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int SidebarModel::row(const SidebarItem &item) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).item == item)
            return i;
    }
    return -1;
}

Sidebar::Sidebar(AppState &state, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_search(new QLineEdit(this)),
      m_list(new QListView(this)),
      m_model(new SidebarModel(state, this)),
      m_reload(new CoalescedUpdate(this, [this] {
          m_model->reload();
          showSelection();
      }))
{
    setObjectName(QStringLiteral("sidebar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(QStringLiteral("Search projects"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SidebarDelegate(m_list));
    m_list->setUniformItemSizes(false);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAccessibleName(QStringLiteral("Projects"));
    auto *add = new QPushButton(symbolIcon(QStringLiteral("plus"), palette().color(QPalette::WindowText)),
                                QStringLiteral("Add Project Folder…"), this);
    add->setFlat(true);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    // The list, not the search field, takes the focus first: a blinking caret would wake
    // the application twice a second while nothing changes.
    setFocusProxy(m_list);
    m_list->setFocus();
    layout->addWidget(add);

    connect(add, &QPushButton::clicked, this, [this] { m_state.pickFolder(FolderPurpose::addProject()); });
    connect(m_search, &QLineEdit::textChanged, &m_state, &AppState::setSidebarSearch);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            m_state.setSelection(m_model->item(current.row()));
    });
    for (auto signal : {&AppState::sidebarSearchChanged, &AppState::sidebarStatusFilterChanged,
                        &AppState::selectionChanged})
        connect(&m_state, signal, m_reload, &CoalescedUpdate::request);
    connect(&m_state.library(), &ProjectLibrary::projectsChanged, m_reload, &CoalescedUpdate::request);
    connect(&m_state.library(), &ProjectLibrary::folderAvailabilityChanged, m_reload, &CoalescedUpdate::request);
    connect(&m_state.insights(), &InsightsStore::byPathChanged, m_reload, &CoalescedUpdate::request);
    showSelection();
}

void Sidebar::showSelection()
{
    const int row = m_state.selection() ? m_model->row(*m_state.selection()) : -1;
    const QModelIndex index = row >= 0 ? m_model->index(row) : QModelIndex();
    if (m_list->currentIndex() == index)
        return;
    const QSignalBlocker blocker(m_list->selectionModel());
    m_list->setCurrentIndex(index);
    if (!index.isValid())
        m_list->clearSelection();
    m_list->viewport()->update();
}

} // namespace quorvel
