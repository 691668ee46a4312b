/*
 * Turns the loaded weeks of the library's unarchived projects into totals, ranked rows and short
 * texts, and draws them as a card of up to three tiles. A change of folders, refresh generation or
 * checked-off tasks leads through loadIfChanged() to m_load, whose result lands in m_weeks.
 * showWeeks() then joins m_weeks with the library as it stands now, so a rename or an archived
 * project shows without waiting for a load. The constructor starts no load: the first one comes
 * from showEvent(). Colours run apart from data, through restyle() on the card and on each tile.
 */
#include "Quorvel/Today/WeekRecapCard.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/AdaptiveGrid.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/ProjectRow.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Settings/SettingsBlocks.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quorvel {

namespace {

// Shared by showWeeks(), which makes this many tiles, and weekRecapAlso(), which starts naming
// projects at this index. Both must use the same limit, or a project would show twice or not at
// all.
constexpr int recapTileLimit = 3;
// Sets both how many task lines a tile makes and what setWeek() subtracts for "and n more".
constexpr int recapTaskLimit = 3;

// Zero takes the plural, as in "0 commits"; the number itself is left to the caller, who may want
// it grouped or plain.
QString countedWord(qint64 number, const QString &singular, const QString &plural)
{
    return number == 1 ? singular : plural;
}

} // namespace

// The load, its identity, the rows and the task check all pass through this filter, so they agree
// on which projects count. Archiving a project therefore changes the identity too, and leads to a
// new load.
QList<Project> weekRecapProjects(const QList<Project> &library)
{
    QList<Project> projects;
    for (const Project &project : library) {
        if (project.status != ProjectStatus::archived)
            projects.append(project);
    }
    return projects;
}

// Joins the two by project identifier. A project added since the load has no week yet and is
// skipped until the next result; a week whose project has left the list is never looked up.
QList<WeekRecapRow> weekRecapRows(const QList<Project> &projects, const QHash<QUuid, ProjectWeek> &weeks)
{
    QList<WeekRecapRow> rows;
    for (const Project &project : projects) {
        const auto week = weeks.constFind(project.id);
        if (week != weeks.constEnd() && !week->isEmpty())
            rows.append({project, *week});
    }
    // The sort must be stable to keep library order among equals: weights 5, 9, 5 become 9, then
    // the first 5, then the second. With a plain sort, equal tiles could swap places between two
    // passes.
    std::stable_sort(rows.begin(), rows.end(), [](const WeekRecapRow &a, const WeekRecapRow &b) {
        return a.week.weight() > b.week.weight();
    });
    return rows;
}

QList<WeekRecapTotal> weekRecapTotals(const QHash<QUuid, ProjectWeek> &weeks, const char *locale)
{
    qint64 commits = 0;
    qint64 tasks = 0;
    qint64 releases = 0;
    qint64 sessions = 0;
    // The order of a hash is unspecified, which does no harm here because the loop only adds up.
    for (const ProjectWeek &week : weeks) {
        commits += week.commits;
        tasks += week.finishedTasks.size();
        // A week counts as one release at most, since it holds a single optional release: three
        // projects that each released give 3.
        releases += week.release ? 1 : 0;
        sessions += week.claudeSessions;
    }
    const auto total = [locale](qint64 number, const QString &singular, const QString &plural) {
        return WeekRecapTotal {formattedNumber(double(number), locale), countedWord(number, singular, plural)};
    };
    QList<WeekRecapTotal> totals {total(commits, QStringLiteral("commit"), QStringLiteral("commits")),
                                  total(tasks, QStringLiteral("task done"), QStringLiteral("tasks done"))};
    // Releases are the one figure left out at zero; commits, tasks and sessions stay even as "0",
    // so the line has three or four figures.
    if (releases > 0)
        totals.append(total(releases, QStringLiteral("release"), QStringLiteral("releases")));
    totals.append(total(sessions, QStringLiteral("Claude session"), QStringLiteral("Claude sessions")));
    return totals;
}

