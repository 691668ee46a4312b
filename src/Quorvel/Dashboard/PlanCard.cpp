/*
 * Shows a project's plan from its last scan in one of three forms, with one visible at a time: a
 * spinner, the plan, or the offer to set the status file up. The constructor builds the widgets of
 * all three once, and setData() chooses between them. For a plan, PlanContent::of() reduces the
 * file to what is displayed and showContent() makes the section rows from it, skipping the work
 * when nothing changed. The library's folder availability decides whether the set-up buttons are
 * enabled, and clicks pass to AppState the project of the latest setData().
 */
#include "Quorvel/Dashboard/PlanCard.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Dashboard/DashboardState.h"
#include "Quorvel/Dashboard/PlanTaskRow.h"
#include "Quorvel/Main/RetireWidget.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace quorvel {

namespace {

// Between the card's elements, as the card's own column spaces them.
constexpr int planCardSpacing = 10;

QLabel *planCardLabel(const QString &text, FontRole role, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    label->setWordWrap(true);
    applyFont(label, role);
    return label;
}

// A button drawn as a link: no frame, the palette's link colour, left-aligned.
void planCardStyleLink(QPushButton *button)
{
    // The colour is written into the sheet as a fixed value, so restyle() runs this again when the
    // card's palette changes.
    const QColor link = button->palette().color(QPalette::Link);
    // A button with a style sheet keeps the palette it was polished with, so the colour
    // goes into the sheet.
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; color: %1; }").arg(link.name()));
}

} // namespace

const QString PlanCard::title = QStringLiteral("Plan");
const QString PlanCard::systemImage = QStringLiteral("list.bullet.clipboard");

// A missing scan and a scan without a file are kept apart: the first shows the spinner, and only
// the second offers the set-up, so the offer does not appear before a scan has looked for the
// file.
PlanCardForm planCardForm(const ProjectInsights *insights)
{
    if (!insights)
        return PlanCardForm::loading;
    return insights->file ? PlanCardForm::plan : PlanCardForm::setUp;
}

// Gathers just what the card displays, so that two scans can be compared by their visible content.
// Progress is left unset when the file has no tasks, and an empty list adds no section, which
// keeps headings without rows off the card. The order of the appends is the order on screen:
// blocked, now, next.
PlanContent PlanContent::of(const QuorvelFile &file)
{
    PlanContent content;
    if (const TaskProgress progress = file.progress(); progress.total > 0)
        content.progress = progress;
    const QList<QuorvelFile::Item> blocked = file.openBlockers();
    const QList<QuorvelFile::Item> ongoing = file.ongoing();
    const QList<QuorvelFile::Item> upcoming = file.upcoming();
    if (!blocked.isEmpty())
        content.sections.append({QStringLiteral("Blocked"), QuorvelFile::Section::blocked,
            QStringLiteral("hand.raised.fill"), DashboardTint::orange, blocked});
    if (!ongoing.isEmpty())
        content.sections.append({QStringLiteral("Now"), QuorvelFile::Section::now,
            QStringLiteral("circle.lefthalf.filled"), DashboardTint::accent, ongoing});
    // Only this section is cut to a maximum. The smaller of size and limit is needed because
    // QList::first(n) requires n to be no greater than the list's size.
    if (!upcoming.isEmpty())
        content.sections.append({QStringLiteral("Next"), QuorvelFile::Section::next, QStringLiteral("circle"),
            DashboardTint::secondary, upcoming.first(std::min(upcoming.size(), maxNextItems))});
    // Progress plays no part here, so a file with all its tasks done can show a full bar together
    // with the "Nothing open" text.
    content.nothingOpen = blocked.isEmpty() && ongoing.isEmpty() && upcoming.isEmpty();
    return content;
}

QString PlanContent::progressText(const TaskProgress &progress)
{
    return QStringLiteral("%1 of %2 done").arg(progress.completed).arg(progress.total);
}

