/*
 * Reads a folder's Mermaid diagrams on a worker thread and shows them in a scrolling column. A
 * stack holds the spinner, the list and the empty page; each read ends in `showLoaded`, which
 * updates the sections in place or turns to `showEmpty`. Pictures start deferred, and
 * `wakeSectionsNearView` releases those near the visible area after a scroll, a resize, a new list
 * or a change of fit. The fit choice lives in the AppState: the picker writes it there, and the
 * state's signal brings it back to the picker and the sections.
 */
#include "Quorvel/Diagrams/DiagramsView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Diagrams/MermaidPicture.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/SegmentedPicker.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/MarkdownView/DividerLine.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

DiagramSection::DiagramSection(const ArchitectureFile::Diagram &diagram, bool fitsWidth, QWidget *parent)
    : QWidget(parent)
    , m_diagram(diagram)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_title = plainLabel(diagram.title, this);
    m_title->setObjectName(QStringLiteral("diagramTitle"));
    applyFont(m_title, FontRole::headline);
    m_title->setWordWrap(true);
    m_summary = plainLabel(diagram.summary, this);
    m_summary->setObjectName(QStringLiteral("diagramSummary"));
    m_summary->setWordWrap(true);
    makeSecondary(m_summary);
    m_picture = new MermaidPicture(diagram.source, fitsWidth, this);
    // Deferred before it is first shown, so showing the section starts no draw; the page ends this
    // when the section comes near the view.
    m_picture->setDeferred(true);
    m_picture->setAccessibleName(diagram.title);
    layout->addWidget(m_title);
    layout->addWidget(m_summary);
    layout->addWidget(m_picture);
    // An empty title or summary is hidden, not left blank, because a layout gives a hidden widget
    // neither room nor spacing.
    m_title->setVisible(!diagram.title.isEmpty());
    m_summary->setVisible(!diagram.summary.isEmpty());
}

// Leaves the picture's deferral as it is: a section already woken may draw the new source at once,
// while one still far from the view goes on waiting.
void DiagramSection::setDiagram(const ArchitectureFile::Diagram &diagram)
{
    if (diagram == m_diagram)
        return;
    m_diagram = diagram;
    m_title->setText(diagram.title);
    m_title->setVisible(!diagram.title.isEmpty());
    m_summary->setText(diagram.summary);
    m_summary->setVisible(!diagram.summary.isEmpty());
    m_picture->setAccessibleName(diagram.title);
    m_picture->setSource(diagram.source);
}

void DiagramSection::setFitsWidth(bool fits)
{
    m_picture->setFitsWidth(fits);
}

