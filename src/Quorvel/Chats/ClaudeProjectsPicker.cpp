/*
 * Offers the folders of Claude Code's history that no project covers, and adds the ticked ones as
 * projects. A search on a worker ends in loaded(), where offer() filters the folders and picks the
 * default ticks, and the model is reset with them. The ticks live in the model: row clicks, keys
 * and buttons change them there, and the model's signals bring showState(), which sets the texts
 * and visibility of the widgets from the model's counts. add() reads the ticks back in list order.
 * The sheet puts the picker in a dialog and closes when an add reports back.
 */
#include "Quorvel/Chats/ClaudeProjectsPicker.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/ProjectRow.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/HomeFolder.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

// The listed folders with their ticks and the texts their rows show.
class ClaudeProjectsModel : public QAbstractListModel {
public:
    enum Role { ShortPathRole = Qt::UserRole + 1, DetailsRole, PathRole };

    using QAbstractListModel::QAbstractListModel;

    // Takes new rows and ticks in one reset. The row texts are made here once, not at each paint,
    // so a row's age text stays as of `now` until the next reset. m_shortPaths and m_details run
    // parallel to m_folders and are read with the same row number, so the three must be filled
    // together.
    void reset(const QList<ClaudeProjectFolder> &folders, const QSet<QString> &selected, const QDateTime &now)
    {
        beginResetModel();
        m_folders = folders;
        m_selected = selected;
        m_shortPaths.clear();
        m_details.clear();
        const QTimeZone zone = QTimeZone::systemTimeZone();
        for (const ClaudeProjectFolder &folder : folders) {
            m_shortPaths.append(ClaudeProjectsPicker::shortPath(folder.path));
            m_details.append(ClaudeProjectsPicker::details(folder, now, zone));
        }
        endResetModel();
    }

    const QList<ClaudeProjectFolder> &folders() const { return m_folders; }
    const QSet<QString> &selected() const { return m_selected; }

    // Replaces all ticks with one signal for the whole list. An equal set sends none, and neither
    // does an empty list, which has no first and last row to name.
    void setSelected(const QSet<QString> &selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        if (!m_folders.isEmpty())
            emit dataChanged(index(0), index(int(m_folders.size()) - 1), {Qt::CheckStateRole});
    }

    // A path that isn't listed is ignored, which keeps the ticks a subset of the listed folders;
    // showState() compares the two counts and depends on that.
    void setChecked(const QString &path, bool checked)
    {
        const qsizetype row = rowOf(path);
        if (row < 0 || m_selected.contains(path) == checked)
            return;
        if (checked)
            m_selected.insert(path);
        else
            m_selected.remove(path);
        emit dataChanged(index(int(row)), index(int(row)), {Qt::CheckStateRole});
    }

    // The list is flat, so a valid parent has no rows.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_folders.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_folders.size())
            return {};
        const ClaudeProjectFolder &folder = m_folders[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            return folder.name();
        case Qt::CheckStateRole:
            return int(m_selected.contains(folder.path) ? Qt::Checked : Qt::Unchecked);
        case Qt::ToolTipRole:
            return plainToolTip(isolatedText(folder.path));
        case Qt::AccessibleTextRole:
            // The delegate paints three texts but the display role holds just the name, so a
            // screen reader gets all three here, joined by commas.
            return QStringList {folder.name(), m_shortPaths[index.row()], m_details[index.row()]}.join(
                QStringLiteral(", "));
        case ShortPathRole:
            return m_shortPaths[index.row()];
        case DetailsRole:
            return m_details[index.row()];
        case PathRole:
            return folder.path;
        default:
            return {};
        }
    }

    // Takes ticks and nothing else. Any value but Qt::Checked unticks, and the result is true even
    // when the tick already stood that way.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole || index.row() >= m_folders.size())
            return false;
        setChecked(m_folders[index.row()].path, value.toInt() == Qt::Checked);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Rows are not selectable, as the tick is the choice a row carries.
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
    }

