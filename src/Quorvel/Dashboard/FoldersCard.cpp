/*
 * Draws a project's folders as a column of rows and turns clicks into calls on the library and the
 * application state. refresh() is the hub: it reads the project afresh, settles the frame, works
 * out one Data value per folder with the static text functions, and hands it to a reused or new
 * Row. Rows call back into the card with their folder's identifier. Renaming runs beside this:
 * m_renaming holds the folder and m_renameDialog tells which dialog may still answer, so the two
 * are set and cleared together.
 */
#include "Quorvel/Dashboard/FoldersCard.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Dashboard/DashboardCard.h"
#include "Quorvel/Main/AccessibleActions.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Terminal/TerminalTabs.h"
#include "QuorvelShared/Foundation/HomeFolder.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// A small caption in a rounded frame: "Inside", "Main".
class FoldersCardBadge : public QLabel {
public:
    FoldersCardBadge(const QString &text, const QString &toolTip, QWidget *parent)
        : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        applyFont(this, FontRole::caption);
        setContentsMargins(5, 1, 5, 1);
        setToolTip(toolTip);
        restyle();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // The flag keeps a palette change caused by restyle() itself from starting it again
        // without end.
        if (event->type() == QEvent::PaletteChange && !m_restyling)
            restyle();
    }
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(quaternaryColor(palette()));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
        // The background goes first, under the text. The painter has to end before QLabel paints,
        // since a widget takes only one active painter at a time.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    void restyle()
    {
        m_restyling = true;
        // Starts from the parent's palette where there is one, because the label's own may already
        // carry the colour set here, and the secondary colour would then be derived from itself.
        setTextColor(this, secondaryTextColor(parentWidget() ? parentWidget()->palette() : palette()));
        m_restyling = false;
    }
    bool m_restyling = false;
};

QPushButton *foldersCardButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFont(roleFont(FontRole::callout, button->font()));
    return button;
}

// Made empty; setData() or the Row constructor fills in the text.
QLabel *foldersCardCaption(QWidget *parent)
{
    QLabel *label = plainLabel(QString(), parent);
    applyFont(label, FontRole::caption);
    return label;
}

} // namespace

// One folder's row: the title line with its badges, the path, then the status and GitHub
// lines or the problem line, and the actions menu beside them. Kept and updated in place.
class FoldersCard::Row : public QWidget {
public:
    // Everything a row shows for one folder, worked out by refresh(). For an unusable folder,
    // status and gitHub stay empty and the problem line takes their place.
    struct Data {
        ProjectFolder folder;
        bool isMain = false;
        bool showsMainBadge = false;
        bool usable = true;
        QString status;
        std::optional<GitHubLine> gitHub;
        bool showsDivider = false;
    };