// Each part is added only from 1 up, so no "0 commits" appears. A week with 3 commits, 1 finished
// task and no session gives "3 commits · 1 task done".
QString weekRecapSummary(const ProjectWeek &week)
{
    QStringList parts;
    if (week.commits >= 1)
        parts.append(QString::number(week.commits) + u' '
                     + countedWord(week.commits, QStringLiteral("commit"), QStringLiteral("commits")));
    // The count is taken into a signed 64-bit value for countedWord(); "done" follows the noun
    // here, while the totals carry it within their word.
    if (const qint64 tasks = week.finishedTasks.size(); tasks >= 1)
        parts.append(QString::number(tasks) + u' ' + countedWord(tasks, QStringLiteral("task"), QStringLiteral("tasks"))
                     + QStringLiteral(" done"));
    if (week.claudeSessions >= 1)
        parts.append(QString::number(week.claudeSessions) + QStringLiteral(" Claude ")
                     + countedWord(week.claudeSessions, QStringLiteral("session"), QStringLiteral("sessions")));
    return parts.join(QStringLiteral(" · "));
}

// With five rows the loop takes indexes 3 and 4, the two that got no tile. The rows must already
// be sorted by weight, as weekRecapRows() leaves them, for these to be the lighter ones.
QString weekRecapAlso(const QList<WeekRecapRow> &rows, const char *locale)
{
    if (rows.size() <= recapTileLimit)
        return {};
    QStringList names;
    // Each name is isolated before it is joined, so a right-to-left name cannot reorder the commas
    // and the words around it.
    for (qsizetype index = recapTileLimit; index < rows.size(); ++index)
        names.append(isolatedText(rows[index].project.name));
    return QStringLiteral("Also: ") + formattedList(names, ListKind::conjunction, locale);
}

// Folders /a and /b at generation 7 give "/a", a NUL, "/b" and "|7". Names and identifiers are not
// part of it, so a rename asks for no load, while a new order of the same folders does.
QString weekRecapLoadIdentity(const QList<Project> &projects, qint64 refreshGeneration)
{
    // A NUL cannot be part of a path, so no two lists of folders read alike.
    QStringList folders;
    for (const Project &project : projects)
        folders.append(project.folderPath);
    return folders.join(QChar(0)) + u'|' + QString::number(refreshGeneration);
}

namespace {

// A project's name as a link without button chrome, ending in "…" when it is wider than
// its tile.
class RecapNameButton : public QPushButton {
public:
    explicit RecapNameButton(QWidget *parent) : QPushButton(parent)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        // The Ignored width keeps a long name from widening the tile. It also stops a loop:
        // elide() changes the text and with it the size hint, which would otherwise ask for
        // another width.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    // A button with a style sheet keeps the palette it was polished with, so its colour
    // goes into the sheet.
    void setColor(const QColor &color)
    {
        setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; color: %1; }")
                          .arg(color.name()));
    }

    // The full name is kept apart from the button's text, because the text may already be cut.
    // Each resize shortens from m_name again, so a tile that grows gets its letters back.
    void setName(const QString &name)
    {
        m_name = name;
        elide();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPushButton::resizeEvent(event);
        elide();
    }

private:
    // Elided first and made mnemonic-safe after: escaping first would count the added characters
    // in the width, and the cut could fall inside an escape. The width is held at 0 or more.
    void elide() { setText(mnemonicSafe(fontMetrics().elidedText(m_name, Qt::ElideRight, std::max(0, width())))); }

    // The whole name as given, before any shortening.
    QString m_name;
};

// A symbol beside a line of text, as the tile's release and task lines show them.
class RecapSymbolLine : public QWidget {
public:
    RecapSymbolLine(FontRole role, QWidget *parent) : QWidget(parent), m_icon(new QLabel(this)),
        m_text(new ElidedLabel(Qt::ElideRight, this))
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(5);
        // The font has to be set before setLine() runs, since the symbol takes its size from this
        // label's metrics.
        applyFont(m_text, role);
        layout->addWidget(m_icon, 0, Qt::AlignVCenter);
        layout->addWidget(m_text, 1);
    }

    // The symbol is a square as high as the text line, drawn at the device's pixel ratio so that
    // it stays sharp on a scaled screen. The colour is baked into the pixmap, so a palette change
    // needs this call again.
    void setLine(const QString &symbol, const QColor &iconColor, const QString &text)
    {
        const int side = m_text->fontMetrics().height();
        m_icon->setPixmap(symbolIcon(symbol, iconColor).pixmap(QSize(side, side), devicePixelRatioF()));
        m_icon->setFixedSize(side, side);
        m_text->setFullText(text);
    }
    ElidedLabel *textLabel() const { return m_text; }

