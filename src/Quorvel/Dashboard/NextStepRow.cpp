/*
 * Shows one suggested next step as a symbol, two clamped texts and at most one button. Two static
 * tables, look() and button(), turn the step's kind into a symbol with its tint and into a button,
 * and perform() carries a button's action out on AppState. The constructor builds the widgets
 * once; after that followTabs() decides again about the button when the tab layout changes, and
 * restyle() renews the size and colours when the palette or font changes. The button in
 * m_shownButton links the two halves: it sets what is visible and what a click does.
 */
#include "Quorvel/Dashboard/NextStepRow.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Dashboard/ClampedLabel.h"
#include "Quorvel/Style/Style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int nextStepRowMaxLines = 2;
constexpr int nextStepRowSymbolWidth = 16;

} // namespace

// Each kind has its own case and there is no default, so a compiler that warns about unhandled
// enumerators points here when a kind is added. The return after the switch covers a value outside
// the enumerators with the same neutral look as a planned step.
NextStepRow::Look NextStepRow::look(NextStep::Kind::Case kind)
{
    using Case = NextStep::Kind::Case;
    switch (kind) {
    case Case::continueClaude:
        return {QStringLiteral("sparkles"), DashboardTint::accent};
    case Case::fixCI:
        return {QStringLiteral("xmark.octagon.fill"), DashboardTint::red};
    case Case::blocked:
        return {QStringLiteral("hand.raised.fill"), DashboardTint::orange};
    case Case::ongoing:
        return {QStringLiteral("circle.lefthalf.filled"), DashboardTint::accent};
    case Case::planned:
        return {QStringLiteral("circle"), DashboardTint::secondary};
    case Case::commit:
        return {QStringLiteral("square.and.pencil"), DashboardTint::secondary};
    case Case::push:
        return {QStringLiteral("arrow.up.circle"), DashboardTint::secondary};
    case Case::pull:
        return {QStringLiteral("arrow.down.circle"), DashboardTint::secondary};
    case Case::reviewPullRequests:
        return {QStringLiteral("arrow.triangle.pull"), DashboardTint::secondary};
    case Case::openItem:
        return {QStringLiteral("circle"), DashboardTint::secondary};
    case Case::codeNotes:
        return {QStringLiteral("text.badge.checkmark"), DashboardTint::secondary};
    }
    return {QStringLiteral("circle"), DashboardTint::secondary};
}

// Depends only on its arguments, so the answer changes only with the kind or the tab layout. The
// three Git kinds share the terminal button, which needs no tab; a button that leads to a tab is
// offered only while that tab is shown, since otherwise the click would have nowhere to go.
std::optional<NextStepRow::Button> NextStepRow::button(NextStep::Kind::Case kind, const WorkspaceTabLayout &tabs)
{
    using Case = NextStep::Kind::Case;
    switch (kind) {
    case Case::continueClaude:
        return Button {QStringLiteral("Resume"), Action::resume};
    case Case::fixCI:
        return Button {QStringLiteral("Open"), Action::openRun};
    case Case::commit:
    case Case::push:
    case Case::pull:
        return Button {QStringLiteral("Terminal"), Action::terminal};
    case Case::reviewPullRequests:
        if (tabs.shows(WorkspaceTab::gitHub))
            return Button {QStringLiteral("View"), Action::viewPullRequests};
        return std::nullopt;
    case Case::codeNotes:
        if (tabs.shows(WorkspaceTab::code))
            return Button {QStringLiteral("Code"), Action::browseCode};
        return std::nullopt;
    case Case::blocked:
    case Case::ongoing:
    case Case::planned:
    case Case::openItem:
        break;
    }
    return std::nullopt;
}

// Only resume and openRun read the step, taking its session and its URL; the other actions depend
// on the window's state alone. An action must therefore come from button() for this same step's
// kind.
void NextStepRow::perform(AppState &state, const Project &project, const NextStep &step, Action action)
{
    switch (action) {
    case Action::resume:
        state.runClaude(project, step.kind.sessionID);
        break;
    case Action::openRun:
        state.openWebPage(step.kind.url);
        break;
    case Action::terminal:
        state.setShowsTerminalPanel(true);
        break;
    case Action::viewPullRequests:
        // The section is chosen before the tab is shown, so the tab comes up already on the
        // activity section.
        state.setGitSection(GitSection::activity);
        state.showTab(WorkspaceTab::gitHub);
        break;
    case Action::browseCode:
        state.showTab(WorkspaceTab::code);
        break;
    }
}

NextStepRow::NextStepRow(AppState &state, const Project &project, const NextStep &step, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_step(step)
    , m_symbol(new QLabel(this))
    , m_title(new ClampedLabel(nextStepRowMaxLines, this))
    , m_detail(new ClampedLabel(nextStepRowMaxLines, this))
    , m_button(new QPushButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_symbol->setObjectName(QStringLiteral("symbol"));
    m_symbol->setAlignment(Qt::AlignCenter);
    m_symbol->setAccessibleName(QString());
    layout->addWidget(m_symbol, 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFullText(step.title);
    text->addWidget(m_title);
    m_detail->setObjectName(QStringLiteral("detail"));
    applyFont(m_detail, FontRole::caption);
    m_detail->setFullText(step.detail.value_or(QString()));
    // An empty detail leaves no empty second line.
    m_detail->setVisible(step.detail && !step.detail->isEmpty());
    text->addWidget(m_detail);
    layout->addLayout(text, 1);
    layout->addSpacing(8);

    m_button->setObjectName(QStringLiteral("action"));
    applyFont(m_button, FontRole::callout);
    layout->addWidget(m_button, 0, Qt::AlignTop);
    // The action is read from m_shownButton at the click, not captured here, so it matches the
    // label followTabs() last set. The project is read then too, which is why setProject() needs
    // no redraw.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_shownButton)
            perform(m_state, m_project, m_step, m_shownButton->action);
    });
    connect(&state, &AppState::tabLayoutChanged, this, &NextStepRow::followTabs);
    setAccessibleName(
        step.detail && !step.detail->isEmpty() ? step.title + QStringLiteral(", ") + *step.detail : step.title);
    // Both run once here because no tab or palette signal need arrive before the row is first
    // shown.
    followTabs();
    restyle();
}

// The button widget exists for the row's whole life; null here means only that the row's kind
// offers no action at present.
QPushButton *NextStepRow::actionButton() const
{
    return m_shownButton ? m_button : nullptr;
}

// When no button is offered the widget is hidden and keeps its old text, which is set again before
// it is needed.
void NextStepRow::followTabs()
{
    m_shownButton = button(m_step.kind.value, m_state.tabLayout());
    m_button->setVisible(m_shownButton.has_value());
    if (m_shownButton)
        m_button->setText(m_shownButton->title);
}

// The symbol's box is one title line high and aligned to the top, so the symbol sits centred
// beside the title's first line even when the title wraps onto a second. With a line spacing of 18
// the box is 16 by 18. The pixmap is drawn in a fixed colour, so it has to be made again for a new
// palette.
void NextStepRow::restyle()
{
    const int line = m_title->fontMetrics().lineSpacing();
    m_symbol->setFixedSize(nextStepRowSymbolWidth, line);
    const Look shown = look(m_step.kind.value);
    setSymbolPixmap(m_symbol, shown.symbol, dashboardTintColor(shown.tint, palette()));
    setTextColor(m_detail, secondaryTextColor(palette()));
}

void NextStepRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        restyle();
}

} // namespace quorvel