    Row(FoldersCard *card)
        : QWidget(card->m_body)
        , m_card(card)
    {
        // The row itself takes no keyboard focus. Keys and menu requests that its focused buttons
        // leave unhandled climb to it as their parent, which is how the handlers below get them.
        setFocusPolicy(Qt::NoFocus);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(10);
        m_divider = new QFrame(this);
        m_divider->setFrameShape(QFrame::HLine);
        m_divider->setFrameShadow(QFrame::Plain);
        outer->addWidget(m_divider);

        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        outer->addLayout(line);
        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        line->addLayout(column, 1);

        auto *title = new QHBoxLayout;
        title->setContentsMargins(0, 0, 0, 0);
        title->setSpacing(6);
        m_name = plainLabel(QString(), this);
        QFont font = m_name->font();
        font.setWeight(QFont::Medium);
        m_name->setFont(font);
        title->addWidget(m_name);
        m_inside = new FoldersCardBadge(QStringLiteral("Inside"),
            QStringLiteral("A Git repository inside the project folder. Quorvel finds these by itself."), this);
        m_main = new FoldersCardBadge(QStringLiteral("Main"),
            QStringLiteral("Holds ") + QuorvelFile::fileName
                + QStringLiteral(". Claude starts here and can work in the other folders too."),
            this);
        title->addWidget(m_inside);
        title->addWidget(m_main);
        title->addStretch(1);
        column->addLayout(title);

        // Cuts long paths in the middle, so both the start and the folder's own name at the end
        // stay readable.
        m_path = new ElidedLabel(Qt::ElideMiddle, this);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(roleFont(FontRole::caption).pixelSize());
        m_path->setFont(mono);
        column->addWidget(m_path);

        m_status = foldersCardCaption(this);
        column->addWidget(m_status);

        // Text and button share a container, so that setData() can hide the whole line at once;
        // the button can also be hidden alone.
        m_gitHubLine = new QWidget(this);
        auto *gitHub = new QHBoxLayout(m_gitHubLine);
        gitHub->setContentsMargins(0, 0, 0, 0);
        gitHub->setSpacing(6);
        m_gitHubText = foldersCardCaption(m_gitHubLine);
        m_gitHubButton = new QPushButton(m_gitHubLine);
        m_gitHubButton->setFont(roleFont(FontRole::caption, m_gitHubButton->font()));
        gitHub->addWidget(m_gitHubText);
        gitHub->addWidget(m_gitHubButton);
        gitHub->addStretch(1);
        column->addWidget(m_gitHubLine);
        connect(m_gitHubButton, &QPushButton::clicked, this, [this] {
            // Reads m_data at the click, not when the row is made, because a row is kept across
            // redraws and its offered repository can change. Without an offer the click does
            // nothing.
            if (m_data.gitHub && m_data.gitHub->repository)
                m_card->m_state.library().linkGitHubRepository(
                    *m_data.gitHub->repository, m_data.folder.id, m_card->m_project.id);
        });

        m_problem = new QWidget(this);
        auto *problem = new QHBoxLayout(m_problem);
        problem->setContentsMargins(0, 0, 0, 0);
        problem->setSpacing(6);
        m_problemSymbol = new QLabel(m_problem);
        m_problemSymbol->setTextFormat(Qt::PlainText);
        m_problemText = foldersCardCaption(m_problem);
        m_problemText->setText(QStringLiteral("Folder not found"));
        QPushButton *locate = foldersCardButton(QStringLiteral("Locate Folder…"), m_problem);
        problem->addWidget(m_problemSymbol);
        problem->addWidget(m_problemText);
        problem->addWidget(locate);
        problem->addStretch(1);
        column->addWidget(m_problem);
        connect(locate, &QPushButton::clicked, this,
            [this] { m_card->m_state.beginLocatingFolder(m_data.folder.id, m_card->m_project.id); });

        m_actions = new QToolButton(this);
        m_actions->setAutoRaise(true);
        m_actions->setToolTip(QStringLiteral("Folder actions"));
        line->addSpacing(8);
        line->addWidget(m_actions, 0, Qt::AlignTop);
        AccessibleActions::set(this,
            AccessibleActions::Element {
                .actions =
                    [this] {
                        // The list is put together whenever it is asked for, so it follows the
                        // folder's present state. Disabled items are left out here, though the
                        // menu shows them greyed.
                        QList<AccessibleActions::Action> named;
                        for (const ActionItem &item : m_card->actions(m_data.folder.id)) {
                            if (item.enabled)
                                named.append({item.text, item.run});
                        }
                        return named;
                    },
                .value = {},
                .role = QAccessible::ListItem,
                .childrenIgnored = false,
            });
        connect(m_actions, &QToolButton::clicked, this, [this] {
            m_card->showActionsMenu(
                m_data.folder.id, m_actions, m_actions->mapToGlobal(QPoint(0, m_actions->height())));
        });
        // Comes last, since it colours the labels, the divider and the button made above.
        restyle();
    }

