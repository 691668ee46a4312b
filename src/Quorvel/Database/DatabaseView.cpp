/*
 * Searches a project folder for database schemas in the background and shows the result as a table
 * list beside a diagram or one table's detail. The first show starts the search; showSchemas
 * receives each result, stores it and picks the progress, empty or schema page. The chosen source
 * and table are kept by name, so they survive a new result, while m_shown holds a copy of the
 * source on screen to tell whether anything changed. After a change the order is applySchema, then
 * the picker, the selection and the detail, because each step reads what the earlier ones set.
 */
#include "Quorvel/Database/DatabaseView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Database/TableDetail.h"
#include "Quorvel/Diagrams/MermaidPicture.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/SegmentedPicker.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/MarkdownView/DividerLine.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Database/DatabaseSchemas.h"
#include "QuorvelCore/Text/LocalizedSearch.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

using RowKind = DatabaseView::RowKind;

// The table pane is held between the minimum and the maximum; the ideal width serves as the
// splitter's starting size and as the width the delegate reports.
constexpr int databaseViewListMinimum = 180;
constexpr int databaseViewListIdeal = 230;
constexpr int databaseViewListMaximum = 360;
constexpr int databaseViewDetailMinimum = 320;
constexpr int databaseViewRowMargin = 10;
constexpr int databaseViewIconSize = 16;

QFont databaseViewHeadingFont(const QFont &base)
{
    QFont font = roleFont(FontRole::caption, base);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

// The rows of the table list: "All Tables", the "Tables" heading, then the listed tables
// with their column counts and files, copied so that the list never points into a schema
// that a search has replaced.
class DatabaseTableListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    struct Row {
        QString name;
        int columns = 0;
        QString file;
    };

    // A model reset also drops the view's selection and current row, so whoever replaces the rows
    // has to mark the choice again afterwards.
    void setRows(QList<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

    // The row of the table of exactly this name; -1 when none is listed.
    int rowOf(const QString &name) const
    {
        // Two fixed rows stand before the tables, so the table at index 0 is row 2. If a name
        // occurs twice, the first one is found.
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].name == name)
                return int(i) + 2;
        }
        return -1;
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // The two fixed rows remain when no table is listed, so the count is at least 2. A valid
        // parent has no children, as the list is flat.
        return parent.isValid() ? 0 : int(m_rows.size()) + 2;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Without flags the heading can be neither clicked nor reached by keyboard, which lets the
        // selection handler treat a selected row that is no table as "All Tables".
        if (kindAt(index.row()) == RowKind::heading)
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const RowKind kind = kindAt(index.row());
        if (role == DatabaseView::rowKindRole)
            return int(kind);
        if (kind == RowKind::allTables) {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return DatabaseView::tr("All Tables");
            return {};
        }
        if (kind == RowKind::heading) {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return DatabaseView::tr("Tables");
            return {};
        }
        // Rows 0 and 1 have returned above, so the index cannot go below zero here: row 2 reads
        // m_rows[0].
        const Row &row = m_rows[index.row() - 2];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return row.name;
        case Qt::ToolTipRole:
            return plainToolTip(row.file);
        case Qt::AccessibleDescriptionRole:
            return DatabaseView::tr("%1 columns").arg(row.columns);
        case DatabaseView::columnCountRole:
            return row.columns;
        default:
            return {};
        }
    }

private:
    // The kind follows from the position alone; rowOf, rowCount and data rely on the same offset
    // of two, so another fixed row would have to change all of them.
    static RowKind kindAt(int row)
    {
        return row == 0 ? RowKind::allTables : row == 1 ? RowKind::heading : RowKind::table;
    }

    QList<Row> m_rows;
};

// The sentences about files and folders that could not be read or were read around a
// mistake, each in orange beside a warning symbol and selectable, the first few of them and
// then how many more; hidden while there are none.
class DatabaseProblemList : public QWidget {
public:
    // Seven problems give five sentences and a sixth line that counts the other 2.
    static constexpr int shown = 5;

