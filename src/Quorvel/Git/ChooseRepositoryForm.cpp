/*
 * Lets the user link a project to a GitHub repository, by typing its name or address or by picking
 * from the signed-in accounts' repositories. Typing goes through inputChanged and account changes
 * through followAccounts; both end in refreshSection, which works out the suggestions afresh,
 * refills the model and fits the heights. The form stores no link itself: submit, for the typed
 * text, and linkRow, for a picked row, hand the repository to the m_link callback. The field keeps
 * keyboard focus until eventFilter moves it into the list.
 */
#include "Quorvel/Git/ChooseRepositoryForm.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/GitHub/GitHubRepositoriesSection.h"
#include "Quorvel/GitHub/RepositoryProjects.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Shell/AppDelegate.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QAbstractListModel>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int chooseRepositoryWidth = 380;
constexpr int chooseRepositoryListHeight = 220;
// Space above and below a suggestion's content, and at its ends.
constexpr int chooseRepositoryRowPadding = 3;
constexpr int chooseRepositoryRowInset = 6;

// The model's data() switches over these three roles, so their values have to differ from each
// other and from the Qt roles used there.
constexpr int chooseRepositoryPrivateRole = Qt::UserRole + 1;
constexpr int chooseRepositoryMarkKindRole = ChooseRepositoryForm::markKindRole;
constexpr int chooseRepositoryMarkTextRole = ChooseRepositoryForm::markTextRole;

// Sizing and painting both take the font from here, so a row's height fits the text drawn in it.
QFont chooseRepositoryNameFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(roleFont(FontRole::callout).pixelSize());
    return font;
}

// Paints a suggestion: the name, elided in the middle, a lock for a private repository,
// and the trailing mark.
class ChooseRepositoryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The taller of the two fonts plus the padding on both sides: heights of 17 and 14 give 17 + 2
    // * 3 = 23. It is static so that refreshSection can work out the list's height without a
    // delegate at hand.
    static int rowHeight()
    {
        const QFontMetrics name(chooseRepositoryNameFont());
        const QFontMetrics caption(roleFont(FontRole::caption));
        return std::max(name.height(), caption.height()) + 2 * chooseRepositoryRowPadding;
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {0, rowHeight()}; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view paints its rows with one painter, so the font and pen set here must not carry
        // over to the next row.
        painter->save();
        const QPalette &palette = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        const bool hovered = option.state & QStyle::State_MouseOver;
        // Selection wins over hover, and on the highlight both the name and the secondary text
        // take the highlighted text colour to stay readable.
        if (selected)
            painter->fillRect(option.rect, palette.color(QPalette::Highlight));
        else if (hovered)
            painter->fillRect(
                option.rect, blendedColor(palette.color(QPalette::Base), palette.color(QPalette::Text), 0.06f));
        const QColor ink = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
        const QColor secondary = selected ? ink : secondaryTextColor(palette);
        QRect room = option.rect.adjusted(chooseRepositoryRowInset, chooseRepositoryRowPadding,
            -chooseRepositoryRowInset, -chooseRepositoryRowPadding);

        // The trailing mark first: the name takes what is left.
        const auto kind = ChooseRepositoryForm::MarkKind(index.data(chooseRepositoryMarkKindRole).toInt());
        // The right edge of what is free for the name. QRect::right() is the last pixel inside,
        // hence the + 1: a row from 0 that is 380 wide leaves room from 6 to 373, and the edge is
        // 374.
        int trailing = room.right() + 1;
        if (kind == ChooseRepositoryForm::MarkKind::checkmark) {
            const int side = std::min(room.height(), 16);
            const QRect box(room.right() + 1 - side, room.center().y() - side / 2, side, side);
            symbolIcon(QStringLiteral("checkmark"), selected ? ink : palette.color(QPalette::Highlight))
                .paint(painter, box);
            trailing = box.left();
        } else if (kind == ChooseRepositoryForm::MarkKind::linkedProject) {
            const QFont caption = roleFont(FontRole::caption);
            const QFontMetrics metrics(caption);
            // The mark gets at most half of the room, so a long project name cannot push the
            // repository's name out.
            const QString text = metrics.elidedText(
                index.data(chooseRepositoryMarkTextRole).toString(), Qt::ElideRight, room.width() / 2);
            const int width = metrics.horizontalAdvance(text);
            painter->setFont(caption);
            painter->setPen(secondary);
            painter->drawText(QRect(room.right() + 1 - width, room.top(), width, room.height()),
                Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, text);
            trailing = room.right() + 1 - width;
        }
        // A gap of at least 8 before the mark.
        const int nameRight = kind == ChooseRepositoryForm::MarkKind::none ? trailing : trailing - 8;

        const QFont font = chooseRepositoryNameFont();
        const QFontMetrics metrics(font);
        const bool isPrivate = index.data(chooseRepositoryPrivateRole).toBool();
        // The lock is at most 11 wide and needs a gap of 4 before it. Both are taken from the
        // name's width in advance, so a name that has to be elided still leaves space for the
        // lock.
        const int lockSide = isPrivate ? std::min(room.height(), 11) : 0;
        const int lockRoom = isPrivate ? lockSide + 4 : 0;
        // With room from 6, no mark and an edge of 374, a private repository's name gets 374 - 6 -
        // 15 = 353. A very narrow row gives 0, not a negative width.
        const int nameWidth = std::max(0, nameRight - room.left() - lockRoom);
        const QString name = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, nameWidth);
        painter->setFont(font);
        painter->setPen(ink);
        const int drawn = metrics.horizontalAdvance(name);
        painter->drawText(QRect(room.left(), room.top(), nameWidth, room.height()),
            Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
        if (isPrivate) {
            // Placed after the text as drawn, not at the end of its column, so the lock stays next
            // to a short name.
            const QRect lock(room.left() + drawn + 4, room.center().y() - lockSide / 2, lockSide, lockSide);
            symbolIcon(QStringLiteral("lock.fill"), secondary).paint(painter, lock);
        }
        painter->restore();
    }
};

} // namespace

