/*
 * Builds the form that edits one project, and the notice that explains why its main folder cannot
 * be used. Edits are written straight to the project library, while signals from the library, the
 * installed apps and the terminal choice go through one coalesced update that ends in refresh().
 * That method copies the library's values back into the fields, rewriting the name and the
 * description only where they differ, so that the echo of a keystroke leaves the cursor alone. The
 * Git view is replaced when the folder turns usable or unusable. The path and the description are
 * fitted again whenever the form is resized.
 */
#include "Quorvel/Workspace/ProjectDetailView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Git/GitStatusView.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Workspace/InstalledApps.h"
#include "Quorvel/Workspace/InstalledApps.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/HomeFolder.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QLabel *sectionHeading(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    applyFont(label, FontRole::headline);
    return label;
}

} // namespace

// A moved folder counts as usable, like an available one, so both give no problem. The switch has
// no default, which lets a compiler that warns about unhandled enum values point here when a kind
// is added; the return after it covers a value outside the enum.
std::optional<FolderProblem> folderProblem(const FolderAvailability &availability)
{
    switch (availability.kind()) {
    case FolderAvailability::Kind::available:
    case FolderAvailability::Kind::moved: return std::nullopt;
    case FolderAvailability::Kind::missing:
        return FolderProblem {QStringLiteral("Project folder not found"),
                              QStringLiteral("It may have been renamed, deleted, or stored on a drive that isn’t "
                                             "connected. Its details in Quorvel are safe — reconnect the drive and "
                                             "choose Check Again, or use Locate Folder to pick its new location.")};
    case FolderAvailability::Kind::notADirectory:
        return FolderProblem {QStringLiteral("This path is no longer a folder"),
                              QStringLiteral("Something other than a folder now exists at this path. Choose the "
                                             "project’s folder again.")};
    case FolderAvailability::Kind::unreadable:
        // The one text with a variable part: the reason kept in the availability takes the place
        // of %1.
        return FolderProblem {QStringLiteral("Quorvel can’t read this folder"),
                              QStringLiteral("It’s there, but it can’t be opened: %1. Check its permissions in the file "
                                             "manager (Properties), then choose Check Again.")
                                  .arg(availability.reason())};
    }
    return std::nullopt;
}