    void setData(const Data &data)
    {
        // Stored before anything else, as the click handlers and the menus take the folder's
        // identifier from here.
        m_data = data;
        m_divider->setVisible(data.showsDivider);
        m_name->setText(isolatedText(data.folder.name));
        setAccessibleName(data.folder.name);
        m_inside->setVisible(data.folder.isInside.value_or(false));
        m_main->setVisible(data.showsMainBadge);
        m_path->setFullText(isolatedText(abbreviatedPath(data.folder.path)));
        m_path->setToolTip(plainToolTip(isolatedText(data.folder.path)));
        m_status->setVisible(data.usable);
        m_status->setText(data.status);
        // A usable folder shows its status and perhaps a GitHub line; an unusable one shows only
        // the problem line with its Locate button.
        m_gitHubLine->setVisible(data.usable && data.gitHub);
        // Without a GitHub line the old text stays in the labels, which does no harm while their
        // container is hidden.
        if (data.gitHub) {
            m_gitHubText->setText(data.gitHub->text);
            // An empty button text means there is nothing to link, so only the text remains.
            m_gitHubButton->setVisible(!data.gitHub->button.isEmpty());
            m_gitHubButton->setText(mnemonicSafe(data.gitHub->button));
            m_gitHubButton->setToolTip(plainToolTip(data.gitHub->toolTip));
        }
        m_problem->setVisible(!data.usable);
        m_actions->setAccessibleName(QStringLiteral("Actions for ") + data.folder.name);
        // Lines shown or hidden while the card is not on screen tell no layout by themselves.
        for (QLayout *inner : findChildren<QLayout *>())
            inner->invalidate();
        updateGeometry();
    }
    const Data &data() const { return m_data; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        event->accept();
        // A request from the keyboard has no useful pointer position, so the menu opens at the
        // row's lower left corner, as it does for Shift+F10.
        const QPoint at
            = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(0, height())) : event->globalPos();
        m_card->showActionsMenu(m_data.folder.id, this, at);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // The Menu key comes as a context-menu request; Shift+F10 is ours to answer.
        if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
            event->accept();
            m_card->showActionsMenu(m_data.folder.id, this, mapToGlobal(QPoint(0, height())));
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange && !m_restyling)
            restyle();
    }

private:
    void restyle()
    {
        m_restyling = true;
        // Takes the card's palette rather than the row's own, so all rows derive their colours
        // from the same source.
        const QPalette &colors = m_card->palette();
        const QColor secondary = secondaryTextColor(colors);
        setTextColor(m_path, tertiaryColor(colors));
        setTextColor(m_status, secondary);
        setTextColor(m_gitHubText, secondary);
        const QColor orange = namedColor(NamedColor::orange, colors);
        setTextColor(m_problemText, orange);
        setSymbolPixmap(m_problemSymbol, QStringLiteral("exclamationmark.triangle.fill"), orange);
        m_actions->setIcon(symbolIcon(QStringLiteral("ellipsis.circle"), secondary));
        // A plain frame line is drawn in the WindowText colour, so only that role is changed, on a
        // copy of the divider's palette.
        QPalette line = m_divider->palette();
        line.setColor(QPalette::WindowText, separatorColor(colors));
        m_divider->setPalette(line);
        m_restyling = false;
    }

    // Not owned. The row lives inside the card's body, so the card is there for as long as the row
    // is.
    FoldersCard *m_card;
    Data m_data;
    bool m_restyling = false;
    QFrame *m_divider;
    QLabel *m_name;
    QLabel *m_inside;
    QLabel *m_main;
    ElidedLabel *m_path;
    QLabel *m_status;
    QWidget *m_gitHubLine;
    QLabel *m_gitHubText;
    QPushButton *m_gitHubButton;
    QWidget *m_problem;
    QLabel *m_problemSymbol;
    QLabel *m_problemText;
    QToolButton *m_actions;
};

