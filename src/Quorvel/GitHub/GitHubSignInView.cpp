#include "Quorvel/GitHub/GitHubSignInView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QLabel *plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

GitHubSignInView::GitHubSignInView(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_rows(new QVBoxLayout)
    , m_signIn(new QPushButton(QStringLiteral("Sign In with GitHub…"), this))
    , m_update(new CoalescedUpdate(this, [this] { rebuild(); }))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_rows);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_signIn);
    layout->addLayout(buttons);
    connect(m_signIn, &QPushButton::clicked, this, [this] {
        if (m_accounts)
            m_accounts->beginSignIn();
    });
    connect(&state, &AppState::gitHubChanged, this, [this] { follow(m_state.gitHub()); });
    follow(state.gitHub());
}

void GitHubSignInView::follow(GitHubAccounts *accounts)
{
    if (m_accounts)
        m_accounts->disconnect(this);
    m_accounts = accounts;
    if (accounts) {
        for (auto signal : {&GitHubAccounts::loginsChanged, &GitHubAccounts::pendingSignInChanged,
                 &GitHubAccounts::problemChanged, &GitHubAccounts::signInEnded})
            connect(accounts, signal, m_update, &CoalescedUpdate::request);
    }
    rebuild();
}

void GitHubSignInView::rebuild()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    GitHubAccounts *accounts = m_accounts;
    if (!accounts) {
        m_rows->addWidget(plain(QStringLiteral("Reading your GitHub accounts from the keyring…"), this));
        m_signIn->hide();
        return;
    }
    if (!accounts->isConfigured()) {
        m_rows->addWidget(plain(QStringLiteral("This build of Quorvel doesn’t offer GitHub sign-in."), this));
        m_signIn->hide();
        return;
    }
    for (const QString &login : accounts->logins()) {
        auto *row = new QWidget(this);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(plain(login, row), 1);
        auto *signOut = new QPushButton(QStringLiteral("Sign Out"), row);
        signOut->setAccessibleName(QStringLiteral("Sign out %1").arg(login));
        connect(signOut, &QPushButton::clicked, this, [accounts, login] { accounts->signOut(login); });
        rowLayout->addWidget(signOut);
        m_rows->addWidget(row);
    }
    if (const auto &grant = accounts->pendingSignIn()) {
        auto *code = plain(
            QStringLiteral("Enter the code %1 at %2 to sign in.").arg(grant->userCode, grant->verificationAddress),
            this);
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_rows->addWidget(code);
        auto *row = new QWidget(this);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addStretch();
        auto *open = new QPushButton(QStringLiteral("Open GitHub"), row);
        const QUrl address = grant->verificationURL;
        connect(open, &QPushButton::clicked, this, [address] { QDesktopServices::openUrl(address); });
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), row);
        connect(cancel, &QPushButton::clicked, this, [accounts] { accounts->cancelSignIn(); });
        rowLayout->addWidget(open);
        rowLayout->addWidget(cancel);
        m_rows->addWidget(row);
    }
    if (const auto &problem = accounts->problem()) {
        QLabel *text = plain(*problem, this);
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, namedColor(NamedColor::orange, palette));
        text->setPalette(palette);
        m_rows->addWidget(text);
    }
    m_signIn->setText(
        accounts->isSignedIn() ? QStringLiteral("Add Another Account…") : QStringLiteral("Sign In with GitHub…"));
    m_signIn->setVisible(!accounts->isSigningIn());
}

} // namespace quorvel
