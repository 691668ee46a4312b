/*
 * Keeps a task entry row in step with the library and the project scans, and sends its text to the
 * application state. Change signals are gathered into refresh(), which works out the offered
 * projects anew, replaces a lost choice while the bar is visible, and redraws the picker and the
 * button. Choices, whether the user's or automatic, go through setProjectID(), which also
 * remembers them in the state. An add runs asynchronously: add() locks the bar, and finishAdding()
 * unlocks it and shows the answer. Nothing caches the chosen project itself, only its identifier,
 * which is looked up again when needed.
 */
#include "Quorvel/Board/AddTaskBar.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/SegmentedPicker.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

// The picker's entries: the identifier each stands for (null for "Choose a Project") and
// its text.
struct AddTaskBarEntry {
    QUuid id;
    QString text;
    friend bool operator==(const AddTaskBarEntry &, const AddTaskBarEntry &) = default;
};

QList<AddTaskBarEntry> addTaskBarEntries(const QList<Project> &offered, bool hasChoice)
{
    QList<AddTaskBarEntry> entries;
    if (!hasChoice)
        entries.append({QUuid(), QStringLiteral("Choose a Project")});
    for (const Project &project : offered)
        entries.append({project.id, project.name.isEmpty() ? QStringLiteral("Untitled Project") : isolatedText(project.name)});
    return entries;
}

} // namespace

AddTaskBar::AddTaskBar(AppState &state, const std::optional<QUuid> &boardProject, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_boardProject(boardProject)
    , m_field(new QLineEdit(this))
    , m_picker(new QComboBox(this))
    , m_when(new SegmentedPicker(QStringList {QStringLiteral("Today"), QStringLiteral("This Week")}, this))
    , m_add(new QPushButton(QStringLiteral("Add"), this))
    , m_problemLine(new QWidget(this))
    , m_problemSymbol(new QLabel(m_problemLine))
    , m_problemText(plainLabel(QString(), m_problemLine))
    , m_update(new CoalescedUpdate(this, [this] { refresh(); }))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_field->setObjectName(QStringLiteral("task"));
    m_field->setAccessibleName(QStringLiteral("Task"));
    m_field->setPlaceholderText(QStringLiteral("Add a task…"));
    row->addWidget(m_field, 1);
    m_picker->setObjectName(QStringLiteral("project"));
    m_picker->setAccessibleName(QStringLiteral("Project"));
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(m_picker);
    m_when->setObjectName(QStringLiteral("when"));
    m_when->setAccessibleName(QStringLiteral("When"));
    row->addWidget(m_when);
    m_add->setObjectName(QStringLiteral("add"));
    m_add->setToolTip(plainToolTip(
        QStringLiteral("Add it under Next in the project’s %1, and to the schedule").arg(QuorvelFile::fileName)));
    row->addWidget(m_add);
    layout->addLayout(row);

    m_problemLine->setObjectName(QStringLiteral("problem"));
    auto *problem = new QHBoxLayout(m_problemLine);
    problem->setContentsMargins(0, 0, 0, 0);
    problem->setSpacing(4);
    applyFont(m_problemText, FontRole::caption);
    m_problemText->setWordWrap(true);
    problem->addWidget(m_problemSymbol, 0, Qt::AlignTop);
    problem->addWidget(m_problemText, 1);
    m_problemLine->hide();
    layout->addWidget(m_problemLine);

    connect(m_field, &QLineEdit::textChanged, this, &AddTaskBar::showAddButton);
    connect(m_add, &QPushButton::clicked, this, &AddTaskBar::add);
    // `activated` comes only from the user, never from the entries being replaced.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QUuid id = m_picker->itemData(index).value<QUuid>();
        setProjectID(id.isNull() ? std::nullopt : std::optional(id));
    });
    // Follows the order of the titles given to the picker: index 0 is Today, 1 is This Week.
    connect(m_when, &SegmentedPicker::currentIndexChanged, this, [this](int index) { m_today = index == 0; });

    // Return submits the field even when Add can't be used (the state's message then says
    // why); elsewhere in the bar it is the Add button's key. Only within the bar.
    auto *returnKey = new QShortcut(this);
    returnKey->setKeys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    returnKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(returnKey, &QShortcut::activated, this, [this] {
        if (m_field->hasFocus() || m_add->isEnabled())
            add();
    });

    const ProjectLibrary &library = state.library();
    connect(&library, &ProjectLibrary::projectsChanged, m_update, &CoalescedUpdate::request);
    connect(&library, &ProjectLibrary::folderAvailabilityChanged, m_update, &CoalescedUpdate::request);
    connect(&state.insights(), &InsightsStore::byPathChanged, m_update, &CoalescedUpdate::request);
    // The bar is not on screen yet, so this fills the picker without choosing a project; showEvent
    // makes the first choice.
    refresh();
    showProblem();
    setFocusProxy(m_field);
}