// Builds the fixed parts first: the body, the empty column for rows and the line for adding
// folders. The closing refresh() makes the frame and the rows, and it uses m_rows and
// m_addCaption, so it has to stay at the end.
FoldersCard::FoldersCard(AppState &state, const Project &project, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_body(new QWidget(this))
    , m_update(new CoalescedUpdate(this, [this] { refresh(); }))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // As tall as its content at the width it is given: a cap at the preferred height
    // would cut wrapped lines in a narrow column.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(10);
    column->addLayout(m_rows);
    auto *add = new QHBoxLayout;
    add->setContentsMargins(0, 0, 0, 0);
    add->setSpacing(8);
    m_addFolder = foldersCardButton(QStringLiteral("Add Folder…"), m_body);
    QLabel *caption = plainLabel(QStringLiteral("For a part of the app in another folder, such as its backend. "
                                                "Repositories inside this folder are found by themselves."),
        m_body);
    caption->setWordWrap(true);
    applyFont(caption, FontRole::caption);
    makeSecondary(caption);
    m_addCaption = caption;
    add->addWidget(m_addFolder, 0, Qt::AlignTop | Qt::AlignLeft);
    add->addWidget(caption, 1);
    column->addLayout(add);
    connect(m_addFolder, &QPushButton::clicked, this,
        [this] { m_state.pickFolder(FolderPurpose::addFolder(m_project.id)); });

    ProjectLibrary &library = state.library();
    // Both signals go to m_update, whose callback is refresh(), instead of redrawing directly;
    // setInspections() does redraw at once.
    connect(&library, &ProjectLibrary::projectsChanged, m_update, [this] { m_update->request(); });
    connect(&library, &ProjectLibrary::folderAvailabilityChanged, m_update, [this] { m_update->request(); });
    refresh();
}

FoldersCard::~FoldersCard()
{
    // The dialog is a child and would otherwise be deleted by the base class, after m_renaming and
    // m_renameDialog are gone, although its finished handler uses both.
    if (m_renameDialog)
        delete m_renameDialog.data();
}

void FoldersCard::setInspections(const QList<ProjectGit::FolderInspection> &inspections)
{
    // Built apart and then moved in, so folders missing from the new list lose their old
    // inspection and show "…" again. If a folder is listed twice, the later entry counts.
    QHash<QUuid, GitInspection> git;
    for (const ProjectGit::FolderInspection &each : inspections)
        git.insert(each.folder.id, each.inspection);
    m_git = std::move(git);
    refresh();
}

Project FoldersCard::currentProject() const
{
    // Once the library no longer has the project, the copy from construction stands in, so the
    // callers have a project to work with either way.
    return m_state.library().project(m_project.id).value_or(m_project);
}

bool FoldersCard::isUsable(const ProjectLibrary &library, const Project &project, const ProjectFolder &folder)
{
    // The main folder has the project's identifier, so for it both lookups are the same. For an
    // extra folder, a missing main folder is enough to make it unusable.
    return library.availability(folder.id).isUsable() && library.availability(project.id).isUsable();
}

QString FoldersCard::gitSummary(const GitInspection *inspection)
{
    // The order matters: null means no inspection has come yet, a failure is told apart next, and
    // only then does a missing snapshot mean that there is no repository.
    if (!inspection)
        return QStringLiteral("…");
    if (inspection->isFailed())
        return QStringLiteral("Git couldn’t read it");
    const GitSnapshot *snapshot = inspection->snapshot();
    if (!snapshot)
        return QStringLiteral("No Git repository");
    // Zero counts are left out. Branch main with 3 changed files, 2 commits ahead and 0 behind
    // gives "main · 3 changed · 2 to push".
    QStringList parts;
    parts.append(snapshot->branch ? isolatedText(*snapshot->branch) : QStringLiteral("Detached"));
    parts.append(snapshot->isClean() ? QStringLiteral("No changes")
                                     : QString::number(snapshot->changedFiles.size()) + QStringLiteral(" changed"));
    if (snapshot->ahead > 0)
        parts.append(QString::number(snapshot->ahead) + QStringLiteral(" to push"));
    if (snapshot->behind > 0)
        parts.append(QString::number(snapshot->behind) + QStringLiteral(" to pull"));
    return parts.join(QStringLiteral(" · "));
}

