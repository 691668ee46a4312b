/*
 * Turns one repository's activity into three text lines with symbols and keeps them coloured to
 * match the palette. Static functions choose wording, symbol and tone without touching a widget;
 * rebuild() makes a row for each line, and restyle() then paints the rows. New activity goes
 * through rebuild(), while a palette change needs only restyle().
 */
#include "Quorvel/Dashboard/GitHubSummary.h"

#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

namespace {

using WorkflowRun = GitHubActivity::WorkflowRun;

// The plain tone leaves the switch for the return at the end, which gives the palette's ordinary
// window text colour.
QColor gitHubSummaryColor(GitHubSummary::Tone tone, const QPalette &palette)
{
    switch (tone) {
    case GitHubSummary::Tone::plain:
        break;
    case GitHubSummary::Tone::secondary:
        return secondaryTextColor(palette);
    case GitHubSummary::Tone::green:
        return namedColor(NamedColor::green, palette);
    case GitHubSummary::Tone::red:
        return namedColor(NamedColor::red, palette);
    }
    return palette.color(QPalette::WindowText);
}

} // namespace

GitHubSummary::GitHubSummary(const GitHubActivity &activity, QWidget *parent)
    : QWidget(parent)
    , m_activity(activity)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Needs the layout installed above, which rebuild() fetches with layout().
    rebuild();
}

// Equal activity leaves the rows untouched; otherwise all of them are made anew.
void GitHubSummary::setActivity(const GitHubActivity &activity)
{
    if (activity == m_activity)
        return;
    m_activity = activity;
    rebuild();
}

GitHubSummary::Line GitHubSummary::runLine(const GitHubActivity::Part<std::optional<WorkflowRun>> &latestRun)
{
    // Two kinds of absence are told apart here. A null pointer means the part holds its other
    // alternative, shown as missing permission; a loaded part with an empty optional means there
    // are no runs.
    const auto *loaded = std::get_if<std::optional<WorkflowRun>>(&latestRun);
    if (!loaded)
        return {QStringLiteral("CI: needs permission"), QStringLiteral("lock"), Tone::secondary};
    if (!*loaded)
        return {QStringLiteral("No CI runs"), QStringLiteral("minus.circle"), Tone::secondary};
    const WorkflowRun::Outcome &outcome = (*loaded)->outcome;
    const QString text = QStringLiteral("CI: ") + outcome.word();
    switch (outcome.kind) {
    case WorkflowRun::Outcome::Kind::succeeded:
        return {text, QStringLiteral("checkmark.circle.fill"), Tone::green};
    case WorkflowRun::Outcome::Kind::failed:
        return {text, QStringLiteral("xmark.circle.fill"), Tone::red};
    // These three share the clock and the secondary tone, so only the outcome's word tells them
    // apart.
    case WorkflowRun::Outcome::Kind::running:
    case WorkflowRun::Outcome::Kind::cancelled:
    case WorkflowRun::Outcome::Kind::other:
        break;
    }
    return {text, QStringLiteral("clock"), Tone::secondary};
}

GitHubSummary::Line GitHubSummary::count(
    const GitHubActivity::Part<QList<GitHubActivity::Item>> &part, const QString &label, const QString &systemImage)
{
    // An empty list still counts as loaded and reads "0 open issues"; 29 items read "29 open
    // issues" and 30 read "30+ open issues".
    if (const auto *items = std::get_if<QList<GitHubActivity::Item>>(&part)) {
        const qsizetype n = items->size();
        return {
            QString::number(n) + (n >= 30 ? QStringLiteral("+") : QString()) + u' ' + label, systemImage, Tone::plain};
    }
    // The label's words capitalised as a run's own word is.
    return {WorkflowRun::Outcome::other(label).word() + QStringLiteral(": needs permission"), QStringLiteral("lock"),
        Tone::secondary};
}

QList<GitHubSummary::Line> GitHubSummary::lines(const GitHubActivity &activity)
{
    return {runLine(activity.latestRun),
        count(activity.pullRequests, QStringLiteral("open pull requests"), QStringLiteral("arrow.triangle.pull")),
        count(activity.issues, QStringLiteral("open issues"), QStringLiteral("smallcircle.filled.circle"))};
}

void GitHubSummary::rebuild()
{
    QLayout *column = layout();
    while (QLayoutItem *item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The rows hold bare pointers to labels just deleted with their row widgets, so they must go
    // before restyle() can walk the list.
    m_rows.clear();
    for (const Line &line : lines(m_activity)) {
        auto *row = new QWidget(this);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(6);
        auto *symbol = new QLabel(row);
        QLabel *text = plainLabel(line.text, row);
        rowLayout->addWidget(symbol);
        rowLayout->addWidget(text, 1);
        row->setAccessibleName(line.text);
        column->addWidget(row);
        m_rows.append({symbol, text, line});
    }
    // The loop above leaves the symbols blank and the text uncoloured; this call fills in both.
    restyle();
}

void GitHubSummary::restyle()
{
    for (const Row &row : std::as_const(m_rows)) {
        const QColor color = gitHubSummaryColor(row.line.tone, palette());
        setSymbolPixmap(row.symbol, row.line.symbol, color);
        setTextColor(row.text, color);
    }
}

// The symbols are pixmaps already painted in one colour, so they do not follow a new palette by
// themselves and have to be drawn again.
void GitHubSummary::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

} // namespace quorvel
