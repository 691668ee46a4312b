/*
 * Shows the state of the GitHub sign-in by building its groups of widgets once, in the
 * constructor, and afterwards showing or hiding them. AppState::gitHubChanged leads to follow(),
 * which stores the accounts object, connects its signals to m_update and calls rebuild(); later
 * changes of the accounts reach rebuild() through m_update. The buttons call the accounts or open
 * a web page and leave the widgets alone, so what the user sees changes when the accounts report a
 * change. The account rows are the exception to the fixed widgets: they are deleted and made again
 * when the list of logins differs.
 */
#include "Quorvel/GitHub/GitHubSignInView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelShared/GitHub/GitHubRepository.h"

#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// A sentence of ours that wraps onto as many lines as it needs.
QLabel *signInViewSentence(const QString &text, QWidget *parent, bool secondary = true)
{
    QLabel *label = plainLabel(text, parent);
    label->setWordWrap(true);
    if (secondary)
        makeSecondary(label);
    return label;
}

// The layout is installed on the row, which then owns it. Zero margins keep the nested rows in
// line with the other groups of the column.
QHBoxLayout *signInViewRow(QWidget *row)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

QString GitHubSignInView::notSetUpText()
{
    return QStringLiteral("GitHub sign-in isn’t set up in this build of Quorvel. You can still link projects to "
                          "repositories by name.");
}

// Creates the groups in the order in which they stand in the column. Which of them show is left to
// rebuild(), so a new group needs a line there as well, or it stays visible in every state.
GitHubSignInView::GitHubSignInView(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_update(new CoalescedUpdate(this, [this] { rebuild(); }))
{
    const QString host = GitHubRepository::webHost();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_reading = signInViewSentence(QStringLiteral("Reading your GitHub accounts from the keyring…"), this);
    column->addWidget(m_reading);

    m_notSetUp = signInViewSentence(notSetUpText(), this);
    column->addWidget(m_notSetUp);

    m_accountRows = new QWidget(this);
    m_accountLayout = new QVBoxLayout(m_accountRows);
    m_accountLayout->setContentsMargins(0, 0, 0, 0);
    m_accountLayout->setSpacing(6);
    column->addWidget(m_accountRows);

    // Signed out: why to sign in, and the button.
    m_signedOut = new QWidget(this);
    {
        auto *layout = new QVBoxLayout(m_signedOut);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(signInViewSentence(
            QStringLiteral("Sign in to see the repositories you choose to share with Quorvel and link them to your "
                           "projects. Access is read-only, and your sign-in is stored in this computer’s keyring."),
            m_signedOut));
        m_signIn = new QPushButton(QStringLiteral("Sign in with GitHub…"), m_signedOut);
        m_signIn->setDefault(true);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(m_signIn);
        buttons->addStretch();
        layout->addLayout(buttons);
    }
    column->addWidget(m_signedOut);

    // Signed in, no sign-in running: how to add another account.
    m_addAccountRow = new QWidget(this);
    {
        QHBoxLayout *layout = signInViewRow(m_addAccountRow);
        layout->addWidget(signInViewSentence(QStringLiteral("Have another GitHub account? Switch to it on ") + host
                                  + QStringLiteral(" first, then add it here."),
                              m_addAccountRow),
            1);
        m_addAccount = new QPushButton(QStringLiteral("Add Account…"), m_addAccountRow);
        layout->addWidget(m_addAccount);
    }
    column->addWidget(m_addAccountRow);

    // A sign-in waiting for the user's approval on GitHub.
    m_approval = new QWidget(this);
    {
        auto *layout = new QVBoxLayout(m_approval);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(
            signInViewSentence(QStringLiteral("Enter this code on GitHub to approve the sign-in:"), m_approval, false));
        auto *codeRow = new QHBoxLayout;
        // Empty until rebuild() finds a pending grant and puts its user code here.
        m_code = plainLabel(QString(), m_approval);
        m_code->setObjectName(QStringLiteral("userCode"));
        QFont codeFont = roleFont(FontRole::title, QFontDatabase::systemFont(QFontDatabase::FixedFont));
        codeFont.setWeight(QFont::DemiBold);
        m_code->setFont(codeFont);
        // Selecting the text lets the user copy the code without the button, which would also open
        // the page.
        m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        codeRow->addWidget(m_code);
        m_copyCode = new QPushButton(QStringLiteral("Copy Code and Open GitHub"), m_approval);
        m_copyCode->setDefault(true);
        codeRow->addWidget(m_copyCode);
        codeRow->addStretch();
        layout->addLayout(codeRow);
        auto *waitRow = new QHBoxLayout;
        auto *spinner = new Spinner(m_approval);
        spinner->setDiameter(14);
        waitRow->addWidget(spinner);
        waitRow->addWidget(
            signInViewSentence(QStringLiteral("Waiting for you to approve on ") + host + u'…', m_approval), 1);
        m_cancel = new QPushButton(QStringLiteral("Cancel"), m_approval);
        waitRow->addWidget(m_cancel);
        layout->addLayout(waitRow);
    }
    column->addWidget(m_approval);

    // Signed in: what the app may see, and how to take its access back.
    m_chooseRow = new QWidget(this);
    {
        auto *layout = new QVBoxLayout(m_chooseRow);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        row->addWidget(
            signInViewSentence(QStringLiteral("Quorvel only sees the repositories you choose on GitHub."), m_chooseRow),
            1);
        m_chooseRepositories = new QPushButton(QStringLiteral("Choose Repositories…"), m_chooseRow);
        row->addWidget(m_chooseRepositories);
        layout->addLayout(row);
        m_revoke = new QPushButton(QStringLiteral("Revoke access on GitHub…"), m_chooseRow);
        m_revoke->setFlat(true);
        m_revoke->setCursor(Qt::PointingHandCursor);
        m_revoke->setToolTip(plainToolTip(QStringLiteral("Signing out removes the sign-in from this computer. Revoking "
                                                         "on GitHub removes Quorvel’s access entirely.")));
        auto *revokeRow = new QHBoxLayout;
        revokeRow->addWidget(m_revoke);
        revokeRow->addStretch();
        layout->addLayout(revokeRow);
    }
    column->addWidget(m_chooseRow);

    // The accounts' problem, in every state.
    m_problemRow = new QWidget(this);
    {
        QHBoxLayout *layout = signInViewRow(m_problemRow);
        // Symbol and colour come from paintSymbols(), which sets them again for each new palette.
        m_problemSymbol = new QLabel(m_problemRow);
        layout->addWidget(m_problemSymbol, 0, Qt::AlignTop);
        m_problem = plainLabel(QString(), m_problemRow);
        m_problem->setObjectName(QStringLiteral("problem"));
        m_problem->setWordWrap(true);
        m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(m_problem, 1);
    }
    column->addWidget(m_problemRow);
    column->addStretch();
    // The stretch keeps the rows at the top of a taller box; it asks for no height itself.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    // m_accounts is null before the accounts have come and again once they are destroyed, so the
    // click handlers test it each time instead of capturing the pointer.
    connect(m_signIn, &QPushButton::clicked, this, [this] {
        if (m_accounts)
            m_accounts->beginSignIn();
    });
    connect(m_addAccount, &QPushButton::clicked, this, [this] {
        if (m_accounts)
            m_accounts->beginSignIn();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_accounts)
            m_accounts->cancelSignIn();
    });
    connect(m_copyCode, &QPushButton::clicked, this, [this] {
        if (m_accounts && m_accounts->pendingSignIn()) {
            // A copy, not a reference: the pending sign-in can change or end while the clipboard
            // and the launcher are at work, and the grant must outlast that.
            const DeviceCodeGrant grant = *m_accounts->pendingSignIn();
            copyCodeAndOpen(grant);
        }
    });
    connect(m_chooseRepositories, &QPushButton::clicked, this, [this] {
        if (m_accounts) {
            // Without an install URL the click does nothing.
            if (const auto url = m_accounts->installURL())
                m_state.openWebPage(*url);
        }
    });
    connect(m_revoke, &QPushButton::clicked, this, [this] {
        if (m_accounts)
            m_state.openWebPage(authorizationsURL(m_accounts->webBase()));
    });

    connect(&state, &AppState::gitHubChanged, this, [this] { follow(m_state.gitHub()); });
    // Both calls need the widgets above to exist. follow() ends in rebuild(), which gives each
    // group its first visibility; the accounts may still be null here.
    paintSymbols();
    follow(state.gitHub());
}