private:
    QLabel *m_icon;
    ElidedLabel *m_text;
};

// One project's tile: its name as a link to the project, the release, the summary, the
// first finished tasks and how many more there are. Updated in place.
class WeekRecapTile : public QWidget {
public:
    WeekRecapTile(AppState &state, QWidget *parent)
        : QWidget(parent), m_state(state), m_name(new RecapNameButton(this)), m_release(new RecapSymbolLine(FontRole::callout, this)),
          m_summary(plainLabel(QString(), this)), m_more(plainLabel(QString(), this))
    {
        setObjectName(QStringLiteral("weekRecapTile"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);

        m_name->setObjectName(QStringLiteral("weekRecapTileName"));
        applyFont(m_name, FontRole::headline);
        // The identifier is read at the click, not captured here, because m_project is still empty
        // while the constructor runs and is filled by setWeek().
        connect(m_name, &QPushButton::clicked, this,
                [this] { m_state.setSelection(SidebarItem::project(m_project.id)); });
        layout->addWidget(m_name);

        m_release->setObjectName(QStringLiteral("weekRecapRelease"));
        layout->addWidget(m_release);

        m_summary->setObjectName(QStringLiteral("weekRecapSummary"));
        m_summary->setWordWrap(true);
        applyFont(m_summary, FontRole::caption);
        // At most two lines of summary; the font must be applied first, or the limit would be
        // worked out from the default font's line spacing.
        m_summary->setMaximumHeight(2 * m_summary->fontMetrics().lineSpacing());
        layout->addWidget(m_summary);

        // The task lines are made once and then shown or hidden by restyle(), so an update creates
        // no widgets and the layout order stays fixed.
        for (int index = 0; index < recapTaskLimit; ++index) {
            auto *task = new RecapSymbolLine(FontRole::callout, this);
            task->setObjectName(QStringLiteral("weekRecapTask"));
            m_tasks.append(task);
            layout->addWidget(task);
        }
        m_more->setObjectName(QStringLiteral("weekRecapMore"));
        applyFont(m_more, FontRole::caption);
        layout->addWidget(m_more);
        // Takes up the spare height when a neighbour in the same grid row is taller, so the
        // contents stay at the top.
        layout->addStretch(1);
    }

    // Must be called once before the tile is of use, and again for each new week. It stores the
    // data first because restyle(), called last, fills the release and task lines from m_week.
    void setWeek(const Project &project, const ProjectWeek &week, const QPalette &palette)
    {
        m_project = project;
        m_week = week;
        // Names, releases and tasks come from the projects: their direction controls show and
        // each lays out on its own.
        m_name->setName(isolatedText(projectDisplayName(project)));
        m_name->setToolTip(plainToolTip(QStringLiteral("Open ") + isolatedText(project.name)));
        m_summary->setText(weekRecapSummary(week));
        // Five finished tasks leave 2 and give "and 2 more"; three leave 0 and two leave -1, and
        // both hide the line.
        const qsizetype extra = week.finishedTasks.size() - recapTaskLimit;
        m_more->setText(extra > 0 ? QStringLiteral("and %1 more").arg(extra) : QString());
        m_more->setVisible(extra > 0);
        restyle(palette);
    }

    // Colours follow the card's palette: called again when it changes (the card's own
    // palette is new by then, its children's not always).
    void restyle(const QPalette &palette)
    {
        // The release and task lines are filled here and not in setWeek(), because their symbols
        // carry the colour in the pixmap and must be drawn again with each palette. A hidden line
        // keeps its old text, which nobody sees.
        m_release->setVisible(m_week.release.has_value());
        if (m_week.release) {
            m_release->setLine(QStringLiteral("shippingbox.fill"), palette.color(QPalette::Highlight),
                               QStringLiteral("Released ") + isolatedText(*m_week.release));
            setTextColor(m_release->textLabel(), palette.color(QPalette::Highlight));
        }
        for (int index = 0; index < m_tasks.size(); ++index) {
            // Guards the index as well: with two finished tasks the third line is hidden and
            // finishedTasks[2] is never read.
            const bool shown = index < m_week.finishedTasks.size();
            m_tasks[index]->setVisible(shown);
            if (shown)
                m_tasks[index]->setLine(QStringLiteral("checkmark.circle.fill"), namedColor(NamedColor::green, palette),
                                        isolatedText(m_week.finishedTasks[index]));
        }
        m_name->setColor(palette.color(QPalette::WindowText));
        setTextColor(m_summary, secondaryTextColor(palette));
        setTextColor(m_more, secondaryTextColor(palette));
    }

private:
    AppState &m_state;
    // Copies of what setWeek() was last given: the click needs the project, and restyle() needs
    // the week when a palette change comes without new data.
    Project m_project;
    ProjectWeek m_week;
    RecapNameButton *m_name;
    RecapSymbolLine *m_release;
    QLabel *m_summary;
    QList<RecapSymbolLine *> m_tasks;
    QLabel *m_more;
};

// One figure of the totals: the number over its word, read out as one ("1,234 commits").
QWidget *makeRecapTotal(const WeekRecapTotal &total, QWidget *parent)
{
    auto *item = new QWidget(parent);
    item->setObjectName(QStringLiteral("weekRecapTotal"));
    auto *layout = new QVBoxLayout(item);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel *number = plainLabel(total.number, item);
    QFont numberFont = roleFont(FontRole::title2, number->font());
    numberFont.setWeight(QFont::DemiBold);
    // Tabular digits, so that a count that changes does not shift its neighbours.
    numberFont.setStyleHint(QFont::Monospace);
    numberFont.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    number->setFont(numberFont);
    QLabel *word = plainLabel(total.word, item);
    // restyle() on the card finds these words again by this name, since no field keeps them; a new
    // name here must be changed there too.
    word->setObjectName(QStringLiteral("weekRecapWord"));
    applyFont(word, FontRole::caption);
    setTextColor(word, secondaryTextColor(parent->palette()));
    layout->addWidget(number);
    layout->addWidget(word);
    item->setAccessibleName(total.number + u' ' + total.word);
    return item;
}

} // namespace

