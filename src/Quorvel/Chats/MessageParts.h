#pragma once

#include <QDateTime>
#include <QFont>
#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>

class QTimeZone;
class QWidget;

// Pieces the message views share: the header line over a message, the tools label, and the
// text views of a message's body. GUI thread, except the pure texts.
namespace quorvel {

class FormattedTextView;
class MarkdownText;

// A message row and a reply block stand this far inside their geometry on every side, so
// the find highlight behind them (6 beyond a row, 4 beyond a reply's message) can be
// painted inside the widget. Their neighbours place them that much closer.
inline constexpr int chatTurnOutset = 6;
// The empty margin kept on one side of every message.
inline constexpr int chatTurnMargin = 48;

// The time of day of a message, in the locale's time style with its abbreviated day period
// where it has one ("3:07 PM", "15:07"); empty without a date.
QString messageTimeText(const std::optional<QDateTime> &date, const QTimeZone &zone, const char *locale);
// The same in the user's zone and locale.
QString messageTimeText(const std::optional<QDateTime> &date);

// The header line: the author in semibold, the time beside it (when there is a date), in
// the caption font and the secondary colour. Fixed height.
QWidget *messageHeader(const QString &author, const std::optional<QDateTime> &date, QWidget *parent);
// "Used Read ×2, Edit" after the wrench symbol, caption font, secondary colour, selectable;
// null when there are no tools.
QWidget *messageToolsLabel(const QStringList &tools, QWidget *parent);
// A selectable, wrapping view of text exactly as written (never Markdown or HTML).
FormattedTextView *messagePlainText(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
// Text parsed as Markdown and drawn in the compact reply style, file links off, selectable.
MarkdownText *messageMarkdown(const QString &text, QWidget *parent);
// The caption font's monospaced variant, for commands.
QFont messageCommandFont();

} // namespace quorvel