DiagramsView::DiagramsView(AppState &state, const Project &project, const ProjectFolder &folder, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_folder(folder)
{
    m_pages = new QStackedLayout(this);

    m_progressPage = new QWidget(this);
    auto *progressLayout = new QVBoxLayout(m_progressPage);
    progressLayout->addWidget(new Spinner(m_progressPage), 0, Qt::AlignCenter);
    m_pages->addWidget(m_progressPage);

    // Must come before the connections, `updateButtons` and the first read below: it sets the
    // picker, the update button, the scroll area and the column that they use.
    m_listPage = makeListPage();
    m_pages->addWidget(m_listPage);
    m_pages->setCurrentWidget(m_progressPage);

    m_read = new LoadCoalescer<Loaded>(
        [this] {
            // The path is copied into the task, which runs on another thread and so must not reach
            // into the widget's members.
            return QtConcurrent::run(&m_state.workers(), [path = m_folder.path] {
                QString unreadable;
                const std::optional<QList<ArchitectureFile::Diagram>> diagrams
                    = ArchitectureFile::read(path, &unreadable);
                // No list at all becomes `hasFile` false with an empty list. `showEmpty` therefore
                // looks at `unreadable` first, to tell a file that can't be read from a missing
                // one.
                return Loaded {
                    diagrams.has_value(), diagrams.value_or(QList<ArchitectureFile::Diagram>()), unreadable};
            });
        },
        [this](const Loaded &loaded) { showLoaded(loaded); }, this);
    // Each refresh reads again; a read asked for during one follows it, shared by later asks.
    connect(&m_state, &AppState::refreshGenerationChanged, m_read, [this] { m_read->request(); });
    connect(&m_state, &AppState::diagramsFitWidthChanged, this, &DiagramsView::applyFitsWidth);
    connect(&m_state.library(), &ProjectLibrary::folderAvailabilityChanged, this, &DiagramsView::updateButtons);
    updateButtons();
    m_read->requestFresh();
}

QWidget *DiagramsView::makeListPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 16, 8);
    QLabel *from = plainLabel(QStringLiteral("From ") + ArchitectureFile::fileName, page);
    makeSecondary(from);
    header->addWidget(from);
    header->addStretch(1);
    m_sizePicker = new SegmentedPicker({tr("Fit Width"), tr("Actual Size")}, page);
    m_sizePicker->setObjectName(QStringLiteral("diagramsSize"));
    m_sizePicker->setAccessibleName(tr("Size"));
    // Set before the signal is connected, so that showing the stored choice doesn't write it back
    // to the state.
    m_sizePicker->setCurrentIndex(m_state.diagramsFitWidth() ? 0 : 1);
    connect(m_sizePicker, &SegmentedPicker::currentIndexChanged, this,
        [this](int index) { m_state.setDiagramsFitWidth(index == 0); });
    header->addWidget(m_sizePicker);
    m_updateButton = new QPushButton(tr("Update with Claude"), page);
    m_updateButton->setObjectName(QStringLiteral("diagramsUpdate"));
    m_updateButton->setToolTip(tr("Starts Claude in the terminal and asks it to check the diagrams against the code "
                                  "and fix them. Claude asks before changing files."));
    connect(m_updateButton, &QPushButton::clicked, this, [this] { m_state.drawDiagrams(m_project, m_folder, true); });
    header->addWidget(m_updateButton);
    layout->addLayout(header);
    layout->addWidget(new DividerLine(page));

    m_scroll = new QScrollArea(page);
    m_scroll->setObjectName(QStringLiteral("diagramsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The column takes the viewport's width and the page has no sideways scroll bar; at actual
    // size a wide picture scrolls inside an area of its own.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(28);
    // The stretch stays the last item and keeps a short list at the top; new sections go in before
    // it.
    m_column->addStretch(1);
    m_scroll->setWidget(content);
    // The viewport is resized with the window, the column when a picture arrives and its section
    // grows, so both are watched.
    m_scroll->viewport()->installEventFilter(this);
    content->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &DiagramsView::wakeSectionsNearView);
    layout->addWidget(m_scroll, 1);
    return page;
}

// Runs for each finished read. An empty result leaves the old sections in the hidden list page,
// where the next list that has diagrams reuses them.
void DiagramsView::showLoaded(const Loaded &loaded)
{
    m_loaded = loaded;
    if (loaded.diagrams.isEmpty()) {
        showEmpty(loaded);
    } else {
        const bool fits = m_state.diagramsFitWidth();
        // Sections are kept by position: an unchanged diagram keeps its section and its
        // picture; another source draws again in place.
        const qsizetype kept = std::min(m_sections.size(), loaded.diagrams.size());
        // Matching by position means that a new diagram at the top of a file of three gives all
        // three sections another diagram and adds a fourth at the end.
        for (qsizetype i = 0; i < kept; ++i)
            m_sections[i]->setDiagram(loaded.diagrams[i]);
        // With five sections and three diagrams, the last two go. Each leaves `m_sections` before
        // it is deleted, so no later pass over the list meets a dead pointer.
        while (m_sections.size() > loaded.diagrams.size())
            delete m_sections.takeLast();
        for (qsizetype i = kept; i < loaded.diagrams.size(); ++i) {
            auto *section = new DiagramSection(loaded.diagrams[i], fits, m_column->parentWidget());
            // The index is that of the stretch: with three sections the column has four items, and
            // the new one goes in at 3.
            m_column->insertWidget(m_column->count() - 1, section);
            m_sections.append(section);
        }
        m_pages->setCurrentWidget(m_listPage);
        // Once the column has its new layout, the sections in view may draw.
        queueWake();
    }
    // Emitted last, so that listeners find the page and the sections already matching the result.
    emit loadedChanged();
}

