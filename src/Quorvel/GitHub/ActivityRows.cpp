/*
 * Builds the rows of a repository's activity: workflow runs, items with their reviewers, and the
 * notice for a permission that is lacking. RunRow is itself an ActivityRowButton, while
 * ActivityItemRow holds one next to an optional review button; in both, the labels lie inside the
 * button and let the mouse through, so a click anywhere on them opens the page. ReviewersLine
 * paints its own text document, because one wrapped line there carries several colours. The static
 * helpers work out texts, symbols and colours from their arguments alone. Clicks end in the
 * AppState, which is held by reference and has to outlive the rows.
 */
#include "Quorvel/GitHub/ActivityRows.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/App/AppStateTypes.h"
#include "Quorvel/GitHub/RepositoryActivitySections.h"
#include "Quorvel/Style/PlainText.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/GitHub/GitHubAuth.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Text/Formatting.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextCursor>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QtMath>

#include <memory>

namespace quorvel {

namespace {

using ActivityRowsReviewer = GitHubActivity::Reviewer;
using ActivityRowsOutcome = GitHubActivity::WorkflowRun::Outcome::Kind;

QLabel *activityRowsSymbol(const QString &symbol, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    setSymbolPixmap(label, symbol, color);
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // Decoration only: the row's title says what it is.
    label->setAccessibleName(QString());
    return label;
}

QLabel *activityRowsDetails(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    applyFont(label, FontRole::caption);
    makeSecondary(label);
    label->setWordWrap(true);
    return label;
}

// No colour stands for a neutral state, which is drawn like secondary text.
QColor activityRowsColor(const std::optional<NamedColor> &color, const QPalette &palette)
{
    return color ? namedColor(*color, palette) : secondaryTextColor(palette);
}

} // namespace

ActivityRowButton::ActivityRowButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Hover repaints the row, as paintEvent draws its background from underMouse.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ActivityRowButton::letClicksThrough()
{
    // Reaches nested children too, but just those that exist now: call it after the last child was
    // added, or a later label would take the clicks meant for the row.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ActivityRowButton::paintEvent(QPaintEvent *)
{
    // A row at rest paints nothing, so the background of its parent shows.
    if (!underMouse() && !isDown() && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Text);
    // A pressed row is twice as strong as one that is hovered or focused.
    fill.setAlphaF(isDown() ? 0.12f : 0.06f);
    QPainterPath path;
    // Half a pixel in from the edges, so that the path runs through pixel centres; the focus
    // outline below follows the same path.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(path, fill);
    if (hasFocus()) {
        QPen pen(palette().color(QPalette::Highlight));
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.drawPath(path);
    }
}

void ActivityRowButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void ActivityRowButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

// ReviewersLine

QString ReviewersLine::word(ActivityRowsReviewer::State state)
{
    switch (state) {
    case ActivityRowsReviewer::State::waiting:
        return QStringLiteral("waiting");
    case ActivityRowsReviewer::State::approved:
        return QStringLiteral("approved");
    case ActivityRowsReviewer::State::changesRequested:
        return QStringLiteral("changes requested");
    case ActivityRowsReviewer::State::commented:
        // Shares the answer after the switch, so a state without a case of its own reads as a
        // comment too.
        break;
    }
    return QStringLiteral("commented");
}

std::optional<NamedColor> ReviewersLine::color(ActivityRowsReviewer::State state)
{
    switch (state) {
    case ActivityRowsReviewer::State::waiting:
        return NamedColor::orange;
    case ActivityRowsReviewer::State::approved:
        return NamedColor::green;
    case ActivityRowsReviewer::State::changesRequested:
        return NamedColor::red;
    case ActivityRowsReviewer::State::commented:
        break;
    }
    return std::nullopt;
}

// Cuts the sentence into plain runs and state words, so that fill can colour the words alone. Ann,
// who approved, and the team core, still waiting, give "Reviewers: Ann ", "approved", ", core
// (team) ", "waiting". The comma opens the next plain run and so stays out of the coloured word.
QList<ReviewersLine::Run> ReviewersLine::runs(const QList<ActivityRowsReviewer> &reviewers)
{
    QList<Run> runs;
    QString plain = QStringLiteral("Reviewers: ");
    for (qsizetype index = 0; index < reviewers.size(); ++index) {
        const ActivityRowsReviewer &reviewer = reviewers[index];
        if (index > 0)
            plain += QStringLiteral(", ");
        plain += reviewer.name;
        if (reviewer.isTeam)
            plain += QStringLiteral(" (team)");
        plain += u' ';
        runs.append({plain, std::nullopt});
        plain.clear();
        runs.append({word(reviewer.state), reviewer.state});
    }
    // A reviewer leaves plain empty, so this is reached with text only for an empty list, whose
    // one run is "Reviewers: ".
    if (!plain.isEmpty())
        runs.append({plain, std::nullopt});
    return runs;
}

ReviewersLine::ReviewersLine(const QList<ActivityRowsReviewer> &reviewers, QWidget *parent)
    : QWidget(parent)
    , m_runs(runs(reviewers))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_document.setDocumentMargin(0);
    m_document.setUndoRedoEnabled(false);
    // Comes before the accessible name, which is read back from the filled document and thus has
    // the same line breaks removed.
    fill();
    setAccessibleName(m_document.toPlainText());
}

void ReviewersLine::fill()
{
    // Colours and font are stored in the document, so it is rebuilt from m_runs whenever the
    // palette or the font changes; the runs themselves hold states, not colours.
    m_document.clear();
    m_document.setDefaultFont(roleFont(FontRole::caption, font()));
    QTextCursor cursor(&m_document);
    for (const Run &run : m_runs) {
        QTextCharFormat format;
        format.setForeground(
            run.state ? activityRowsColor(color(*run.state), palette()) : secondaryTextColor(palette()));
        // Names are inserted as text, never read as markup; line breaks in them become spaces.
        QString text = run.text;
        // A line break passed to insertText would start a new paragraph in the document.
        // Characters are swapped one for one, so a carriage return with a line feed becomes two
        // spaces.
        for (QChar &character : text) {
            if (character == u'\n' || character == u'\r' || character == QChar::LineSeparator
                || character == QChar::ParagraphSeparator)
                character = u' ';
        }
        cursor.insertText(text, format);
    }
    updateGeometry();
    update();
}

int ReviewersLine::heightForWidth(int width) const
{
    // Measures on a copy: the method is const, and the wrap width of the document being painted
    // stays as it is. A width below 1 counts as 1, since a negative text width means no wrapping
    // and would give the height of a single line.
    std::unique_ptr<QTextDocument> copy(m_document.clone());
    copy->setTextWidth(std::max(width, 1));
    return qCeil(copy->size().height());
}

QSize ReviewersLine::sizeHint() const
{
    std::unique_ptr<QTextDocument> copy(m_document.clone());
    // -1 turns wrapping off, so the preferred size is the whole sentence on one line.
    copy->setTextWidth(-1);
    const QSizeF size = copy->size();
    return {qCeil(size.width()), qCeil(size.height())};
}

QSize ReviewersLine::minimumSizeHint() const
{
    // Lets the line shrink to about eight characters in width, while the height asked for is that
    // of the unwrapped sentence. The height for a narrower width comes from heightForWidth.
    return {fontMetrics().averageCharWidth() * 8, heightForWidth(sizeHint().width())};
}

void ReviewersLine::paintEvent(QPaintEvent *)
{
    // Wraps at the width the widget has now, the same rule heightForWidth measures with, so the
    // text drawn takes the height reported for that width.
    m_document.setTextWidth(width());
    QPainter painter(this);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    m_document.documentLayout()->draw(&painter, context);
}

void ReviewersLine::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The new font may need another size, which fill announces through updateGeometry.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        fill();
}