    explicit DatabaseProblemList(QWidget *parent)
        : QWidget(parent)
        , m_layout(new QVBoxLayout(this))
    {
        setObjectName(QStringLiteral("databaseProblems"));
        m_layout->setContentsMargins(16, 8, 16, 8);
        m_layout->setSpacing(4);
        hide();
    }

    void setProblems(const QStringList &problems)
    {
        // An unchanged list keeps its labels, and with them any text the user has selected there.
        if (problems == m_problems)
            return;
        m_problems = problems;
        // Deleting a row deletes its symbol and text labels as well, so m_labels must be emptied
        // along with m_rows or recolour would touch labels that are gone.
        for (QWidget *row : std::as_const(m_rows))
            delete row;
        m_rows.clear();
        m_labels.clear();
        QStringList lines = problems.mid(0, shown);
        if (problems.size() > shown)
            lines.append(DatabaseView::tr("%n more files or folders have problems.", nullptr, int(problems.size() - shown)));
        for (const QString &line : std::as_const(lines)) {
            auto *row = new QWidget(this);
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(6);
            auto *symbol = new QLabel(row);
            layout->addWidget(symbol, 0, Qt::AlignTop);
            QLabel *text = plainLabel(line, row);
            text->setObjectName(QStringLiteral("databaseProblem"));
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            layout->addWidget(text, 1);
            m_layout->addWidget(row);
            m_rows.append(row);
            m_labels.append(std::pair<QLabel *, QLabel *>(symbol, text));
        }
        // New labels have no colour or symbol until this runs.
        recolour();
        setVisible(!problems.isEmpty());
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            recolour();
    }

private:
    // The symbol is a pixmap with its colour drawn in, so it has to be made again for a new
    // palette, not just the text colour.
    void recolour()
    {
        const QColor orange = namedColor(NamedColor::orange, palette());
        for (const auto &[symbol, text] : std::as_const(m_labels)) {
            setSymbolPixmap(symbol, QStringLiteral("exclamationmark.triangle"), orange);
            setTextColor(text, orange);
        }
    }

    QVBoxLayout *m_layout;
    QStringList m_problems;
    QList<QWidget *> m_rows;
    QList<std::pair<QLabel *, QLabel *>> m_labels;
};