// The loader holds the application state by reference, so the state has to outlive the card.
WeekRecapCard::WeekRecapCard(AppState &state, QWidget *parent)
    : WeekRecapCard(state, [&state](const QList<Project> &projects) { return state.loadWeeks(projects); }, parent)
{
}

WeekRecapCard::WeekRecapCard(AppState &state, Loader loader, QWidget *parent)
    : QFrame(parent), m_state(state), m_loader(std::move(loader)), m_headerIcon(new QLabel(this)),
      m_title(plainLabel(QStringLiteral("Last 7 days"), this)), m_spinner(new Spinner(this)), m_totals(new QWidget(this)),
      m_tiles(new QWidget(this)), m_grid(new AdaptiveGrid(260, 16, m_tiles)), m_also(new ElidedLabel(Qt::ElideRight, this)),
      m_quiet(plainLabel(QStringLiteral("A quiet week: no commits, finished tasks, or Claude sessions."), this))
{
    setObjectName(QStringLiteral("weekRecapCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(5);
    QFont titleFont = roleFont(FontRole::subheadline, m_title->font());
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    header->addWidget(m_headerIcon);
    header->addWidget(m_title);
    header->addStretch(1);
    m_spinner->setObjectName(QStringLiteral("weekRecapSpinner"));
    m_spinner->setDiameter(14);
    header->addWidget(m_spinner);
    layout->addLayout(header);

    m_totals->setObjectName(QStringLiteral("weekRecapTotals"));
    auto *totals = new QHBoxLayout(m_totals);
    totals->setContentsMargins(0, 0, 0, 0);
    totals->setSpacing(28);
    layout->addWidget(m_totals);

    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setRowSpacing(12);
    layout->addWidget(m_tiles);

    m_also->setObjectName(QStringLiteral("weekRecapAlso"));
    applyFont(m_also, FontRole::caption);
    layout->addWidget(m_also);

    m_quiet->setObjectName(QStringLiteral("weekRecapQuiet"));
    m_quiet->setWordWrap(true);
    layout->addWidget(m_quiet);

    // Made before the signals are connected, since their handlers use m_update and m_load. Library
    // changes go through it, so a burst of them costs one pass of showWeeks().
    m_update = new CoalescedUpdate(this, [this] { showWeeks(); });
    // The first function starts a load and reads the library at that moment, so a load that had to
    // queue covers the projects of its start, not of its request. The second stores the result
    // before showWeeks() reads it.
    m_load = new LoadCoalescer<Weeks>(
        [this] { return m_loader(weekRecapProjects(m_state.library().projects())); },
        [this](const Weeks &weeks) {
            m_weeks = weeks;
            showWeeks();
        },
        this);

    // Both are needed: a new folder calls for a load, while a rename leaves the load identity as
    // it was and needs only the redraw.
    connect(&m_state.library(), &ProjectLibrary::projectsChanged, this, [this] {
        loadIfChanged();
        m_update->request();
    });
    connect(&m_state, &AppState::refreshGenerationChanged, this, [this] { loadIfChanged(); });
    connect(&m_state.insights(), &InsightsStore::byPathChanged, this, [this] { loadIfTasksChanged(); });
    // Records the checked-off tasks known so far as the starting point. m_doneSeen is empty at
    // this time, so this call finds no difference and starts no load.
    loadIfTasksChanged();

    restyle();
    showWeeks();
}

WeekRecapCard::~WeekRecapCard() = default;

void WeekRecapCard::loadIfChanged()
{
    // A hidden card loads when it is next shown.
    if (!isVisible())
        return;
    const QString identity =
        weekRecapLoadIdentity(weekRecapProjects(m_state.library().projects()), m_state.refreshGeneration());
    // An empty optional equals no string, so the first call and the first one after a reset get
    // past this check.
    if (identity == m_requestedIdentity)
        return;
    // Noted at the request and not when the load ends, so further signals during a running load do
    // not ask for the same thing again.
    m_requestedIdentity = identity;
    m_load->request();
}

// Compares the checked-off texts of each project with the list last seen and asks for one load if
// some list differs. With "A" seen before, "A" and "B" now count as a change; an edit to an open
// task does not.
void WeekRecapCard::loadIfTasksChanged()
{
    bool changed = false;
    const InsightsStore &insights = m_state.insights();
    for (const Project &project : weekRecapProjects(m_state.library().projects())) {
        const auto found = insights.byPath().constFind(project.folderPath);
        // A project without a parsed file keeps its last seen list, so a file that goes and comes
        // back with the same tasks starts no load.
        if (found == insights.byPath().constEnd() || !found->file)
            continue;
        QStringList done;
        for (const QuorvelFile::Section section : QuorvelFile::allSections())
            for (const QuorvelFile::Item &item : found->file->items(section))
                if (item.isDone)
                    done.append(item.text);
        // A file seen for the first time is what a load reads from the disk anyway.
        const auto seen = m_doneSeen.find(project.folderPath);
        if (seen == m_doneSeen.end())
            m_doneSeen.insert(project.folderPath, done);
        else if (*seen != done) {
            *seen = done;
            // Only noted here, so that several changed projects still lead to a single request
            // after the loop. The seen list is updated even while the card is hidden; clearing the
            // identity below is what remembers the pending load.
            changed = true;
        }
    }
    if (!changed)
        return;
    // Asked again when shown, even for the same folders and generation.
    m_requestedIdentity.reset();
    loadIfChanged();
}

// Shows one of three states: the spinner alone before the first result, the quiet sentence when no
// project has news, or totals and tiles. It may run at any time, since it reads just m_weeks and
// the library.
void WeekRecapCard::showWeeks()
{
    m_spinner->setVisible(!m_weeks);
    const QList<WeekRecapRow> rows =
        m_weeks ? weekRecapRows(weekRecapProjects(m_state.library().projects()), *m_weeks) : QList<WeekRecapRow>();
    const bool hasRows = !rows.isEmpty();
    m_totals->setVisible(hasRows);
    m_tiles->setVisible(hasRows);
    m_quiet->setVisible(m_weeks && !hasRows);
    const QString also = weekRecapAlso(rows);
    static_cast<ElidedLabel *>(m_also)->setFullText(also);
    m_also->setVisible(!also.isEmpty());
    // The old totals and tiles stay inside their hidden hosts and are brought up to date on the
    // next pass that has rows.
    if (!hasRows)
        return;

    // The totals are few and change only with a load: made anew.
    QLayout *totals = m_totals->layout();
    // takeAt() returns null once the layout is empty, which ends the loop. The trailing stretch
    // has no widget, and deleting null does nothing.
    while (QLayoutItem *item = totals->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const WeekRecapTotal &total : weekRecapTotals(*m_weeks))
        totals->addWidget(makeRecapTotal(total, m_totals));
    static_cast<QHBoxLayout *>(totals)->addStretch(1);

    // Tiles are kept by project and put in row order; those of projects that dropped out of
    // the first three go.
    QList<QPair<QUuid, QWidget *>> kept;
    // Deletes the layout items, not the tiles, which belong to m_tiles as their parent. The grid
    // is emptied first so that adding the tiles again sets their new order.
    while (m_grid->count() > 0)
        delete m_grid->takeAt(0);
    for (qsizetype index = 0; index < std::min<qsizetype>(rows.size(), recapTileLimit); ++index) {
        const WeekRecapRow &row = rows[index];
        const auto found = std::find_if(m_tileWidgets.begin(), m_tileWidgets.end(),
                                        [&row](const auto &tile) { return tile.first == row.project.id; });
        WeekRecapTile *tile = nullptr;
        if (found != m_tileWidgets.end()) {
            tile = static_cast<WeekRecapTile *>(found->second);
            // A reused tile leaves the old list, so what remains after the loop are the tiles to
            // delete. From A, B, C to B, D, A: B and A are reused, D is made and C is left over.
            m_tileWidgets.erase(found);
        } else {
            tile = new WeekRecapTile(m_state, m_tiles);
            // Shown now, not at the layout's next turn, so that it never shows a turn late.
            tile->show();
        }
        tile->setWeek(row.project, row.week, palette());
        m_grid->addWidget(tile);
        kept.append({row.project.id, tile});
    }
    for (const auto &gone : std::as_const(m_tileWidgets))
        delete gone.second;
    m_tileWidgets = kept;
}

// Repaints what holds a fixed colour: the header's pixmap, the label colours and the tiles. It
// runs before the first showWeeks(), when there are no totals or tiles yet; those take the palette
// when they are made.
void WeekRecapCard::restyle()
{
    const QPalette palette = this->palette();
    const int side = m_title->fontMetrics().height();
    m_headerIcon->setPixmap(symbolIcon(QStringLiteral("calendar"), secondaryTextColor(palette))
                                .pixmap(QSize(side, side), devicePixelRatioF()));
    const QColor secondary = secondaryTextColor(palette);
    for (QWidget *label : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_also), static_cast<QWidget *>(m_quiet)})
        setTextColor(label, secondary);
    for (QWidget *word : m_totals->findChildren<QWidget *>(QStringLiteral("weekRecapWord")))
        setTextColor(word, secondary);
    for (const auto &tile : std::as_const(m_tileWidgets))
        static_cast<WeekRecapTile *>(tile.second)->restyle(palette);
}

QMenu *WeekRecapCard::makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // The card is the context object, so the action does nothing once the card is gone. The layout
    // is copied, changed in one field and set whole, which keeps the other page settings.
    menu->addAction(QStringLiteral("Hide “Last 7 days”"), this, [this] {
        PageLayout layout = m_state.pageLayout();
        layout.todayShowsRecap = false;
        m_state.setPageLayout(layout);
    });
    menu->addAction(QStringLiteral("Customize…"), this, [this] { openPagesSettings(m_state); });
    return menu;
}

void WeekRecapCard::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // A widget already counts as visible when its show event arrives, so the check in
    // loadIfChanged() passes. This picks up whatever changed while the card was hidden.
    loadIfChanged();
}

void WeekRecapCard::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeMenu(this);
    // popup() returns at once, so the menu cannot live on the stack; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void WeekRecapCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

// The base class is not called, so the frame draws nothing of its own over the card background.
void WeekRecapCard::paintEvent(QPaintEvent *)
{
    paintCardBackground(this, quaternaryColor(palette()));
}

} // namespace quorvel