// RunRow

QString RunRow::details(
    const GitHubActivity::WorkflowRun &run, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    // Absent parts are left out together with their separator: a run named CI on main that has not
    // started reads "CI · main", and without a branch just "CI".
    QStringList parts {run.name};
    if (run.branch)
        parts.append(*run.branch);
    if (run.startedAt)
        parts.append(relativeDate(*run.startedAt, now, zone, locale));
    return parts.join(QStringLiteral(" · "));
}

QString RunRow::symbol(ActivityRowsOutcome kind)
{
    switch (kind) {
    case ActivityRowsOutcome::running:
        return QStringLiteral("clock");
    case ActivityRowsOutcome::succeeded:
        return QStringLiteral("checkmark.circle.fill");
    case ActivityRowsOutcome::failed:
        return QStringLiteral("xmark.circle.fill");
    case ActivityRowsOutcome::cancelled:
    case ActivityRowsOutcome::other:
        // A cancelled run is neither good nor bad news and shares the neutral symbol, as it does
        // the missing colour in color.
        break;
    }
    return QStringLiteral("minus.circle");
}

std::optional<NamedColor> RunRow::color(ActivityRowsOutcome kind)
{
    switch (kind) {
    case ActivityRowsOutcome::running:
        return NamedColor::orange;
    case ActivityRowsOutcome::succeeded:
        return NamedColor::green;
    case ActivityRowsOutcome::failed:
        return NamedColor::red;
    case ActivityRowsOutcome::cancelled:
    case ActivityRowsOutcome::other:
        break;
    }
    return std::nullopt;
}