bool AddTaskBar::offers(const Project &project, const FolderAvailability &availability, bool scannedFile)
{
    return project.status != ProjectStatus::shipped && project.status != ProjectStatus::archived
        && availability.isUsable() && scannedFile;
}

std::optional<QUuid> AddTaskBar::preferredProject(
    const std::optional<QUuid> &boardProject, const std::optional<QUuid> &lastProject, const QList<Project> &offered)
{
    // Both candidates must still be offered, so a filter on an archived project falls through to
    // the next rule. With filter A, remembered B and offered C and B, the result is B, not the
    // first entry C.
    const auto isOffered = [&](const std::optional<QUuid> &id) {
        return id && std::any_of(offered.begin(), offered.end(), [&](const Project &p) { return p.id == *id; });
    };
    if (isOffered(boardProject))
        return boardProject;
    if (isOffered(lastProject))
        return lastProject;
    if (!offered.isEmpty())
        return offered.first().id;
    return std::nullopt;
}

QList<Project> AddTaskBar::projects() const
{
    const ProjectLibrary &library = m_state.library();
    const QHash<QString, ProjectInsights> &scans = m_state.insights().byPath();
    QList<Project> offered;
    for (const Project &project : library.projects()) {
        // Scans are keyed by main folder path. A project without a scan entry is left out until
        // byPathChanged brings one and triggers a refresh.
        const auto scan = scans.constFind(project.folderPath);
        if (offers(project, library.availability(project.id), scan != scans.constEnd() && scan->file))
            offered.append(project);
    }
    return offered;
}

void AddTaskBar::chooseProject(const QList<Project> &offered)
{
    setProjectID(preferredProject(m_boardProject, m_state.scheduledAddProject(), offered));
}

// Searches the list as it is offered now, so the result is a current copy of the project, and none
// once the project is shipped, archived or otherwise no longer offered.
std::optional<Project> AddTaskBar::chosenProject() const
{
    if (!m_projectID)
        return std::nullopt;
    for (const Project &project : projects()) {
        if (project.id == *m_projectID)
            return project;
    }
    return std::nullopt;
}

QString AddTaskBar::text() const
{
    return m_field->text();
}

void AddTaskBar::add()
{
    // Checked here as well as on the button, because Return in the field calls this even while Add
    // is disabled. Blank text is let through on purpose: the state answers it with a message.
    const std::optional<Project> project = chosenProject();
    if (!project || m_isAdding)
        return;
    m_isAdding = true;
    showAddButton();
    // The state outlives the add; the bar may not, and then the answer goes nowhere.
    async::onFinished(m_state.addScheduledTask(m_field->text(), *project, m_today), &m_state,
        [bar = QPointer<AddTaskBar>(this)](const std::optional<QString> &answer) {
            if (bar)
                bar->finishAdding(answer);
        });
}

// No answer means success and empties the field; a message leaves the typed text in place so that
// it can be corrected and sent again.
void AddTaskBar::finishAdding(const std::optional<QString> &answer)
{
    m_problem = answer;
    if (!answer)
        m_field->clear();
    m_isAdding = false;
    showProblem();
    showAddButton();
}

void AddTaskBar::setBoardProject(const std::optional<QUuid> &project)
{
    // Setting the same filter again must not choose anew, or it would override a project the user
    // picked since.
    if (m_boardProject == project)
        return;
    m_boardProject = project;
    chooseProject(projects());
}

void AddTaskBar::flush()
{
    m_update->flush();
}

