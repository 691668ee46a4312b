/*
 * Supplies the look the widgets share: fonts by role, colours derived from the palette, and icons
 * by symbol name. Text colours are found by measuring contrast against the palette's window and
 * base colours and stepping from faint towards strong until the result reads. Icons come from the
 * desktop theme when it has one, else from an SVG drawing tinted with the wanted colour. Answers
 * that are costly to find are kept: the last secondary colour per thread, and theme and drawn
 * icons for the whole process. The icon maps have no lock and hold pixmaps, so icons belong to the
 * GUI thread.
 */
#include "Quorvel/Style/Style.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace quorvel {

namespace {

// One entry of the symbol table. symbolIcon() tries the theme name first and falls back to the
// drawing, so an entry needs a drawing even when it has a theme name: the running theme may lack
// that icon.
struct Symbol {
    // A name from the freedesktop icon naming specification; empty when none fits.
    QString freedesktop;
    // Our drawing: SVG in a 24-unit square, "currentColor" for the ink.
    QString svg;
};

// Wraps the shapes of one symbol in the common root element. The shapes inherit no fill and a
// rounded 1.8-unit stroke in the ink colour, so a solid shape has to name its own fill, and a
// detail laid over a solid shape has to name another stroke, such as white.
QString svg(const char *body)
{
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" )"
                          R"(stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">)")
        + QLatin1String(body) + QStringLiteral("</svg>");
}