// The suggestions: positions in the accounts' list, the marks worked out for the rows
// painted.
class ChooseRepositoryForm::Model : public QAbstractListModel {
public:
    explicit Model(ChooseRepositoryForm &form)
        : QAbstractListModel(&form)
        , m_form(form)
    {
    }

    // The shown values are positions in the repositories: with positions 2 and 5, row 0 is the
    // repository at 2. Both lists therefore change inside the same reset, or a row could point
    // past the end.
    void reset(QList<GitHubRemoteRepository> repositories, QList<qsizetype> shown)
    {
        beginResetModel();
        m_repositories = std::move(repositories);
        m_shown = std::move(shown);
        endResetModel();
    }
    // Marks are not stored, so telling the view to ask again is enough. Unlike a reset this keeps
    // the selection. An empty list has no last row to name and is skipped.
    void marksChanged()
    {
        if (!m_shown.isEmpty())
            emit dataChanged(index(0), index(int(m_shown.size()) - 1));
    }
    // Does not check the row; data() and linkRow do so before they call it.
    const GitHubRemoteRepository &remote(int row) const { return m_repositories[m_shown[row]]; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_shown.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_shown.size())
            return {};
        const GitHubRemoteRepository &shown = remote(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return shown.repository.fullName();
        case Qt::AccessibleTextRole:
            return shown.isPrivate ? shown.repository.fullName() + QStringLiteral(", Private")
                                   : shown.repository.fullName();
        case chooseRepositoryPrivateRole:
            return shown.isPrivate;
        case Qt::ToolTipRole: {
            const QString tip = mark(shown).toolTip;
            // An invalid QVariant, not an empty string, stands for having no tooltip.
            return tip.isEmpty() ? QVariant() : QVariant(plainToolTip(tip));
        }
        case chooseRepositoryMarkKindRole:
            return int(mark(shown).kind);
        case chooseRepositoryMarkTextRole:
            return mark(shown).text;
        default:
            return {};
        }
    }