void AddTaskBar::refresh()
{
    const QList<Project> offered = projects();
    QList<QUuid> ids;
    for (const Project &project : offered)
        ids.append(project.id);
    // Identifiers are compared in order, so a reordering counts as a change but a rename does not;
    // a new name still reaches the picker through showProjects below. If B is chosen and the list
    // shrinks from A, B to A, a visible bar switches to A, while a hidden one keeps B until it is
    // shown.
    const bool listChanged = ids != m_offeredIDs;
    m_offeredIDs = ids;
    // Choices are made on screen; coming on screen makes one anyway.
    if (listChanged && isVisible() && !(m_projectID && ids.contains(*m_projectID)))
        chooseProject(offered);
    showProjects(offered);
    showAddButton();
}

// Clearing the choice, as happens when no project is offered, leaves the remembered project alone,
// so it can be preselected once it is offered again. The picker and button are redrawn even when
// the identifier is unchanged, since the picker may be showing something else.
void AddTaskBar::setProjectID(const std::optional<QUuid> &projectID)
{
    if (m_projectID != projectID) {
        m_projectID = projectID;
        // Automatic choices are remembered as well as the user's.
        if (projectID)
            m_state.setScheduledAddProject(projectID);
    }
    showProjects(projects());
    showAddButton();
}

void AddTaskBar::showProjects(const QList<Project> &offered)
{
    // The identifier can outlive its project's place in the list; the picker then shows the
    // "Choose a Project" entry as if nothing were chosen.
    const bool hasChoice = m_projectID
        && std::any_of(offered.begin(), offered.end(), [&](const Project &p) { return p.id == *m_projectID; });
    const QList<AddTaskBarEntry> entries = addTaskBarEntries(offered, hasChoice);
    // The picker's own items are read back and compared, so it is rebuilt only when an identifier,
    // a name or the order differs.
    QList<AddTaskBarEntry> shown;
    for (int index = 0; index < m_picker->count(); ++index)
        shown.append({m_picker->itemData(index).value<QUuid>(), m_picker->itemText(index)});
    // Clearing, filling and selecting would otherwise emit index changes that no user made.
    const QSignalBlocker quiet(m_picker);
    if (shown != entries) {
        m_picker->clear();
        for (const AddTaskBarEntry &entry : entries)
            m_picker->addItem(entry.text, QVariant::fromValue(entry.id));
    }
    // Without a valid choice, index 0 is the "Choose a Project" entry, which addTaskBarEntries
    // puts first in just that case.
    m_picker->setCurrentIndex(hasChoice ? m_picker->findData(QVariant::fromValue(*m_projectID)) : 0);
}

void AddTaskBar::showAddButton()
{
    // Trimming serves this test only: a field holding nothing but spaces and tabs disables Add,
    // while add() sends the text untrimmed.
    m_add->setEnabled(!m_isAdding && !trimmedBy(m_field->text(), isSpaceOrTab).isEmpty() && chosenProject());
}

void AddTaskBar::showProblem()
{
    m_problemText->setText(isolatedText(m_problem.value_or(QString())));
    const QColor orange = namedColor(NamedColor::orange, palette());
    setTextColor(m_problemText, orange);
    // The symbol is drawn as a square as high as the caption font's line, at the screen's pixel
    // ratio so that it stays sharp.
    const int size = m_problemText->fontMetrics().height();
    m_problemSymbol->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle.fill"), orange)
                                   .pixmap(QSize(size, size), devicePixelRatioF()));
    m_problemLine->setVisible(m_problem.has_value());
}

void AddTaskBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the bar comes on screen, not when the window comes back from the dock.
    if (event->spontaneous())
        return;
    // Pending changes are taken in first, then a choice is made even if the old one is still
    // offered. With filter A, a user's pick of B gives way to A when the bar is next shown.
    m_update->flush();
    chooseProject(projects());
}

void AddTaskBar::paintEvent(QPaintEvent *)
{
    paintCardBackground(this, palette().color(QPalette::AlternateBase), 10);
}

void AddTaskBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The orange is worked out from the palette and painted into the symbol's pixmap, so a new
    // palette needs both made again.
    if (event->type() == QEvent::PaletteChange)
        showProblem();
}

} // namespace quorvel
