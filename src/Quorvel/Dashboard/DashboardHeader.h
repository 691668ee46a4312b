#pragma once

#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelShared/Projects/Project.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace quorvel {

class AppState;
class ClampedLabel;
class DetailsSheet;
class ElidedLabel;
class StatusMenu;

// The name a header shows: the project's, or "Untitled Project" when it is empty.
QString dashboardHeaderName(const Project &project);
// The description a header shows: the scan's description when it found one (it wins over
// the library's text), else the project's summary when it has text; none when neither.
// `insights` is absent before the project's first scan.
std::optional<QString> dashboardHeaderDescription(const Project &project, const ProjectInsights *insights);

// The top band of a project's Dashboard. On the left: the name, a description of at most
// three lines, a chip per technology the scan found and the main folder's path (home as
// "~"); on the right: the status menu, "Details" (the project's details in a sheet) and
// "File Manager". Every text from the project or its scan is plain text. It keeps nothing
// of its own but the open sheet; the page hands it the project and the scan each time
// either changes. GUI thread.
class DashboardHeader : public QWidget {
    Q_OBJECT
public:
    DashboardHeader(AppState &state, const Project &project, QWidget *parent = nullptr);

    // Shows the project as the library holds it now, with its latest scan (none before the
    // first).
    void setData(const Project &project, const std::optional<ProjectInsights> &insights);

    // Opens the details sheet (again in front when it is open already).
    void openDetails();

    QLabel *nameLabel() const;
    QLabel *descriptionLabel() const;
    QWidget *chips() const { return m_chips; }
    QStringList chipTexts() const;
    QLabel *pathLabel() const { return m_path; }
    StatusMenu *statusMenu() const { return m_status; }
    QPushButton *detailsButton() const { return m_details; }
    QPushButton *fileManagerButton() const { return m_fileManager; }
    // The sheet while it is open.
    DetailsSheet *detailsSheet() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void showTechnologies(const QStringList &technologies);
    void restyle();

    AppState &m_state;
    Project m_project;
    QStringList m_technologies;
    ElidedLabel *m_name;
    ClampedLabel *m_description;
    QWidget *m_chips;
    QLabel *m_path;
    StatusMenu *m_status;
    QPushButton *m_details;
    QPushButton *m_fileManager;
    QPointer<DetailsSheet> m_sheet;
};

} // namespace quorvel