private:
    qsizetype rowOf(const QString &path) const
    {
        for (qsizetype row = 0; row < m_folders.size(); ++row) {
            if (m_folders[row].path == path)
                return row;
        }
        return -1;
    }

    QList<ClaudeProjectFolder> m_folders;
    QSet<QString> m_selected;
    QStringList m_shortPaths;
    QStringList m_details;
};

namespace {

constexpr int claudeProjectsRowSideMargin = 12;
constexpr int claudeProjectsRowSpacing = 8;
constexpr int claudeProjectsLineSpacing = 2;

// The system's fixed-width font at the caption's size. It copies the pixel size, so roleFont() has
// to return a font sized in pixels; for one sized in points Qt gives -1.
QFont claudeProjectsMonospaceCaption(const QFont &base)
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(roleFont(FontRole::caption, base).pixelSize());
    return fixed;
}

// One row: the tick box, the folder's name over its short path, and the details at the
// trailing edge on the name's baseline; a hairline under every row but the last. A click
// anywhere on the row, or Space, toggles its tick.
class ClaudeProjectsRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The list is set to uniform item sizes and boxHeight() multiplies by the same constant, so
    // the height has to be equal for all rows.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {200, ClaudeProjectsPicker::rowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        const QPalette &palette = option.palette;
        // The painter is shared with the other rows, so the fonts and pens set below are undone at
        // the end.
        painter->save();

        const QFont nameFont = roleFont(FontRole::body, option.font);
        const QFont pathFont = claudeProjectsMonospaceCaption(option.font);
        const QFont detailsFont = roleFont(FontRole::caption, option.font);
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics pathMetrics(pathFont);
        const QFontMetrics detailsMetrics(detailsFont);

        const QRect row = option.rect;
        const int contentHeight = nameMetrics.height() + claudeProjectsLineSpacing + pathMetrics.height();
        // Centres the two text lines as one block: with a 20 pixel name line and a 16 pixel path
        // line the block is 38 high, which leaves 7 above it in a row of 52. With larger fonts the
        // max() keeps the block from starting above the row.
        const int top = row.top() + std::max(0, (row.height() - contentHeight) / 2);
        const int left = row.left() + claudeProjectsRowSideMargin;
        const int right = row.right() - claudeProjectsRowSideMargin;

        QStyleOptionButton box;
        box.initFrom(widget);
        const int boxWidth = style->pixelMetric(QStyle::PM_IndicatorWidth, &box, widget);
        const int boxHeight = style->pixelMetric(QStyle::PM_IndicatorHeight, &box, widget);
        box.rect = QRect(left, top + (nameMetrics.height() - boxHeight) / 2, boxWidth, boxHeight);
        // Assigned after initFrom(), which fills the state from the whole list widget; the box has
        // to show this row's tick and focus instead.
        box.state = QStyle::State_Enabled
            | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        if (option.state & QStyle::State_HasFocus)
            box.state |= QStyle::State_HasFocus;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
        const int textLeft = box.rect.right() + 1 + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &box, widget);

        const QString details = index.data(ClaudeProjectsModel::DetailsRole).toString();
        const int detailsWidth = detailsMetrics.horizontalAdvance(details);
        // Name and details share one baseline, so the smaller details text lines up with the name
        // rather than with its top edge.
        const int baseline = top + nameMetrics.ascent();
        const QColor secondary = secondaryTextColor(palette);
        painter->setFont(detailsFont);
        painter->setPen(secondary);
        // QRect::right() is the last pixel inside, hence the + 1. In a row 500 wide starting at 0,
        // `right` is 487 and the text ends before 488; details 100 wide start at 388.
        painter->drawText(QPoint(right + 1 - detailsWidth, baseline), details);

        // The details keep their full width and the name and path share what is left, so those two
        // are shortened in a narrow row. With `right` 487, details 100 wide and textLeft 34, the
        // column is 488 - 100 - 8 - 34 = 346. The max() stops a negative width.
        const int columnWidth = std::max(0, right + 1 - detailsWidth - claudeProjectsRowSpacing - textLeft);
        painter->setFont(nameFont);
        painter->setPen(palette.color(QPalette::Text));
        painter->drawText(QPoint(textLeft, baseline),
            elidedIsolatedText(index.data(Qt::DisplayRole).toString(), nameMetrics, columnWidth));
        painter->setFont(pathFont);
        painter->setPen(secondary);
        const int pathBaseline = top + nameMetrics.height() + claudeProjectsLineSpacing + pathMetrics.ascent();
        // Shortened in the middle, so that both the start of the path and the folder's own name
        // stay readable.
        painter->drawText(QPoint(textLeft, pathBaseline),
            pathMetrics.elidedText(isolatedText(index.data(ClaudeProjectsModel::ShortPathRole).toString()),
                Qt::ElideMiddle, columnWidth));

        if (index.row() + 1 < index.model()->rowCount()) {
            painter->setPen(QPen(separatorColor(palette), 1));
            painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
        }
        painter->restore();
    }

    // Toggles on the release of the left button or on a key press, and writes through the model,
    // whose signal updates both the row and the picker's counts. A true result marks the event as
    // handled.
    bool editorEvent(
        QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override
    {
        bool toggle = false;
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // The pointer must still be inside the row, so pressing, dragging off and letting go
            // leaves the tick alone.
            toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The press is taken but changes nothing; the toggle waits for the release. A double
            // click has two releases, so it toggles twice and ends where it began.
            return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
            // Other keys are left to the list.
            if (!toggle)
                return false;
            break;
        }
        default:
            return false;
        }
        if (toggle) {
            const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        return true;
    }
};

