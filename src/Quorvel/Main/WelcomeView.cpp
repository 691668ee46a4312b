/*
 * Builds the whole page once in the constructor; afterwards only the Claude section's visibility
 * and the add button's look change. The picker reports its count to `setClaudeFolders()`, which
 * stores it and calls `showState()`; that turns the count into a `WelcomeState` and applies it to
 * the widgets. A palette change takes the same last step with the stored count. The two buttons
 * act on the `AppState` alone.
 */
#include "Quorvel/Main/WelcomeView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Chats/ClaudeProjectsPicker.h"
#include "Quorvel/Shell/LogoMark.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int columnWidth = 640;

// The symbol's name is kept as a property because the pixmap no longer carries it.
QLabel *symbolLabel(const QString &symbol, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbolIcon(symbol, color).pixmap(size, size));
    label->setProperty("symbol", symbol);
    label->setAccessibleName(QString());
    return label;
}

QLabel *wrapped(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The bordered prominent look: the accent colour behind the label.
void setProminent(QPushButton *button, bool prominent)
{
    // The property and the default flag change together with the style, so a button that loses
    // prominence loses all three; the empty style sheet gives it back its ordinary look.
    button->setDefault(prominent);
    button->setProperty("prominent", prominent);
    button->setStyleSheet(prominent ? QStringLiteral("QPushButton { background-color: palette(highlight); color: "
                                                     "palette(highlighted-text); border: none; border-radius: 6px; "
                                                     "padding: 6px 14px; }")
                                    : QString());
}

} // namespace

// No count gives a visible section and a prominent "Add Project Folder…"; 0 hides the section and
// keeps that button; 3 shows the section and offers a plain "Choose Another Folder…".
WelcomeState WelcomeState::make(const std::optional<int> &claudeFolders)
{
    WelcomeState state;
    state.showsClaudeSection = !claudeFolders || *claudeFolders > 0;
    state.addLabel = claudeFolders && *claudeFolders >= 1 ? QStringLiteral("Choose Another Folder…")
                                                          : QStringLiteral("Add Project Folder…");
    state.addIsProminent = !claudeFolders || *claudeFolders == 0;
    return state;
}

// The list is built at the first call and lives until the program ends, so the returned reference
// stays valid.
const QList<WelcomeStep> &welcomeSteps()
{
    static const QList<WelcomeStep> steps {
        {1, QStringLiteral("folder.badge.plus"), QStringLiteral("Add a project folder"),
         QStringLiteral("Pick a folder on your computer. Quorvel only remembers where it is — it never copies, "
                        "uploads, or changes your code.")},
        {2, QStringLiteral("square.grid.2x2"), QStringLiteral("See its dashboard"),
         QStringLiteral("Quorvel reads the README, code, Git history, and Claude Code sessions to show what the "
                        "project is and what’s next. Nothing to fill in.")},
        {3, QStringLiteral("sparkles"), QStringLiteral("Pick up where you left off"),
         QStringLiteral("Resume your last Claude session, browse code and commits, and check GitHub — all in one "
                        "window.")},
    };
    return steps;
}