namespace {

// Paints the list's rows as a sidebar does: "All Tables" with its symbol, the heading in
// small secondary letters, a table's name shortened in the middle with its column count at
// the trailing edge.
class DatabaseTableListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // One height for every row, so that the list lays out without asking each.
        const QFontMetrics body(roleFont(FontRole::body, option.font));
        // With a body font 18 high the row is 28; with one 12 high the icon's 16 decides and the
        // row is 26.
        return QSize(databaseViewListIdeal, std::max(body.height(), databaseViewIconSize) + 10);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto kind = RowKind(index.data(DatabaseView::rowKindRole).toInt());
        const QPalette &palette = option.palette;
        const Looks &looks = looksFor(option.font, palette);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // The style draws the selection and hover background, with text and icon emptied because
        // they are painted below in this delegate's own layout. The heading cannot be selected and
        // gets no such background.
        if (kind != RowKind::heading) {
            QStyleOptionViewItem background = option;
            initStyleOption(&background, index);
            background.text.clear();
            background.icon = QIcon();
            const QWidget *widget = option.widget;
            QStyle *style = widget ? widget->style() : nullptr;
            if (style)
                style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
        }
        const QRect area = option.rect.adjusted(databaseViewRowMargin, 0, -databaseViewRowMargin, 0);
        const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QString title = index.data(Qt::DisplayRole).toString();
        painter->save();
        switch (kind) {
        case RowKind::heading:
            painter->setFont(looks.heading);
            painter->setPen(looks.secondary);
            painter->drawText(area.adjusted(0, 4, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
            break;
        case RowKind::allTables: {
            const QRect icon(area.left(), area.top() + (area.height() - databaseViewIconSize) / 2, databaseViewIconSize,
                databaseViewIconSize);
            (selected ? looks.selectedIcon : looks.icon).paint(painter, icon);
            painter->setFont(looks.body);
            painter->setPen(text);
            painter->drawText(
                area.adjusted(databaseViewIconSize + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
            break;
        }
        case RowKind::table: {
            const QString count = QString::number(index.data(DatabaseView::columnCountRole).toInt());
            painter->setFont(looks.caption);
            painter->setPen(selected ? text : looks.secondary);
            painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, count);
            // The count is placed first and the name gets what remains: in an area 200 wide, a
            // count 12 wide and the gap of 8 leave 180 for the name, which is cut in the middle to
            // fit.
            const QRect nameArea = area.adjusted(0, 0, -(looks.captionMetrics.horizontalAdvance(count) + 8), 0);
            painter->setFont(looks.body);
            painter->setPen(text);
            painter->drawText(nameArea, Qt::AlignLeft | Qt::AlignVCenter,
                looks.bodyMetrics.elidedText(lineBreaksAsSpaces(title), Qt::ElideMiddle, nameArea.width()));
            break;
        }
        }
        painter->restore();
    }

private:
    // The fonts, colours and symbol of the rows, worked out once per font and palette rather
    // than for every row painted.
    struct Looks {
        QFont base;
        // The palette's cache key stands for the whole palette, which makes the check in looksFor
        // a comparison of two numbers.
        qint64 palette = 0;
        QFont body;
        QFont caption;
        QFont heading;
        // QFontMetrics has no default constructor, so the members need a font to start from;
        // looksFor replaces both before they are used.
        QFontMetrics bodyMetrics {QFont()};
        QFontMetrics captionMetrics {QFont()};
        QColor secondary;
        QIcon icon;
        QIcon selectedIcon;
    };

    const Looks &looksFor(const QFont &font, const QPalette &palette) const
    {
        // One set of looks is kept. The reference returned stays good until a call with another
        // font or palette replaces the set, so a caller should not hold it beyond one paint.
        if (m_looks && m_looks->base == font && m_looks->palette == palette.cacheKey())
            return *m_looks;
        Looks looks;
        looks.base = font;
        looks.palette = palette.cacheKey();
        looks.body = roleFont(FontRole::body, font);
        looks.caption = roleFont(FontRole::caption, font);
        looks.heading = databaseViewHeadingFont(font);
        looks.bodyMetrics = QFontMetrics(looks.body);
        looks.captionMetrics = QFontMetrics(looks.caption);
        looks.secondary = secondaryTextColor(palette);
        looks.icon = symbolIcon(QStringLiteral("square.grid.3x3"), palette.color(QPalette::Link));
        looks.selectedIcon = symbolIcon(QStringLiteral("square.grid.3x3"), palette.color(QPalette::HighlightedText));
        m_looks = std::move(looks);
        return *m_looks;
    }

    // Mutable because paint is const but has to fill the cache.
    mutable std::optional<Looks> m_looks;
};

} // namespace

// Builds the three pages and the search machinery but starts no search; showEvent does that. The
// progress page stays in front until the first result arrives.
DatabaseView::DatabaseView(AppState &state, const Project &, const ProjectFolder &folder, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_folder(folder)
    , m_find([](const QString &path, const std::atomic<bool> *stop) { return DatabaseSchemas::search(path, stop); })
    , m_stop(std::make_shared<std::atomic<bool>>(false))
{
    m_pages = new QStackedLayout(this);

    m_progressPage = new QWidget(this);
    auto *progressLayout = new QVBoxLayout(m_progressPage);
    progressLayout->addWidget(new Spinner(m_progressPage), 0, Qt::AlignCenter);
    m_pages->addWidget(m_progressPage);

    m_emptyPage = new UnavailablePage(QStringLiteral("cylinder.split.1x2"), tr("No database found"),
        tr("Quorvel looks for .sql files that create tables (such as schema.sql and migrations), Prisma schemas, "
           "and Entity Framework model snapshots."),
        this);
    m_emptyPage->setObjectName(QStringLiteral("databaseEmpty"));
    // The problems stand right under the placeholder's sentence, in a centred column of
    // readable width.
    m_emptyPage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_emptyHolder = new QWidget(this);
    auto *emptyColumn = new QVBoxLayout(m_emptyHolder);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(m_emptyPage);
    m_emptyProblems = new DatabaseProblemList(m_emptyHolder);
    m_emptyProblems->setMaximumWidth(640);
    auto *problemsRow = new QHBoxLayout;
    // The stretches of 1, 4 and 1 give the problems two thirds of the width until the maximum is
    // reached: 600 gives 400, while 1200 would give 800 and is held to 640.
    problemsRow->addStretch(1);
    problemsRow->addWidget(m_emptyProblems, 4);
    problemsRow->addStretch(1);
    emptyColumn->addLayout(problemsRow);
    emptyColumn->addStretch(1);
    m_pages->addWidget(m_emptyHolder);

    m_schemaPage = makeSchemaPage();
    m_pages->addWidget(m_schemaPage);
    m_pages->setCurrentWidget(m_progressPage);

    // The search's key is the folder and the refresh generation; the folder is the page's
    // own (another folder gets another page), so a raised generation asks for one more
    // search, which follows the running one and comes no sooner than the spacing after it
    // began. Only the last search started delivers.
    m_searches = new LoadCoalescer<DatabaseSchemas::Found>(
        [this] {
            ++m_searchesStarted;
            // The worker gets copies of the search function and the path and its own share of the
            // stop flag, not this widget, so it can finish after the view has been destroyed.
            return QtConcurrent::run(&async::discoveryPool(),
                [find = m_find, path = m_folder.path, stop = m_stop] { return find(path, stop.get()); });
        },
        [this](const DatabaseSchemas::Found &found) { showSchemas(found); }, this);
    m_searches->setSpacing(searchSpacing);
    // A refresh before the view has first been shown is ignored, since the first show asks for a
    // fresh search anyway.
    connect(&m_state, &AppState::refreshGenerationChanged, this, [this] {
        if (m_started)
            m_searches->request();
    });
    connect(&m_state, &AppState::diagramsFitWidthChanged, this, &DatabaseView::applyFitsWidth);
}

DatabaseView::~DatabaseView()
{
    // The search running now (on the discovery pool, holding its own share of the flag)
    // stops at its next look; its result reaches nobody.
    m_stop->store(true);
}

// A name that no source carries falls back to the first source, so the result is null just for an
// empty list. The pointer leads into the list passed in and is good only as long as that list is
// kept unchanged.
const DatabaseSchema *DatabaseView::currentSchema(
    const QList<DatabaseSchema> &schemas, const std::optional<QString> &schemaName)
{
    if (schemas.isEmpty())
        return nullptr;
    if (schemaName) {
        for (const DatabaseSchema &schema : schemas) {
            if (schema.name == *schemaName)
                return &schema;
        }
    }
    return &schemas.first();
}

// Singular and plural are chosen separately for the two counts: one table and three links end in
// "1 table · 3 links".
QString DatabaseView::summary(const DatabaseSchema &schema, qsizetype linkCount)
{
    const qsizetype tables = schema.tables.size();
    return DatabaseSchema::rawValue(schema.kind) + QStringLiteral(" · ") + QString::number(tables)
        + (tables == 1 ? tr(" table") : tr(" tables")) + QStringLiteral(" · ") + QString::number(linkCount)
        + (linkCount == 1 ? tr(" link") : tr(" links"));
}

// Returns positions in the given list, in its order, so the caller must look them up in that same
// list. The search is trimmed first, so one of nothing but spaces lists every table.
QList<qsizetype> DatabaseView::filteredTables(const QList<DatabaseSchema::Table> &tables, const QString &search)
{
    QList<qsizetype> listed;
    listed.reserve(tables.size());
    const QString query = trimmed(search);
    if (query.isEmpty()) {
        for (qsizetype i = 0; i < tables.size(); ++i)
            listed.append(i);
        return listed;
    }
    const LocalizedSearch finder(query);
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (finder.foundIn(tables[i].name))
            listed.append(i);
    }
    return listed;
}

// Null before the first result and when a search found no source. The pointer leads into
// m_schemas, so it must not be kept across showSchemas, which replaces that list.
const DatabaseSchema *DatabaseView::schema() const
{
    return m_schemas ? currentSchema(*m_schemas, m_schemaName) : nullptr;
}

QWidget *DatabaseView::makeSchemaPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader(page));
    layout->addWidget(new DividerLine(page));
    m_schemaProblems = new DatabaseProblemList(page);
    layout->addWidget(m_schemaProblems);

    m_splitter = new QSplitter(Qt::Horizontal, page);
    m_splitter->setObjectName(QStringLiteral("databaseSplit"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(makeTablePane(m_splitter));
    m_splitter->addWidget(makeDetailPane(m_splitter));
    m_splitter->setStretchFactor(0, 0);
    // With a stretch of 0 for the list and 1 for the detail, a growing window gives its extra
    // width to the detail.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({databaseViewListIdeal, 10'000});
    layout->addWidget(m_splitter, 1);
    return page;
}

QWidget *DatabaseView::makeHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);

    m_sourceName = new ElidedLabel(Qt::ElideMiddle, header);
    m_sourceName->setObjectName(QStringLiteral("databaseSourceName"));
    // Its whole width while there is room, shortened only when the header runs out of it.
    m_sourceName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(m_sourceName, 0);

    m_sourcePicker = new QComboBox(header);
    m_sourcePicker->setObjectName(QStringLiteral("databaseSourcePicker"));
    m_sourcePicker->setAccessibleName(tr("Database"));
    m_sourcePicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so updating
    // the picker in code does not choose a source. The entries are added in the order of
    // m_schemas, which is why the index can be used on that list.
    connect(m_sourcePicker, &QComboBox::activated, this, [this](int index) {
        if (m_schemas && index >= 0 && index < m_schemas->size())
            chooseSchema((*m_schemas)[index].name);
    });
    row->addWidget(m_sourcePicker, 0);

    m_summary = new QLabel(header);
    m_summary->setObjectName(QStringLiteral("databaseSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    makeSecondary(m_summary);
    row->addWidget(m_summary, 0);
    // Pushes the size picker to the trailing edge and takes up the slack, whichever of the source
    // name and picker is visible.
    row->addStretch(1);

    m_sizePicker = new SegmentedPicker({tr("Fit Width"), tr("Actual Size")}, header);
    m_sizePicker->setObjectName(QStringLiteral("databaseSize"));
    m_sizePicker->setAccessibleName(tr("Size"));
    // Set before the connection is made, so reading the state at the start does not write it back.
    m_sizePicker->setCurrentIndex(m_state.diagramsFitWidth() ? 0 : 1);
    connect(m_sizePicker, &SegmentedPicker::currentIndexChanged, this,
        [this](int index) { m_state.setDiagramsFitWidth(index == 0); });
    row->addWidget(m_sizePicker, 0);
    return header;
}

QWidget *DatabaseView::makeTablePane(QWidget *parent)
{
    auto *pane = new QWidget(parent);
    pane->setMinimumWidth(databaseViewListMinimum);
    pane->setMaximumWidth(databaseViewListMaximum);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *filterRow = new QVBoxLayout;
    filterRow->setContentsMargins(8, 8, 8, 8);
    m_filter = new QLineEdit(pane);
    m_filter->setObjectName(QStringLiteral("databaseFilter"));
    m_filter->setPlaceholderText(tr("Find a table"));
    m_filter->setAccessibleName(tr("Find a table"));
    m_filter->setClearButtonEnabled(true);
    connect(m_filter, &QLineEdit::textChanged, this, &DatabaseView::setSearch);
    filterRow->addWidget(m_filter);
    column->addLayout(filterRow);

    m_list = new QListView(pane);
    m_list->setObjectName(QStringLiteral("databaseTables"));
    m_list->setAccessibleName(tr("Tables"));
    m_list->setFrameShape(QFrame::NoFrame);
    // This holds because the delegate reports one height for all rows; a row with a height of its
    // own would be laid out wrongly.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_model = new DatabaseTableListModel(m_list);
    // The model has to be in place before the selection signal is connected below, because
    // setModel gives the view a new selection model.
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DatabaseTableListDelegate(m_list));
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // updateList and updateSelection set this flag while they change the list, so that their
        // own changes are not taken for the user's choice.
        if (m_updatingSelection)
            return;
        const QModelIndexList rows = m_list->selectionModel()->selectedRows();
        if (rows.isEmpty()) {
            // Nothing is chosen by leaving a row: the list shows the choice again.
            updateSelection();
            return;
        }
        const QModelIndex row = rows.first();
        // The heading is not selectable, so a selected row that is not a table is "All Tables",
        // which is stored as no table.
        if (RowKind(row.data(rowKindRole).toInt()) == RowKind::table)
            chooseTable(row.data(Qt::DisplayRole).toString());
        else
            chooseTable(std::nullopt);
    });
    column->addWidget(m_list, 1);
    return pane;
}

