#pragma once

#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Database/DatabaseSchema.h"
#include "QuorvelCore/Database/DatabaseSchemas.h"
#include "QuorvelShared/Projects/Project.h"

#include <QList>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class QSplitter;
class QStackedLayout;
class QVBoxLayout;

namespace quorvel {

class AppState;
class DatabaseProblemList;
class DatabaseTableListModel;
class ElidedLabel;
class MermaidPicture;
class SegmentedPicker;
class TableDetail;
class UnavailablePage;

// A project's Database tab for the folder shown: the schema sources found in it (SQL files,
// Prisma schemas, Entity Framework model snapshots), one of them chosen in the header, its
// tables in a list with a filter field, and beside it either a diagram of all its tables or
// the detail of the chosen table. The folder is searched on the discovery pool when the page
// first shows and again after each refresh (the state's `refreshGeneration`), one search at a
// time and at most one a second while refreshes keep coming; the last result stays on screen
// until the next replaces it. The Fit Width choice is the state's `diagramsFitWidth`, shared
// with the Diagrams tab. Built by the workspace for the folder shown, usable or not, anew for
// another folder. Only reads. GUI thread.
class DatabaseView : public QWidget {
    Q_OBJECT
public:
    // Searches a folder for its schemas and the problems met, ending early once `stop` is set;
    // any thread.
    using Find = std::function<DatabaseSchemas::Found(const QString &folder, const std::atomic<bool> *stop)>;

    // Below this scale the overview of all tables is too small to read: Fit Width then shows
    // it at this scale, scrolling sideways.
    static constexpr double smallestReadableScale = 0.5;

    // Searches started by a refresh begin at least this far apart.
    static constexpr std::chrono::milliseconds searchSpacing {1000};

    DatabaseView(AppState &state, const Project &project, const ProjectFolder &folder, QWidget *parent = nullptr);
    ~DatabaseView() override;

    // The source shown among `schemas`: the first named `schemaName`, else the first; null
    // when there is none.
    static const DatabaseSchema *currentSchema(
        const QList<DatabaseSchema> &schemas, const std::optional<QString> &schemaName);
    // "SQL · 12 tables · 1 link".
    static QString summary(const DatabaseSchema &schema, qsizetype linkCount);
    // The positions in `tables` of the tables whose name holds the search text (spaces and
    // tabs at either end left out), ignoring case and accents, in the schema's order; all of
    // them for an empty search.
    static QList<qsizetype> filteredTables(const QList<DatabaseSchema::Table> &tables, const QString &search);

    // Stands in for DatabaseSchemas::find (tests that hold a search open); set before the
    // page first shows.
    void setFind(Find find) { m_find = std::move(find); }

    // The last search's result; none before the first has ended.
    const std::optional<QList<DatabaseSchema>> &schemas() const { return m_schemas; }
    // The sentences about the files and folders of the last search that could not be read or
    // were read around a mistake, shown above the tables or under "No database found".
    const QStringList &problems() const { return m_problems; }
    const DatabaseSchema *schema() const;
    const std::optional<QString> &schemaName() const { return m_schemaName; }
    const std::optional<QString> &tableName() const { return m_tableName; }
    const QString &search() const { return m_search; }
    // How many searches this page has started.
    int searchesStarted() const { return m_searchesStarted; }

    // Chooses a source, as its picker does: the chosen table is cleared.
    void chooseSchema(const QString &name);
    // Chooses a table (none: all tables), as the list and the detail's links do.
    void chooseTable(const std::optional<QString> &name);
    void setSearch(const QString &search);

    // The detail shown for the chosen table; null while the overview shows.
    TableDetail *detail() const { return m_detail; }
    // The overview's picture of all tables.
    MermaidPicture *overviewPicture() const { return m_overviewPicture; }
    // The list: "All Tables", the "Tables" heading, then one row per listed table, whose
    // name and column count the roles below give.
    QListView *tableList() const { return m_list; }
    enum ListRole { rowKindRole = Qt::UserRole + 1, columnCountRole };
    enum class RowKind { allTables, heading, table };

signals:
    // A search's result is shown.
    void schemasChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeSchemaPage();
    QWidget *makeHeader(QWidget *parent);
    QWidget *makeTablePane(QWidget *parent);
    QWidget *makeDetailPane(QWidget *parent);
    void startSearching();
    void showSchemas(const DatabaseSchemas::Found &found);
    // Everything worked out from the current source: its links, the summary, the overview's
    // text, the list; only when the source's value changed unless `force`.
    void applySchema(bool force);
    void updateSourcePicker();
    void updateList();
    void updateSelection();
    void updateDetail();
    void dropDetail();
    void applyFitsWidth();

    AppState &m_state;
    ProjectFolder m_folder;
    Find m_find;
    // Raised when the page goes; the search running then stops at it.
    std::shared_ptr<std::atomic<bool>> m_stop;
    LoadCoalescer<DatabaseSchemas::Found> *m_searches;
    bool m_started = false;
    int m_searchesStarted = 0;

    std::optional<QList<DatabaseSchema>> m_schemas;
    QStringList m_problems;
    std::optional<QString> m_schemaName;
    std::optional<QString> m_tableName;
    QString m_search;
    // The current source as last applied, with its links.
    std::optional<DatabaseSchema> m_shown;
    QList<DatabaseSchema::Link> m_links;
    // The entries of the source picker as last filled.
    QStringList m_sourceEntries;
    bool m_updatingSelection = false;

    QStackedLayout *m_pages;
    QWidget *m_progressPage;
    QWidget *m_emptyHolder;
    UnavailablePage *m_emptyPage;
    // The problems, under the placeholder and above the tables.
    DatabaseProblemList *m_emptyProblems;
    DatabaseProblemList *m_schemaProblems = nullptr;
    QWidget *m_schemaPage;
    ElidedLabel *m_sourceName = nullptr;
    QComboBox *m_sourcePicker = nullptr;
    QLabel *m_summary = nullptr;
    SegmentedPicker *m_sizePicker = nullptr;
    QSplitter *m_splitter = nullptr;
    QLineEdit *m_filter = nullptr;
    QListView *m_list = nullptr;
    DatabaseTableListModel *m_model = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_detailColumn = nullptr;
    QWidget *m_overview = nullptr;
    MermaidPicture *m_overviewPicture = nullptr;
    TableDetail *m_detail = nullptr;
};

} // namespace quorvel
