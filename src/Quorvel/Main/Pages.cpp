#include "Quorvel/Main/Pages.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/AfterPaint.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/StatusBadge.h"
#include "Quorvel/Shell/LogoMark.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/HomeFolder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

UnavailablePage::UnavailablePage(const QString &symbol, const QString &title, const QString &description,
                                 QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *icon = new QLabel(this);
    icon->setPixmap(symbolIcon(symbol, secondaryTextColor(palette())).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    QLabel *heading = plainLabel(title, this);
    applyFont(heading, FontRole::title2);
    heading->setAlignment(Qt::AlignCenter);
    QLabel *text = plainLabel(description, this);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    makeSecondary(text);
    layout->addWidget(icon);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addStretch();
}

WelcomePage::WelcomePage(AppState &state, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("welcome"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *mark = new LogoMarkView(96, this);
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    QLabel *heading = plainLabel(QStringLiteral("Welcome to Quorvel"), this);
    applyFont(heading, FontRole::title2);
    QLabel *text = plainLabel(QStringLiteral("A home for your software projects. Add a project folder to begin."), this);
    makeSecondary(text);
    auto *add = new QPushButton(QStringLiteral("Add Project Folder…"), this);
    add->setDefault(true);
    connect(add, &QPushButton::clicked, this, [&state] { state.pickFolder(FolderPurpose::addProject()); });
    for (QLabel *label : {heading, text})
        layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(add, 0, Qt::AlignHCenter);
    layout->addStretch();
}

TodayPage::TodayPage(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_rows(new QVBoxLayout), m_empty(nullptr),
      m_update(new CoalescedUpdate(this, [this] { rebuild(); }))
{
    setObjectName(QStringLiteral("today"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    QLabel *heading = plainLabel(QStringLiteral("Today"), this);
    applyFont(heading, FontRole::title2);
    layout->addWidget(heading);
    m_empty = plainLabel(QString(), this);
    makeSecondary(m_empty);
    layout->addWidget(m_empty);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->addLayout(m_rows);
    innerLayout->addStretch();
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);

    connect(&state, &AppState::todayPulsesChanged, m_update, &CoalescedUpdate::request);
    connect(&state, &AppState::pageLayoutChanged, m_update, &CoalescedUpdate::request);
    connect(&state.library(), &ProjectLibrary::projectsChanged, m_update, &CoalescedUpdate::request);
    connect(&state.insights(), &InsightsStore::byPathChanged, m_update, &CoalescedUpdate::request);
    rebuild();
}

void TodayPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    afterFirstPaint(this, [this] { m_state.loadToday(); });
}

void TodayPage::rebuild()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Today lists at most a screenful of rows; the rest are counted.
    constexpr qsizetype shown = 50;
    const QList<TodayEntry> entries = m_state.rankedToday(m_state.pageLayout().todayOnlyNeedingAttention);
    for (const TodayEntry &entry : entries.first(std::min(shown, entries.size()))) {
        auto *row = new QPushButton(this);
        row->setFlat(true);
        row->setToolTip(Qt::convertFromPlainText(QStringLiteral("Open ") + entry.project.name));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(8, 4, 8, 4);
        auto *texts = new QVBoxLayout;
        QLabel *name = plainLabel(entry.project.name.isEmpty() ? QStringLiteral("Untitled Project")
                                                               : entry.project.name, row);
        QFont nameFont = name->font();
        nameFont.setWeight(QFont::Medium);
        name->setFont(nameFont);
        texts->addWidget(name);
        if (!entry.attention.reasons.isEmpty()) {
            QLabel *reason = plainLabel(entry.attention.reasons.first(), row);
            applyFont(reason, FontRole::caption);
            makeSecondary(reason);
            texts->addWidget(reason);
        }
        rowLayout->addLayout(texts, 1);
        rowLayout->addWidget(new StatusBadge(entry.project.status, row));
        row->setMinimumHeight(rowLayout->sizeHint().height());
        const QUuid id = entry.project.id;
        connect(row, &QPushButton::clicked, this, [this, id] { m_state.setSelection(SidebarItem::project(id)); });
        m_rows->addWidget(row);
    }
    if (entries.size() > shown)
        m_rows->addWidget(plainLabel(QStringLiteral("and %1 more on Today").arg(entries.size() - shown), this));
    const qsizetype onToday = m_state.todayProjects().size();
    m_empty->setText(onToday == 0 ? QStringLiteral("No project is on Today. Today lists the projects whose status "
                                                   "you choose in Settings › Pages.")
                                  : QStringLiteral("Nothing needs you right now."));
    m_empty->setVisible(entries.isEmpty());
}

ProjectPage::ProjectPage(AppState &state, const Project &project, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_projectID(project.id),
      m_name(plainLabel(QString(), this)),
      m_badge(new StatusBadge(project.status, this)),
      m_path(plainLabel(QString(), this)),
      m_problem(plainLabel(QString(), this)),
      m_next(plainLabel(QString(), this))
{
    setObjectName(QStringLiteral("project"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    auto *title = new QHBoxLayout;
    applyFont(m_name, FontRole::title2);
    title->addWidget(m_name);
    title->addWidget(m_badge);
    title->addStretch();
    layout->addLayout(title);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    makeSecondary(m_path);
    layout->addWidget(m_path);
    m_problem->setWordWrap(true);
    layout->addWidget(m_problem);
    m_next->setWordWrap(true);
    layout->addWidget(m_next);
    layout->addStretch();
    auto *update = new CoalescedUpdate(this, [this] { refresh(); });
    connect(&state.library(), &ProjectLibrary::projectsChanged, update, &CoalescedUpdate::request);
    connect(&state.library(), &ProjectLibrary::folderAvailabilityChanged, update, &CoalescedUpdate::request);
    connect(&state.insights(), &InsightsStore::byPathChanged, update, &CoalescedUpdate::request);
    refresh();
    afterFirstPaint(this, [this, project] { m_state.scanInsights(project, false); });
}

void ProjectPage::refresh()
{
    const std::optional<Project> project = m_state.library().project(m_projectID);
    if (!project)
        return;
    m_name->setText(project->name.isEmpty() ? QStringLiteral("Untitled Project") : project->name);
    m_badge->setStatus(project->status);
    m_path->setText(abbreviatedPath(project->folderPath));
    m_path->setToolTip(Qt::convertFromPlainText(project->folderPath));
    const bool usable = m_state.library().availability(project->id).isUsable();
    m_problem->setText(QStringLiteral("The project folder can’t be found. Locate the folder first, then try again."));
    m_problem->setVisible(!usable);
    QString next;
    if (const std::optional<ProjectInsights> insights = m_state.insights().insights(*project)) {
        if (insights->file) {
            if (const auto task = insights->file->nextTask())
                next = QStringLiteral("Next: ") + task->text;
        }
    }
    m_next->setText(next);
    m_next->setVisible(!next.isEmpty());
}

} // namespace quorvel