private:
    // Worked out at each request from the projects as they are now, so a link made elsewhere needs
    // only marksChanged to show.
    Mark mark(const GitHubRemoteRepository &shown) const
    {
        return ChooseRepositoryForm::mark(
            shown, m_form.m_initial, m_form.m_projects->linkedProject(shown.repository, m_form.m_projectID));
    }

    ChooseRepositoryForm &m_form;
    QList<GitHubRemoteRepository> m_repositories;
    QList<qsizetype> m_shown;
};

// Builds both pages of the section once; later changes only switch between them and show or hide
// their parts. The signals are connected before the field gets its first text, and followAccounts
// and inputChanged then bring the form to its first state.
ChooseRepositoryForm::ChooseRepositoryForm(AppState &state, const QUuid &projectID,
    const std::optional<GitHubRepository> &initial, Link link, Cancel cancel, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_projectID(projectID)
    , m_initial(initial)
    , m_link(std::move(link))
    , m_cancel(std::move(cancel))
    , m_projects(new RepositoryProjects(state.library(), this))
    , m_field(new QLineEdit(this))
    , m_status(new QLabel(this))
    , m_section(new QStackedWidget(this))
    , m_spinner(new Spinner(this))
    , m_list(new QListView(this))
    , m_model(new Model(*this))
    , m_empty(new QLabel(this))
    , m_choose(new QPushButton(QStringLiteral("Choose Repositories on GitHub…"), this))
    , m_linkButton(new QPushButton(QStringLiteral("Link"), this))
{
    setObjectName(QStringLiteral("chooseRepositoryForm"));
    setFixedWidth(chooseRepositoryWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *title = new QLabel(QStringLiteral("Link a GitHub repository"), this);
    applyFont(title, FontRole::headline);
    column->addWidget(title);

    m_field->setObjectName(QStringLiteral("repositoryField"));
    m_field->setAccessibleName(QStringLiteral("Repository"));
    m_field->setPlaceholderText(QStringLiteral("owner/repo or a GitHub URL"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(roleFont(FontRole::body).pixelSize());
    m_field->setFont(fixed);
    // The filter sees Down before the field does; on the list, below, it sees Return and Up first.
    m_field->installEventFilter(this);
    column->addWidget(m_field);

    m_status->setObjectName(QStringLiteral("repositoryStatus"));
    // Keeps the label from reading any part of its text as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    applyFont(m_status, FontRole::caption);
    column->addWidget(m_status);

    // Signed out: the sign-in line.
    auto *signedOut = new QWidget(m_section);
    auto *signInLine = new QHBoxLayout(signedOut);
    signInLine->setContentsMargins(0, 0, 0, 0);
    auto *signIn = new QLabel(QStringLiteral("Sign in with GitHub to pick from your repositories."), signedOut);
    signIn->setWordWrap(true);
    applyFont(signIn, FontRole::caption);
    makeSecondary(signIn);
    auto *settings = new QPushButton(QStringLiteral("Settings…"), signedOut);
    settings->setObjectName(QStringLiteral("openSettings"));
    applyFont(settings, FontRole::caption);
    connect(settings, &QPushButton::clicked, this, &ChooseRepositoryForm::openSettings);
    signInLine->addWidget(signIn, 1);
    signInLine->addWidget(settings);
    // Added first, so it is page 0, and the signed-in page added later is page 1. refreshSection
    // and eventFilter tell the pages apart by these numbers.
    m_section->addWidget(signedOut);

    // Signed in: the header, then the list or the line standing for it.
    auto *signedIn = new QWidget(m_section);
    auto *yours = new QVBoxLayout(signedIn);
    yours->setContentsMargins(0, 0, 0, 0);
    yours->setSpacing(4);
    auto *header = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Your repositories"), signedIn);
    applyFont(heading, FontRole::caption);
    makeSecondary(heading);
    header->addWidget(heading);
    header->addStretch();
    // Made under the form in the initializer list and moved here, as are the list, the empty line
    // and the button below, so that each belongs to the page it appears on.
    m_spinner->setParent(signedIn);
    m_spinner->setDiameter(12);
    header->addWidget(m_spinner);
    yours->addLayout(header);

    m_list->setObjectName(QStringLiteral("repositorySuggestions"));
    m_list->setAccessibleName(QStringLiteral("Your repositories"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ChooseRepositoryDelegate(m_list));
    // The view may then measure one row for all of them, which holds because the delegate's size
    // hint is the same for every row.
    m_list->setUniformItemSizes(true);
    m_list->setSpacing(0);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->installEventFilter(this);
    m_list->setParent(signedIn);
    // A click links at once, without the Link button.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { linkRow(index.row()); });
    yours->addWidget(m_list);

    auto *emptyLine = new QHBoxLayout;
    m_empty->setObjectName(QStringLiteral("repositoriesEmpty"));
    m_empty->setParent(signedIn);
    applyFont(m_empty, FontRole::caption);
    makeSecondary(m_empty);
    emptyLine->addWidget(m_empty);
    m_choose->setObjectName(QStringLiteral("chooseRepositories"));
    m_choose->setParent(signedIn);
    m_choose->setFlat(true);
    m_choose->setCursor(Qt::PointingHandCursor);
    applyFont(m_choose, FontRole::caption);
    setTextColor(m_choose, palette().color(QPalette::Link));
    connect(m_choose, &QPushButton::clicked, this, &ChooseRepositoryForm::chooseRepositories);
    emptyLine->addWidget(m_choose);
    emptyLine->addStretch();
    yours->addLayout(emptyLine);
    m_section->addWidget(signedIn);
    column->addWidget(m_section);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (m_cancel)
            m_cancel();
    });
    buttons->addWidget(cancelButton);
    m_linkButton->setObjectName(QStringLiteral("linkRepository"));
    m_linkButton->setDefault(true);
    connect(m_linkButton, &QPushButton::clicked, this, &ChooseRepositoryForm::submit);
    buttons->addWidget(m_linkButton);
    column->addLayout(buttons);

    connect(m_field, &QLineEdit::textChanged, this, &ChooseRepositoryForm::inputChanged);
    connect(m_field, &QLineEdit::returnPressed, this, &ChooseRepositoryForm::submit);
    // Another project's link can change while the form is open; the rows stay and only their marks
    // are read again.
    connect(m_projects, &RepositoryProjects::changed, m_model, [this] { m_model->marksChanged(); });
    // The accounts object itself may be replaced, not just its contents, so the form has to
    // connect anew.
    connect(&state, &AppState::gitHubChanged, this, &ChooseRepositoryForm::followAccounts);

    // Setting a text that differs from the empty field already runs inputChanged. Without an
    // initial repository nothing changes and no signal comes, so the call below is what fills the
    // status line.
    m_field->setText(m_initial ? m_initial->fullName() : QString());
    followAccounts();
    inputChanged();
}

ChooseRepositoryForm::~ChooseRepositoryForm() = default;

// Tries the input as a repository first, then tells text that cannot be read, the only warning,
// from an empty field, which gets an example.
ChooseRepositoryForm::Status ChooseRepositoryForm::status(const QString &input)
{
    if (const auto repository = GitHubRepository::fromUserInput(input))
        return {QStringLiteral("Will link to ") + repository->fullName(), false};
    if (!input.isEmpty()) {
        return {QStringLiteral("That doesn’t look like a GitHub repository. Use owner/repo or paste its ")
                + GitHubRepository::webHost() + QStringLiteral(" address."),
            true};
    }
    return {QStringLiteral("For example: ") + samplePair(), false};
}

QString ChooseRepositoryForm::samplePair()
{
    return QStringLiteral("octocat/hello-world");
}

QList<qsizetype> ChooseRepositoryForm::suggestions(const QList<GitHubRemoteRepository> &repositories,
    const QString &input, const std::optional<GitHubRepository> &initial)
{
    const QString query = trimmedBy(input, isSpaceOrTab);
    // The form opens with the linked repository's name in the field, and filtering by it would
    // hide the alternatives. With octocat/hello-world linked, that exact text passes on an empty
    // query, while octocat/hel is used as the filter.
    const bool filtering = !query.isEmpty() && (!initial || query != initial->fullName());
    return GitHubRepositoriesSection::filtered(repositories, filtering ? query : QString());
}

// The repository this form started with gets the checkmark even if another project is linked to it
// too; the tooltip then still names that project. For any other repository linked to a project
// named Site, the mark reads "Linked to Site". Without a linked project the tooltip is the
// repository's summary.
ChooseRepositoryForm::Mark ChooseRepositoryForm::mark(
    const GitHubRemoteRepository &remote, const std::optional<GitHubRepository> &initial, const Project *linked)
{
    Mark result;
    result.toolTip = linked ? QStringLiteral("Also linked to ") + linked->name : remote.summary;
    if (initial && remote.repository == *initial)
        result.kind = MarkKind::checkmark;
    else if (linked) {
        result.kind = MarkKind::linkedProject;
        result.text = QStringLiteral("Linked to ") + linked->name;
    }
    return result;
}

QString ChooseRepositoryForm::emptyText(bool isLoading, bool hasRepositories)
{
    // Loading comes first, since neither of the other lines can be known to hold until it ends.
    // After that, having repositories means the filter has hidden them.
    if (isLoading)
        return QStringLiteral("Loading…");
    if (hasRepositories)
        return QStringLiteral("No matches.");
    return QStringLiteral("None shared with Quorvel yet.");
}

void ChooseRepositoryForm::submit()
{
    // Reads the field again, not relying on the Link button's state: Return in the field leads
    // here even while the button is disabled. Text that names no repository does nothing.
    if (const auto repository = GitHubRepository::fromUserInput(m_field->text()); repository && m_link)
        m_link(*repository);
}

void ChooseRepositoryForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing takes the focus and selects the text, so hiding and showing the form
    // again leaves the user's place alone.
    if (m_shown)
        return;
    m_shown = true;
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->selectAll();
    // The load belongs to the accounts: closing the form leaves it running.
    if (m_accounts)
        m_accounts->loadRepositoriesIfStale(600);
}

void ChooseRepositoryForm::keyPressEvent(QKeyEvent *event)
{
    // Escape from the field, the list or a button: the keys none of them takes come here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_cancel)
            m_cancel();
        // Returning without the base class leaves the event accepted, so a window around the form
        // does not act on the same Escape, even when there is no cancel callback.
        return;
    }
    QWidget::keyPressEvent(event);
}

// Joins the field and the list for the keyboard: Down enters the list, Up from its first row
// returns to the field, and Return in the list links the current row. Returning true keeps a
// handled key from the widget.
bool ChooseRepositoryForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool listShown = m_section->currentIndex() == 1 && !m_list->isHidden() && m_model->rowCount() > 0;
    if (watched == m_field && key->key() == Qt::Key_Down && listShown) {
        m_list->setFocus(Qt::TabFocusReason);
        // Coming back to the list keeps the row chosen earlier; the first row is chosen only when
        // there is none.
        if (!m_list->currentIndex().isValid() || !m_list->selectionModel()->hasSelection())
            m_list->setCurrentIndex(m_model->index(0));
        return true;
    }
    if (watched == m_list) {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (m_list->currentIndex().isValid())
                linkRow(m_list->currentIndex().row());
            // Taken even without a current row, so that Return in the list cannot go on to the
            // form's default button.
            return true;
        }
        // An invalid index has row -1, so this covers both the first row and no current row.
        if (key->key() == Qt::Key_Up && m_list->currentIndex().row() <= 0) {
            m_field->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChooseRepositoryForm::followAccounts()
{
    // Drops the connections to the previous accounts, so that their signals no longer refresh the
    // form and the same accounts are not connected twice.
    if (m_accounts)
        m_accounts->disconnect(this);
    m_accounts = m_state.gitHub();
    if (m_accounts) {
        const auto refresh = [this] { refreshSection(); };
        connect(m_accounts, &GitHubAccounts::loginsChanged, this, refresh);
        connect(m_accounts, &GitHubAccounts::repositoriesChanged, this, refresh);
        connect(m_accounts, &GitHubAccounts::isLoadingRepositoriesChanged, this, refresh);
        // Before the first showing the load is left to showEvent, so building the form starts
        // none. Accounts that arrive later are loaded here.
        if (m_shown)
            m_accounts->loadRepositoriesIfStale(600);
    }
    refreshSection();
}

void ChooseRepositoryForm::inputChanged()
{
    const Status shown = status(m_field->text());
    m_status->setText(shown.text);
    setTextColor(m_status, shown.isWarning ? namedColor(NamedColor::orange, palette()) : secondaryTextColor(palette()));
    // The same parse that submit uses, so the button is enabled exactly when the text can be
    // linked.
    m_linkButton->setEnabled(GitHubRepository::fromUserInput(m_field->text()).has_value());
    refreshSection();
}

// Brings the section in line with the accounts and the field. It runs on each edit, and because it
// resets the model, the list loses its current row and selection each time.
void ChooseRepositoryForm::refreshSection()
{
    const bool signedIn = m_accounts && m_accounts->isSignedIn();
    m_section->setCurrentIndex(signedIn ? 1 : 0);
    if (!signedIn) {
        // Signed out, the rows are emptied too, so none of an earlier account's repositories
        // remain behind the hidden page.
        m_model->reset({}, {});
        // A stacked widget otherwise takes the size of its largest page, which would leave a gap
        // under the one-line sign-in page.
        m_section->setFixedHeight(m_section->widget(0)->sizeHint().height());
        return;
    }
    const QList<GitHubRemoteRepository> &repositories = m_accounts->repositories();
    const bool loading = m_accounts->isLoadingRepositories();
    m_spinner->setVisible(loading);
    QList<qsizetype> shown = suggestions(repositories, m_field->text(), m_initial);
    const int rows = int(shown.size());
    m_model->reset(repositories, std::move(shown));
    m_list->setVisible(rows > 0);
    // As tall as its rows up to the limit, then it scrolls. With rows of 23 and a frame of 1,
    // three rows take 3 * 23 + 2 = 71, while ten would take 232 and are held to 220.
    m_list->setFixedHeight(
        std::min(rows * ChooseRepositoryDelegate::rowHeight() + 2 * m_list->frameWidth(), chooseRepositoryListHeight));
    m_empty->setVisible(rows == 0);
    m_empty->setText(emptyText(loading, !repositories.isEmpty()));
    // Offered only when the accounts have no repositories at all, not when the filter hides them
    // or while they still load.
    m_choose->setVisible(rows == 0 && !loading && repositories.isEmpty() && m_accounts->configuration().has_value());
    // Comes after the parts are shown, hidden and sized above, because the page's size hint
    // depends on them.
    m_section->setFixedHeight(m_section->widget(1)->sizeHint().height());
    // The window around the form has to follow its new height. When the form is itself the window
    // there is nothing around it to adjust.
    if (auto *popup = window(); popup != this && popup->isVisible())
        popup->adjustSize();
}

void ChooseRepositoryForm::chooseRepositories()
{
    if (!m_accounts)
        return;
    // Without an address to open, the button does nothing.
    const std::optional<QUrl> address = m_accounts->installURL();
    if (!address)
        return;
    m_state.openWebPage(*address);
}

void ChooseRepositoryForm::openSettings()
{
    // The tab is chosen before the settings open, so they come up on the GitHub one. The opening
    // is skipped when no delegate or no handler is set.
    m_state.setSettingsTab(SettingsTab::gitHub);
    if (AppDelegate *delegate = AppDelegate::shared(); delegate && delegate->openSettings)
        delegate->openSettings();
}

void ChooseRepositoryForm::linkRow(int row)
{
    if (row < 0 || row >= m_model->rowCount() || !m_link)
        return;
    // A copy, not a reference into the model: the callback may lead to a reset that replaces the
    // list while the repository is still in use.
    const GitHubRepository chosen = m_model->remote(row).repository;
    m_link(chosen);
}

} // namespace quorvel
