/*
 * Builds the strings and small widgets that a chat message is put together from: its clock time,
 * author line, line of used tools and selectable text views. A missing date gives an empty string
 * and a missing tool count a null pointer, so the caller can leave that piece out. Each widget is
 * created under the parent passed in, which then owns it through Qt's parent ownership.
 */
#include "Quorvel/Chats/MessageParts.h"

#include "Quorvel/MarkdownView/FormattedTextView.h"
#include "Quorvel/MarkdownView/MarkdownText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Agents/ClaudeMessage.h"
#include "QuorvelCore/Text/Formatting.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeZone>

namespace quorvel {

QString messageTimeText(const std::optional<QDateTime> &date, const QTimeZone &zone, const char *locale)
{
    // An invalid date counts as no date, so messageHeader has only the empty text to test for.
    if (!date || !date->isValid())
        return {};
    return shortTime(*date, zone, locale);
}

QString messageTimeText(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return {};
    return shortTime(*date);
}

QWidget *messageHeader(const QString &author, const std::optional<QDateTime> &date, QWidget *parent)
{
    auto *header = new QWidget(parent);
    const QFont caption = roleFont(FontRole::caption, header->font());
    header->setFont(caption);
    makeSecondary(header);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *name = new QLabel(header);
    // A QLabel guesses at rich text by default; plain text keeps markup in an author's name from
    // being interpreted.
    name->setTextFormat(Qt::PlainText);
    QFont semibold = caption;
    semibold.setWeight(QFont::DemiBold);
    name->setFont(semibold);
    name->setText(author);
    name->setObjectName(QStringLiteral("author"));
    layout->addWidget(name);
    if (const QString time = messageTimeText(date); !time.isEmpty()) {
        auto *clock = new QLabel(time, header);
        clock->setTextFormat(Qt::PlainText);
        clock->setObjectName(QStringLiteral("time"));
        layout->addWidget(clock);
    }
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return header;
}

QWidget *messageToolsLabel(const QStringList &tools, QWidget *parent)
{
    // The count is taken before any widget exists, so returning null leaves nothing behind under
    // the parent.
    const std::optional<QString> counts = ClaudeMessage::toolCounts(tools);
    if (!counts)
        return nullptr;
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("tools"));
    row->setFont(roleFont(FontRole::caption, row->font()));
    makeSecondary(row);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *icon = new QLabel(row);
    setSymbolPixmap(icon, QStringLiteral("wrench.and.screwdriver"), secondaryTextColor(row->palette()));
    icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Top alignment keeps the symbol beside the first line when a long tool list wraps.
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *text = new QLabel(row);
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setWordWrap(true);
    text->setText(QStringLiteral("Used ") + *counts);
    layout->addWidget(text, 1);
    return row;
}

FormattedTextView *messagePlainText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *view = new FormattedTextView(parent);
    view->setFont(font);
    // The document lays text out in its own default font, and MessageRow measures a clone of it,
    // so the widget's font alone would not be enough.
    view->document()->setDefaultFont(font);
    // An invalid colour, such as QColor(), leaves the view's own text colour in place.
    if (color.isValid())
        setTextColor(view, color);
    view->setPlainText(text);
    view->setSelectable(true);
    return view;
}

MarkdownText *messageMarkdown(const QString &text, QWidget *parent)
{
    auto *view = new MarkdownText(MarkdownBlock::parse(text), MarkdownText::Style::reply, false, parent);
    view->setSelectable(true);
    return view;
}

QFont messageCommandFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Only the size comes from the caption role, and it must be set in pixels there:
    // QFont::pixelSize() is -1 for a font sized in points.
    font.setPixelSize(roleFont(FontRole::caption).pixelSize());
    return font;
}

} // namespace quorvel