// The rounded box behind the rows.
class ClaudeProjectsBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { paintCardBackground(this, quaternaryColor(palette()), 12); }
};

// A flat button that looks like a link. It is not an auto-default button, because inside a QDialog
// Enter could otherwise press it.
QPushButton *claudeProjectsLinkButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; padding: 2px 0px; }"
                                         "QPushButton:disabled { color: palette(mid); }"));
    return button;
}

} // namespace

// Builds and connects the widgets without searching: the first showEvent() does that, so
// setFinder() can still be called after construction. Members are initialised in the order the
// header declares them, so m_content must stay declared before the widgets it parents, and m_box
// before m_list.
ClaudeProjectsPicker::ClaudeProjectsPicker(AppState &state, std::function<void(int)> onAdded,
    std::function<void(int)> onLoaded, bool hidesWhenEmpty, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_onAdded(std::move(onAdded))
    , m_onLoaded(std::move(onLoaded))
    , m_hidesWhenEmpty(hidesWhenEmpty)
    , m_model(new ClaudeProjectsModel(this))
    , m_spinner(new Spinner(this))
    , m_empty(plainLabel(emptyText(0), this))
    , m_content(new QWidget(this))
    , m_header(plainLabel(QString(), m_content))
    , m_selectAll(claudeProjectsLinkButton(QStringLiteral("Select All"), m_content))
    , m_selectNone(claudeProjectsLinkButton(QStringLiteral("Select None"), m_content))
    , m_box(new ClaudeProjectsBox(m_content))
    , m_list(new QListView(m_box))
    , m_add(new QPushButton(m_content))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_spinner->setDiameter(16);
    layout->addWidget(m_spinner, 0, Qt::AlignLeft);
    m_empty->setWordWrap(true);
    layout->addWidget(m_empty);
    layout->addWidget(m_content);

    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(12);
    applyFont(m_header, FontRole::callout);
    headerRow->addWidget(m_header);
    headerRow->addStretch(1);
    headerRow->addWidget(m_selectAll);
    headerRow->addWidget(m_selectNone);
    content->addLayout(headerRow);

    auto *boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_list->setObjectName(QStringLiteral("claudeProjectsList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ClaudeProjectsRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    // The view's own selection is off, since ticks replace it; the focused row is still marked, on
    // its tick box.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMouseTracking(true);
    // Both the viewport and the list leave their background unpainted, so the rounded box behind
    // them shows through.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setAccessibleName(QStringLiteral("Folders"));
    boxLayout->addWidget(m_list);
    content->addWidget(m_box);

    auto *addRow = new QHBoxLayout;
    addRow->addStretch(1);
    m_add->setAutoDefault(false);
    addRow->addWidget(m_add);
    content->addLayout(addRow);

    connect(m_selectAll, &QPushButton::clicked, this, &ClaudeProjectsPicker::selectAll);
    connect(m_selectNone, &QPushButton::clicked, this, &ClaudeProjectsPicker::selectNone);
    connect(m_add, &QPushButton::clicked, this, &ClaudeProjectsPicker::add);
    // These two signals are how a change of ticks or rows reaches the header and buttons, so the
    // methods that change the model don't call showState() themselves.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ClaudeProjectsPicker::showState);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ClaudeProjectsPicker::showState);

    m_load = new LoadCoalescer<Found>(
        [this] {
            // The worker gets its own copy of the finder, so a later setFinder() doesn't touch a
            // running search. What a caller's finder returns is offered as it is, with nothing
            // counted as temporary.
            if (Finder finder = m_finder)
                return QtConcurrent::run(&m_state.workers(), [finder] { return Found {finder(), {}}; });
            // Folders in temporary places are left out on purpose; they are counted, so that
            // an empty list can say why.
            return QtConcurrent::run(&m_state.workers(), [history = &m_state.claudeHistory(), home = homeFolder()] {
                // Built entirely on the worker and handed over as a value. Each folder is moved
                // into one of the two lists, and both keep the order of the search.
                Found found;
                for (ClaudeProjectFolder &folder : history->projectFolders(home, {})) {
                    if (ClaudeHistory::isTemporary(folder.path, ClaudeHistory::temporaryFolders()))
                        found.temporary.append(std::move(folder));
                    else
                        found.folders.append(std::move(folder));
                }
                return found;
            });
        },
        [this](const Found &found) { loaded(found); }, this);

    // Once the list has loaded, a change in the number of projects loads it again.
    connect(&m_state.library(), &ProjectLibrary::projectsChanged, this, [this] {
        if (m_loadedProjectCount && *m_loadedProjectCount != m_state.library().projects().size())
            load();
    });

    restyle();
    // No model signal has come yet, so the first state is set by hand: the spinner alone, as
    // m_folders is still empty.
    showState();
}

ClaudeProjectsPicker::~ClaudeProjectsPicker() = default;

void ClaudeProjectsPicker::setFinder(Finder finder)
{
    m_finder = std::move(finder);
}

QSet<QString> ClaudeProjectsPicker::selected() const
{
    return m_model->selected();
}

void ClaudeProjectsPicker::setChecked(const QString &path, bool checked)
{
    m_model->setChecked(path, checked);
}

// Collects the paths first and sets them together, so the list sends one change signal instead of
// one for each folder.
void ClaudeProjectsPicker::selectAll()
{
    QSet<QString> all;
    for (const ClaudeProjectFolder &folder : m_model->folders())
        all.insert(folder.path);
    m_model->setSelected(all);
}

void ClaudeProjectsPicker::selectNone()
{
    m_model->setSelected({});
}

bool ClaudeProjectsPicker::isLoading() const
{
    return m_load->isLoading();
}

// Walks the listed folders rather than the set of ticks, because a QSet has no fixed order. The
// number reported is what addProjects() returns, not the number of ticks. The callback comes last,
// since it may close the dialog that holds this picker.
void ClaudeProjectsPicker::add()
{
    QStringList paths;
    for (const ClaudeProjectFolder &folder : m_model->folders()) {
        if (m_model->selected().contains(folder.path))
            paths.append(folder.path);
    }
    const qsizetype added = m_state.addProjects(paths);
    if (m_onAdded)
        m_onAdded(int(added));
}

// Searches on the first showing; on later ones the count is already noted, and the rows and ticks
// stay as they were.
void ClaudeProjectsPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loadedProjectCount)
        load();
}

