/*
 * Supplies the building blocks of settings pages: a titled section with a framed form, an optional
 * info button and footer, and a button that leads to the Pages settings. A page creates a
 * SettingsHeader, hands it to a SettingsSection, then adds rows and perhaps a footer. Qt's parent
 * links own the pieces once they are placed.
 */
#include "Quorvel/Settings/SettingsBlocks.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/Popover.h"
#include "Quorvel/Shell/AppDelegate.h"
#include "Quorvel/Style/Style.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

InfoButton::InfoButton(const QString &text, QWidget *parent)
    : QToolButton(parent), m_text(text)
{
    setAutoRaise(true);
    setIcon(symbolIcon(QStringLiteral("info.circle"), secondaryTextColor(palette())));
    setIconSize(QSize(14, 14));
    setToolTip(QStringLiteral("More about this"));
    setAccessibleName(QStringLiteral("More about this"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, &InfoButton::toggle);
}

void InfoButton::toggle()
{
    // A second click closes the open popup. Closing also deletes it, because of WA_DeleteOnClose,
    // so each opening builds a new one.
    if (isShown()) {
        m_popup->close();
        return;
    }
    // Above the button, its arrow on the popup's bottom edge; below it when there is no room.
    auto *popup = new Popover(this, Popover::Edge::above);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(14, 14, 14, 14);
    auto *label = new QLabel(m_text, popup);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    applyFont(label, FontRole::callout);
    // The popup's 300 pixels less the 14-pixel margins on both sides leave 272 for the text, which
    // wraps at that width.
    label->setFixedWidth(300 - 28);
    layout->addWidget(label);
    popup->setFixedWidth(300);
    m_popup = popup;
    popup->open();
}

SettingsHeader::SettingsHeader(const QString &title, const QString &info, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *label = new QLabel(title, this);
    label->setTextFormat(Qt::PlainText);
    applyFont(label, FontRole::headline);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    if (!info.isEmpty()) {
        m_info = new InfoButton(info, this);
        layout->addWidget(m_info, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so the info button stays beside the title.
    layout->addStretch();
}

SettingsFooter::SettingsFooter(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    applyFont(this, FontRole::caption);
    makeSecondary(this);
}

// Takes over the header, which must not be null. The form layout starts without a parent and gets
// its owner when it is set on the frame.
SettingsSection::SettingsSection(QWidget *header, QWidget *parent)
    : QWidget(parent), m_group(new QFrame(this)), m_rows(new QFormLayout), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    header->setParent(this);
    m_layout->addWidget(header);
    m_group->setFrameShape(QFrame::StyledPanel);
    m_group->setLayout(m_rows);
    m_rows->setContentsMargins(12, 10, 12, 10);
    // Set explicitly because the form's default growth policy depends on the platform style.
    m_rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_layout->addWidget(m_group);
}

void SettingsSection::addWide(QWidget *widget)
{
    // A row of a single widget spans both the label and the field column.
    m_rows->addRow(widget);
}

void SettingsSection::setFooter(const QString &text)
{
    // Each call appends another label below the frame and replaces none, so call it once per
    // section.
    m_layout->addWidget(new SettingsFooter(text, this));
}

CustomizePagesButton::CustomizePagesButton(const QString &title, AppState &state, QWidget *parent)
    : QPushButton(title, parent)
{
    // Holds a reference to the state, which must outlive the button.
    connect(this, &QPushButton::clicked, this, [&state] { openPagesSettings(state); });
}

void openPagesSettings(AppState &state)
{
    // The tab is chosen before the window is asked to open. Without a delegate or an openSettings
    // handler, only the chosen tab changes.
    state.setSettingsTab(SettingsTab::pages);
    if (AppDelegate *delegate = AppDelegate::shared(); delegate && delegate->openSettings)
        delegate->openSettings();
}

} // namespace quorvel