QString FoldersCard::statusLine(
    const Project &project, const ProjectFolder &folder, const QHash<QUuid, GitInspection> &git)
{
    const auto entry = git.constFind(folder.id);
    // Points into the caller's map, so it holds only while that map is unchanged; null when the
    // folder has no entry.
    const GitInspection *inspection = entry == git.constEnd() ? nullptr : &*entry;
    // All three conditions are needed: an extra folder, a main folder not yet inspected, or one
    // that is itself a repository goes straight to gitSummary().
    if (folder.id == project.id && inspection && inspection->isNotARepository()) {
        qsizetype inside = 0;
        for (const ProjectFolder &extra : project.extraFolders.value_or(QList<ProjectFolder>()))
            inside += extra.isInside.value_or(false) ? 1 : 0;
        // With one inside folder the text is "Holds 1 Git repository"; with none, the plain
        // summary below is used.
        if (inside > 0)
            return QStringLiteral("Holds ") + QString::number(inside)
                + (inside == 1 ? QStringLiteral(" Git repository") : QStringLiteral(" Git repositories"));
    }
    return gitSummary(inspection);
}

std::optional<Project> FoldersCard::otherProject(
    const GitHubRepository &repository, const QList<Project> &projects, const QUuid &projectID)
{
    for (const Project &project : projects) {
        // The project's own folders are passed over, so a link in one of them is not reported as
        // another project's.
        if (project.id != projectID && project.isLinked(repository))
            return project;
    }
    return std::nullopt;
}

std::optional<FoldersCard::GitHubLine> FoldersCard::gitHubLine(const ProjectFolder &folder,
    const GitInspection *inspection, const QList<Project> &projects, const QUuid &projectID)
{
    // No inspection and an inspection without a snapshot come to the same: no suggestion from the
    // remote.
    const GitSnapshot *snapshot = inspection ? inspection->snapshot() : nullptr;
    const std::optional<GitHubRepository> suggested = snapshot ? snapshot->suggestedGitHubRepository() : std::nullopt;
    const QString showsIt = QStringLiteral("Show this repository’s pull requests, issues, and CI in the GitHub tab");
    if (const std::optional<GitHubRepository> &linked = folder.gitHubRepository) {
        GitHubLine line {QStringLiteral("GitHub: ") + linked->fullName(), {}, {}, {}};
        // An existing link is shown even when the remote disagrees. Linked to A with a remote
        // naming B, the line reads "GitHub: A" and the button "Link B Instead"; when both name A,
        // or the remote names nothing, there is no button.
        if (suggested && *suggested != *linked) {
            line.button = QStringLiteral("Link ") + suggested->fullName() + QStringLiteral(" Instead");
            line.toolTip = QStringLiteral("This folder’s Git remote points to ") + suggested->fullName();
            line.repository = suggested;
        }
        return line;
    }
    if (!suggested)
        return std::nullopt;
    // A link elsewhere does not prevent one here; it only changes the wording. Each result with a
    // button also carries the repository, without which the row's click handler would do nothing.
    if (const std::optional<Project> other = otherProject(*suggested, projects, projectID))
        return GitHubLine {
            QStringLiteral("GitHub: ") + suggested->fullName() + QStringLiteral(", linked to ") + isolatedText(other->name),
            QStringLiteral("Link Here Too"), showsIt, suggested};
    return GitHubLine {QStringLiteral("GitHub: ") + suggested->fullName() + QStringLiteral(", not linked"),
        QStringLiteral("Link"), showsIt, suggested};
}

void FoldersCard::placeFrame(bool multiFolder)
{
    // The frame is remade only when its title has to change between "Folder" and "Folders". On the
    // first call m_frame is null, so one is made whatever the flag says.
    if (m_frame && m_multiFolder == multiFolder)
        return;
    m_multiFolder = multiFolder;
    // The frame's title is fixed when it is made: a new frame takes the body over.
    DashboardCard *old = m_frame;
    // The body is taken back before the old frame is deleted; as a child of that frame it would be
    // destroyed with it, rows included.
    m_body->setParent(this);
    m_frame = new DashboardCard(
        multiFolder ? QStringLiteral("Folders") : QStringLiteral("Folder"), QStringLiteral("folder"), m_body, this);
    layout()->addWidget(m_frame);
    delete old;
    // Changing a widget's parent hides it, and a new child of a visible card starts hidden, so
    // both are shown explicitly.
    m_body->show();
    m_frame->show();
}

