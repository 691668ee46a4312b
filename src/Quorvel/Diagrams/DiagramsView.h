#pragma once

#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Diagrams/ArchitectureFile.h"
#include "QuorvelShared/Projects/Project.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace quorvel {

class AppState;
class MermaidPicture;
class SegmentedPicker;
class UnavailablePage;

// One diagram of the page: its heading (when there is one), its prose (when there is
// some), then the picture, 8 apart.
class DiagramSection : public QWidget {
    Q_OBJECT
public:
    DiagramSection(const ArchitectureFile::Diagram &diagram, bool fitsWidth, QWidget *parent = nullptr);

    const ArchitectureFile::Diagram &diagram() const { return m_diagram; }
    // Shows another diagram in place; the picture draws again only for another source.
    void setDiagram(const ArchitectureFile::Diagram &diagram);
    void setFitsWidth(bool fits);
    MermaidPicture *picture() const { return m_picture; }

private:
    ArchitectureFile::Diagram m_diagram;
    QLabel *m_title;
    QLabel *m_summary;
    MermaidPicture *m_picture;
};

// A project's Diagrams tab: the Mermaid diagrams of ARCHITECTURE.md in the folder shown, one
// section each, or an empty state that offers to have Claude draw them (or, for a file that is
// there but can't be read, says why and offers nothing). The file is read on
// the state's workers when the page is made and again after each refresh (the state's
// `refreshGeneration`); the last list stays until the next read replaces it, and a re-read
// keeps every section whose diagram is unchanged without drawing it again. Sections draw
// only once they come within one viewport of the visible area. The header's Fit Width
// choice is the state's `diagramsFitWidth`. Built by the workspace only while the folder is
// usable, anew for another folder. GUI thread.
class DiagramsView : public QWidget {
    Q_OBJECT
public:
    // What the last read gave: whether the file was found and read, and its diagrams; for a
    // file that is there but can't be read, why.
    struct Loaded {
        bool hasFile = false;
        QList<ArchitectureFile::Diagram> diagrams;
        QString unreadable;
    };

    DiagramsView(AppState &state, const Project &project, const ProjectFolder &folder, QWidget *parent = nullptr);

    const std::optional<Loaded> &loaded() const { return m_loaded; }
    const QList<DiagramSection *> &sections() const { return m_sections; }

signals:
    // A read's result is shown.
    void loadedChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeListPage();
    void showLoaded(const Loaded &loaded);
    void showEmpty(const Loaded &loaded);
    void updateButtons();
    void applyFitsWidth();
    // Lets the sections within one viewport of the visible area draw.
    void wakeSectionsNearView();
    // Wakes the sections near the view once the current event has been handled.
    void queueWake();

    AppState &m_state;
    Project m_project;
    ProjectFolder m_folder;
    std::optional<Loaded> m_loaded;
    LoadCoalescer<Loaded> *m_read;
    QStackedLayout *m_pages;
    QWidget *m_progressPage;
    QWidget *m_listPage;
    UnavailablePage *m_emptyPage = nullptr;
    // The title and sentence the empty page was made with.
    std::optional<QString> m_emptyText;
    QPushButton *m_drawButton = nullptr;
    SegmentedPicker *m_sizePicker;
    QPushButton *m_updateButton;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    QList<DiagramSection *> m_sections;
    bool m_wakeQueued = false;
};

} // namespace quorvel