// Keeps scheme, host and port of the base and replaces the rest: a base with path "/x", query
// "a=1" and fragment "b" ends up with the settings path alone. A null string removes the query or
// fragment together with its "?" or "#".
QUrl GitHubSignInView::authorizationsURL(const QUrl &webBase)
{
    QUrl url = webBase;
    url.setPath(QStringLiteral("/settings/apps/authorizations"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// Goes through the layout rather than the widget's children, so the buttons come in the order of
// the logins. findChild() gives one button per row, so a second button in a row would make the
// result ambiguous.
QList<QPushButton *> GitHubSignInView::signOutButtons() const
{
    QList<QPushButton *> buttons;
    for (int index = 0; index < m_accountLayout->count(); ++index) {
        if (QWidget *row = m_accountLayout->itemAt(index)->widget())
            buttons.append(row->findChild<QPushButton *>());
    }
    return buttons;
}

void GitHubSignInView::flush()
{
    m_update->flush();
}

// Null is a valid argument: rebuild() then shows the sentence about reading the keyring.
void GitHubSignInView::follow(GitHubAccounts *accounts)
{
    if (m_accounts)
        m_accounts->disconnect(this);
    m_accounts = accounts;
    if (accounts) {
        // The loop works because the four signals have the same signature; one with other
        // parameters would need a connect of its own. A burst of signals goes through m_update
        // instead of rebuilding directly.
        for (auto signal : {&GitHubAccounts::loginsChanged, &GitHubAccounts::pendingSignInChanged,
                 &GitHubAccounts::problemChanged, &GitHubAccounts::signInEnded})
            connect(accounts, signal, m_update, &CoalescedUpdate::request);
    }
    // Called directly, not requested, so the widgets match the new accounts when this returns.
    rebuild();
}

// Works out the whole display from the accounts on each call, so it can run at any time and in any
// state. Null accounts show just the reading sentence. Configured accounts with no login and no
// grant show the sign-in group. With one login and a pending grant, the account row, the approval
// group and the repository choice show, while "Add Account…" is hidden until the sign-in ends.
void GitHubSignInView::rebuild()
{
    GitHubAccounts *accounts = m_accounts;
    const bool configured = accounts && accounts->isConfigured();
    // Without a configuration the logins count as empty, which also hides the account rows and the
    // repository choice.
    const QStringList logins = configured ? accounts->logins() : QStringList();
    const bool signedIn = !logins.isEmpty();
    const std::optional<DeviceCodeGrant> grant = configured ? accounts->pendingSignIn() : std::nullopt;
    // Read even when sign-in isn't configured, so a problem can stand beside the "not set up"
    // sentence.
    const std::optional<QString> problem = accounts ? accounts->problem() : std::nullopt;

    m_reading->setVisible(!accounts);
    m_notSetUp->setVisible(accounts && !configured);
    rebuildAccountRows(logins);
    m_accountRows->setVisible(signedIn);
    m_approval->setVisible(grant.has_value());
    if (grant)
        m_code->setText(grant->userCode);
    m_signedOut->setVisible(configured && !grant && !signedIn);
    m_addAccountRow->setVisible(configured && !grant && signedIn);
    // signedIn implies that accounts isn't null, so the test order matters: the pointer is
    // followed only after signedIn holds.
    m_chooseRow->setVisible(signedIn && accounts->configuration().has_value());
    m_problemRow->setVisible(problem.has_value());
    if (problem)
        m_problem->setText(*problem);
}

// Leaves the rows alone when the logins are the same, so a change of the grant or the problem
// doesn't destroy a button that has the focus. The comparison includes the order: "a", "b" against
// "b", "a" makes the rows again.
void GitHubSignInView::rebuildAccountRows(const QStringList &logins)
{
    if (logins == m_shownLogins)
        return;
    m_shownLogins = logins;
    // takeAt() hands over the layout item, and deleting an item doesn't delete its widget, so both
    // are deleted. The widget goes first because it is reached through the item.
    while (QLayoutItem *item = m_accountLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor green = namedColor(NamedColor::green, palette());
    for (const QString &login : logins) {
        auto *row = new QWidget(m_accountRows);
        QHBoxLayout *layout = signInViewRow(row);
        auto *symbol = new QLabel(row);
        // paintSymbols() finds the label by this name.
        symbol->setObjectName(QStringLiteral("accountSymbol"));
        setSymbolPixmap(symbol, QStringLiteral("checkmark.circle.fill"), green);
        layout->addWidget(symbol);
        QLabel *name = plainLabel(QStringLiteral("Signed in as @") + login, row);
        name->setObjectName(QStringLiteral("account"));
        layout->addWidget(name, 1);
        auto *signOut = new QPushButton(QStringLiteral("Sign Out"), row);
        // The visible text is the same in each row; the login in the accessible name tells the
        // buttons apart for a screen reader.
        signOut->setAccessibleName(QStringLiteral("Sign out @") + login);
        // The click is over before the rows are made again: the update waits for the next turn.
        connect(signOut, &QPushButton::clicked, this, [this, login] {
            if (m_accounts)
                m_accounts->signOut(login);
        });
        layout->addWidget(signOut);
        m_accountLayout->addWidget(row);
    }
}

void GitHubSignInView::copyCodeAndOpen(const DeviceCodeGrant &grant)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The code is on the clipboard before the page opens, ready to be pasted there.
    clipboard->setText(grant.userCode);
    m_state.openWebPage(grant.verificationURL);
}

// Sets the colours that depend on the palette, once at construction and again from changeEvent().
// Rows made later take their green from the palette in rebuildAccountRows(), so a change of symbol
// or colour belongs in both places.
void GitHubSignInView::paintSymbols()
{
    const QColor orange = namedColor(NamedColor::orange, palette());
    setSymbolPixmap(m_problemSymbol, QStringLiteral("exclamationmark.triangle.fill"), orange);
    setTextColor(m_problem, orange);
    setTextColor(m_revoke, palette().color(QPalette::Link));
    const QColor green = namedColor(NamedColor::green, palette());
    // The search is recursive, which it has to be: the symbols are children of the rows, not of
    // m_accountRows itself.
    for (QLabel *symbol : m_accountRows->findChildren<QLabel *>(QStringLiteral("accountSymbol")))
        setSymbolPixmap(symbol, QStringLiteral("checkmark.circle.fill"), green);
}

void GitHubSignInView::changeEvent(QEvent *event)
{
    // The base class handles the event first; other kinds of change need no new colours.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintSymbols();
}

} // namespace quorvel
