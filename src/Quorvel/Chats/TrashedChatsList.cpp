/*
 * Builds a fixed-width column with a heading, a wrapped explanation and a scrolling area that
 * holds one row per trashed chat. The constructor creates all the rows at once through makeRow; a
 * changed set of chats needs a new widget. Clicks leave through two paths: one opens the file
 * manager directly, the other calls the function given by the builder. Colours and icons are
 * applied separately by restyle, which finds its targets by object name and runs again when the
 * palette or style changes.
 */
#include "Quorvel/Chats/TrashedChatsList.h"

#include "Quorvel/Chats/ChatListPolicy.h"
#include "Quorvel/MarkdownView/DividerLine.h"
#include "Quorvel/Shell/FileManager.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

// The rows' area: as tall as its rows, at most the list's limit, then it scrolls.
class TrashedChatsListArea : public QScrollArea {
public:
    explicit TrashedChatsListArea(QWidget *parent)
        : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const int rows = widget() ? widget()->sizeHint().height() : 0;
        // Rows of 220 pixels in total give an area of 220, and rows of 440 give 320 with a scroll
        // bar. The fixed vertical policy and the equal minimum hold the area at this height.
        return {TrashedChatsList::columnWidth, std::min(rows + 2 * frameWidth(), TrashedChatsList::maximumListHeight)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

TrashedChatsList::TrashedChatsList(
    const QList<TrashedChat> &chats, PutBack putBack, const QDateTime &now, QWidget *parent)
    : QWidget(parent)
    , m_putBack(std::move(putBack))
    , m_area(new TrashedChatsListArea(this))
{
    setFixedWidth(columnWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QLabel *heading = plainLabel(QStringLiteral("Recently Deleted"), this);
    heading->setObjectName(QStringLiteral("heading"));
    applyFont(heading, FontRole::headline);
    heading->setContentsMargins(12, 12, 12, 0);
    layout->addWidget(heading);

    QLabel *explanation = plainLabel(QStringLiteral("Chats you moved to the Trash from here. Put Back returns one to "
                                                    "this list and to Claude Code’s resume list."),
        this);
    explanation->setObjectName(QStringLiteral("explanation"));
    explanation->setWordWrap(true);
    applyFont(explanation, FontRole::caption);
    explanation->setContentsMargins(12, 6, 12, 6);
    layout->addWidget(explanation);

    layout->addWidget(new DividerLine(this));

    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("rows"));
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    const QTimeZone zone = userTimeZone();
    for (const TrashedChat &chat : chats)
        rowsLayout->addWidget(makeRow(chat, now, zone));
    // The resizable scroll area stretches this widget to fill its viewport; the stretch takes any
    // spare height, so the rows stay packed at the top.
    rowsLayout->addStretch(1);
    // The rows are in place before setWidget, because the scroll area sizes itself by their hint.
    // The call also takes ownership of the widget, which was created without a parent.
    m_area->setWidget(rows);
    layout->addWidget(m_area);
    // Has to come after setWidget: until then the rows are not descendants of this list and
    // findChildren would miss them.
    restyle();
}

QString TrashedChatsList::deletedText(
    const QDateTime &deletedAt, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    return QStringLiteral("Deleted ") + relativeDate(deletedAt, now, zone, locale);
}

QWidget *TrashedChatsList::makeRow(const TrashedChat &chat, const QDateTime &now, const QTimeZone &zone)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("row"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(8);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *title = new ElidedLabel(Qt::ElideRight, row);
    title->setObjectName(QStringLiteral("title"));
    title->setFullText(isolatedText(ChatListPolicy::shownTitle(chat.title)));
    column->addWidget(title);
    QLabel *deleted = plainLabel(deletedText(chat.deletedAt, now, zone), row);
    deleted->setObjectName(QStringLiteral("deleted"));
    applyFont(deleted, FontRole::caption);
    column->addWidget(deleted);
    layout->addLayout(column, 1);

    auto *show = new QToolButton(row);
    show->setObjectName(QStringLiteral("showInTrash"));
    show->setAutoRaise(true);
    // The button can be reached with the Tab key but does not take the focus on a click.
    show->setFocusPolicy(Qt::TabFocus);
    show->setAccessibleName(QStringLiteral("Show in Trash"));
    show->setToolTip(QStringLiteral("Show its file in the Trash in the file manager"));
    // A record without moves has no file to show.
    show->setEnabled(!chat.moves.isEmpty());
    if (!chat.moves.isEmpty()) {
        // Copied out of the record, since chat refers to the caller's list, which may be gone by
        // the time of a click.
        const QString trashed = chat.moves.first().trashed;
        connect(show, &QToolButton::clicked, this, [trashed] { showInFileManager(trashed); });
    }
    layout->addWidget(show);

    auto *putBack = new QPushButton(QStringLiteral("Put Back"), row);
    putBack->setObjectName(QStringLiteral("putBack"));
    applyFont(putBack, FontRole::subheadline);
    putBack->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The builder may rebuild the list while it answers; it retires this one (deleteLater).
    connect(putBack, &QPushButton::clicked, this, [this, chat] {
        // Calling an empty std::function would throw, so a list built without a handler ignores
        // the click. The call stays the last step, so nothing here touches the list after the
        // builder has replaced it. The captured chat is the row's own copy.
        if (m_putBack)
            m_putBack(chat);
    });
    layout->addWidget(putBack);
    return row;
}

QSize TrashedChatsList::sizeHint() const
{
    // The explanation wraps, so the height is asked for at the column's fixed width; a negative
    // answer means that no item's height depends on the width, and the plain size hint is used.
    const int height = layout()->totalHeightForWidth(columnWidth);
    return {columnWidth, height >= 0 ? height : layout()->totalSizeHint().height()};
}

QSize TrashedChatsList::minimumSizeHint() const
{
    return sizeHint();
}

void TrashedChatsList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

// The object names set in the constructor and in makeRow select what is coloured here, so renaming
// one there without changing it here would leave that label or icon unstyled. The colours are
// worked out from the current palette and stored in the children, which is why a palette change
// needs another run.
void TrashedChatsList::restyle()
{
    const QColor secondary = secondaryTextColor(palette());
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->objectName() == QLatin1String("explanation") || label->objectName() == QLatin1String("deleted"))
            setTextColor(label, secondary);
    }
    const QIcon magnifier = symbolIcon(QStringLiteral("magnifyingglass"), palette().color(QPalette::ButtonText));
    for (QToolButton *button : findChildren<QToolButton *>(QStringLiteral("showInTrash")))
        button->setIcon(magnifier);
}

} // namespace quorvel