QWidget *DatabaseView::makeDetailPane(QWidget *parent)
{
    m_scroll = new QScrollArea(parent);
    m_scroll->setObjectName(QStringLiteral("databaseDetail"));
    m_scroll->setMinimumWidth(databaseViewDetailMinimum);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, and with the horizontal bar turned off the
    // column has to fit in it; just its height scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *content = new QWidget(m_scroll);
    m_detailColumn = new QVBoxLayout(content);
    m_detailColumn->setContentsMargins(20, 20, 20, 20);
    m_detailColumn->setSpacing(16);

    m_overview = new QWidget(content);
    m_overview->setObjectName(QStringLiteral("databaseOverview"));
    auto *overview = new QVBoxLayout(m_overview);
    overview->setContentsMargins(0, 0, 0, 0);
    overview->setSpacing(16);
    QLabel *title = plainLabel(tr("All tables"), m_overview);
    applyFont(title, FontRole::headline);
    overview->addWidget(title);
    QLabel *explanation = plainLabel(
        tr("Each line is a foreign key, from the table it points to. Choose a table to see its columns."), m_overview);
    explanation->setObjectName(QStringLiteral("databaseOverviewExplanation"));
    explanation->setWordWrap(true);
    makeSecondary(explanation);
    overview->addWidget(explanation);
    m_overviewPicture = new MermaidPicture(QString(), m_state.diagramsFitWidth(), m_overview);
    m_overviewPicture->setMinimumFitScale(smallestReadableScale);
    m_overviewPicture->setAccessibleName(tr("All tables"));
    overview->addWidget(m_overviewPicture);

    m_detailColumn->addWidget(m_overview);
    // The stretch at the end keeps the overview at the top. updateDetail inserts a table's detail
    // at position 0, ahead of both, and hides the overview meanwhile.
    m_detailColumn->addStretch(1);
    m_scroll->setWidget(content);
    return m_scroll;
}