// The table from symbol name to theme name and drawing, looked up by exact, case-sensitive name.
// The initializer inserts its entries in order, so if a name were listed twice the later entry
// would replace the earlier one without a word.
const QHash<QString, Symbol> &symbols()
{
    // Built at the first call and constant from then on, so the iterators that symbolIcon() takes
    // from it stay valid.
    static const QHash<QString, Symbol> table {
        {QStringLiteral("gearshape"),
         {QStringLiteral("preferences-system"),
          svg(R"(<circle cx="12" cy="12" r="3.2"/><path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1"/><circle cx="12" cy="12" r="6.5"/>)")}},
        {QStringLiteral("rectangle.3.group"),
         {QString(), svg(R"(<rect x="3" y="4" width="18" height="7" rx="1.5"/><rect x="3" y="13" width="8" height="7" rx="1.5"/><rect x="13" y="13" width="8" height="7" rx="1.5"/>)")}},
        {QStringLiteral("iphone"),
         {QStringLiteral("phone"), svg(R"(<rect x="7" y="2.5" width="10" height="19" rx="2.2"/><path d="M10.5 5h3"/>)")}},
        {QStringLiteral("arrow.triangle.pull"),
         {QString(), svg(R"(<circle cx="6" cy="5" r="2"/><circle cx="6" cy="19" r="2"/><circle cx="18" cy="19" r="2"/><path d="M6 7v10M18 17V9a3 3 0 0 0-3-3h-4M13 3.5L10.5 6 13 8.5"/>)")}},
        {QStringLiteral("arrow.clockwise"),
         {QStringLiteral("view-refresh"), svg(R"(<path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3"/><path d="M19.5 4v4h-4"/>)")}},
        {QStringLiteral("gauge.with.dots.needle.33percent"),
         {QString(), svg(R"(<path d="M4.2 17.5a9 9 0 1 1 15.6 0"/><path d="M12 14.5L8.5 9.5"/><circle cx="12" cy="14.5" r="1.3" fill="currentColor"/><path d="M6.5 13.5v.1M12 7v.1M17.5 13.5v.1M15.9 9.1v.1"/>)")}},
        {QStringLiteral("info.circle"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v6M12 7.5v.5"/>)")}},
        {QStringLiteral("info.circle.fill"),
         {QStringLiteral("dialog-information"), svg(R"(<circle cx="12" cy="12" r="9" fill="currentColor"/><path d="M12 11v6M12 7.5v.5" stroke="white"/>)")}},
        {QStringLiteral("checkmark.circle"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9"/><path d="M8 12.5l3 3 5-6"/>)")}},
        {QStringLiteral("checkmark.circle.fill"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9" fill="currentColor"/><path d="M8 12.5l3 3 5-6" stroke="white"/>)")}},
        {QStringLiteral("calendar"),
         {QStringLiteral("x-office-calendar"), svg(R"(<rect x="3.5" y="5" width="17" height="15" rx="2"/><path d="M3.5 9.5h17M8 3v4M16 3v4"/>)")}},
        {QStringLiteral("shippingbox.fill"),
         {QString(), svg(R"(<path d="M12 2.8l8.5 4.2v10L12 21.2 3.5 17V7z" fill="currentColor"/><path d="M3.5 7L12 11.2 20.5 7M12 11.2v10M7.8 4.9l8.4 4.2" stroke="white" stroke-width="1.4"/>)")}},
        {QStringLiteral("exclamationmark.triangle.fill"),
         {QStringLiteral("dialog-warning"), svg(R"(<path d="M12 3L2.5 20h19z" fill="currentColor"/><path d="M12 9.5v5M12 17.3v.2" stroke="white"/>)")}},
        {QStringLiteral("folder"),
         {QStringLiteral("folder"), svg(R"(<path d="M3 6.5a1.5 1.5 0 0 1 1.5-1.5h4.5l2 2h8.5A1.5 1.5 0 0 1 21 8.5v9a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5z"/>)")}},
        {QStringLiteral("sun.max"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="4"/><path d="M12 2v2.5M12 19.5V22M2 12h2.5M19.5 12H22M4.9 4.9l1.8 1.8M17.3 17.3l1.8 1.8M4.9 19.1l1.8-1.8M17.3 6.7l1.8-1.8"/>)")}},
        {QStringLiteral("square.grid.2x2"),
         {QString(), svg(R"(<rect x="4" y="4" width="7" height="7" rx="1.2"/><rect x="13" y="4" width="7" height="7" rx="1.2"/><rect x="4" y="13" width="7" height="7" rx="1.2"/><rect x="13" y="13" width="7" height="7" rx="1.2"/>)")}},
        {QStringLiteral("lightbulb"),
         {QString(), svg(R"(<path d="M9 18h6M10 21h4M12 3a6 6 0 0 0-3.5 10.9c.6.5 1 1.2 1 2V16h5v-.1c0-.8.4-1.5 1-2A6 6 0 0 0 12 3z"/>)")}},
        {QStringLiteral("plus"), {QStringLiteral("list-add"), svg(R"(<path d="M12 5v14M5 12h14"/>)")}},
        {QStringLiteral("plus.circle"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9"/><path d="M12 8v8M8 12h8"/>)")}},
        {QStringLiteral("doc.text"),
         {QStringLiteral("text-x-generic"), svg(R"(<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4M9 12h6M9 15h6M9 18h4"/>)")}},
        {QStringLiteral("sparkles"),
         {QString(), svg(R"(<path d="M10 3l1.6 4.9L16.5 9.5l-4.9 1.6L10 16l-1.6-4.9L3.5 9.5l4.9-1.6z"/><path d="M18 14l.8 2.2L21 17l-2.2.8L18 20l-.8-2.2L15 17l2.2-.8z"/>)")}},
        {QStringLiteral("point.3.connected.trianglepath.dotted"),
         {QString(), svg(R"(<circle cx="12" cy="4.5" r="2"/><circle cx="4.5" cy="18.5" r="2"/><circle cx="19.5" cy="18.5" r="2"/><path d="M11 6.5l-5.5 10M13 6.5l5.5 10M6.5 18.5h11" stroke-dasharray="1.5 2"/>)")}},
        {QStringLiteral("cylinder.split.1x2"),
         {QString(), svg(R"(<ellipse cx="12" cy="5.5" rx="7" ry="2.5"/><path d="M5 5.5v13c0 1.4 3.1 2.5 7 2.5s7-1.1 7-2.5v-13M5 12c0 1.4 3.1 2.5 7 2.5s7-1.1 7-2.5"/>)")}},
        {QStringLiteral("square.grid.3x3"),
         {QString(), svg(R"(<rect x="3.5" y="3.5" width="17" height="17" rx="2"/><path d="M9.2 3.5v17M14.8 3.5v17M3.5 9.2h17M3.5 14.8h17"/>)")}},
        {QStringLiteral("key.fill"),
         {QString(), svg(R"(<circle cx="7.5" cy="12" r="5.5" fill="currentColor"/><path d="M12 12h9.5M19 12v4M15.5 12v3" stroke-width="3"/><circle cx="6" cy="12" r="1.6" fill="white" stroke="none"/>)")}},
        {QStringLiteral("folder.badge.questionmark"),
         {QString(), svg(R"(<path d="M3 6.5a1.5 1.5 0 0 1 1.5-1.5h4.5l2 2h8.5A1.5 1.5 0 0 1 21 8.5v9a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5z"/><path d="M10.3 11a1.8 1.8 0 1 1 2.4 1.7c-.5.2-.7.6-.7 1.1M12 16.3v.2"/>)")}},
        {QStringLiteral("folder.badge.plus"),
         {QStringLiteral("folder-new"), svg(R"(<path d="M3 6.5a1.5 1.5 0 0 1 1.5-1.5h4.5l2 2h8.5A1.5 1.5 0 0 1 21 8.5v9a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5z"/><path d="M12 10v6M9 13h6"/>)")}},
        {QStringLiteral("rectangle.split.3x1"),
         {QString(), svg(R"(<rect x="3" y="5" width="18" height="14" rx="1.5"/><path d="M9 5v14M15 5v14"/>)")}},
        {QStringLiteral("line.3.horizontal.decrease.circle"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9"/><path d="M7.5 9h9M9.5 12.5h5M11 16h2"/>)")}},
        {QStringLiteral("line.3.horizontal.decrease.circle.fill"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9" fill="currentColor"/><path d="M7.5 9h9M9.5 12.5h5M11 16h2" stroke="white"/>)")}},
        {QStringLiteral("bubble.left.and.text.bubble.right"),
         {QString(), svg(R"(<path d="M3 5h10v7H7l-3 3v-3H3z"/><path d="M15 9h6v7h-1v3l-3-3h-6v-2"/><path d="M6 8h4"/>)")}},
        {QStringLiteral("terminal"),
         {QStringLiteral("utilities-terminal"), svg(R"(<rect x="3" y="4.5" width="18" height="15" rx="2"/><path d="M7 9.5l3 2.5-3 2.5M12 15h5"/>)")}},
        {QStringLiteral("rectangle.split.2x1"),
         {QString(), svg(R"(<rect x="3" y="5" width="18" height="14" rx="1.5"/><path d="M12 5v14"/>)")}},
        {QStringLiteral("rectangle.righthalf.inset.filled"),
         {QString(), svg(R"(<rect x="3" y="5" width="18" height="14" rx="1.5"/><rect x="12.5" y="7.5" width="6" height="9" rx=".8" fill="currentColor"/>)")}},
        {QStringLiteral("play.fill"),
         {QStringLiteral("media-playback-start"), svg(R"(<path d="M7 4.5v15l12-7.5z" fill="currentColor"/>)")}},
        {QStringLiteral("xmark"), {QStringLiteral("window-close"), svg(R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11"/>)")}},
        {QStringLiteral("ellipsis.circle"),
         {QStringLiteral("view-more"), svg(R"(<circle cx="12" cy="12" r="9"/><path d="M8 12h.01M12 12h.01M16 12h.01" stroke-width="2.6"/>)")}},
        {QStringLiteral("mic"),
         {QStringLiteral("audio-input-microphone"), svg(R"(<rect x="9" y="3" width="6" height="11" rx="3"/><path d="M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21"/>)")}},
        {QStringLiteral("mic.slash"),
         {QStringLiteral("microphone-sensitivity-muted"), svg(R"(<rect x="9" y="3" width="6" height="11" rx="3"/><path d="M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21M4 4l16 16"/>)")}},
        {QStringLiteral("record.circle"),
         {QStringLiteral("media-record"), svg(R"(<circle cx="12" cy="12" r="9"/><circle cx="12" cy="12" r="4.5" fill="currentColor"/>)")}},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"),
         {QString(), svg(R"(<path d="M8 7l-5 5 5 5M16 7l5 5-5 5M14 4.5l-4 15"/>)")}},
        {QStringLiteral("chevron.up"), {QStringLiteral("go-up"), svg(R"(<path d="M6 15l6-6 6 6"/>)")}},
        {QStringLiteral("chevron.down"), {QStringLiteral("go-down"), svg(R"(<path d="M6 9l6 6 6-6"/>)")}},
        // The file tree and the file pane.
        {QStringLiteral("folder.fill"),
         {QStringLiteral("folder-open"), svg(R"(<path d="M3 6.5a1.5 1.5 0 0 1 1.5-1.5h4.5l2 2h8.5A1.5 1.5 0 0 1 21 8.5v9a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5z" fill="currentColor"/>)")}},
        {QStringLiteral("arrow.turn.up.right"),
         {QString(), svg(R"(<path d="M5 19v-6a4 4 0 0 1 4-4h10M15 5l4 4-4 4"/>)")}},
        {QStringLiteral("photo"),
         {QStringLiteral("image-x-generic"), svg(R"(<rect x="3" y="5" width="18" height="14" rx="2"/><circle cx="8.5" cy="10" r="1.6"/><path d="M3.5 17l5-5 4 4 3-3 5 5"/>)")}},
        {QStringLiteral("photo.badge.exclamationmark"),
         {QString(), svg(R"(<path d="M13 19H5a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2v5"/><circle cx="8.5" cy="10" r="1.6"/><path d="M3.5 17l5-5 4 4 3-3"/><circle cx="18" cy="18" r="4.5" fill="currentColor"/><path d="M18 15.5v2.8M18 20.3v.1" stroke="white"/>)")}},
        {QStringLiteral("globe"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9"/><ellipse cx="12" cy="12" rx="3.8" ry="9"/><path d="M3 12h18M4.5 7h15M4.5 17h15"/>)")}},
        {QStringLiteral("archivebox"),
         {QStringLiteral("package-x-generic"), svg(R"(<rect x="3" y="4" width="18" height="5" rx="1"/><path d="M4.5 9v10a1 1 0 0 0 1 1h13a1 1 0 0 0 1-1V9M10 13h4"/>)")}},
        {QStringLiteral("lock.doc"),
         {QString(), svg(R"(<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4"/><rect x="9" y="13" width="6" height="5" rx="1"/><path d="M10.3 13v-1.5a1.7 1.7 0 0 1 3.4 0V13"/>)")}},
        {QStringLiteral("checkmark.seal"),
         {QString(), svg(R"(<path d="M12 2.5l2.1 1.8 2.7-.5.9 2.5 2.5.9-.5 2.7 1.8 2.1-1.8 2.1.5 2.7-2.5.9-.9 2.5-2.7-.5-2.1 1.8-2.1-1.8-2.6.5-1-2.5-2.5-.9.5-2.7L2.5 12l1.8-2.1-.5-2.7 2.5-.9.9-2.5 2.7.5z"/><path d="M8.5 12.2l2.3 2.3 4.7-5"/>)")}},
        {QStringLiteral("swift"),
         {QString(), svg(R"(<path d="M4 6c3 3 6 5.5 9 7-3 1-6 .8-9-1 2.5 3.5 6.5 6 10.5 6 2 0 3.5-.8 4.5-.2.5.3 1 .3 1-.4 0-1.2-.7-2-.7-2 1.6-3.2.3-7.6-3.8-11 1.7 2.8 2 5.4 1.3 7.3C13.8 11.4 8.6 8.4 4 6z" fill="currentColor" stroke="none"/>)")}},
        {QStringLiteral("curlybraces"),
         {QString(), svg(R"(<path d="M9 4H8a2 2 0 0 0-2 2v3.5A2.5 2.5 0 0 1 3.5 12 2.5 2.5 0 0 1 6 14.5V18a2 2 0 0 0 2 2h1M15 4h1a2 2 0 0 1 2 2v3.5a2.5 2.5 0 0 0 2.5 2.5 2.5 2.5 0 0 0-2.5 2.5V18a2 2 0 0 1-2 2h-1"/>)")}},
        {QStringLiteral("paintbrush"),
         {QString(), svg(R"(<path d="M20 4c-3 1.5-7.5 6-9.2 8.6l1.6 1.6C15 12.5 18.5 7 20 4z"/><path d="M10.8 12.6c-2 0-3.3 1.3-3.5 3.2-.2 1.6-1 2.6-2.8 3.2 3.5 1.2 7.2.3 7.9-2.8z"/>)")}},
        {QStringLiteral("doc.richtext"),
         {QStringLiteral("x-office-document"), svg(R"(<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4M9 11h6M9 14h6"/><rect x="9" y="16.5" width="4" height="2.5" rx=".5" fill="currentColor"/>)")}},
        {QStringLiteral("cylinder"),
         {QString(), svg(R"(<ellipse cx="12" cy="6" rx="7" ry="2.5"/><path d="M5 6v12c0 1.4 3.1 2.5 7 2.5s7-1.1 7-2.5V6"/>)")}},
        {QStringLiteral("doc.plaintext"),
         {QStringLiteral("text-x-generic"), svg(R"(<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4M9 11h6M9 14h6M9 17h6"/>)")}},
        {QStringLiteral("doc"),
         {QStringLiteral("text-x-generic"), svg(R"(<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4"/>)")}},
        {QStringLiteral("doc.badge.ellipsis"),
         {QString(), svg(R"(<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4"/><path d="M9 15h.01M12 15h.01M15 15h.01" stroke-width="2.4"/>)")}},
        {QStringLiteral("exclamationmark.triangle"),
         {QStringLiteral("dialog-warning"), svg(R"(<path d="M12 3.5L2.5 20h19z"/><path d="M12 9.5v5M12 17.3v.2"/>)")}},
        {QStringLiteral("arrow.up.forward.app"),
         {QString(), svg(R"(<rect x="3.5" y="3.5" width="17" height="17" rx="4"/><path d="M9.5 14.5l6-6M10.5 8.5h5v5"/>)")}},
        {QStringLiteral("text.word.spacing"),
         {QString(), svg(R"(<path d="M4 6h16M4 12h13a3 3 0 0 1 0 6h-4M14.5 16l-2 2 2 2M4 18h5"/>)")}},
        {QStringLiteral("checkmark.square.fill"),
         {QString(), svg(R"(<rect x="4" y="4" width="16" height="16" rx="3" fill="currentColor"/><path d="M8 12.5l3 3 5-6" stroke="white"/>)")}},
        {QStringLiteral("square"), {QString(), svg(R"(<rect x="4" y="4" width="16" height="16" rx="3"/>)")}},
        {QStringLiteral("chevron.right"), {QStringLiteral("go-next"), svg(R"(<path d="M9 6l6 6-6 6"/>)")}},
        {QStringLiteral("checkmark"), {QString(), svg(R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)")}},
        // Today: the cards' lines and the schedule's rows.
        {QStringLiteral("hourglass"),
         {QString(), svg(R"(<path d="M6.5 3h11M6.5 21h11M7.5 3c0 4.5 4.5 6 4.5 9s-4.5 4.5-4.5 9M16.5 3c0 4.5-4.5 6-4.5 9s4.5 4.5 4.5 9"/>)")}},
        {QStringLiteral("bubble.left"),
         {QString(), svg(R"(<path d="M4 5.5A1.5 1.5 0 0 1 5.5 4h13A1.5 1.5 0 0 1 20 5.5v9a1.5 1.5 0 0 1-1.5 1.5H10l-4.5 4v-4h0A1.5 1.5 0 0 1 4 14.5z"/>)")}},
        {QStringLiteral("exclamationmark.circle.fill"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9" fill="currentColor"/><path d="M12 7v6M12 16.3v.2" stroke="white"/>)")}},
        {QStringLiteral("arrow.right.circle.fill"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9" fill="currentColor"/><path d="M7.5 12h8.5M12.5 8.5L16 12l-3.5 3.5" stroke="white"/>)")}},
        {QStringLiteral("bell"),
         {QString(), svg(R"(<path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15z"/><path d="M10 20.5a2 2 0 0 0 4 0"/>)")}},
        {QStringLiteral("arrow.triangle.branch"),
         {QString(), svg(R"(<circle cx="6" cy="19" r="2"/><circle cx="6" cy="5" r="2"/><circle cx="18" cy="7" r="2"/><path d="M6 7v10M18 9c0 4-6 3.5-11.2 8.4"/>)")}},
        {QStringLiteral("checklist"),
         {QString(), svg(R"(<path d="M3.5 6.5l1.5 1.5 2.5-3M3.5 12.5l1.5 1.5 2.5-3M3.5 18.5l1.5 1.5 2.5-3M11 7h9.5M11 13h9.5M11 19h9.5"/>)")}},
        {QStringLiteral("shippingbox"),
         {QString(), svg(R"(<path d="M12 2.8l8.5 4.2v10L12 21.2 3.5 17V7z"/><path d="M3.5 7L12 11.2 20.5 7M12 11.2v10M7.8 4.9l8.4 4.2"/>)")}},
        {QStringLiteral("doc.badge.plus"),
         {QString(), svg(R"(<path d="M13 21H6V3h8l4 4v5"/><path d="M14 3v4h4M18 15v6M15 18h6"/>)")}},
        // The cross is cut out of the disc, so a translucent ink still shows it.
        {QStringLiteral("xmark.circle.fill"),
         {QString(), svg(R"(<path fill="currentColor" stroke="none" fill-rule="evenodd" d="M3 12a9 9 0 1 0 18 0a9 9 0 1 0-18 0zM9.49 16L12 13.48L14.51 16L16 14.51L13.48 12L16 9.49L14.51 8L12 10.52L9.49 8L8 9.49L10.52 12L8 14.51z"/>)")}},
        // ScheduledTaskRow: the status lines and the mark of a row without a number.
        {QStringLiteral("circle"), {QString(), svg(R"(<circle cx="12" cy="12" r="9"/>)")}},
        {QStringLiteral("circle.fill"), {QString(), svg(R"(<circle cx="12" cy="12" r="9" fill="currentColor"/>)")}},
        {QStringLiteral("circle.dashed"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9" stroke-dasharray="3.6 2.68"/>)")}},
        {QStringLiteral("stop.circle"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9"/><rect x="8.75" y="8.75" width="6.5" height="6.5" rx="1" fill="currentColor" stroke="none"/>)")}},
        // BoardCardView: the mark of a blocked task.
        {QStringLiteral("pause.circle.fill"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9" fill="currentColor"/><path d="M10 8.5v7M14 8.5v7" stroke="white"/>)")}},
        // ReminderRow: send to Claude, snooze and delete.
        {QStringLiteral("paperplane"),
         {QString(), svg(R"(<path d="M3.5 11.5L20.5 4l-6 16.5-3.5-6.5z"/><path d="M11 14L20.5 4"/>)")}},
        {QStringLiteral("clock.arrow.circlepath"),
         {QString(), svg(R"(<path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3"/><path d="M4.5 4v4h4M12 8v4.5l3 2"/>)")}},
        {QStringLiteral("trash"),
         {QStringLiteral("user-trash"), svg(R"(<path d="M4 6.5h16M9.5 6.5V4h5v2.5M6 6.5l1 13.5h10l1-13.5M10 10v6.5M14 10v6.5"/>)")}},
        // The Dashboard's commit grid card.
        {QStringLiteral("square.grid.3x3.fill"),
         {QString(), svg(R"(<g fill="currentColor" stroke="none"><rect x="3" y="3" width="5" height="5" rx="1"/><rect x="9.5" y="3" width="5" height="5" rx="1"/><rect x="16" y="3" width="5" height="5" rx="1"/><rect x="3" y="9.5" width="5" height="5" rx="1"/><rect x="9.5" y="9.5" width="5" height="5" rx="1"/><rect x="16" y="9.5" width="5" height="5" rx="1"/><rect x="3" y="16" width="5" height="5" rx="1"/><rect x="9.5" y="16" width="5" height="5" rx="1"/><rect x="16" y="16" width="5" height="5" rx="1"/></g>)")}},
        // The Dashboard's Plan and What's next cards: their headings and the marks of their rows.
        {QStringLiteral("list.bullet.clipboard"),
         {QString(), svg(R"(<rect x="5" y="4.5" width="14" height="17" rx="2"/><path d="M9 3h6v3H9z"/><path d="M8.5 11h.1M11 11h5M8.5 15h.1M11 15h5"/>)")}},
        {QStringLiteral("arrow.right.circle"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9"/><path d="M7.5 12h8.5M12.5 8.5L16 12l-3.5 3.5"/>)")}},
        {QStringLiteral("hand.raised.fill"),
         {QString(), svg(R"(<path d="M8 12V6.5M11 11V4.5M14 11V5M17 12V7.5" stroke-width="2.6"/><path fill="currentColor" d="M6.5 12h12v3.5a5.5 5.5 0 0 1-5.5 5.5h-1a5.5 5.5 0 0 1-5.5-5.5z"/><path d="M6.5 14.5L4.5 11.5" stroke-width="2.6"/>)")}},
        {QStringLiteral("circle.lefthalf.filled"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9"/><path fill="currentColor" stroke="none" d="M12 3a9 9 0 0 0 0 18z"/>)")}},
        {QStringLiteral("xmark.octagon.fill"),
         {QString(), svg(R"(<path fill="currentColor" d="M8.3 3h7.4L21 8.3v7.4L15.7 21H8.3L3 15.7V8.3z"/><path d="M9 9l6 6M15 9l-6 6" stroke="white"/>)")}},
        {QStringLiteral("square.and.pencil"),
         {QString(), svg(R"(<path d="M11 4.5H5.5A1.5 1.5 0 0 0 4 6v12.5A1.5 1.5 0 0 0 5.5 20H18a1.5 1.5 0 0 0 1.5-1.5V13"/><path d="M17.5 3.5l3 3L12 15l-4 1 1-4z"/>)")}},
        {QStringLiteral("arrow.up.circle"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9"/><path d="M12 16.5V8M8.5 11.5L12 8l3.5 3.5"/>)")}},
        {QStringLiteral("arrow.down.circle"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9"/><path d="M12 7.5V16M8.5 12.5L12 16l3.5-3.5"/>)")}},
        {QStringLiteral("text.badge.checkmark"),
         {QString(), svg(R"(<path d="M3.5 6h9M3.5 11h7M3.5 16h5"/><path d="M13.5 16l2.5 2.5 5-5.5"/>)")}},
        // GitHubSummary: a part GitHub did not share, no runs, a run that has not ended, and
        // the open issues.
        {QStringLiteral("lock"),
         {QString(), svg(R"(<rect x="5" y="10.5" width="14" height="10" rx="2"/><path d="M8 10.5V7.5a4 4 0 0 1 8 0v3"/>)")}},
        {QStringLiteral("minus.circle"), {QString(), svg(R"(<circle cx="12" cy="12" r="9"/><path d="M8 12h8"/>)")}},
        {QStringLiteral("clock"), {QString(), svg(R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5.5l3.5 2"/>)")}},
        {QStringLiteral("smallcircle.filled.circle"),
         {QString(), svg(R"(<circle cx="12" cy="12" r="9"/><circle cx="12" cy="12" r="3" fill="currentColor"/>)")}},
        // Dashboard: the numbers' tiles and the commands card ("clock" and
        // "smallcircle.filled.circle" are above).
        {QStringLiteral("chart.bar"),
         {QString(), svg(R"(<path d="M3.5 20.5h17"/><rect x="5" y="12" width="3.5" height="6" rx=".8"/><rect x="10.25" y="8" width="3.5" height="10" rx=".8"/><rect x="15.5" y="4" width="3.5" height="14" rx=".8"/>)")}},
        {QStringLiteral("apple.terminal"),
         {QStringLiteral("utilities-terminal"), svg(R"(<rect x="3" y="4" width="18" height="16" rx="2.5"/><path d="M7 9.5l3 2.5-3 2.5M12 15h5"/>)")}},
        // The Chats page's message views: the tools a message used.
        {QStringLiteral("wrench.and.screwdriver"),
         {QString(), svg(R"(<path d="M15 3.8a4.2 4.2 0 0 0-1.3 4.6L4.5 17.6a1.6 1.6 0 0 0 2.3 2.3l9.2-9.2a4.2 4.2 0 0 0 5.5-5.1l-2.6 2.6-2.3-.6-.6-2.3 2.6-2.6a4.2 4.2 0 0 0-3.6.9z"/><path d="M3.5 4.5l1-1 2 1 5 5M13.5 12.5l6 6a1.4 1.4 0 0 1-2 2l-6-6z"/>)")}},
        // The chat reader's Find and the Recently Deleted list's Show in Trash.
        {QStringLiteral("magnifyingglass"),
         {QStringLiteral("edit-find"), svg(R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.2 15.2L20.5 20.5"/>)")}},
        // The chat reader's header: back and copy.
        {QStringLiteral("chevron.left"), {QStringLiteral("go-previous"), svg(R"(<path d="M15 6l-6 6 6 6"/>)")}},
        {QStringLiteral("doc.on.doc"),
         {QStringLiteral("edit-copy"), svg(R"(<rect x="8" y="8" width="12" height="13" rx="2"/><path d="M16 8V5a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v11a2 2 0 0 0 2 2h2"/>)")}},        // The commit list's ref badges ("checkmark.circle.fill" and "arrow.triangle.branch" are above).
        {QStringLiteral("location.fill"),
         {QString(), svg(R"(<path d="M20.5 3.5L3.5 11l7.5 2 2 7.5z" fill="currentColor"/>)")}},
        {QStringLiteral("cloud"),
         {QString(), svg(R"(<path d="M7 18.5a4.5 4.5 0 0 1-.6-9A6 6 0 0 1 17.8 9a4.75 4.75 0 0 1-.3 9.5z"/>)")}},
        {QStringLiteral("tag"),
         {QString(), svg(R"(<path d="M3.5 4.5v7l9 9 8-8-9-9h-7a1 1 0 0 0-1 1z"/><circle cx="8" cy="8" r="1.5"/>)")}},
        // The GitHub activity page of a project without a linked repository.
        {QStringLiteral("link"),
         {QString(), svg(R"(<path d="M10 14a4.5 4.5 0 0 0 6.4 0l3.2-3.2a4.5 4.5 0 0 0-6.4-6.4L11.6 6"/><path d="M14 10a4.5 4.5 0 0 0-6.4 0l-3.2 3.2a4.5 4.5 0 0 0 6.4 6.4l1.6-1.6"/>)")}},
        // The repository chooser and the shared repositories list: a private repository,
        // the linked project's button and the button that opens a repository on GitHub.
        {QStringLiteral("lock.fill"),
         {QString(), svg(R"(<rect x="5" y="10.5" width="14" height="10" rx="2" fill="currentColor"/><path d="M8 10.5V7.5a4 4 0 0 1 8 0v3"/>)")}},
        {QStringLiteral("arrow.up.right.square"),
         {QString(), svg(R"(<rect x="3.5" y="3.5" width="17" height="17" rx="3"/><path d="M9.5 14.5l6-6M10.5 8.5h5v5"/>)")}},
        // The commit history's "No history" notice.
        {QStringLiteral("clock.badge.questionmark"),
         {QString(), svg(R"(<path d="M13 20.9A9 9 0 1 1 20.9 11"/><path d="M12 7v5.5l2.5 1.5"/><path d="M16 15.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .8-1 1.5"/><circle cx="18.5" cy="22" r=".4" fill="currentColor"/>)")}},
    };
    return table;
}

} // namespace

// Sizes are in pixels, so they do not follow the screen's dots per inch the way point sizes do.
// Family, slant and whatever else a role does not set come from `base`. A role that sets no weight
// keeps the weight of `base`: body over a DemiBold base gives 13 pixels in DemiBold, not in normal
// weight.
QFont roleFont(FontRole role, const QFont &base)
{
    QFont font = base;
    switch (role) {
    case FontRole::largeTitle:
        font.setPixelSize(26);
        font.setWeight(QFont::DemiBold);
        break;
    case FontRole::title:
        font.setPixelSize(22);
        break;
    case FontRole::title3:
        font.setPixelSize(15);
        break;
    case FontRole::title2:
        font.setPixelSize(17);
        font.setWeight(QFont::DemiBold);
        break;
    // Has the same 13 pixels as body and differs from it by weight alone.
    case FontRole::headline:
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        break;
    case FontRole::subheadline:
        font.setPixelSize(11);
        break;
    case FontRole::body:
        font.setPixelSize(13);
        break;
    case FontRole::callout:
        font.setPixelSize(12);
        break;
    // Both captions share one size, so swapping one for the other changes nothing on screen.
    case FontRole::caption:
    case FontRole::caption2:
        font.setPixelSize(10);
        break;
    }
    // A value outside the enumeration matches no case and gets `base` back unchanged.
    return font;
}

// Starts from the widget's present font, so the order of calls matters: headline and then body
// leaves the text DemiBold, because body does not reset the weight. A changed font also sends a
// FontChange event, on which an ElidedLabel cuts its text anew.
void applyFont(QWidget *widget, FontRole role)
{
    widget->setFont(roleFont(role, widget->font()));
}

// Judges by the window colour's HSL lightness, the mean of its strongest and weakest channel on a
// scale of 0 to 255. A window of #202020 has 32 and counts as dark; one of #F0F0F0 has 240 and
// counts as light. The colour is read from the palette's current group, while the text colours
// below are read from the active one.
bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

// Each name has a pair of fixed colours, and the palette serves just to choose between the two. No
// contrast is measured here, so a caller that uses one for small text on an unusual background has
// to check it with contrastRatio(). The switch has no default, which lets the compiler warn when a
// new name is left out.
QColor namedColor(NamedColor color, const QPalette &palette)
{
    const bool dark = isDark(palette);
    switch (color) {
    case NamedColor::purple: return dark ? QColor(0xBF, 0x5A, 0xF2) : QColor(0xAF, 0x52, 0xDE);
    case NamedColor::teal: return dark ? QColor(0x40, 0xC8, 0xE0) : QColor(0x30, 0xB0, 0xC7);
    case NamedColor::green: return dark ? QColor(0x30, 0xD1, 0x58) : QColor(0x28, 0xA7, 0x45);
    case NamedColor::orange: return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xE6, 0x86, 0x00);
    case NamedColor::blue: return dark ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF);
    case NamedColor::gray: return dark ? QColor(0x98, 0x98, 0x9D) : QColor(0x8E, 0x8E, 0x93);
    case NamedColor::red: return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
    // The pairs can differ a good deal: on a dark window yellow is #FFD60A, on a light one the
    // much darker #D4A800.
    case NamedColor::yellow: return dark ? QColor(0xFF, 0xD6, 0x0A) : QColor(0xD4, 0xA8, 0x00);
    case NamedColor::brown: return dark ? QColor(0xAC, 0x8E, 0x68) : QColor(0xA2, 0x84, 0x5E);
    case NamedColor::pink: return dark ? QColor(0xFF, 0x37, 0x5F) : QColor(0xFF, 0x2D, 0x55);
    case NamedColor::indigo: return dark ? QColor(0x7D, 0x7A, 0xFF) : QColor(0x58, 0x56, 0xD6);
    case NamedColor::cyan: return dark ? QColor(0x64, 0xD2, 0xFF) : QColor(0x1A, 0x8F, 0xC4);
    }
    // Reached for a value outside the enumeration; the result is an invalid QColor, which
    // isValid() tells apart.
    return {};
}

namespace {

// The relative luminance of WCAG, from 0 for black to 1 for white. Alpha plays no part in it, so a
// translucent colour has to go through composed() first, as contrastRatio() does with the text.
double relativeLuminance(const QColor &color)
{
    // Undoes the sRGB curve, because the weights below hold for linear light. Near black the curve
    // is a straight line, hence the two branches. A channel of 0.5 becomes ((0.5 + 0.055) / 1.055)
    // to the power 2.4, about 0.214, so a middle grey is far darker than half of white.
    const auto linear = [](float channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    // The weights add up to 1, which keeps the result within 0 to 1. Green counts for most: pure
    // green has 0.7152, pure blue 0.0722.
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// `top` seen over the opaque `bottom`.
QColor composed(const QColor &top, const QColor &bottom)
{
    const QColor a = top.toRgb();
    const QColor b = bottom.toRgb();
    // Just the alpha of `top` is used; that of `bottom` is ignored, and the result is opaque.
    const float alpha = a.alphaF();
    // Black at alpha 0.25 over white gives 0 * 0.25 + 1 * 0.75 = 0.75 in each channel, a light
    // grey.
    return QColor::fromRgbF(a.redF() * alpha + b.redF() * (1 - alpha), a.greenF() * alpha + b.greenF() * (1 - alpha),
                            a.blueF() * alpha + b.blueF() * (1 - alpha));
}

// Goes from `from` at share 0 to `to` at share 1, by laying `to` over `from` with the share as its
// alpha. An alpha that `to` already had is overwritten, and that of `from` is ignored, so both
// should be opaque.
QColor mixed(const QColor &from, const QColor &to, float share)
{
    QColor end = to.toRgb();
    end.setAlphaF(share);
    return composed(end, from);
}

} // namespace

// The contrast ratio of WCAG, from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 +
// 0.05). The background is taken as opaque whatever its alpha.
double contrastRatio(const QColor &text, const QColor &background)
{
    // Translucent text is measured as it appears on this background, so the same colour can pass
    // on one background and fail on another.
    const double one = relativeLuminance(composed(text, background));
    const double other = relativeLuminance(background);
    // The lighter colour goes on top of the fraction, so light text on dark and dark text on light
    // are measured alike.
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

// Searches on the line from the palette's placeholder colour to its window text and returns the
// first colour that reads on both the window and the base. The result is opaque, unlike that of
// tertiaryColor(). If even the window text fails, it is returned all the same, being the strongest
// colour on that line.
QColor secondaryTextColor(const QPalette &palette)
{
    // The active group is named outright, so the answer stays the same when the window loses the
    // focus or the widget is disabled.
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor placeholder = palette.color(QPalette::Active, QPalette::PlaceholderText);
    // Rows and captions ask for it on every paint, nearly always for the same palette: the
    // last answer is kept.
    struct Answer {
        // The complete input of the search, which makes it a sufficient key. A new colour that the
        // search depends on has to be added here too, or a stale answer would be returned.
        std::array<QColor, 4> colors;
        QColor color;
    };
    // One slot per thread needs no lock. It holds a single palette, so callers that alternate
    // between two palettes search again at each switch.
    thread_local std::optional<Answer> last;
    const std::array<QColor, 4> colors {window, base, text, placeholder};
    if (last && last->colors == colors)
        return last->color;

    // Desktop palettes often make the placeholder a translucent text colour. Both ends are
    // flattened over the window first, because mixed() needs opaque colours.
    const QColor ink = composed(text, window);
    const QColor faint = composed(placeholder, window);
    const auto readable = [&](const QColor &color) {
        // Both grounds must pass, and the one with the lower contrast decides. With a window of
        // #F0F0F0 and a base of #FFFFFF, dark text is held back by the window; light text on a
        // dark palette is held back by the lighter of the two.
        return contrastRatio(color, window) >= minimumTextContrast && contrastRatio(color, base) >= minimumTextContrast;
    };
    // The faintest mix that reads; the window text itself when none does.
    QColor answer = ink;
    // Sets how fine the search is: each step moves 1/64 of the way, so the colour found lies at
    // most one step beyond the faintest that would pass. The loop stops at 63/64, since the full
    // window text is already the fallback.
    constexpr int steps = 64;
    for (int step = 0; step < steps; ++step) {
        // At step 16 the share is 16/64 = 0.25: a placeholder channel of 0.6 and a text channel of
        // 0.2 give 0.6 * 0.75 + 0.2 * 0.25 = 0.5. Step 0 tries the placeholder colour itself, so
        // one that already reads is kept as it is.
        const QColor color = mixed(faint, ink, float(step) / steps);
        if (readable(color)) {
            answer = color;
            break;
        }
    }
    // The fallback is stored as well, so a palette on which nothing reads does not cost a whole
    // search at each paint.
    last = Answer {colors, answer};
    return answer;
}

QColor blendedColor(const QColor &ground, const QColor &ink, float share)
{
    return QColor::fromRgbF(ground.redF() + (ink.redF() - ground.redF()) * share,
        ground.greenF() + (ink.greenF() - ground.greenF()) * share,
        ground.blueF() + (ink.blueF() - ground.blueF()) * share, ground.alphaF());
}

// Returns the window text with a lowered alpha, so what is painted takes on the ground beneath it.
// The contrast is measured against the window and the base separately, each with the colour laid
// over it, and has to reach minimumFaintContrast on both.
QColor tertiaryColor(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    QColor color = palette.color(QPalette::Active, QPalette::WindowText);
    // The faintest window text that still reads on the window and on a view's base.
    for (int percent = 25; percent < 100; ++percent) {
        // Tries alpha 0.25, 0.26 and so on up to 0.99, replacing whatever alpha the palette's
        // colour had. The first that passes is the faintest, as the search runs upwards.
        color.setAlphaF(float(percent) / 100);
        if (contrastRatio(color, window) >= minimumFaintContrast && contrastRatio(color, base) >= minimumFaintContrast)
            return color;
    }
    // After a search without success the alpha still stands at 0.99, so it is set to full here.
    color.setAlphaF(1);
    return color;
}

// The window text at a tenth of its strength. No contrast is measured, so it cannot be relied on
// for text that has to be read.
QColor quaternaryColor(const QPalette &palette)
{
    QColor color = palette.color(QPalette::Active, QPalette::WindowText);
    color.setAlphaF(0.10f);
    return color;
}

// Opens its own painter on the card, so it has to be called from within the card's paint event and
// before the caller opens a painter there: a widget takes one painter at a time. The painter ends
// on return, after which the caller may begin its own and draw on top.
void paintCardBackground(QWidget *card, const QColor &fill, qreal radius)
{
    QPainter painter(card);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen there is no outline, whose outer half would be cut off at the card's edge.
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(card->rect()), radius, radius);
}

// The line is translucent and so fits whatever lies beneath it. Black text gives black at 0.12,
// which over white comes out as 0.88 in each channel; on a dark window the share rises to 0.20.
QColor separatorColor(const QPalette &palette)
{
    QColor color = palette.color(QPalette::Active, QPalette::WindowText);
    color.setAlphaF(isDark(palette) ? 0.20f : 0.12f);
    return color;
}

// Fixes the colour in the widget's own palette as it is now. A later change of the application's
// palette does not replace roles set this way, so the call has to be repeated then. It also
// overwrites the window text it starts from, so a repeated call on the same palette searches from
// the earlier result.
void makeSecondary(QWidget *widget)
{
    QPalette palette = widget->palette();
    const QColor color = secondaryTextColor(palette);
    // Setting a role without a group sets it for the active, inactive and disabled states alike,
    // so a disabled widget does not turn dimmer by itself.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// Sets the three roles that widgets draw their text with: labels use WindowText, buttons
// ButtonText, and entry fields and item views Text. As in makeSecondary(), the colour holds for
// the disabled state too and stays through later palette changes.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// Puts the symbol in the label as a fixed picture, in place of any text it had. Nothing updates it
// afterwards: call again when the font, the colour or the screen's scale changes. An unknown
// symbol gives an empty pixmap.
void setSymbolPixmap(QLabel *label, const QString &symbol, const QColor &color)
{
    // The square is as high as a line of the label's font, so applyFont() has to come before this
    // call for the two to match.
    const int size = label->fontMetrics().height();
    // The size is in logical pixels: 16 on a screen of ratio 2 asks the icon for 32 device pixels,
    // which keeps the symbol sharp.
    label->setPixmap(symbolIcon(symbol, color).pixmap(QSize(size, size), label->devicePixelRatioF()));
}

// Returns a copy and leaves the argument alone. Applied to its own result it changes nothing,
// because the new placeholder colour passes at step 0 of the search, or already equals the window
// text when nothing reads. ReadablePalette::apply() counts on this to come to rest.
QPalette withReadablePlaceholderText(const QPalette &palette)
{
    QPalette readable = palette;
    const QColor color = secondaryTextColor(palette);
    // The disabled group keeps its own placeholder colour, so a disabled field can still look
    // disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        readable.setColor(group, QPalette::PlaceholderText, color);
    return readable;
}

namespace {

// Watches the application for palette changes, such as a switch of the desktop between light and
// dark, and corrects the placeholder colour after each one.
class ReadablePalette : public QObject {
public:
    using QObject::QObject;

    // Static, so that it can run once at start, before any filter object exists, and again from
    // the filter.
    static void apply()
    {
        const QPalette current = QApplication::palette();
        const QPalette readable = withReadablePlaceholderText(current);
        // Setting the palette announces a change again; an unchanged palette ends there.
        if (readable != current)
            QApplication::setPalette(readable);
    }

protected:
    // A filter on the application object sees the events of other objects too, so the test of
    // `watched` picks out the application's own. apply() may set the palette from within this call
    // and so bring the filter in once more; the comparison in apply() ends that.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            apply();
        // Nothing is swallowed: the palette change goes on to the application as usual.
        return false;
    }
};

} // namespace

// Corrects the present palette at once and then stays on guard. The filter is a child of the
// application and ends with it. One call is enough; a second would install another filter that
// does the same work.
void keepPlaceholderTextReadable(QApplication &application)
{
    ReadablePalette::apply();
    application.installEventFilter(new ReadablePalette(&application));
}

// Gives an empty string both for an unknown symbol and for a known one without a theme name, so it
// cannot tell the two apart: "gearshape" gives "preferences-system", while "sun.max" gives nothing
// though it has a drawing.
QString freedesktopIconName(const QString &symbol)
{
    return symbols().value(symbol).freedesktop;
}

// Looks in three places in turn: the desktop's icon theme, the drawings already made, and last the
// SVG source, which it renders and keeps. The icon returned shares its data with the stored one,
// so repeated calls are cheap enough for paint code.
QIcon symbolIcon(const QString &symbol, const QColor &color)
{
    const auto found = symbols().constFind(symbol);
    // An unknown name gives a null icon, which paints nothing; misspelling a symbol shows as a gap
    // and not as an error.
    if (found == symbols().constEnd())
        return {};
    // An icon from the theme is returned as the theme draws it, and `color` has no effect on it:
    // "trash" asked for in red can come out in the theme's own colours. Symbols that must take the
    // colour need an empty theme name in the table.
    if (!found->freedesktop.isEmpty()) {
        // The theme is asked once per symbol and theme: a look-up walks the theme's folders.
        static auto &themed = *new QHash<QPair<QString, QString>, QIcon>;
        // The theme's name is part of the key, so after a change of theme the symbol is looked up
        // afresh, and switching back finds the earlier answer.
        const QPair<QString, QString> themeKey(symbol, QIcon::themeName());
        auto known = themed.constFind(themeKey);
        // A miss is stored too, as a null icon. The next call then finds the entry, sees that it
        // is null and goes straight on to the drawing without asking the theme again.
        if (known == themed.constEnd())
            known = themed.insert(themeKey, QIcon::hasThemeIcon(found->freedesktop)
                                                ? QIcon::fromTheme(found->freedesktop) : QIcon());
        if (!known->isNull())
            return *known;
    }
    // Each drawing is made once per colour: the pixmaps Qt caches when an icon is painted
    // are keyed by the icon's own pixmaps, so a new icon for every call (views call this on
    // every rebuild and paint) would fill the pixmap cache with copies nobody asks for again.
    // Never destroyed: no pixmap goes after the application object has gone.
    static auto &drawn = *new QHash<QPair<QString, QRgb>, QIcon>;
    // The key holds the alpha along with red, green and blue, eight bits each, so opaque and
    // half-transparent red are two drawings. Colours that differ by less than that share one.
    const QPair<QString, QRgb> key(symbol, color.rgba());
    if (const auto known = drawn.constFind(key); known != drawn.constEnd())
        return *known;
    QString source = found->svg;
    // Replaces the placeholder in a copy, so the table keeps its source for other colours. The
    // form "#rrggbb" leaves out the alpha, which the painter's opacity adds below. Details drawn
    // in white stay white whatever the colour.
    source.replace(QStringLiteral("currentColor"), color.name(QColor::HexRgb));
    QSvgRenderer renderer(source.toUtf8());
    QIcon icon;
    // Several sizes are rendered from the vector source so that Qt can choose a near one instead
    // of scaling a single picture far. The 24-unit square is stretched to each size: the 1.8-unit
    // stroke is 1.2 pixels wide at 16 and 3.6 at 48.
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined content, and without this the space around the strokes would
        // show it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // The drawing takes the colour's own translucency (its source names it opaque).
        painter.setOpacity(color.alphaF());
        // The opacity works on each shape as it is painted, not on the finished picture. With a
        // translucent colour a white mark on a solid disc is therefore translucent as well, and
        // the disc shows through it; a symbol that must stay clear needs its mark cut out of the
        // shape.
        renderer.render(&painter);
        // The painter has to let go of the pixmap before the icon takes a copy of it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    // Entries are not removed, so the map grows with each new pair of symbol and colour. That
    // suits a small set of colours; one computed continuously, as in an animation, would add five
    // pixmaps for each shade.
    drawn.insert(key, icon);
    return icon;
}

} // namespace quorvel