void FoldersCard::refresh()
{
    // A copy, so the whole redraw works from one state of the project.
    const Project project = currentProject();
    placeFrame(project.isMultiFolder());
    const ProjectLibrary &library = m_state.library();
    const QList<Project> &projects = library.projects();

    QList<ProjectFolder> folders = project.folders();
    QHash<QUuid, Row *> kept;
    for (const ProjectFolder &folder : folders) {
        Row::Data data;
        data.folder = folder;
        // The main folder is the one whose identifier equals the project's. It gets no divider,
        // and its badge appears only when there are other folders to tell it from.
        data.isMain = folder.id == project.id;
        data.showsMainBadge = data.isMain && project.isMultiFolder();
        data.usable = isUsable(library, project, folder);
        data.showsDivider = !data.isMain;
        if (data.usable) {
            data.status = statusLine(project, folder, m_git);
            if (project.isMultiFolder()) {
                const auto entry = m_git.constFind(folder.id);
                data.gitHub = gitHubLine(folder, entry == m_git.constEnd() ? nullptr : &*entry, projects, project.id);
            }
        }
        // Taking the row out of the old map reuses its widget and leaves behind only the rows of
        // folders that are gone, which are deleted after the loop.
        Row *row = m_rowByID.take(folder.id);
        if (!row)
            row = new Row(this);
        row->setData(data);
        kept.insert(folder.id, row);
    }
    for (Row *gone : std::as_const(m_rowByID))
        delete gone;
    m_rowByID = kept;
    // The rows in the project's order.
    while (QLayoutItem *item = m_rows->takeAt(0))
        delete item;
    for (const ProjectFolder &folder : folders) {
        Row *row = m_rowByID.value(folder.id);
        m_rows->addWidget(row);
        // A row made while the card shows appears now, not a turn of the event loop later.
        row->show();
    }
    // The explanation is shown only while the project has a single folder; the button beside it
    // stays.
    m_addCaption->setVisible(!project.isMultiFolder());
    // The rows' new texts change the card's height now: the frame's cached size hint would
    // otherwise hold until the layout requests have climbed up, a few turns later.
    m_rows->invalidate();
    m_body->layout()->invalidate();
    m_frame->layout()->invalidate();
    updateGeometry();
}

QWidget *FoldersCard::row(const QUuid &folderID) const
{
    return m_rowByID.value(folderID);
}

// Builds the list from the project as it is now; a folder no longer in it has no actions. An
// available extra folder outside the main one, with a suggested editor, gets five: rename,
// terminal, file manager, editor and remove. The main folder in the same state gets four.
QList<FoldersCard::ActionItem> FoldersCard::actions(const QUuid &folderID)
{
    const Project project = currentProject();
    const std::optional<ProjectFolder> found = project.folder(folderID);
    if (!found)
        return {};
    // Copied, because the closures keep the folder and the project by value and may run after this
    // call has returned.
    const ProjectFolder folder = *found;
    const bool usable = isUsable(m_state.library(), project, folder);
    // The state outlives every card; the card itself may be gone when an item runs.
    AppState *state = &m_state;
    const QPointer<FoldersCard> card(this);

    QList<ActionItem> items;
    // Rename is the one action that needs the card, for its dialog, so it checks the guarded
    // pointer first. The others use only the application state.
    items.append({QStringLiteral("Rename…"), true, false, [card, folder] {
                      if (card)
                          card->beginRename(folder);
                  }});
    items.append({QStringLiteral("New Terminal Here"), usable, false,
        [state, project, folder] { state->newTerminal(project, folder); }});
    items.append({QStringLiteral("Open in File Manager"), usable, false,
        [state, project, folder] { state->openInFileManager(folder, project); }});
    if (const std::optional<EditorApp> editor = m_state.suggestedEditor(folder))
        items.append({QStringLiteral("Open in ") + editor->name, usable, false,
            [state, project, folder, editor] { state->openInEditor(folder, project, editor); }});
    if (!usable)
        items.append({QStringLiteral("Locate Folder…"), true, false,
            [state, project, folder] { state->beginLocatingFolder(folder.id, project.id); }});
    // Neither the main folder nor an inside repository can be removed from here; only folders
    // added from elsewhere get the item.
    if (folder.id != project.id && !folder.isInside.value_or(false))
        items.append({QStringLiteral("Remove from Project"), true, true,
            [state, project, folder] { state->removeFolder(folder.id, project.id); }});
    return items;
}