void DatabaseView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Waiting for the first show means that a view nobody opens costs no search. Later shows keep
    // the result they have.
    if (!m_started) {
        m_started = true;
        m_searches->requestFresh();
    }
}

void DatabaseView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The explanation label is not kept in a member and is found by its object name, so the
        // name here must match the one given in makeDetailPane.
        for (QLabel *label : {m_summary, findChild<QLabel *>(QStringLiteral("databaseOverviewExplanation"))})
            setTextColor(label, secondaryTextColor(palette()));
    }
}

void DatabaseView::showSchemas(const DatabaseSchemas::Found &found)
{
    const QList<DatabaseSchema> &schemas = found.schemas;
    // Replaces the list that schema() points into, so a pointer obtained before this line must not
    // be used after it.
    m_schemas = schemas;
    m_problems = found.problems;
    // Both pages get the problems, because the result may lead to either: files can fail to be
    // read whether or not a schema was found.
    m_emptyProblems->setProblems(m_problems);
    m_schemaProblems->setProblems(m_problems);
    if (schemas.isEmpty()) {
        // With m_shown empty, the next source found counts as changed and is applied in full, even
        // if it equals the one shown before. The chosen source and table names are left alone, so
        // the choice can return with it.
        m_shown.reset();
        m_links.clear();
        m_pages->setCurrentWidget(m_emptyHolder);
        emit schemasChanged();
        return;
    }
    applySchema(false);
    // A chosen table the source no longer holds is dropped; the chosen source stays, for it
    // may come back.
    if (m_tableName && !schema()->table(*m_tableName))
        m_tableName.reset();
    updateSourcePicker();
    updateSelection();
    updateDetail();
    m_pages->setCurrentWidget(m_schemaPage);
    emit schemasChanged();
}