// The calls in restyle() style child widgets and not this one, so they don't lead back here.
void ClaudeProjectsPicker::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

// Notes the project count before the search starts, not when it ends. If it was 3 and a project is
// added during the search, projectsChanged finds 4 and asks for another load.
void ClaudeProjectsPicker::load()
{
    m_loadedProjectCount = m_state.library().projects().size();
    m_load->requestFresh();
}

void ClaudeProjectsPicker::loaded(const Found &found)
{
    // The projects of this moment, after the search: one added meanwhile is left out.
    const Offer offered = offer(found.folders, m_state.library().projects(), m_state.now());
    // A temporary folder a project already holds was not left out by the list.
    const qsizetype temporary = offer(found.temporary, m_state.library().projects(), m_state.now()).folders.size();
    m_empty->setText(emptyText(temporary));
    // Must be set before the model is reset: the reset's signal runs showState() at once, which
    // takes an empty m_folders to mean that nothing has loaded and would keep the spinner.
    m_folders = offered.folders;
    m_model->reset(offered.folders, offered.selected, m_state.now());
    if (m_onLoaded)
        m_onLoaded(int(offered.folders.size()));
}

// Sets every changing part from the model's counts and m_folders, so it can run at any time and in
// any state. With 5 folders listed and 2 ticked the header reads "2 of 5 selected", both links are
// enabled and the button says "Add 2 Projects".
void ClaudeProjectsPicker::showState()
{
    const qsizetype listed = m_model->folders().size();
    const qsizetype ticked = m_model->selected().size();
    // m_folders stays set after the first load, so during a later one the old rows remain in view
    // instead of the spinner.
    m_spinner->setVisible(!m_folders);
    m_empty->setVisible(m_folders && listed == 0 && !m_hidesWhenEmpty);
    m_content->setVisible(m_folders && listed > 0);

    m_header->setText(headerText(ticked, listed));
    // Equal counts mean that all are ticked, because the ticks are a subset of the rows.
    m_selectAll->setEnabled(ticked != listed);
    m_selectNone->setEnabled(ticked > 0);
    m_add->setText(addButtonText(ticked));
    m_add->setEnabled(ticked > 0);
    m_box->setFixedHeight(boxHeight(listed));
}

