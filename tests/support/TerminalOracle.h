#pragma once

// libvterm's screen as a reference for our terminal: fed the same bytes as a
// TerminalSurface, it tells where the two screens differ. Header only, so that the tests
// and the TerminalOutput fuzz target share it; whoever includes it links libvterm.

#include "QuorvelCore/Terminal/TerminalCell.h"
#include "QuorvelCore/Terminal/TerminalSurface.h"

#include <vterm.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorvel::test {

// libvterm 0.1.4's screen at a fixed size: UTF-8, the alternate screen enabled, no damage
// merging, the lines that leave the top collected as text. Feed it whole streams only:
// read boundaries are where libvterm 0.1.4 goes wrong.
class TerminalOracle {
public:
    TerminalOracle(int rows, int columns)
        : m_rows(rows)
        , m_columns(columns)
    {
        m_vterm = vterm_new(rows, columns);
        vterm_set_utf8(m_vterm, 1);
        // Answers to queries go nowhere (without a callback libvterm collects them and
        // complains once its buffer is full).
        vterm_output_set_callback(
            m_vterm, [](const char *, size_t, void *) {}, nullptr);
        m_screen = vterm_obtain_screen(m_vterm);
        m_callbacks.settermprop = &TerminalOracle::settermprop;
        m_callbacks.sb_pushline = &TerminalOracle::pushline;
        vterm_screen_set_callbacks(m_screen, &m_callbacks, this);
        vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_CELL);
        vterm_screen_enable_altscreen(m_screen, 1);
        vterm_screen_reset(m_screen, 1);
    }
    ~TerminalOracle() { vterm_free(m_vterm); }
    TerminalOracle(const TerminalOracle &) = delete;
    TerminalOracle &operator=(const TerminalOracle &) = delete;

    void feed(QByteArrayView bytes)
    {
        if (!bytes.isEmpty())
            vterm_input_write(m_vterm, bytes.data(), size_t(bytes.size()));
        vterm_screen_flush_damage(m_screen);
    }

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }

    // The cell in our terms: the right half of a wide character has width 0, palette
    // colours are indexed, direct ones RGB.
    TerminalCell cell(int row, int column) const
    {
        VTermScreenCell raw;
        if (!vterm_screen_get_cell(m_screen, VTermPos {row, column}, &raw))
            return {};
        return converted(raw);
    }

    int cursorRow() const { return cursorPosition().row; }
    int cursorColumn() const { return cursorPosition().col; }
    bool isCursorVisible() const { return m_cursorVisible; }
    bool isAltScreen() const { return m_altScreen; }
    // 0 off, 1 clicks, 2 drags, 3 every move.
    int mouseMode() const { return m_mouseMode; }
    // The text of every line pushed off the top, oldest first, without trailing blanks.
    const QStringList &scrollback() const { return m_scrollback; }

private:
    VTermPos cursorPosition() const
    {
        VTermPos position {0, 0};
        vterm_state_get_cursorpos(vterm_obtain_state(m_vterm), &position);
        return position;
    }

    static TerminalColor convertedColor(const VTermColor &color, bool foreground)
    {
        if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
            return {};
        if (VTERM_COLOR_IS_INDEXED(&color))
            return TerminalColor::indexed(color.indexed.idx);
        return TerminalColor::fromRgb(
            (std::uint32_t(color.rgb.red) << 16) | (std::uint32_t(color.rgb.green) << 8) | color.rgb.blue);
    }

    static TerminalCell converted(const VTermScreenCell &raw)
    {
        TerminalCell cell;
        if (raw.chars[0] == 0xFFFFFFFF) {
            cell.width = 0;
        } else {
            int count = 0;
            while (count < VTERM_MAX_CHARS_PER_CELL && count < TerminalCell::maxCharacters && raw.chars[count] != 0) {
                cell.characters[count] = raw.chars[count];
                ++count;
            }
            cell.count = std::uint8_t(count);
            cell.width = std::uint8_t(std::clamp(int(raw.width), 1, 2));
        }
        std::uint16_t flags = 0;
        if (raw.attrs.bold)
            flags |= TerminalStyle::bold;
        if (raw.attrs.underline == VTERM_UNDERLINE_DOUBLE)
            flags |= TerminalStyle::doubleUnderline;
        else if (raw.attrs.underline != VTERM_UNDERLINE_OFF)
            flags |= TerminalStyle::underline;
        if (raw.attrs.italic)
            flags |= TerminalStyle::italic;
        if (raw.attrs.blink)
            flags |= TerminalStyle::blink;
        if (raw.attrs.reverse)
            flags |= TerminalStyle::reverse;
        if (raw.attrs.strike)
            flags |= TerminalStyle::strike;
        cell.style.flags = flags;
        cell.style.foreground = convertedColor(raw.fg, true);
        cell.style.background = convertedColor(raw.bg, false);
        return cell;
    }

    static int settermprop(VTermProp property, VTermValue *value, void *user)
    {
        auto *self = static_cast<TerminalOracle *>(user);
        if (property == VTERM_PROP_CURSORVISIBLE)
            self->m_cursorVisible = value->boolean;
        else if (property == VTERM_PROP_ALTSCREEN)
            self->m_altScreen = value->boolean;
        else if (property == VTERM_PROP_MOUSE)
            self->m_mouseMode = value->number;
        return 1;
    }

    static int pushline(int columns, const VTermScreenCell *cells, void *user)
    {
        QString text;
        for (int column = 0; column < columns; ++column) {
            const TerminalCell cell = converted(cells[column]);
            if (cell.width == 0)
                continue;
            text += cell.count == 0 ? QStringLiteral(" ") : QString::fromUcs4(cell.characters, cell.count);
        }
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        static_cast<TerminalOracle *>(user)->m_scrollback << text;
        return 1;
    }

    int m_rows;
    int m_columns;
    VTerm *m_vterm = nullptr;
    VTermScreen *m_screen = nullptr;
    VTermScreenCallbacks m_callbacks {};
    bool m_cursorVisible = true;
    bool m_altScreen = false;
    int m_mouseMode = 0;
    QStringList m_scrollback;
};