// Compares the current source with the copy on screen and, unless forced, leaves everything in
// place when they are equal, so a refresh that finds the same source does not redraw the diagram
// or lose the list's position. Otherwise it renews the summary, diagram and list and drops the
// detail; the caller must then run updateSelection and updateDetail to mark the choice and build
// the detail again.
void DatabaseView::applySchema(bool force)
{
    const DatabaseSchema *current = schema();
    if (!current)
        return;
    if (!force && m_shown && *m_shown == *current)
        return;
    m_shown = *current;
    // The links are worked out once per change and kept, and their number goes into the summary.
    m_links = current->links();
    m_summary->setText(summary(*current, m_links.size()));
    m_overviewPicture->setSource(current->mermaid());
    // Another source, or this one changed: the detail is built again.
    dropDetail();
    updateList();
}

void DatabaseView::updateSourcePicker()
{
    if (!m_schemas)
        return;
    // One source is shown as a plain name; the picker appears from two on.
    const bool several = m_schemas->size() > 1;
    m_sourcePicker->setVisible(several);
    m_sourceName->setVisible(!several);
    if (!several) {
        m_sourceName->setFullText(m_schemas->isEmpty() ? QString() : m_schemas->first().name);
        return;
    }
    // An entry reads like "schema.sql (12)", the number being its tables, so a changed table count
    // also renews the entries.
    QStringList entries;
    entries.reserve(m_schemas->size());
    for (const DatabaseSchema &source : std::as_const(*m_schemas))
        entries.append(source.name + QStringLiteral(" (") + QString::number(source.tables.size()) + QLatin1Char(')'));
    // Clearing, filling and setting the index would otherwise send signals as the picker passes
    // through states that nobody chose.
    const QSignalBlocker blocker(m_sourcePicker);
    if (entries != m_sourceEntries) {
        m_sourcePicker->clear();
        m_sourcePicker->addItems(entries);
        m_sourceEntries = entries;
    }
    const DatabaseSchema *current = schema();
    // schema() points into the array of m_schemas, so the distance from its start is the index:
    // the third source gives 2. If the chosen name is missing, this is the first source, while
    // m_schemaName keeps the choice.
    m_sourcePicker->setCurrentIndex(current ? int(current - m_schemas->constData()) : -1);
}

