#include "Quorvel/Main/Pages.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/AfterPaint.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/StatusBadge.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

UnavailablePage::UnavailablePage(const QString &symbol, const QString &title, const QString &description,
                                 QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    QVBoxLayout *layout = m_layout;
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

QPushButton *UnavailablePage::addButton(const QString &text)
{
    auto *button = new QPushButton(text, this);
    m_layout->insertWidget(m_layout->count() - 1, button, 0, Qt::AlignHCenter);
    return button;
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

} // namespace quorvel