void ClaudeProjectsPicker::restyle()
{
    makeSecondary(m_empty);
    makeSecondary(m_header);
    // The bordered prominent look at the large size, with 4 more points each side.
    m_add->setStyleSheet(QStringLiteral("QPushButton { background-color: palette(highlight); color: "
                                        "palette(highlighted-text); border: none; border-radius: 7px; "
                                        "padding: 7px 18px; font-size: 14px; }"
                                        "QPushButton:disabled { background-color: palette(midlight); color: "
                                        "palette(mid); }"));
}

// Works in two passes, since the ticks depend on which folders remain. With a project at /a and
// /a/x, /b and /b/c all used today, /a/x is dropped as covered; /b and /b/c are offered, but just
// /b/c is ticked, because /b holds it. Ticking both would suggest projects that overlap.
ClaudeProjectsPicker::Offer ClaudeProjectsPicker::offer(
    const QList<ClaudeProjectFolder> &found, const QList<Project> &projects, const QDateTime &now)
{
    Offer result;
    for (const ClaudeProjectFolder &folder : found) {
        const bool covered = std::any_of(projects.begin(), projects.end(), [&](const Project &project) {
            return project.folderContaining(folder.path) || project.overlaps(folder.path);
        });
        if (!covered)
            result.folders.append(folder);
    }
    // 2592000 seconds are 30 days. The comparison below is strict on the recent side: a folder
    // last used exactly at this moment is not ticked.
    const QDateTime since = now.addSecs(-recentSeconds);
    for (const ClaudeProjectFolder &folder : std::as_const(result.folders)) {
        if (folder.lastUsed <= since)
            continue;
        // The scan covers the folder itself too, so it relies on isPath() being false for two
        // equal paths; otherwise nothing would be ticked by default.
        const bool holdsAnother = std::any_of(result.folders.begin(), result.folders.end(),
            [&](const ClaudeProjectFolder &other) { return Project::isPath(other.path, folder.path); });
        if (!holdsAnother)
            result.selected.insert(folder.path);
    }
    return result;
}

QString ClaudeProjectsPicker::shortPath(const QString &path)
{
    return abbreviatedPath(path);
}