RunRow::RunRow(AppState &state, const GitHubActivity::WorkflowRun &run, QWidget *parent)
    : ActivityRowButton(parent)
{
    setToolTip(QStringLiteral("Open this run on GitHub"));
    // A run without a title is headed by its name, which then also opens the details line.
    const QString heading = run.title.isEmpty() ? run.name : run.title;
    setAccessibleName(heading);
    // One tint for the symbol and the outcome word, so the two cannot disagree.
    const QColor tint = activityRowsColor(color(run.outcome.kind), palette());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(activityRowsSymbol(symbol(run.outcome.kind), tint, this), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    QLabel *title = plainLabel(heading, this);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(activityRowsDetails(details(run, state.now(), QTimeZone::systemTimeZone()), this));
    row->addLayout(column, 1);
    QLabel *word = plainLabel(run.outcome.word(), this);
    QFont font = roleFont(FontRole::callout, word->font());
    font.setWeight(QFont::Medium);
    word->setFont(font);
    setTextColor(word, tint);
    word->setObjectName(QStringLiteral("outcome"));
    row->addWidget(word, 0, Qt::AlignTop);
    // Has to follow the last label added to the row.
    letClicksThrough();
    // The address is copied into the handler, as run is only a reference to the caller's object
    // and may be gone by the time of a click.
    connect(this, &QAbstractButton::clicked, this, [&state, url = run.url] { state.openWebPage(url); });
}

// ActivityItemRow

ActivityItemRow::ActivityItemRow(AppState &state, const Project &project, const GitHubActivity::Item &item,
    const QString &icon, const std::optional<GitHubRepository> &reviewIn, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_open(new ActivityRowButton(this))
{
    const QString number = QString::number(item.number);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    // The button for opening takes the spare width and holds the labels. The review button is
    // added to this outer layout as its neighbour, not its child, so pressing it does not open the
    // page as well.
    line->addWidget(m_open, 1);

    m_open->setToolTip(QStringLiteral("Open #") + number + QStringLiteral(" on GitHub"));
    m_open->setAccessibleName(item.title);
    auto *row = new QHBoxLayout(m_open);
    row->setContentsMargins(6, 4, 6, 4);
    // A draft is drawn in the secondary colour, other items in green.
    const QColor tint = item.isDraft ? secondaryTextColor(palette()) : namedColor(NamedColor::green, palette());
    row->addWidget(activityRowsSymbol(icon, tint, m_open), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    QLabel *title = plainLabel(item.title, m_open);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(activityRowsDetails(
        RepositoryActivitySections::itemDetails(item, state.now(), QTimeZone::systemTimeZone()), m_open));
    // Without this test an item that has no reviewers would show a bare "Reviewers: ".
    if (!item.reviewers.isEmpty())
        column->addWidget(new ReviewersLine(item.reviewers, m_open));
    row->addLayout(column, 1);
    // Called on m_open alone, so the review button, which belongs to the row, keeps its mouse
    // events.
    m_open->letClicksThrough();
    connect(m_open, &QAbstractButton::clicked, this, [&state, url = item.url] { state.openWebPage(url); });

    // Without a repository to review in, no button is made and the folder's availability is not
    // followed.
    if (reviewIn) {
        m_review = new QPushButton(symbolIcon(QStringLiteral("sparkles"), palette().color(QPalette::ButtonText)),
            QStringLiteral("Review with Claude"), this);
        applyFont(m_review, FontRole::caption);
        m_review->setToolTip(QStringLiteral("Open a terminal and ask Claude to review #") + number
            + QStringLiteral(". Claude only reads it and reports back."));
        line->addWidget(m_review, 0, Qt::AlignTop);
        // The item and the repository are copied, since both arguments end with the constructor;
        // the project and the state are read through the row at the click.
        connect(m_review, &QPushButton::clicked, this,
            [this, item, repository = *reviewIn] { m_state.reviewPullRequest(item, repository, m_project); });
        connect(
            &state.library(), &ProjectLibrary::folderAvailabilityChanged, this, &ActivityItemRow::updateReviewButton);
        // The signal reports later changes, so the state at the start is asked for here.
        updateReviewButton();
    }
}

void ActivityItemRow::updateReviewButton()
{
    // Asks for the availability of this row's own project, whichever folder the signal was about.
    if (m_review)
        m_review->setEnabled(m_state.library().availability(m_project.id).isUsable());
}

// PermissionNeeded

QString PermissionNeeded::sentence(const QString &permission)
{
    // The permission goes inside the quotation marks: "Checks" gives “Checks: Read-only”.
    return QStringLiteral("Quorvel needs “") + permission + QStringLiteral(": Read-only” permission on GitHub.");
}

QUrl PermissionNeeded::installationsPage(const QUrl &webBase)
{
    // Keeps the scheme, host and port of the base and replaces its path as a whole, so whatever
    // path the base had does not end up in front of the new one.
    QUrl url = webBase;
    url.setPath(QStringLiteral("/settings/installations"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

PermissionNeeded::PermissionNeeded(AppState &state, const QString &permission, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(3);
    auto *line = new QHBoxLayout;
    line->addWidget(
        activityRowsSymbol(QStringLiteral("lock"), palette().color(QPalette::WindowText), this), 0, Qt::AlignTop);
    QLabel *text = plainLabel(sentence(permission), this);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    column->addLayout(line);
    column->addWidget(activityRowsDetails(
        QStringLiteral("The app’s owner adds it under the GitHub App’s Permissions. Then accept the new permission "
                       "on your installation."),
        this));
    auto *open = new QPushButton(QStringLiteral("Open GitHub Installations"), this);
    open->setFlat(true);
    open->setCursor(Qt::PointingHandCursor);
    setTextColor(open, palette().color(QPalette::Link));
    column->addWidget(open, 0, Qt::AlignLeft);
    connect(open, &QPushButton::clicked, this, [&state] {
        // Looked up at the click, not when the notice is built, so the page follows the accounts
        // of that moment; while there are none, the default web base is used.
        const GitHubAccounts *accounts = state.gitHub();
        state.openWebPage(installationsPage(accounts ? accounts->webBase() : gitHubWebBase()));
    });
}

} // namespace quorvel