// A cell as the comparison sees it. Attributes libvterm 0.1.4 does not keep (faint,
// hidden, the underline's style) are left out; a blank (empty or a printed space) keeps
// only its background, as libvterm erases with the whole pen where xterm keeps the
// background alone.
struct TerminalComparedCell {
    std::u32string text;
    int width = 1;
    bool blank = true;
    TerminalStyle style;

    static TerminalComparedCell of(const TerminalCell &cell)
    {
        TerminalComparedCell result;
        result.width = cell.width;
        result.text.assign(cell.characters, cell.characters + std::min<int>(cell.count, TerminalCell::maxCharacters));
        // The right half of a wide character is drawn by its left half: only its width
        // counts (libvterm leaves it the style the cell had before, we give it the pen's).
        if (cell.width == 0)
            return result;
        result.blank = result.text.empty() || result.text == U" ";
        std::uint16_t flags = cell.style.flags
            & (TerminalStyle::bold | TerminalStyle::italic | TerminalStyle::blink | TerminalStyle::reverse
                | TerminalStyle::strike);
        if (cell.style.flags & TerminalStyle::doubleUnderline)
            flags |= TerminalStyle::doubleUnderline;
        else if (cell.style.flags & TerminalStyle::underline)
            flags |= TerminalStyle::underline;
        result.style.background = cell.style.background;
        if (result.blank) {
            result.text.clear();
        } else {
            result.style.foreground = cell.style.foreground;
            result.style.flags = flags;
        }
        return result;
    }

    friend bool operator==(const TerminalComparedCell &, const TerminalComparedCell &) = default;
};

inline QString terminalColorName(TerminalColor color)
{
    if (color.isDefault())
        return QStringLiteral("default");
    if (color.isIndexed())
        return QStringLiteral("palette %1").arg(color.index());
    return QStringLiteral("#%1").arg(color.rgb(), 6, 16, QLatin1Char('0'));
}

inline QString terminalCellDescription(const TerminalCell &cell)
{
    if (cell.width == 0)
        return QStringLiteral("(right half)");
    QString result;
    if (cell.count == 0) {
        result = QStringLiteral("(empty)");
    } else {
        result = QLatin1Char('\'') + QString::fromUcs4(cell.characters, cell.count) + QLatin1Char('\'');
        for (int i = 0; i < cell.count; ++i)
            result += QStringLiteral(" U+%1").arg(std::uint32_t(cell.characters[i]), 4, 16, QLatin1Char('0')).toUpper();
    }
    result += QStringLiteral(" width %1").arg(cell.width);
    static const std::pair<std::uint16_t, const char *> flagNames[] = {
        {TerminalStyle::bold, "bold"},
        {TerminalStyle::underline, "underline"},
        {TerminalStyle::doubleUnderline, "double underline"},
        {TerminalStyle::italic, "italic"},
        {TerminalStyle::blink, "blink"},
        {TerminalStyle::reverse, "reverse"},
        {TerminalStyle::strike, "strike"},
        {TerminalStyle::faint, "faint"},
        {TerminalStyle::hidden, "hidden"},
    };
    for (const auto &[flag, name] : flagNames) {
        if (cell.style.flags & flag)
            result += QLatin1Char(' ') + QLatin1String(name);
    }
    result += QStringLiteral(", fg %1, bg %2")
                  .arg(terminalColorName(cell.style.foreground), terminalColorName(cell.style.background));
    return result;
}