void FoldersCard::fillActionsMenu(QMenu &menu, const QUuid &folderID)
{
    for (const ActionItem &item : actions(folderID)) {
        if (item.separated)
            menu.addSeparator();
        QAction *action = menu.addAction(mnemonicSafe(item.text));
        action->setEnabled(item.enabled);
        // The menu is the connection's context, so the connection ends with it. The closure is
        // copied in and outlives the temporary list.
        connect(action, &QAction::triggered, &menu, item.run);
    }
}

void FoldersCard::showActionsMenu(const QUuid &folderID, QWidget *anchor, const QPoint &at)
{
    // popup() returns at once, so the menu lives on the heap and deletes itself on closing. As a
    // child of the anchor it also goes when the row does.
    auto *menu = new QMenu(anchor);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillActionsMenu(*menu, folderID);
    menu->popup(at);
}

void FoldersCard::beginRename(const ProjectFolder &folder)
{
    // Rejecting runs the earlier dialog's finished handler right away, which clears m_renaming.
    // The new folder is therefore stored only afterwards, or it would be lost.
    if (m_renameDialog)
        m_renameDialog->reject();
    m_renaming = folder;

    auto *dialog = new QDialog(this);
    m_renameDialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QStringLiteral("Rename Folder"));
    auto *layout = new QVBoxLayout(dialog);
    QLabel *heading = plainLabel(QStringLiteral("Rename Folder"), dialog);
    applyFont(heading, FontRole::headline);
    layout->addWidget(heading);
    QLabel *message
        = plainLabel(QStringLiteral("A short name, such as Mobile or Backend. It’s shown on terminal tabs and "
                                    "in front of tasks. Leave it empty to use the folder’s own name."),
            dialog);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto *form = new QFormLayout;
    auto *field = new QLineEdit(folder.name, dialog);
    field->setObjectName(QStringLiteral("name"));
    // Typing replaces the old name at once.
    field->selectAll();
    form->addRow(QStringLiteral("Name"), field);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *renameButton = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    renameButton->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // "Rename" renames; any other way out (Cancel, Escape, closing the window) forgets the
    // folder and changes nothing.
    connect(dialog, &QDialog::finished, this, [this, dialog, field](int result) {
        // Only the dialog currently on record may rename or clear; a late signal from a replaced
        // one must not touch the newer dialog's folder.
        if (m_renameDialog != dialog)
            return;
        if (result == QDialog::Accepted)
            rename(field->text());
        m_renaming.reset();
    });
    // Returns at once; the outcome arrives through the finished handler above.
    dialog->open();
    field->setFocus();
}

void FoldersCard::rename(const QString &newName)
{
    if (!m_renaming)
        return;
    // Both identifiers are copied up front, so the later steps do not depend on m_renaming.
    const QUuid folderID = m_renaming->id;
    const QUuid projectID = m_project.id;
    ProjectLibrary &library = m_state.library();
    library.renameFolder(folderID, projectID, newName);
    // Reads the folder back, since the stored name may differ from the typed one, for instance
    // when the field was left empty. If the project or folder is gone, the tabs keep their names.
    if (const std::optional<Project> project = library.project(projectID)) {
        if (const std::optional<ProjectFolder> folder = project->folder(folderID)) {
            const QString name = folder->name;
            m_state.terminals().changeTabs(projectID, [&](TerminalTabs &tabs) { tabs.renameFolder(folderID, name); });
        }
    }
    m_renaming.reset();
    // Scans again only if the library still has the project.
    if (library.project(projectID))
        m_state.rescan(projectID);
}

} // namespace quorvel