// Fills the list from m_shown, the source on screen, through the current filter. The new rows come
// without a selection, so updateSelection has to follow.
void DatabaseView::updateList()
{
    QList<DatabaseTableListModel::Row> rows;
    if (m_shown) {
        const QList<qsizetype> listed = filteredTables(m_shown->tables, m_search);
        rows.reserve(listed.size());
        for (const qsizetype i : listed) {
            const DatabaseSchema::Table &table = m_shown->tables[i];
            rows.append({table.name, int(table.columns.size()), table.file});
        }
    }
    m_updatingSelection = true;
    m_model->setRows(std::move(rows));
    m_updatingSelection = false;
}

void DatabaseView::updateSelection()
{
    // None chosen marks "All Tables"; a table marks its row when the filter lists it under
    // exactly that name, and nothing otherwise.
    const int row = m_tableName ? m_model->rowOf(*m_tableName) : 0;
    // Without the flag, the handler in makeTablePane would answer these changes as if the user had
    // made them.
    m_updatingSelection = true;
    QItemSelectionModel *selection = m_list->selectionModel();
    if (row < 0) {
        selection->clearSelection();
        // The current row is cleared as well as the selection, so that the keyboard does not start
        // from a row that was not chosen. The chosen table and its detail stay while the filter
        // hides its row.
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        const QModelIndex index = m_model->index(row);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(index);
    }
    m_updatingSelection = false;
}