QString ClaudeProjectsPicker::details(
    const ClaudeProjectFolder &folder, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    // Exactly 1 takes the singular, so a count of 0 reads "0 chats".
    const QString chats
        = folder.sessionCount == 1 ? QStringLiteral("1 chat") : QStringLiteral("%1 chats").arg(folder.sessionCount);
    return chats + QStringLiteral(" · ") + relativeDate(folder.lastUsed, now, zone, locale);
}

QString ClaudeProjectsPicker::headerText(qsizetype selected, qsizetype listed)
{
    return QStringLiteral("%1 of %2 selected").arg(selected).arg(listed);
}

// With nothing ticked this gives "Add 0 Projects", which showState() puts on a disabled button.
QString ClaudeProjectsPicker::addButtonText(qsizetype selected)
{
    return selected == 1 ? QStringLiteral("Add 1 Project") : QStringLiteral("Add %1 Projects").arg(selected);
}

// The constructor passes 0 before any search has run; loaded() then sets the text with the real
// count, leaving out temporary folders that a project covers.
QString ClaudeProjectsPicker::emptyText(qsizetype temporary)
{
    const QString none = QStringLiteral("No other folders found in your Claude Code history.");
    if (temporary == 0)
        return none;
    if (temporary == 1)
        return none + QStringLiteral(" 1 folder was left out because it is in a temporary folder.");
    return none + QStringLiteral(" %1 folders were left out because they are in temporary folders.").arg(temporary);
}

// Five rows give 260, while six would need 312 and are held at 300, from where the list scrolls.
// The minimum is taken in qsizetype, before the narrowing to int, so a long list can't overflow
// it.
int ClaudeProjectsPicker::boxHeight(qsizetype rows)
{
    return int(std::min<qsizetype>(rows * rowHeight, boxMaximumHeight));
}

// The picker gets no onLoaded callback, and hidesWhenEmpty is false, so a sheet with nothing to
// offer still says why.
ClaudeProjectsSheet::ClaudeProjectsSheet(AppState &state, QWidget *parent)
    : QDialog(parent)
    ,
    // An add closes the sheet, however many folders were added.
    m_picker(new ClaudeProjectsPicker(
        state, [this](int) { accept(); }, {}, false, this))
    , m_chooseFolder(claudeProjectsLinkButton(QStringLiteral("Choose a Folder Instead…"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Add Projects from Claude Code"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(560);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    // Ties the dialog to its layout's size, so it grows or shrinks when the rows or the empty text
    // replace the spinner.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    QLabel *title = plainLabel(QStringLiteral("Add Projects from Claude Code"), this);
    QFont titleFont = roleFont(FontRole::title2, title->font());
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    titles->addWidget(title);
    QLabel *sentence = plainLabel(QStringLiteral("Folders you’ve used Claude Code in that aren’t in Quorvel yet. "
                                                 "Quorvel only remembers where they are."),
        this);
    sentence->setWordWrap(true);
    makeSecondary(sentence);
    titles->addWidget(sentence);
    layout->addLayout(titles);

    layout->addWidget(m_picker);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_chooseFolder);
    buttons->addStretch(1);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // The list's width within the sheet, so that the wrapped sentence has its height.
    const int inner = 560 - 48;
    // 560 less the layout's margin of 24 on each side leaves 512; the sheet's width, the margins
    // and this number have to change together.
    m_picker->setFixedWidth(inner);
    sentence->setFixedWidth(inner);

    // QDialog itself turns Escape into reject().
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Closes the sheet first: reject() emits finished, so the state's flag is already cleared when
    // the folder is asked for.
    connect(m_chooseFolder, &QPushButton::clicked, this, [this, &state] {
        reject();
        state.pickFolder(FolderPurpose::addProject());
    });
    // accept() and reject() both end in finished, so this one connection covers an add, Cancel,
    // Escape and the folder button. With the state as context, the connection ends if the state is
    // destroyed first.
    connect(this, &QDialog::finished, &state, [&state] { state.setShowsClaudeProjects(false); });
}

} // namespace quorvel