// Builds the notice with empty texts, which show() fills in. The buttons change nothing here
// themselves: they call the state or the library, and the notice changes when its owner next calls
// show().
FolderProblemView::FolderProblemView(AppState &state, const Project &project, QWidget *parent)
    : QWidget(parent), m_title(plainLabel(QString(), this)), m_explanation(plainLabel(QString(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    auto *titleRow = new QHBoxLayout;
    auto *symbol = new QLabel(this);
    symbol->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle.fill"), namedColor(NamedColor::orange, palette()))
                          .pixmap(16, 16));
    titleRow->addWidget(symbol);
    applyFont(m_title, FontRole::headline);
    // Only the text role is replaced, so the label keeps the rest of its palette.
    QPalette orange = m_title->palette();
    orange.setColor(QPalette::WindowText, namedColor(NamedColor::orange, palette()));
    m_title->setPalette(orange);
    titleRow->addWidget(m_title, 1);
    layout->addLayout(titleRow);
    m_explanation->setWordWrap(true);
    makeSecondary(m_explanation);
    layout->addWidget(m_explanation);

    auto *buttons = new QHBoxLayout;
    // Kept as a member, unlike the other two buttons, because show() hides it for an unreadable
    // folder.
    auto *locate = m_locate = new QPushButton(QStringLiteral("Locate Folder…"), this);
    locate->setDefault(true);
    auto *check = new QPushButton(QStringLiteral("Check Again"), this);
    auto *remove = new QPushButton(QStringLiteral("Remove Project…"), this);
    QPalette red = remove->palette();
    red.setColor(QPalette::ButtonText, namedColor(NamedColor::red, palette()));
    remove->setPalette(red);
    buttons->addWidget(locate);
    buttons->addWidget(check);
    buttons->addStretch();
    buttons->addWidget(remove);
    layout->addLayout(buttons);

    // The handlers take the id and the project by value, since the caller's reference may be gone
    // by the time a button is clicked. The state is held by reference and has to outlive this
    // widget.
    const QUuid id = project.id;
    connect(locate, &QPushButton::clicked, this, [&state, id] { state.pickFolder(FolderPurpose::relocate(id)); });
    connect(check, &QPushButton::clicked, this, [&state, id] { state.library().refreshFolderAvailability(id); });
    connect(remove, &QPushButton::clicked, this, [&state, project] { state.setPendingRemoval(project); });
}

// Does nothing for a usable availability and leaves the earlier texts in place, so the owner has
// to hide the notice itself, as ProjectDetailView::refresh() does. This overload also hides
// QWidget::show() for calls made through this type.
void FolderProblemView::show(const FolderAvailability &availability)
{
    const std::optional<FolderProblem> problem = folderProblem(availability);
    if (!problem)
        return;
    m_title->setText(problem->title);
    m_explanation->setText(problem->explanation);
    // A folder that is there but closed is not looked for elsewhere.
    m_locate->setVisible(availability.kind() != FolderAvailability::Kind::unreadable);
}

// Ends with a direct call of refresh(), so the form is filled before any signal arrives.
// m_gitLayout starts without a parent and comes to belong to the form when it is added to the main
// layout.
ProjectDetailView::ProjectDetailView(AppState &state, const Project &project, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_project(project),
      m_name(new QLineEdit(this)),
      m_path(plainLabel(QString(), this)),
      m_fileManager(new QPushButton(QStringLiteral("Open in File Manager"), this)),
      m_terminal(new QPushButton(this)),
      m_problem(new FolderProblemView(state, project, this)),
      m_status(new QComboBox(this)),
      m_description(new QPlainTextEdit(this)),
      m_gitLayout(new QVBoxLayout),
      m_update(new CoalescedUpdate(this, [this] { refresh(); }))
{
    setObjectName(QStringLiteral("projectDetails"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(14);

    m_name->setFrame(false);
    m_name->setPlaceholderText(QStringLiteral("Project name"));
    m_name->setAccessibleName(QStringLiteral("Project name"));
    QFont nameFont = roleFont(FontRole::title2, m_name->font());
    nameFont.setWeight(QFont::DemiBold);
    m_name->setFont(nameFont);
    layout->addWidget(m_name);

    auto *pathRow = new QHBoxLayout;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(roleFont(FontRole::callout).pixelSize());
    m_path->setFont(mono);
    makeSecondary(m_path);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setToolTip(plainToolTip(project.folderPath));
    // With the Ignored policy a long path does not widen the form: the label takes the width that
    // is left, and showPath() shortens the text to it. The tooltip keeps the whole path.
    m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_fileManager);
    pathRow->addWidget(m_terminal);
    layout->addLayout(pathRow);
    layout->addWidget(m_problem);

    layout->addWidget(sectionHeading(QStringLiteral("Overview"), this));
    auto *overview = new QFormLayout;
    // Each entry carries the status's raw value as its data. refresh() finds the entry by it and
    // the activated handler turns it back into a status, so neither depends on the label or the
    // position.
    for (ProjectStatus status : allProjectStatuses())
        m_status->addItem(label(status), rawValue(status));
    overview->addRow(QStringLiteral("Status"), m_status);
    m_description->setPlaceholderText(QStringLiteral("What is this project, in one line?"));
    m_description->setAccessibleName(QStringLiteral("Description"));
    // Tab moves on to the next field instead of putting a tab character into the text.
    m_description->setTabChangesFocus(true);
    overview->addRow(QStringLiteral("Description"), m_description);
    layout->addLayout(overview);

    layout->addWidget(sectionHeading(QStringLiteral("Git"), this));
    // Empty until refresh() adds the Git view. The separate layout keeps the view's place under
    // the heading each time it is replaced.
    layout->addLayout(m_gitLayout);
    layout->addStretch();

    const QUuid id = project.id;
    // textEdited fires for the user's typing but not for setText(), so refresh() can fill in the
    // name without writing it back to the library.
    connect(m_name, &QLineEdit::textEdited, this, [this, id](const QString &text) {
        m_state.library().updateProject(id, [&text](Project &p) { p.name = text; });
    });
    // textChanged fires for changes made in code too, so the text is compared with the library's
    // value before it is written. The height is fitted either way, as a change may add or remove a
    // line.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this, id] {
        const QString text = m_description->toPlainText();
        if (text != current().summary)
            m_state.library().updateProject(id, [&text](Project &p) { p.summary = text; });
        fitDescription();
    });
    // activated fires only for a choice made by the user, so setCurrentIndex() in refresh() does
    // not set the status again. Data that names no known status is ignored.
    connect(m_status, &QComboBox::activated, this, [this](int index) {
        if (const std::optional<ProjectStatus> status = projectStatusFromRawValue(m_status->itemData(index).toString()))
            m_state.setStatus(*status, m_project);
    });
    connect(m_fileManager, &QPushButton::clicked, this,
            [this] { m_state.openInFileManager(m_project); });
    connect(m_terminal, &QPushButton::clicked, this, [this] { m_state.openTerminal(m_project); });
    // The signals ask m_update rather than calling refresh(), so that a burst of them, such as one
    // for each keystroke, can be answered together. The braced list compiles only while its
    // signals share one signature.
    for (auto signal : {&ProjectLibrary::projectsChanged, &ProjectLibrary::folderAvailabilityChanged})
        connect(&state.library(), signal, m_update, &CoalescedUpdate::request);
    connect(&InstalledAppsCache::of(state), &InstalledAppsCache::changed, m_update, &CoalescedUpdate::request);
    connect(&state, &AppState::terminalBundleIdentifierChanged, m_update, &CoalescedUpdate::request);
    refresh();
}

void ProjectDetailView::flush()
{
    m_update->flush();
}

// Looks the project up on each call, because m_project is const and keeps the values the form was
// built with.
Project ProjectDetailView::current() const
{
    return m_state.library().project(m_project.id).value_or(m_project);
}

// May run while the user is typing, so repeating it has to be harmless: with nothing changed it
// leaves both text fields and the Git view alone.
void ProjectDetailView::refresh()
{
    const Project project = current();
    // setText() moves the cursor to the end, so it is called only for a real difference.
    if (m_name->text() != project.name)
        m_name->setText(project.name);
    if (m_description->toPlainText() != project.summary) {
        // setPlainText() emits textChanged, which would be handled as an edit. With the signal
        // blocked, the height is fitted by the call at the end of this method instead.
        const QSignalBlocker blocker(m_description);
        m_description->setPlainText(project.summary);
    }
    m_status->setCurrentIndex(m_status->findData(rawValue(project.status)));
    showPath();
    m_terminal->setText(mnemonicSafe(QStringLiteral("Open in ") + InstalledAppsCache::of(m_state).chosenTerminal().name));

    const FolderAvailability availability = m_state.library().availability(m_project.id);
    m_problem->setVisible(!availability.isUsable());
    m_problem->show(availability);
    // m_gitUsable is empty until the first refresh, and an empty optional differs from both true
    // and false, so the first pass makes the Git view. Later a change from available to moved,
    // both usable, keeps the view.
    if (m_gitUsable != availability.isUsable()) {
        m_gitUsable = availability.isUsable();
        // Deleting the old view also takes it out of the layout; on the first pass the pointer is
        // null and nothing happens.
        delete m_git;
        m_git = new GitStatusView(m_state, m_project, *m_gitUsable, this);
        m_gitLayout->addWidget(m_git);
    }
    fitDescription();
    // The null event asks only for the icons to be set, without a call of the base class.
    changeEvent(nullptr);
}

// Shortens the path in the middle, so its start and the folder's name at the end stay readable. A
// label narrower than 80 pixels, perhaps not laid out yet, is treated as 80 wide; resizeEvent()
// calls this again when the width changes.
void ProjectDetailView::showPath()
{
    const QString shown = abbreviatedPath(m_project.folderPath);
    m_path->setText(QFontMetrics(m_path->font()).elidedText(shown, Qt::ElideMiddle, std::max(m_path->width(), 80)));
}

// Counts lines as they are laid out, so a wrapped paragraph counts more than once. Three
// paragraphs, one of them wrapped onto two lines, make 4 lines; with a line spacing of 17, a
// document margin of 4 and a frame of 1, the height is 4 * 17 + 8 + 2 = 78.
void ProjectDetailView::fitDescription()
{
    // One to four lines high; longer text scrolls.
    const QFontMetrics metrics(m_description->font());
    int lines = 0;
    // A block with no layout, or one whose layout reports no lines, still counts as one line.
    for (QTextBlock block = m_description->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(block.layout() ? block.layout()->lineCount() : 1, 1);
    // Has to come before the clamp: 6 lines allow the scroll bar here, while a clamped count could
    // not exceed 4.
    m_description->setVerticalScrollBarPolicy(lines > 4 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    lines = std::clamp(lines, 1, 4);
    const int margins = int(m_description->document()->documentMargin() * 2) + m_description->frameWidth() * 2;
    m_description->setFixedHeight(lines * metrics.lineSpacing() + margins);
}

// Both the elided path and the wrapped line count depend on the width, so they are worked out
// again after each resize.
void ProjectDetailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showPath();
    fitDescription();
}

// Takes real change events as well as the null one from refresh(). The null tests come first
// because the base class and type() both read the event. The icons are drawn in the button text
// colour, so a new palette needs new icons.
void ProjectDetailView::changeEvent(QEvent *event)
{
    if (event)
        QWidget::changeEvent(event);
    if (!event || event->type() == QEvent::PaletteChange) {
        const QColor ink = palette().color(QPalette::ButtonText);
        m_fileManager->setIcon(symbolIcon(QStringLiteral("folder"), ink));
        m_terminal->setIcon(symbolIcon(QStringLiteral("terminal"), ink));
    }
}

} // namespace quorvel
