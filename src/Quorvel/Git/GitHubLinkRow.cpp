/*
 * Shows a project's GitHub link, offers the actions that fit it, and writes the user's choice to
 * the library. The static presentation() turns the linked and detected repositories into a case, a
 * note and a switch title, and rebuild() turns those into widgets. A click changes nothing in the
 * row itself: link() writes to the library, and the row redraws when projectsChanged() sees a
 * different link. m_project is a copy, so it lags the library until that signal arrives.
 */
#include "Quorvel/Git/GitHubLinkRow.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Git/ChooseRepositoryForm.h"
#include "Quorvel/Main/Popover.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

GitHubLinkRow::GitHubLinkRow(
    AppState &state, const Project &project, const std::optional<GitHubRepository> &detected, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_detected(detected)
    , m_label(new QLabel(QStringLiteral("GitHub"), this))
    , m_content(new QWidget(this))
    , m_note(new QLabel(this))
    , m_switchLine(new QWidget(this))
    , m_switch(new QPushButton(m_switchLine))
{
    setObjectName(QStringLiteral("gitHubLinkRow"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(m_label);
    line->addStretch();
    m_content->setObjectName(QStringLiteral("gitHubLinkContent"));
    auto *content = new QHBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(6);
    line->addWidget(m_content, 1);
    column->addLayout(line);

    m_note->setObjectName(QStringLiteral("gitHubLinkNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    applyFont(m_note, FontRole::caption);
    column->addWidget(m_note);

    auto *switchLine = new QHBoxLayout(m_switchLine);
    switchLine->setContentsMargins(0, 0, 0, 0);
    switchLine->addStretch();
    m_switch->setObjectName(QStringLiteral("gitHubLinkSwitch"));
    // Reads m_detected at click time, so a later setDetected() needs no new connection. The button
    // is on screen only while a detected repository differs from the linked one, which matters
    // because link() with an empty value removes the link.
    connect(m_switch, &QPushButton::clicked, this, [this] { link(m_detected); });
    switchLine->addWidget(m_switch);
    column->addWidget(m_switchLine);

    // Connected before the first rebuild(), which needs every child widget created above.
    connect(&state.library(), &ProjectLibrary::projectsChanged, this, &GitHubLinkRow::projectsChanged);
    rebuild();
}

GitHubLinkRow::~GitHubLinkRow()
{
    // The members are gone by the time QWidget's destructor deletes the children, and the popover
    // is one of them, under m_content. Its closed handler writes to m_chooser, so the connection
    // is cut and the popover deleted while that member still exists.
    if (m_chooser) {
        m_chooser->disconnect(this);
        delete m_chooser.data();
    }
}

// Depends on its arguments alone. Linked a/one with detected a/two gives Case::linked, a warning
// and the title “Link a/two Instead”; linked a/one with the same or nothing detected gives
// Case::linked with neither. Detected alone gives a plain note, and two empty arguments leave the
// default, Case::notLinked.
GitHubLinkRow::Presentation GitHubLinkRow::presentation(
    const std::optional<GitHubRepository> &linked, const std::optional<GitHubRepository> &detected)
{
    Presentation result;
    if (linked) {
        result.shown = Case::linked;
        if (detected && *detected != *linked) {
            result.note = Note {QStringLiteral("This folder’s Git remote points to ") + detected->fullName()
                    + QStringLiteral(", not the linked repository."),
                true};
            result.switchTitle = QStringLiteral("Link ") + detected->fullName() + QStringLiteral(" Instead");
        }
    } else if (detected) {
        result.shown = Case::detected;
        result.note
            = Note {QStringLiteral("Found in this folder’s Git remote. Link it so Quorvel remembers it."), false};
    }
    return result;
}

void GitHubLinkRow::setDetected(const std::optional<GitHubRepository> &detected)
{
    // GitStatusView::showState() passes the detected repository on many of its runs. Without this
    // check each one would replace the buttons, and with them a menu that is open.
    if (detected == m_detected)
        return;
    m_detected = detected;
    rebuild();
}

void GitHubLinkRow::projectsChanged()
{
    const std::optional<Project> current = m_state.library().project(m_project.id);
    // Other edits to the project, such as a new folder path, refresh the copy but leave the
    // widgets alone. A project no longer in the library keeps its last copy, and the row stays as
    // it was.
    if (!current || current->gitHubRepository == m_project.gitHubRepository) {
        if (current)
            m_project = *current;
        return;
    }
    m_project = *current;
    rebuild();
}

QWidget *GitHubLinkRow::repositoryName(const GitHubRepository &repository, bool secondary)
{
    auto *name = new ElidedLabel(Qt::ElideMiddle, m_content);
    name->setObjectName(QStringLiteral("gitHubRepositoryName"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Gives the system's fixed font the height of body text. pixelSize() is -1 for a font sized in
    // points, so this relies on the body role being sized in pixels.
    fixed.setPixelSize(roleFont(FontRole::body).pixelSize());
    name->setFont(fixed);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    name->setFullText(repository.fullName());
    if (secondary)
        makeSecondary(name);
    return name;
}

void GitHubLinkRow::rebuild()
{
    const Presentation shown = presentation(m_project.gitHubRepository, m_detected);
    auto *content = static_cast<QHBoxLayout *>(m_content->layout());
    // Empties the layout, not m_content: an open chooser is a child of m_content but no layout
    // item, so it survives a rebuild. The old widgets are hidden now and deleted later, because
    // the rebuild may be running inside a click on one of them.
    while (QLayoutItem *item = content->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto button = [this](const QString &title) {
        auto *made = new QPushButton(title, m_content);
        made->setObjectName(title);
        return made;
    };
    switch (shown.shown) {
    case Case::linked: {
        // Copied so that the click handler keeps its own value; m_project can be replaced while
        // the button exists.
        const GitHubRepository linked = *m_project.gitHubRepository;
        content->addWidget(repositoryName(linked, false), 1);
        QPushButton *open = button(QStringLiteral("Open on GitHub"));
        connect(open, &QPushButton::clicked, this, [this, linked] { m_state.openOnGitHub(linked); });
        content->addWidget(open);
        auto *more = new QToolButton(m_content);
        more->setObjectName(QStringLiteral("moreGitHubOptions"));
        more->setIcon(symbolIcon(QStringLiteral("ellipsis.circle"), palette().color(QPalette::ButtonText)));
        more->setAutoRaise(true);
        more->setPopupMode(QToolButton::InstantPopup);
        more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
        more->setToolTip(QStringLiteral("More GitHub options"));
        more->setAccessibleName(QStringLiteral("More GitHub options"));
        // setMenu() does not take ownership, so the tool button is made the parent and the menu
        // goes when the button goes.
        auto *menu = new QMenu(more);
        menu->addAction(QStringLiteral("Change Repository…"), this, &GitHubLinkRow::choose);
        menu->addAction(QStringLiteral("Unlink"), this, [this] { link(std::nullopt); });
        more->setMenu(menu);
        content->addWidget(more);
        break;
    }
    case Case::detected: {
        const GitHubRepository detected = *m_detected;
        content->addWidget(repositoryName(detected, true), 1);
        QPushButton *linkButton = button(QStringLiteral("Link"));
        linkButton->setToolTip(QStringLiteral("Remember this repository for the project"));
        connect(linkButton, &QPushButton::clicked, this, [this, detected] { link(detected); });
        content->addWidget(linkButton);
        QPushButton *open = button(QStringLiteral("Open on GitHub"));
        connect(open, &QPushButton::clicked, this, [this, detected] { m_state.openOnGitHub(detected); });
        content->addWidget(open);
        break;
    }
    case Case::notLinked: {
        auto *none = new QLabel(QStringLiteral("Not linked"), m_content);
        makeSecondary(none);
        content->addStretch(1);
        content->addWidget(none);
        QPushButton *choose = button(QStringLiteral("Link Repository…"));
        connect(choose, &QPushButton::clicked, this, &GitHubLinkRow::choose);
        content->addWidget(choose);
        break;
    }
    }

    // Shown at once, not when the layout next runs.
    for (int item = 0; item < content->count(); ++item) {
        // The stretch of the unlinked case is an item without a widget.
        if (QWidget *widget = content->itemAt(item)->widget())
            widget->setVisible(true);
    }

    // Note and switch line are built once in the constructor, and a rebuild only changes their
    // text and visibility.
    m_note->setVisible(shown.note.has_value());
    if (shown.note) {
        m_note->setText(shown.note->text);
        setTextColor(
            m_note, shown.note->isWarning ? namedColor(NamedColor::orange, palette()) : secondaryTextColor(palette()));
    }
    m_switchLine->setVisible(shown.switchTitle.has_value());
    if (shown.switchTitle)
        m_switch->setText(mnemonicSafe(*shown.switchTitle));
}

void GitHubLinkRow::link(const std::optional<GitHubRepository> &repository)
{
    m_state.library().linkGitHubRepository(repository, m_project.id);
}

void GitHubLinkRow::choose()
{
    if (m_chooser)
        return;
    m_chooser = new Popover(m_content);
    m_chooser->setObjectName(QStringLiteral("chooseRepositoryPopover"));
    m_chooser->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(m_chooser);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const QUuid projectID = m_project.id;
    // The existing link is offered first, and the detected repository only when there is none.
    const std::optional<GitHubRepository> initial
        = m_project.gitHubRepository ? m_project.gitHubRepository : m_detected;
    // The form's callbacks hold this guarded copy rather than m_chooser, which is cleared on
    // closing. It is tested after link() because the library's signals may have run in between.
    QPointer<Popover> popover = m_chooser;
    auto *form = new ChooseRepositoryForm(
        m_state, projectID, initial,
        [this, popover](const GitHubRepository &repository) {
            link(repository);
            if (popover)
                popover->close();
        },
        [popover] {
            if (popover)
                popover->close();
        },
        m_chooser);
    layout->addWidget(form);
    // WA_DeleteOnClose deletes the popover only once the event loop runs again. Clearing the
    // pointer at once makes isChoosing() false and lets choose() open a new popover straight away.
    connect(m_chooser, &Popover::closed, this, [this] { m_chooser.clear(); });
    m_chooser->open();
}

ChooseRepositoryForm *GitHubLinkRow::chooser() const
{
    // Found through the popover's children, so there is no second pointer to keep in step.
    return m_chooser ? m_chooser->findChild<ChooseRepositoryForm *>() : nullptr;
}

} // namespace quorvel