void DiagramsView::showEmpty(const Loaded &loaded)
{
    // A file that is there but can't be read says why; it is never offered to Claude to write,
    // since it is not missing and may hold diagrams of its own.
    const bool unreadable = !loaded.unreadable.isEmpty();
    const QString title = unreadable ? ArchitectureFile::fileName + tr(" can’t be read") : tr("No diagrams yet");
    const QString description = unreadable ? loaded.unreadable
        : loaded.hasFile
        ? ArchitectureFile::fileName
            + tr(" has no Mermaid diagrams. Claude can read the code and add diagrams of how the project works.")
        : tr("Claude can read the code and draw how the project works in ") + ArchitectureFile::fileName
            + tr(", then keep it up to date as the code changes.");
    const QString text = title + u'\n' + description;
    // The text stands for the whole state of the page, button included. A refresh that finds the
    // same state keeps the page as it is, and another reason or case builds a new one.
    if (m_emptyText != text) {
        if (m_emptyPage) {
            // Leaving the stack doesn't delete the page, which would live on as a child of this
            // view.
            m_pages->removeWidget(m_emptyPage);
            m_emptyPage->deleteLater();
        }
        m_emptyPage = new UnavailablePage(unreadable ? QStringLiteral("exclamationmark.triangle")
                                                     : QStringLiteral("point.3.connected.trianglepath.dotted"),
            title, description, this);
        m_emptyPage->setObjectName(QStringLiteral("diagramsEmpty"));
        // The old button goes with the old page, so the pointer is cleared before `updateButtons`
        // can use it. It stays null for an unreadable file.
        m_drawButton = nullptr;
        if (!unreadable) {
            m_drawButton = m_emptyPage->addButton(tr("Draw Diagrams with Claude"));
            m_drawButton->setObjectName(QStringLiteral("diagramsDraw"));
            m_drawButton->setToolTip(tr(
                "Starts Claude in the terminal and asks it to write the diagrams. Claude asks before changing files."));
            connect(m_drawButton, &QPushButton::clicked, this,
                [this] { m_state.drawDiagrams(m_project, m_folder, false); });
        }
        m_pages->addWidget(m_emptyPage);
        m_emptyText = text;
        // A new button starts out enabled, whatever the folder's availability.
        updateButtons();
    }
    m_pages->setCurrentWidget(m_emptyPage);
}

void DiagramsView::updateButtons()
{
    // The project's identifier stands for its main folder, which Claude is started from.
    const bool usable = m_state.library().availability(m_project.id).isUsable();
    m_updateButton->setEnabled(usable);
    if (m_drawButton)
        m_drawButton->setEnabled(usable);
}

void DiagramsView::applyFitsWidth()
{
    const bool fits = m_state.diagramsFitWidth();
    // The change may not have come from this picker, so it follows the state as the sections do.
    m_sizePicker->setCurrentIndex(fits ? 0 : 1);
    for (DiagramSection *section : std::as_const(m_sections))
        section->setFitsWidth(fits);
    // Pictures change height with the fit, which can move other sections near the view.
    queueWake();
}

bool DiagramsView::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport or the column changed size: other sections may have come near the view.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        queueWake();
    return QWidget::eventFilter(watched, event);
}

void DiagramsView::queueWake()
{
    if (m_wakeQueued)
        return;
    // A burst of resizes and shows thus costs one pass, run from the event loop after they are
    // handled.
    m_wakeQueued = true;
    QTimer::singleShot(0, this, &DiagramsView::wakeSectionsNearView);
}

void DiagramsView::wakeSectionsNearView()
{
    // Cleared before the early return: left set, it would make every later `queueWake` return
    // without starting a timer. Nothing is lost by returning while hidden, as a show event on the
    // watched widgets queues another pass.
    m_wakeQueued = false;
    if (m_pages->currentWidget() != m_listPage || !m_scroll->isVisible())
        return;
    // Places from the column as laid out now, not as it stood before the last change.
    m_column->activate();
    const QRect viewport = m_scroll->viewport()->rect();
    // One viewport more above and below: at 600 high, the range runs from -600 to 1199. A section
    // whose top is at 1100 is woken, one at 1300 waits, and so does one that ends at -700.
    const QRect near = viewport.adjusted(0, -viewport.height(), 0, viewport.height());
    for (DiagramSection *section : std::as_const(m_sections)) {
        // Waking is not undone here: a section that scrolls away again keeps its picture.
        if (!section->picture()->isDeferred())
            continue;
        const int top = section->mapTo(m_scroll->viewport(), QPoint(0, 0)).y();
        if (top <= near.bottom() && top + section->height() >= near.top())
            section->picture()->setDeferred(false);
    }
}

} // namespace quorvel
