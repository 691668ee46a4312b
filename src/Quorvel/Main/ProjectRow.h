#pragma once

#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelCore/Library/FolderAvailability.h"
#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

#include <optional>

class QFontMetrics;
class QPainter;

namespace quorvel {

// The name people see for a project: its name, or "Untitled Project" when the name is
// empty (a name of spaces is shown as it is).
QString projectDisplayName(const Project &project);

// What the warning beside a project's name says about its main folder: "Folder not
// found" when nothing usable is at its path, "Folder can’t be opened: " and the system's
// reason when the folder is there but closed to Quorvel; empty while it can be used.
QString folderWarning(const FolderAvailability &availability);

// Outside text painted on one line of at most `width` pixels: `isolatedText`, elided at
// the end, the ellipsis inside the isolated run and the run still closed after it.
QString elidedIsolatedText(const QString &text, const QFontMetrics &metrics, int width);

// What a project's row shows, worked out from the project, its main folder's
// availability and its latest scan (none before the first). A plain value.
struct ProjectRowModel {
    QString name;
    ProjectStatus status = ProjectStatus::active;
    // The main folder's warning (`folderWarning`); empty while the folder can be used.
    QString folderWarning;
    // The next open task of QUORVEL.md, else the scan's description; empty for none.
    QString subtitle;

    static ProjectRowModel make(const Project &project, const FolderAvailability &availability,
                                const std::optional<ProjectInsights> &insights);

    // The status, the folder's warning when it has one and the subtitle, joined with ", ".
    QString accessibilitySummary() const;

    friend bool operator==(const ProjectRowModel &, const ProjectRowModel &) = default;
};

// One project as a row: the name at medium weight with a warning symbol while its folder
// cannot be used, the status badge at the trailing edge, and under them the subtitle in
// the caption size. Name and subtitle take one line each. The sidebar paints the same row
// through `paint`, so the two never differ. GUI thread.
class ProjectRow : public QWidget {
    Q_OBJECT
public:
    ProjectRow(const Project &project, const FolderAvailability &availability,
               const std::optional<ProjectInsights> &insights, QWidget *parent = nullptr);

    const ProjectRowModel &model() const { return m_model; }
    void setModel(const ProjectRowModel &model);

    // The row's height for the model in the font, and how it paints into `rect`
    // (`selected` draws it in the highlighted text colour).
    static int height(const ProjectRowModel &model, const QFont &font);
    static void paint(QPainter &painter, const QRect &rect, const ProjectRowModel &model, const QPalette &palette,
                      const QFont &font, bool selected = false);
    // Where the warning symbol lies in a row painted into `rect`; empty without one.
    static QRect warningRect(const QRect &rect, const ProjectRowModel &model, const QFont &font);
    // The name and the subtitle as a row painted into `rect` shows them: elided to fit,
    // direction controls shown as marks and each laid out on its own (`isolatedText`).
    struct ShownText {
        QString name;
        QString subtitle;
    };
    static ShownText shownText(const QRect &rect, const ProjectRowModel &model, const QFont &font);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    ProjectRowModel m_model;
};

} // namespace quorvel