// Brings the right side in line with m_tableName: the overview when no table is chosen or the
// source lacks it, otherwise that table's detail. It builds the detail from m_shown, so
// applySchema must have run for the current source first.
void DatabaseView::updateDetail()
{
    const DatabaseSchema *current = schema();
    const std::optional<DatabaseSchema::Table> table
        = current && m_tableName ? current->table(*m_tableName) : std::nullopt;
    if (!table) {
        dropDetail();
        m_overview->show();
        return;
    }
    // The same table of an unchanged source keeps its detail (and its drawn picture).
    if (m_detail && m_detail->table() == *table)
        return;
    const bool anotherTable = !m_detail || m_detail->table().name != table->name;
    dropDetail();
    m_detail = new TableDetail(*m_shown, *table, m_state.diagramsFitWidth(), m_detailColumn->parentWidget());
    m_detail->setObjectName(QStringLiteral("databaseTableDetail"));
    connect(m_detail, &TableDetail::select, this, [this](const QString &name) { chooseTable(name); });
    m_overview->hide();
    m_detailColumn->insertWidget(0, m_detail);
    // Another table starts at its top; the same one read again stays where it was.
    if (anotherTable)
        m_scroll->verticalScrollBar()->setValue(0);
}

void DatabaseView::dropDetail()
{
    if (!m_detail)
        return;
    // Later, not now: a click in the detail (a linked table) may be what replaces it.
    m_detail->disconnect(this);
    // A hidden widget takes no room in the layout, so the column is already right before the
    // deletion happens.
    m_detail->hide();
    m_detail->deleteLater();
    // Cleared at once, so that updateDetail and applyFitsWidth do not reach a widget that is
    // waiting to be deleted.
    m_detail = nullptr;
}

void DatabaseView::chooseSchema(const QString &name)
{
    m_schemaName = name;
    // The table belonged to the source chosen before. Choosing the same source again therefore
    // leads back to its overview, although applySchema finds nothing to change.
    m_tableName.reset();
    applySchema(false);
    updateSourcePicker();
    updateSelection();
    updateDetail();
}

void DatabaseView::chooseTable(const std::optional<QString> &name)
{
    // Stops a repeated choice from building anything again. Both the list and the links inside a
    // table's detail arrive here, and updateSelection then moves the list to the table a link led
    // to.
    if (name == m_tableName)
        return;
    m_tableName = name;
    updateSelection();
    updateDetail();
}

// Serves both the filter field and callers in code. Text typed by the user already matches the
// field, so it is not written back; text from elsewhere is written with signals blocked, or
// textChanged would call this again. The chosen table and its detail are not touched, just the
// list and its mark.
void DatabaseView::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    if (m_filter->text() != search) {
        const QSignalBlocker blocker(m_filter);
        m_filter->setText(search);
    }
    updateList();
    updateSelection();
}

// Runs on the state's signal, so the picker and the pictures follow the shared setting wherever it
// was changed. A detail built later reads the setting when it is constructed.
void DatabaseView::applyFitsWidth()
{
    const bool fits = m_state.diagramsFitWidth();
    m_sizePicker->setCurrentIndex(fits ? 0 : 1);
    m_overviewPicture->setFitsWidth(fits);
    if (m_detail)
        m_detail->setFitsWidth(fits);
}

} // namespace quorvel
