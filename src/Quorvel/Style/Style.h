#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QApplication;
class QPalette;
class QLabel;
class QWidget;

// The application's look in one place: the text roles with their fixed sizes, the named
// colours with their light and dark values, and the table that turns the symbol names
// the pages use into icons. GUI thread.
namespace quorvel {

// Text roles, each a fixed size in device-independent pixels.
enum class FontRole { largeTitle, title, title2, title3, headline, subheadline, body, callout, caption, caption2 };
QFont roleFont(FontRole role, const QFont &base = QFont());
// Sets the widget's font to the role, keeping its family.
void applyFont(QWidget *widget, FontRole role);

enum class NamedColor { purple, teal, green, orange, blue, gray, red, yellow, brown, pink, indigo, cyan };
// The colour for the palette's appearance (dark when the window colour is dark).
QColor namedColor(NamedColor color, const QPalette &palette);
bool isDark(const QPalette &palette);
// The contrast ratio of text in `text` (composed over the background when translucent)
// against the opaque `background`, by the relative luminance of WCAG 2: 1 to 21.
double contrastRatio(const QColor &text, const QColor &background);
// The contrast every text has at least against the window and the views' base.
inline constexpr double minimumTextContrast = 4.5;
// The contrast of faint marks that must still be made out: line numbers, and symbols in
// the named colours.
inline constexpr double minimumFaintContrast = 3.0;

// The text colour for secondary lines (captions, summaries, credits, section headings):
// the palette's placeholder text as it shows on the window, moved toward the window text
// as far as needed to reach `minimumTextContrast` on both the window and the base. It is
// opaque and always taken from the active group, so a row that cannot be chosen (whose
// palette is the disabled group) reads as well as any other.
QColor secondaryTextColor(const QPalette &palette);
// Fainter still: line numbers, quote bars, hints inside a control (tertiary: the window
// text as translucent as `minimumFaintContrast` allows on the window and the base), and
// the fills behind code and tables (quaternary). Both translucent over the window.
QColor tertiaryColor(const QPalette &palette);
QColor quaternaryColor(const QPalette &palette);
// `ink` laid over `ground` at `share` (0 to 1) of its strength, as one colour with the
// ground's opacity: what a translucent fill shows, for surfaces that must be opaque.
QColor blendedColor(const QColor &ground, const QColor &ink, float share);
// Paints a card's background over the whole widget: a rectangle with rounded corners in
// `fill`. Called from the card's paintEvent.
void paintCardBackground(QWidget *card, const QColor &fill, qreal radius = 12);
// Hairlines between panes and under headings.
QColor separatorColor(const QPalette &palette);
// Sets the widget's text colour to the secondary colour.
void makeSecondary(QWidget *widget);
// Sets the text colour of a label or a button (its window, button and edit text).
void setTextColor(QWidget *widget, const QColor &color);
// The palette with its placeholder text readable: the active and inactive groups take
// `secondaryTextColor`; the rest is unchanged.
QPalette withReadablePlaceholderText(const QPalette &palette);
// Keeps the application's palette readable now and whenever the desktop changes it.
void keepPlaceholderTextReadable(QApplication &application);

// The icon of a symbol name ("gearshape", "info.circle", …): the desktop theme's icon of
// the matching freedesktop name when the theme has one, else our own drawing in `color`.
// An unknown name gives a null icon. Each drawing is made once per colour and kept. GUI
// thread.
QIcon symbolIcon(const QString &symbol, const QColor &color);
// Shows the symbol in `color` on the label, as tall as a line of the label's font.
void setSymbolPixmap(QLabel *label, const QString &symbol, const QColor &color);
// The freedesktop icon name of a symbol; empty when there is none.
QString freedesktopIconName(const QString &symbol);

} // namespace quorvel
