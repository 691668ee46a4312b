#pragma once

#include "QuorvelShared/Projects/Project.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace quorvel {

class AppState;
class Spinner;
struct ProjectInsights;

// The Dashboard's Code card, the content inside its "Code" frame: how many lines and files
// the last scan of the project found, one bar for each of the five languages with the most
// lines, and "Browse Code" while the workspace shows its Code tab. Before the first scan it
// shows only a spinner. It reads the scan from the insights store and follows each new
// scan and each change of the tab settings at once; it runs nothing of its own. GUI thread.
class CodeCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumRows = 5;
    static constexpr int nameWidth = 100;
    static constexpr int countWidth = 44;
    static constexpr int barHeight = 6;
    static constexpr qreal minimumBarWidth = 3;

    // One language's row.
    struct Row {
        QString name;
        qint64 lines = 0;
        // The lines in compact notation ("1.2K").
        QString count;
        // What assistive tools read as the row's value: "1,234 lines in 12 files".
        QString accessibleValue;

        friend bool operator==(const Row &, const Row &) = default;
    };

    // "<lines> lines in <files> files", both grouped, with " (partial — very large
    // project)" after a scan that stopped at its file limit.
    static QString headline(const ProjectInsights &insights, const char *locale);
    // The first five languages in the scan's order.
    static QList<Row> rows(const ProjectInsights &insights, const char *locale);
    // The lines every bar is measured against: the first language's, at least 1.
    static qint64 referenceLines(const ProjectInsights &insights);
    // A bar's width in an area `areaWidth` wide: its share of the reference, at least 3.
    static qreal barWidth(qreal areaWidth, qint64 lines, qint64 reference);

    CodeCard(AppState &state, const Project &project, QWidget *parent = nullptr);

    // The project as the library holds it now (its folders decide which scan is read).
    void setProject(const Project &project);

    bool isWaiting() const;
    QString shownHeadline() const;
    // The names of the language rows that show, in order.
    QStringList shownLanguages() const;
    bool showsNoSourceFiles() const;
    bool showsBrowseCode() const;

private:
    void redraw();

    AppState &m_state;
    Project m_project;
    Spinner *m_spinner;
    QLabel *m_headline;
    QList<QWidget *> m_rows;
    QLabel *m_noSources;
    QPushButton *m_browse;
};

} // namespace quorvel