// The section and both buttons are made in the initialiser list without a parent and are given one
// further down. `showState()` touches just these three, so it can run even if a count arrives
// while the rest is still being built.
WelcomeView::WelcomeView(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_claudeSection(new QWidget), m_add(new QPushButton), m_ideas(new QPushButton)
{
    setObjectName(QStringLiteral("welcome"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The content follows the viewport's width, which lets the wrapped labels break their lines to
    // fit it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    auto *centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(content);
    // The 80 makes up for the 40 pixel margins at each side, so the text itself gets at most 640.
    column->setMaximumWidth(columnWidth + 80);
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(40, 40, 40, 40);
    rows->setSpacing(24);
    centring->addStretch(1);
    // The column takes nearly all the width until it reaches its maximum, then the two stretches
    // share the rest: in a page 1000 wide the column is 720 with 140 at each side.
    centring->addWidget(column, 100);
    centring->addStretch(1);
    scroll->setWidget(content);

    auto *mark = new LogoMarkView(44, column);
    mark->setAccessibleName(QString());
    rows->addWidget(mark, 0, Qt::AlignLeft);

    auto *intro = new QVBoxLayout;
    intro->setSpacing(6);
    QLabel *heading = plainLabel(QStringLiteral("Welcome to Quorvel"), column);
    applyFont(heading, FontRole::largeTitle);
    QLabel *subtitle = wrapped(QStringLiteral("A home for your software projects: what each one is, where it stands, "
                                              "and what to do next."),
                               column);
    applyFont(subtitle, FontRole::title3);
    makeSecondary(subtitle);
    intro->addWidget(heading);
    intro->addWidget(subtitle);
    rows->addLayout(intro);

    // The section needs its parent before `showState()` makes it visible, since a widget without
    // one would open as a window of its own.
    m_claudeSection->setParent(column);
    auto *claude = new QVBoxLayout(m_claudeSection);
    claude->setContentsMargins(0, 0, 0, 0);
    claude->setSpacing(8);
    auto *claudeTitle = new QHBoxLayout;
    claudeTitle->setSpacing(6);
    claudeTitle->addWidget(symbolLabel(QStringLiteral("sparkles"), palette().color(QPalette::WindowText), 16, m_claudeSection));
    QLabel *claudeHeading = plainLabel(QStringLiteral("Found in your Claude Code history"), m_claudeSection);
    applyFont(claudeHeading, FontRole::headline);
    claudeTitle->addWidget(claudeHeading);
    claudeTitle->addStretch();
    claude->addLayout(claudeTitle);
    QLabel *claudeText = wrapped(QStringLiteral("Folders you’ve used Claude Code in. Pick the ones to add."), m_claudeSection);
    makeSecondary(claudeText);
    claude->addWidget(claudeText);
    // The only source of the count within this page; until it calls back, the page stays in its
    // loading look.
    claude->addWidget(new ClaudeProjectsPicker(
        state, {}, [this](int count) { setClaudeFolders(count); }, true, m_claudeSection));
    rows->addWidget(m_claudeSection);

    auto *steps = new QVBoxLayout;
    steps->setSpacing(16);
    for (const WelcomeStep &step : welcomeSteps()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(14);
        QLabel *symbol = symbolLabel(step.systemImage, palette().color(QPalette::Highlight), 20, column);
        // One width for every symbol keeps the texts of the steps on a common left edge, however
        // wide the pixmaps are.
        symbol->setFixedWidth(32);
        symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        row->addWidget(symbol, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        // Both values are filled in by one call, so a percent sign in a title would not be taken
        // for a placeholder. The first step reads "1. Add a project folder".
        QLabel *title = plainLabel(QStringLiteral("%1. %2").arg(QString::number(step.number), step.title), column);
        applyFont(title, FontRole::headline);
        QLabel *detail = wrapped(step.detail, column);
        makeSecondary(detail);
        texts->addWidget(title);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        steps->addLayout(row);
    }
    rows->addLayout(steps);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_add->setParent(column);
    m_add->setProperty("symbol", QStringLiteral("folder.badge.plus"));
    m_add->setMinimumHeight(32);
    m_ideas->setParent(column);
    m_ideas->setText(QStringLiteral("Have an idea but no folder yet? Add it to Ideas"));
    m_ideas->setFlat(true);
    m_ideas->setCursor(Qt::PointingHandCursor);
    m_ideas->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; padding: 4px; }"));
    buttons->addWidget(m_add, 0, Qt::AlignVCenter);
    buttons->addWidget(m_ideas, 0, Qt::AlignVCenter);
    buttons->addStretch();
    rows->addLayout(buttons);
    // Takes the spare height of a tall window, so the rows stay together at the top.
    rows->addStretch();

    connect(m_add, &QPushButton::clicked, this, [this] { m_state.pickFolder(FolderPurpose::addProject()); });
    connect(m_ideas, &QPushButton::clicked, this, [this] { m_state.setSelection(SidebarItem::ideas()); });
    // Gives the add button its first text, icon and style, which are set nowhere else in the
    // constructor.
    showState();
}

// The count is stored, not just applied, because a later palette change needs it again.
void WelcomeView::setClaudeFolders(int count)
{
    m_claudeFolders = count;
    showState();
}

// Sets every part that depends on the count, whatever was shown before, so it may be called
// repeatedly and in any order of counts.
void WelcomeView::showState()
{
    const WelcomeState state = WelcomeState::make(m_claudeFolders);
    m_claudeSection->setVisible(state.showsClaudeSection);
    m_add->setText(state.addLabel);
    setProminent(m_add, state.addIsProminent);
    // The icon is drawn in a fixed colour, unlike the style sheet's palette roles, so it is made
    // anew here to match the text beside it.
    m_add->setIcon(symbolIcon(QStringLiteral("folder.badge.plus"),
                              palette().color(state.addIsProminent ? QPalette::HighlightedText : QPalette::ButtonText)));
}

// Only a palette change matters here, as it makes the icon's colour out of date.
void WelcomeView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        showState();
}

} // namespace quorvel
