#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QPalette;
class QWidget;

// The application's look in one place: the text roles with their fixed sizes, the named
// colours with their light and dark values, and the table that turns the symbol names
// the pages use into icons. GUI thread.
namespace quorvel {

// Text roles, each a fixed size in device-independent pixels.
enum class FontRole { largeTitle, title2, title3, headline, body, callout, caption, caption2 };
QFont roleFont(FontRole role, const QFont &base = QFont());
// Sets the widget's font to the role, keeping its family.
void applyFont(QWidget *widget, FontRole role);

enum class NamedColor { purple, teal, green, orange, blue, gray, red, yellow };
// The colour for the palette's appearance (dark when the window colour is dark).
QColor namedColor(NamedColor color, const QPalette &palette);
bool isDark(const QPalette &palette);
// The text colour for secondary lines (captions, summaries, credits).
QColor secondaryTextColor(const QPalette &palette);
// Sets the widget's text colour to the secondary colour.
void makeSecondary(QWidget *widget);

// The icon of a symbol name ("gearshape", "info.circle", …): the desktop theme's icon of
// the matching freedesktop name when the theme has one, else our own drawing in `color`.
// An unknown name gives a null icon. Each drawing is made once per colour and kept. GUI
// thread.
QIcon symbolIcon(const QString &symbol, const QColor &color);
// The freedesktop icon name of a symbol; empty when there is none.
QString freedesktopIconName(const QString &symbol);

} // namespace quorvel