// The order matters: buildPlan() and buildSetUp() fill the member pointers that restyle() and
// setData() then use without testing them.
PlanCard::PlanCard(AppState &state, const Project &project, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_spinner(new Spinner(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    m_spinner->setDiameter(16);
    layout->addWidget(m_spinner, 0, Qt::AlignLeft);
    m_plan = buildPlan();
    layout->addWidget(m_plan);
    m_setUpBox = buildSetUp();
    layout->addWidget(m_setUpBox);

    connect(&state.library(), &ProjectLibrary::folderAvailabilityChanged, this, &PlanCard::followAvailability);
    restyle();
    // Whether there is a repository is not known yet, so both flags start false and the buttons
    // that concern Git stay hidden until the page hands over its dashboard state.
    setData(project, state.insights().insights(project), false, false);
}

// Creates the plan form's widgets with their fixed texts only. The section area stays empty and
// the bar has no range until showContent() fills them in. Each part that can be hidden is a widget
// of its own, so the layout closes the gap when it is.
QWidget *PlanCard::buildPlan()
{
    auto *plan = new QWidget(this);
    auto *layout = new QVBoxLayout(plan);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(planCardSpacing);

    m_progressBox = new QWidget(plan);
    auto *progress = new QVBoxLayout(m_progressBox);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(4);
    m_progress = new QProgressBar(m_progressBox);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(8);
    progress->addWidget(m_progress);
    m_progressLabel = planCardLabel(QString(), FontRole::caption, m_progressBox);
    m_progressLabel->setObjectName(QStringLiteral("progressLabel"));
    progress->addWidget(m_progressLabel);
    layout->addWidget(m_progressBox);

    m_sections = new QWidget(plan);
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(planCardSpacing);
    layout->addWidget(m_sections);

    m_nothingOpen
        = planCardLabel(QStringLiteral("Nothing open in %1.").arg(QuorvelFile::fileName), FontRole::body, plan);
    m_nothingOpen->setObjectName(QStringLiteral("nothingOpen"));
    layout->addWidget(m_nothingOpen);

    m_footer = planCardLabel(
        QStringLiteral("From %1 in the project folder, kept up to date by Claude.").arg(QuorvelFile::fileName),
        FontRole::caption2, plan);
    m_footer->setObjectName(QStringLiteral("footer"));
    layout->addWidget(m_footer);

    m_keepOut = new QPushButton(QStringLiteral("Keep It Out of Git (Only on This Computer)"), plan);
    m_keepOut->setObjectName(QStringLiteral("keepOutOfGit"));
    m_keepOut->setCursor(Qt::PointingHandCursor);
    applyFont(m_keepOut, FontRole::caption);
    m_keepOut->setToolTip(plainToolTip(
        QStringLiteral("For a repository that isn’t yours, such as a client’s: Git on this computer ignores %1 and "
                       "CLAUDE.local.md, so they never go into a commit. Nothing in the repository changes.")
            .arg(QuorvelFile::fileName)));
    // The slot reads m_project at the click, so it acts on the project of the latest setData(),
    // not the one the card was built with.
    connect(m_keepOut, &QPushButton::clicked, this, [this] { m_state.keepStatusFileOutOfGit(m_project); });
    layout->addWidget(m_keepOut, 0, Qt::AlignLeft);
    return plan;
}

QWidget *PlanCard::buildSetUp()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(planCardSpacing);
    m_setUpText = planCardLabel(
        QStringLiteral("This project has no %1 yet. It’s one file with the project’s status, version, and what’s in "
                       "progress, next, and blocked. Claude can write it and keep it up to date.")
            .arg(QuorvelFile::fileName),
        FontRole::body, box);
    m_setUpText->setObjectName(QStringLiteral("setUpText"));
    layout->addWidget(m_setUpText);

    // Both buttons share this container so that followAvailability() can enable or disable them
    // with one call while the text above stays as it is.
    m_setUpButtons = new QWidget(box);
    auto *buttons = new QHBoxLayout(m_setUpButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    m_setUp = new QPushButton(QStringLiteral("Set Up with Claude"), m_setUpButtons);
    m_setUp->setObjectName(QStringLiteral("setUp"));
    m_setUp->setToolTip(plainToolTip(QStringLiteral("Starts Claude in the terminal and asks it to write %1 and add its "
                                                    "rules to CLAUDE.md. Claude asks before changing files.")
                                         .arg(QuorvelFile::fileName)));
    // The two set-up buttons make the same call and differ only in the last argument: false here,
    // true for the one that keeps the files on this computer.
    connect(m_setUp, &QPushButton::clicked, this, [this] { m_state.setUpQuorvelFile(m_project, false); });
    m_setUpOnlyHere = new QPushButton(QStringLiteral("Set Up Only on This Computer"), m_setUpButtons);
    m_setUpOnlyHere->setObjectName(QStringLiteral("setUpOnlyHere"));
    m_setUpOnlyHere->setToolTip(plainToolTip(
        QStringLiteral("For a repository that isn’t yours, such as a client’s. Git on this computer ignores %1 and "
                       "CLAUDE.local.md, where Claude puts its rules, so nothing goes into the repository.")
            .arg(QuorvelFile::fileName)));
    connect(m_setUpOnlyHere, &QPushButton::clicked, this, [this] { m_state.setUpQuorvelFile(m_project, true); });
    buttons->addWidget(m_setUp);
    buttons->addWidget(m_setUpOnlyHere);
    buttons->addStretch(1);
    layout->addWidget(m_setUpButtons);
    return box;
}

// Takes in a new state of the page. The project is stored first because showContent() hands
// m_project to the rows it creates.
void PlanCard::setData(const Project &project, const std::optional<ProjectInsights> &insights, bool isRepository,
    bool statusFileIsUntracked)
{
    m_project = project;
    m_form = planCardForm(insights ? &*insights : nullptr);
    m_spinner->setVisible(m_form == PlanCardForm::loading);
    m_plan->setVisible(m_form == PlanCardForm::plan);
    m_setUpBox->setVisible(m_form == PlanCardForm::setUp);
    // The plan form is chosen only when both the scan and its file are present, so both
    // dereferences hold. The keep-out button belongs to this form and is left as it was in the
    // others.
    if (m_form == PlanCardForm::plan) {
        showContent(PlanContent::of(*insights->file));
        m_keepOut->setVisible(statusFileIsUntracked);
    }
    m_setUpOnlyHere->setVisible(isRepository);
    // When the content is unchanged the existing rows are kept, and they would go on using the
    // earlier project if it were not passed to them here.
    for (PlanTaskRow *row : std::as_const(m_rows))
        row->setProject(project);
    // The folder signal does not cover a change of project, so the availability is also read on
    // each call.
    followAvailability();
}

void PlanCard::setData(
    const Project &project, const std::optional<ProjectInsights> &insights, const DashboardState &dashboard)
{
    // Setting up only on this computer excludes the file in the main folder's repository,
    // so it is offered only when the main folder itself is in one, not when only an extra
    // folder is.
    setData(project, insights, dashboard.mainSnapshot() != nullptr, dashboard.statusFileIsUntracked(project));
}

void PlanCard::showContent(const PlanContent &content)
{
    // The flag lets the first call through even if its content happens to equal the value
    // m_content started with. Later calls with equal content return before touching a widget.
    if (m_contentShown && content == m_content)
        return;
    m_contentShown = true;
    m_content = content;
    m_progressBox->setVisible(content.progress.has_value());
    if (content.progress) {
        // QProgressBar works in int while the counts are 64-bit, so the total is capped at the
        // largest int and the completed count is held between 0 and that total. A count of 7 of 5
        // would fill the bar at 5, while the label still gives the numbers as they are. The total
        // is above zero because PlanContent::of() leaves progress unset otherwise; a range of 0 to
        // 0 would turn the bar into a busy indicator.
        const qint64 total = std::min<qint64>(content.progress->total, std::numeric_limits<int>::max());
        m_progress->setRange(0, int(total));
        m_progress->setValue(int(std::clamp<qint64>(content.progress->completed, 0, total)));
        m_progressLabel->setText(PlanContent::progressText(*content.progress));
    }

    // Sections are made again only when what they list changed, so a row under the
    // pointer keeps its state through the scans that change nothing.
    // A row's own action may have led here: the old sections go once control is back.
    for (QWidget *box : std::as_const(m_sectionBoxes)) {
        // Taking the old box out of the layout first lets the new sections have its place at once,
        // even while the old widget still exists.
        m_sectionsLayout->removeWidget(box);
        retireWidget(box);
    }
    // Both lists are emptied together, so that neither setData() nor restyle() reaches a row or
    // heading that has been retired.
    m_sectionBoxes.clear();
    m_rows.clear();
    for (const PlanSection &section : content.sections) {
        // Each section gets one parent box that holds its heading and rows, so removing the box
        // later removes the whole section.
        auto *box = new QWidget(m_sections);
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        QLabel *heading = plainLabel(isolatedText(section.title), box);
        heading->setObjectName(QStringLiteral("sectionTitle"));
        QFont font = roleFont(FontRole::caption, heading->font());
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        // Headings are coloured as they are made, since restyle() reaches only those that exist
        // when the palette changes.
        setTextColor(heading, secondaryTextColor(palette()));
        layout->addWidget(heading);
        for (const QuorvelFile::Item &item : section.items) {
            auto *row
                = new PlanTaskRow(m_state, m_project, section.section, item, section.systemImage, section.tint, box);
            layout->addWidget(row);
            m_rows.append(row);
        }
        m_sectionsLayout->addWidget(box);
        m_sectionBoxes.append(box);
    }
    // Hidden when there are no sections, because the layout would otherwise keep spacing around an
    // empty widget.
    m_sections->setVisible(!content.sections.isEmpty());
    m_nothingOpen->setVisible(content.nothingOpen);
}

void PlanCard::followAvailability()
{
    // A folder that moved is still usable; only a missing, unreadable or non-folder path
    // holds the set-up back.
    m_setUpButtons->setEnabled(m_state.library().availability(m_project.id).isUsable());
}

// Colours set on the labels do not follow the palette by themselves, so each is applied again
// here. The section headings are found by the object name that showContent() gives them; changing
// it in one place only would leave them in the old colour.
void PlanCard::restyle()
{
    const QColor secondary = secondaryTextColor(palette());
    for (QLabel *label : {m_progressLabel, m_nothingOpen, m_setUpText})
        setTextColor(label, secondary);
    setTextColor(m_footer, tertiaryColor(palette()));
    for (QWidget *box : std::as_const(m_sectionBoxes))
        for (QLabel *heading : box->findChildren<QLabel *>(QStringLiteral("sectionTitle")))
            setTextColor(heading, secondary);
    planCardStyleLink(m_keepOut);
}

// The base class handles the event first. Palette changes are the only ones followed, since
// restyle() sets nothing but colours; the changes it makes go to child widgets, not to the card's
// own palette, so it does not set itself off again.
void PlanCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

} // namespace quorvel