// Where the surface's screen differs from the oracle's: every cell (characters with
// their combining marks, width, style and colours), the cursor and its visibility, the
// alternate screen, the mouse mode (unless left out, for output that sets it together
// with other modes, which libvterm 0.1.4 ignores) and the scrollback's text. Empty when
// they agree; otherwise a readable list (row, column, both cells) of the first
// differences, with both rows' text.
inline QString terminalDifferences(
    const TerminalSurface &surface, const TerminalOracle &oracle, bool compareMouse = true, int shown = 8)
{
    QString report;
    if (surface.rows() != oracle.rows() || surface.columns() != oracle.columns())
        return QStringLiteral("sizes differ: ours %1x%2, libvterm %3x%4\n")
            .arg(surface.rows())
            .arg(surface.columns())
            .arg(oracle.rows())
            .arg(oracle.columns());
    int differences = 0;
    std::vector<TerminalCell> cells;
    for (int row = 0; row < surface.rows(); ++row) {
        surface.line(row, cells);
        QString oursText;
        QString theirText;
        bool rowDiffers = false;
        for (int column = 0; column < surface.columns(); ++column) {
            const TerminalCell ours = column < int(cells.size()) ? cells[std::size_t(column)] : TerminalCell {};
            const TerminalCell theirs = oracle.cell(row, column);
            const auto text = [](const TerminalCell &cell) {
                if (cell.width == 0)
                    return QString();
                return cell.count == 0 ? QStringLiteral(" ") : QString::fromUcs4(cell.characters, cell.count);
            };
            oursText += text(ours);
            theirText += text(theirs);
            if (TerminalComparedCell::of(ours) == TerminalComparedCell::of(theirs))
                continue;
            rowDiffers = true;
            if (++differences <= shown)
                report += QStringLiteral("row %1, column %2: ours %3 | libvterm %4\n")
                              .arg(row)
                              .arg(column)
                              .arg(terminalCellDescription(ours), terminalCellDescription(theirs));
        }
        if (rowDiffers && differences <= shown + 4)
            report += QStringLiteral("  row %1 ours:     \"%2\"\n  row %1 libvterm: \"%3\"\n")
                          .arg(row)
                          .arg(oursText, theirText);
    }
    if (differences > shown)
        report += QStringLiteral("... %1 cells differ in all\n").arg(differences);
    // With a wrap pending after a wide character in the last two columns, libvterm 0.1.4
    // reports the cursor on that character; xterm, and we, in the last column.
    const int last = oracle.columns() - 1;
    const bool waitsAfterWide = surface.cursorRow() == oracle.cursorRow() && surface.cursorColumn() == last
        && oracle.cursorColumn() == last - 1 && oracle.cell(oracle.cursorRow(), last - 1).width == 2;
    if ((surface.cursorRow() != oracle.cursorRow() || surface.cursorColumn() != oracle.cursorColumn())
        && !waitsAfterWide)
        report += QStringLiteral("cursor: ours (%1, %2) | libvterm (%3, %4)\n")
                      .arg(surface.cursorRow())
                      .arg(surface.cursorColumn())
                      .arg(oracle.cursorRow())
                      .arg(oracle.cursorColumn());
    if (surface.isCursorVisible() != oracle.isCursorVisible())
        report += QStringLiteral("cursor visible: ours %1 | libvterm %2\n")
                      .arg(surface.isCursorVisible())
                      .arg(oracle.isCursorVisible());
    if (surface.isAltScreen() != oracle.isAltScreen())
        report += QStringLiteral("alternate screen: ours %1 | libvterm %2\n")
                      .arg(surface.isAltScreen())
                      .arg(oracle.isAltScreen());
    if (compareMouse && surface.mouseMode() != oracle.mouseMode())
        report
            += QStringLiteral("mouse mode: ours %1 | libvterm %2\n").arg(surface.mouseMode()).arg(oracle.mouseMode());
    const QStringList &theirLines = oracle.scrollback();
    const int kept = std::min<int>(int(theirLines.size()), surface.scrollback().capacity());
    if (surface.scrollbackSize() != kept) {
        report += QStringLiteral("scrollback lines: ours %1 | libvterm %2\n").arg(surface.scrollbackSize()).arg(kept);
    } else {
        for (int i = 1; i <= kept; ++i) {
            const QString ours = surface.text(-i, 0, -i, surface.columns() - 1);
            const QString &theirs = theirLines.at(theirLines.size() - i);
            if (ours != theirs) {
                report
                    += QStringLiteral("scrollback line -%1: ours \"%2\" | libvterm \"%3\"\n").arg(i).arg(ours, theirs);
                break;
            }
        }
    }
    return report;
}

} // namespace quorvel::test
