#include "QuorvelCore/Terminal/TerminalSurface.h"

#include "QuorvelCore/Terminal/TerminalKeys.h"
#include "QuorvelCore/Terminal/TerminalMouse.h"
#include "QuorvelShared/Foundation/Utf8Lead.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <span>

namespace quorvel {

namespace {

constexpr uint32_t continuationCell = 0xFFFFFFFF;
constexpr long largestModeNumber = 1000000;
// A CSI keeps at most 16 arguments (15 separators), each of at most 9 digits.
constexpr int maxSeparators = 15;
constexpr int maxDigits = 9;
// libvterm 0.1.4 keeps the scrolling margins and the saved cursor (DECSC, the alternate
// screen's) where they were when the screen shrinks, and then scrolls or writes outside its
// rows. As xterm does on a resize, the margins go back to the whole screen, and the cursor,
// which is valid, becomes the saved one: save, reset both margins (each moves the cursor
// home; without left-right margin mode CSI s saves the cursor instead), restore.
// Injected between escape sequences only, so a sequence split across reads is not cut.
constexpr QByteArrayView resetAfterShrinking = "\x1b" "7\x1b[s\x1b[r\x1b" "8";
// libvterm 0.1.4 crashes on some output in a screen one column wide.
constexpr int minimumRows = 2;
constexpr int minimumColumns = 2;
constexpr int maximumRows = 1000;
constexpr int maximumColumns = 2000;

TerminalColor colorOf(const VTermColor &color, bool foreground)
{
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
        return {};
    if (VTERM_COLOR_IS_INDEXED(&color))
        return TerminalColor::indexed(color.indexed.idx);
    return TerminalColor::fromRgb((uint32_t(color.rgb.red) << 16) | (uint32_t(color.rgb.green) << 8) | color.rgb.blue);
}

void convertCharacters(const VTermScreenCell &from, TerminalCell &to)
{
    if (from.chars[0] == continuationCell) {
        to.count = 0;
        to.width = 0;
    } else {
        int count = 0;
        while (count < VTERM_MAX_CHARS_PER_CELL && from.chars[count] != 0) {
            to.characters[count] = from.chars[count];
            ++count;
        }
        to.count = std::uint8_t(count);
        to.width = std::uint8_t(std::clamp(int(from.width), 1, 2));
    }
}

// Whether two cells have the same attributes and colours, byte for byte (cells that differ
// only in unused bytes just convert their style again).
bool hasSameStyle(const VTermScreenCell &a, const VTermScreenCell &b)
{
    return std::memcmp(&a.attrs, &b.attrs, sizeof a.attrs) == 0 && std::memcmp(&a.fg, &b.fg, sizeof a.fg) == 0
           && std::memcmp(&a.bg, &b.bg, sizeof a.bg) == 0;
}

void convertStyle(const VTermScreenCell &from, TerminalCell &to)
{
    std::uint16_t flags = 0;
    if (from.attrs.bold)
        flags |= TerminalStyle::bold;
    if (from.attrs.underline == VTERM_UNDERLINE_DOUBLE)
        flags |= TerminalStyle::doubleUnderline;
    else if (from.attrs.underline != VTERM_UNDERLINE_OFF)
        flags |= TerminalStyle::underline;
    if (from.attrs.italic)
        flags |= TerminalStyle::italic;
    if (from.attrs.blink)
        flags |= TerminalStyle::blink;
    if (from.attrs.reverse)
        flags |= TerminalStyle::reverse;
    if (from.attrs.strike)
        flags |= TerminalStyle::strike;
    to.style.flags = flags;
    to.style.foreground = colorOf(from.fg, true);
    to.style.background = colorOf(from.bg, false);
}

void convert(const VTermScreenCell &from, TerminalCell &to)
{
    convertCharacters(from, to);
    convertStyle(from, to);
}

void convertBack(const TerminalCell &from, VTermScreenCell &to, const VTermColor &defaultForeground,
                 const VTermColor &defaultBackground)
{
    to = VTermScreenCell{};
    if (from.width == 0) {
        to.chars[0] = continuationCell;
        to.width = 1;
    } else {
        for (int i = 0; i < from.count && i < VTERM_MAX_CHARS_PER_CELL; ++i)
            to.chars[i] = from.characters[i];
        to.width = char(from.width);
    }
    const auto flags = from.style.flags;
    to.attrs.bold = (flags & TerminalStyle::bold) != 0;
    to.attrs.underline = (flags & TerminalStyle::doubleUnderline) ? VTERM_UNDERLINE_DOUBLE
                         : (flags & TerminalStyle::underline)     ? VTERM_UNDERLINE_SINGLE
                                                                  : VTERM_UNDERLINE_OFF;
    to.attrs.italic = (flags & TerminalStyle::italic) != 0;
    to.attrs.blink = (flags & TerminalStyle::blink) != 0;
    to.attrs.reverse = (flags & TerminalStyle::reverse) != 0;
    to.attrs.strike = (flags & TerminalStyle::strike) != 0;
    const auto colorFrom = [](TerminalColor color, const VTermColor &fallback) {
        VTermColor result = fallback;
        if (color.isIndexed())
            vterm_color_indexed(&result, std::uint8_t(color.index()));
        else if (color.isRgb())
            vterm_color_rgb(&result, std::uint8_t(color.rgb() >> 16), std::uint8_t(color.rgb() >> 8), std::uint8_t(color.rgb()));
        return result;
    };
    to.fg = colorFrom(from.style.foreground, defaultForeground);
    to.bg = colorFrom(from.style.background, defaultBackground);
}

constexpr QByteArrayView replacementCharacter = "\xef\xbf\xbd";
// The answer to a status request for a setting libvterm does not know: an invalid request.
constexpr QByteArrayView invalidRequestReply = "\x1bP0$r\x1b\\";
// "$q" and the longest setting libvterm 0.1.4 answers for.
constexpr qsizetype longestKnownRequest = 4;

// Whether libvterm 0.1.4 answers a status request for the setting itself: the graphic
// rendition, the margins, the cursor's shape and the protection attribute.
bool isKnownStatusSetting(QByteArrayView setting)
{
    return setting == "m" || setting == "r" || setting == "s" || setting == " q" || setting == "\"q";
}

VTermModifier modifiersOf(Qt::KeyboardModifiers modifiers)
{
    return VTermModifier(TerminalKeys::vtermModifiers(modifiers));
}

} // namespace

struct TerminalSurfaceCallbacks {
    static TerminalSurface *self(void *user) { return static_cast<TerminalSurface *>(user); }

    static int damage(VTermRect, void *user)
    {
        self(user)->m_damaged = true;
        return 1;
    }
    static int moverect(VTermRect, VTermRect, void *user)
    {
        self(user)->m_damaged = true;
        return 1;
    }
    static int movecursor(VTermPos position, VTermPos, int visible, void *user)
    {
        TerminalSurface *surface = self(user);
        surface->m_cursorRow = position.row;
        surface->m_cursorColumn = position.col;
        (void)visible;
        surface->m_damaged = true;
        return 1;
    }
    static int settermprop(VTermProp property, VTermValue *value, void *user)
    {
        TerminalSurface *surface = self(user);
        surface->m_damaged = true;
        switch (property) {
        case VTERM_PROP_CURSORVISIBLE:
            surface->m_cursorVisible = value->boolean;
            break;
        case VTERM_PROP_ALTSCREEN:
            surface->m_altScreen = value->boolean;
            break;
        case VTERM_PROP_TITLE:
            surface->m_title = QString::fromUtf8(value->string ? value->string : "");
            if (surface->onTitle)
                surface->onTitle(surface->m_title);
            break;
        case VTERM_PROP_REVERSE:
            surface->m_reverseScreen = value->boolean;
            break;
        case VTERM_PROP_CURSORSHAPE:
            surface->m_cursorShape = value->number;
            break;
        case VTERM_PROP_MOUSE:
            surface->m_mouseMode = value->number;
            break;
        default:
            break;
        }
        return 1;
    }
    static int bell(void *user)
    {
        if (self(user)->onBell)
            self(user)->onBell();
        return 1;
    }
    static int resize(int, int, void *)
    {
        return 1;
    }
    static int pushline(int columns, const VTermScreenCell *cells, void *user)
    {
        TerminalSurface *surface = self(user);
        auto &buffer = surface->m_cellBuffer;
        if (int(buffer.size()) < columns)
            buffer.resize(std::size_t(columns));
        // Cells mostly share the style of the one before: that is converted once.
        for (int column = 0; column < columns; ++column) {
            TerminalCell &cell = buffer[std::size_t(column)];
            convertCharacters(cells[column], cell);
            if (column > 0 && hasSameStyle(cells[column], cells[column - 1]))
                cell.style = buffer[std::size_t(column) - 1].style;
            else
                convertStyle(cells[column], cell);
        }
        surface->m_scrollback.push(buffer.data(), columns);
        ++surface->m_linesPushed;
        surface->m_damaged = true;
        return 1;
    }
    static int popline(int columns, VTermScreenCell *cells, void *user)
    {
        TerminalSurface *surface = self(user);
        auto &buffer = surface->m_cellBuffer;
        if (int(buffer.size()) < columns)
            buffer.resize(std::size_t(columns));
        if (!surface->m_scrollback.pop(buffer.data(), columns))
            return 0;
        VTermColor foreground;
        VTermColor background;
        vterm_state_get_default_colors(vterm_obtain_state(surface->m_vterm), &foreground, &background);
        for (int column = 0; column < columns; ++column)
            convertBack(buffer[std::size_t(column)], cells[column], foreground, background);
        --surface->m_linesPushed;
        surface->m_damaged = true;
        return 1;
    }
    // Operating-system commands libvterm does not know: OSC 7 reports the shell's folder;
    // OSC 8 links, OSC 52 clipboard writes and OSC 1337 content are ignored on purpose.
    static int osc(const char *command, size_t length, void *user)
    {
        const QByteArray text(command, qsizetype(length));
        if (text.startsWith("7;") && self(user)->onDirectory)
            self(user)->onDirectory(QString::fromUtf8(text.mid(2)));
        return 1;
    }
    // libvterm 0.1.4 calls every fallback it is given without a null check, so each one
    // exists; what it does not know is ignored.
    static int control(unsigned char, void *)
    {
        return 1;
    }
    static int csi(const char *, const long[], int, const char *, char, void *)
    {
        return 1;
    }
    static int dcs(const char *, size_t, void *)
    {
        return 1;
    }
    static void output(const char *bytes, size_t length, void *user)
    {
        self(user)->output(bytes, length);
    }
};

namespace {

const VTermScreenCallbacks screenCallbacks = {
    TerminalSurfaceCallbacks::damage,     TerminalSurfaceCallbacks::moverect, TerminalSurfaceCallbacks::movecursor,
    TerminalSurfaceCallbacks::settermprop, TerminalSurfaceCallbacks::bell,    TerminalSurfaceCallbacks::resize,
    TerminalSurfaceCallbacks::pushline,   TerminalSurfaceCallbacks::popline,
};

const VTermParserCallbacks fallbackCallbacks = {
    nullptr, TerminalSurfaceCallbacks::control, nullptr, TerminalSurfaceCallbacks::csi,
    TerminalSurfaceCallbacks::osc, TerminalSurfaceCallbacks::dcs, nullptr,
};

} // namespace

TerminalSurface::TerminalSurface(int rows, int columns, int scrollbackLines)
    : m_rows(std::clamp(rows, minimumRows, maximumRows))
    , m_columns(std::clamp(columns, minimumColumns, maximumColumns))
    , m_scrollback(scrollbackLines)
{
    m_vterm = vterm_new(m_rows, m_columns);
    vterm_set_utf8(m_vterm, 1);
    vterm_output_set_callback(m_vterm, TerminalSurfaceCallbacks::output, this);
    m_screen = vterm_obtain_screen(m_vterm);
    vterm_screen_set_callbacks(m_screen, &screenCallbacks, this);
    vterm_screen_set_unrecognised_fallbacks(m_screen, &fallbackCallbacks, this);
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(m_screen, 1);
    vterm_screen_reset(m_screen, 1);
    // libvterm 0.1.4 loops forever on a repeat (CSI b) before any character was printed;
    // one printed and erased character gives it something to repeat.
    vterm_input_write(m_vterm, " \x1b[2K\r", 6);
    vterm_screen_flush_damage(m_screen);
    m_cellBuffer.resize(std::size_t(m_columns));
}

TerminalSurface::~TerminalSurface()
{
    vterm_free(m_vterm);
}

void TerminalSurface::setWriter(std::function<void(const QByteArray &)> writer)
{
    m_writer = std::move(writer);
}

void TerminalSurface::output(const char *bytes, size_t length)
{
    const QByteArray chunk(bytes, qsizetype(length));
    if (const auto fixed = TerminalMouse::fixedReport(chunk))
        m_output += *fixed;
    else
        m_output += chunk;
}

void TerminalSurface::flushOutput()
{
    if (m_output.isEmpty())
        return;
    const QByteArray bytes = std::exchange(m_output, {});
    if (m_writer)
        m_writer(bytes);
}

void TerminalSurface::divert(qsizetype at)
{
    if (!m_scanFiltering) {
        m_filtered = QByteArray(m_scanData, at);
        m_scanFiltering = true;
    }
}

void TerminalSurface::scanText(qsizetype from, qsizetype end)
{
    // libvterm 0.1.4 shows broken UTF-8 differently depending on where a write ends, and
    // joins stray bytes that a control splits: it gets whole characters only, each ill-formed
    // sequence (its longest start of a character, or a single byte) as one U+FFFD, and the
    // start of a character the read cuts waits for the rest of it.
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_scanData);
    qsizetype i = from;
    while (i < end) {
        const unsigned char byte = bytes[i];
        if (m_utf8Needed > 0) {
            if (byte < m_utf8Lowest || byte > m_utf8Highest) {
                replaceUnfinishedCharacter(i);
                continue; // the byte is read afresh
            }
            m_utf8Bytes[m_utf8Count++] = char(byte);
            m_utf8Value = (m_utf8Value << 6) | (byte & 0x3F);
            m_utf8Lowest = 0x80;
            m_utf8Highest = 0xBF;
            ++i;
            if (--m_utf8Needed == 0) {
                const int inThisRead = m_utf8Count - m_utf8FromEarlierReads;
                if (m_utf8FromEarlierReads > 0) {
                    divert(i - inThisRead);
                    m_filtered.append(m_utf8Bytes, m_utf8Count);
                } else if (m_scanFiltering) {
                    m_filtered.append(m_scanData + i - inThisRead, inThisRead);
                }
                m_lastPrinted = m_utf8Value;
                m_utf8Count = 0;
                m_utf8FromEarlierReads = 0;
            }
        } else if (byte < 0x80) {
            // ASCII, most of any output, passes as it is; controls print nothing.
            const qsizetype start = i;
            while (i < end && bytes[i] < 0x80)
                ++i;
            for (qsizetype last = i - 1; last >= start; --last) {
                if (bytes[last] >= 0x20 && bytes[last] != 0x7F) {
                    m_lastPrinted = bytes[last];
                    break;
                }
            }
            if (m_scanFiltering)
                m_filtered.append(m_scanData + start, i - start);
        } else if (const std::optional<Utf8Lead> lead = utf8Lead(byte)) {
            // A character's first byte.
            m_utf8Needed = lead->continuation;
            m_utf8Value = lead->bits;
            m_utf8Lowest = lead->low;
            m_utf8Highest = lead->high;
            m_utf8Bytes[0] = char(byte);
            m_utf8Count = 1;
            m_utf8FromEarlierReads = 0;
            ++i;
        } else {
            // A continuation byte with nothing to continue, or a byte no character starts with.
            divert(i);
            m_filtered.append(replacementCharacter.data(), replacementCharacter.size());
            m_lastPrinted = 0xFFFD;
            ++i;
        }
    }
}

void TerminalSurface::replaceUnfinishedCharacter(qsizetype at)
{
    divert(at - (m_utf8Count - m_utf8FromEarlierReads));
    m_filtered.append(replacementCharacter.data(), replacementCharacter.size());
    m_lastPrinted = 0xFFFD;
    m_utf8Needed = 0;
    m_utf8Count = 0;
    m_utf8FromEarlierReads = 0;
}

bool TerminalSurface::isRepeatable(char32_t c)
{
    if (c < 0x20 || c > 0x10FFFF)
        return false;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Mark_SpacingCombining:
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
        return false;
    default:
        return !(c >= 0x1160 && c <= 0x11FF);
    }
}

void TerminalSurface::noteArgument()
{
    if (m_scanValueCount < int(m_scanValues.size()))
        m_scanValues[std::size_t(m_scanValueCount++)] = m_scanDigits > 0 ? m_scanValue : -1;
}

void TerminalSurface::endRequest(qsizetype at, QByteArrayView terminator)
{
    divert(at);
    m_scanState = ScanState::ground;
    if (!m_request.startsWith("$q") || isKnownStatusSetting(QByteArrayView(m_request).sliced(2))) {
        m_filtered += 'P';
        m_filtered += m_request;
        m_filtered.append(terminator.data(), terminator.size());
        return;
    }
    // libvterm takes the CAN as the end of the ESC it has seen. The answer goes after those
    // to everything before the request.
    m_filtered += '\x18';
    vterm_input_write(m_vterm, m_filtered.constData(), size_t(m_filtered.size()));
    m_filtered.clear();
    m_output.append(invalidRequestReply.data(), invalidRequestReply.size());
}

const char *TerminalSurface::scanModes(const char *data, qsizetype size, qsizetype &keptSize)
{
    // Bytes are copied to m_filtered only once one has to go.
    m_scanData = data;
    m_scanFiltering = false;
    // Every ESC starts a sequence afresh; intermediate bytes (the '#' of ESC # too) are
    // counted from there.
    const auto escapeStarts = [this] {
        m_scanState = ScanState::escape;
        m_scanIntermediate = false;
    };
    for (qsizetype i = 0; i < size; ++i) {
        if (m_savedCursorMayBeOutside && m_scanState == ScanState::ground) {
            divert(i);
            m_filtered.append(resetAfterShrinking.data(), resetAfterShrinking.size());
            m_savedCursorMayBeOutside = false;
        }
        if (m_scanState == ScanState::ground) {
            // Printed text runs up to the next ESC.
            const void *escape = std::memchr(data + i, 0x1B, std::size_t(size - i));
            const qsizetype end = escape ? static_cast<const char *>(escape) - data : size;
            scanText(i, end);
            i = end;
            if (i == size)
                break;
        }
        const unsigned char byte = static_cast<unsigned char>(data[i]);
        bool keep = true;
        // A control character inside an escape sequence runs at once; while the margins
        // still wait for their reset after a shrink it would run with the old ones, so it goes.
        const bool inString = m_scanState == ScanState::string || m_scanState == ScanState::request;
        if (m_savedCursorMayBeOutside && m_scanState != ScanState::ground && byte < 0x20 && byte != 0x18
            && byte != 0x1A && byte != 0x1B && !(inString && byte == 0x07)) {
            divert(i);
            continue;
        }
        switch (m_scanState) {
        case ScanState::ground:
            // An ESC, which ends a character it cuts short as an ill-formed one.
            if (m_utf8Needed > 0)
                replaceUnfinishedCharacter(i);
            escapeStarts();
            break;
        case ScanState::hash:
            // Line sizes (ESC # 3 to 6) and the alignment test (ESC # 8) leave libvterm 0.1.4
            // with line records that crash it after the screen shrinks; the view draws
            // every line at single width anyway. They become a sequence it ignores. Any
            // other byte goes on as in an escape sequence.
            if (byte >= '3' && byte <= '8') {
                m_scanState = ScanState::ground;
                divert(i);
                m_filtered.append('0');
                continue;
            }
            [[fallthrough]];
        case ScanState::escape:
            if (byte == '[') {
                m_scanState = ScanState::csi;
                m_scanLeader = 0;
                m_scanIntermediate = false;
                m_scanArguments = false;
                m_scanValue = 0;
                m_scanDigits = 0;
                m_scanSeparators = 0;
                m_scanValueCount = 0;
            } else if (byte == 'c' && !m_scanIntermediate) {
                m_bracketedPaste = false; // a full reset; behind an intermediate it is none
                m_scanState = ScanState::ground;
            } else if (byte == ']') {
                // libvterm 0.1.4 reads OSC and DCS strings only; ESC _, ^ and X end at once.
                m_scanState = ScanState::string;
            } else if (byte == 'P') {
                // A device control string waits here until it shows whether it is a status
                // request: libvterm 0.1.4 answers one for a setting it does not know by reading
                // a wild pointer, and drops one that a read cuts.
                m_scanState = ScanState::request;
                m_request.clear();
                divert(i);
                continue;
            } else if (byte == 0x1B) {
                escapeStarts();
            } else if (byte == '#') {
                m_scanState = ScanState::hash;
                m_scanIntermediate = true;
            } else if (byte >= 0x20 && byte <= 0x2F) {
                // An intermediate byte: the sequence goes on (and a following '[' or ']'
                // still starts a CSI or a string).
                m_scanIntermediate = true;
            } else if (byte >= 0x7F) {
                // libvterm ignores these here; the sequence goes on.
            } else if (byte >= 0x20 || byte == 0x18 || byte == 0x1A) {
                // A final byte ends the sequence, CAN and SUB abort it; other C0 controls run
                // inside it, which goes on.
                m_scanState = ScanState::ground;
            }
            break;
        case ScanState::string:
            if (byte == 0x07 || byte == 0x18 || byte == 0x1A)
                m_scanState = ScanState::ground;
            else if (byte == 0x1B)
                escapeStarts();
            break;
        case ScanState::request:
            // As in any string, NUL and DEL are skipped and other controls run at once; BEL
            // or ESC \ ends it, CAN or SUB cancels it (and with it the ESC libvterm has).
            if (byte == 0x07) {
                endRequest(i, "\x07");
                continue;
            }
            if (byte == 0x1B) {
                m_scanState = ScanState::requestEscape;
                divert(i);
                continue;
            }
            if (byte == 0x18 || byte == 0x1A) {
                m_scanState = ScanState::ground;
                break;
            }
            if (byte == 0x00 || byte == 0x7F) {
                divert(i);
                continue;
            }
            if (byte < 0x20)
                break;
            divert(i);
            if (m_request.size() <= longestKnownRequest)
                m_request.append(char(byte));
            if ((m_request.size() == 1 && byte != '$') || (m_request.size() == 2 && byte != 'q')) {
                // Some other string: libvterm gets it as it came.
                m_filtered += 'P';
                m_filtered += m_request;
                m_scanState = ScanState::string;
            }
            continue;
        case ScanState::requestEscape:
            if (byte == '\\') {
                endRequest(i, "\x1b\\");
                continue;
            }
            if (byte == 0x00 || byte == 0x7F) {
                divert(i);
                continue;
            }
            if (byte == 0x18 || byte == 0x1A) {
                m_scanState = ScanState::ground;
                break;
            }
            if (byte < 0x20 && byte != 0x1B)
                break;
            // Any other byte abandons the request: its ESC starts a sequence with this byte.
            divert(i);
            m_filtered += '\x1b';
            escapeStarts();
            --i;
            continue;
        case ScanState::csi:
            // libvterm takes leaders, then arguments, then intermediates; a byte out of that
            // order ends the sequence there (and is dropped), as does one from 0x80, so the
            // scan must not wait for a final byte that would come as text.
            if ((m_scanIntermediate && byte >= '0' && byte <= '?')
                || (m_scanArguments && byte >= 0x3C && byte <= 0x3F) || byte >= 0x80) {
                m_scanState = ScanState::ground;
            } else if (byte >= '0' && byte <= '9') {
                // libvterm 0.1.4 keeps at most 16 arguments and writes past its array for
                // more; absurdly long numbers overflow its arithmetic. Such bytes go.
                if (m_scanSeparators >= maxSeparators || m_scanDigits >= maxDigits)
                    keep = false;
                else {
                    ++m_scanDigits;
                    m_scanValue = std::min(m_scanValue * 10 + (byte - '0'), largestModeNumber);
                }
                m_scanArguments = true;
            } else if (byte == ';' || byte == ':') {
                if (m_scanSeparators >= maxSeparators)
                    keep = false;
                else {
                    ++m_scanSeparators;
                    noteArgument();
                    m_scanValue = 0;
                    m_scanDigits = 0;
                }
                m_scanArguments = true;
            } else if (byte >= 0x3C && byte <= 0x3F) {
                m_scanLeader = m_scanLeader == 0 && byte == '?' ? '?' : 'x';
            } else if (byte >= 0x20 && byte <= 0x2F) {
                m_scanIntermediate = true;
            } else if (byte >= 0x40 && byte <= 0x7E) {
                noteArgument();
                // A repeat (CSI b) is done here, by printing the last character again:
                // libvterm 0.1.4 loops forever or crashes repeating a zero-width or wide
                // character. The sequence itself becomes one libvterm ignores.
                if (byte == 'b' && m_scanLeader == 0 && !m_scanIntermediate) {
                    m_scanState = ScanState::ground;
                    divert(i);
                    m_filtered.append('y');
                    if (isRepeatable(m_lastPrinted)) {
                        const long count = std::clamp<long>(m_scanValue, 1, long(m_rows) * m_columns);
                        const QByteArray character = QString::fromUcs4(&m_lastPrinted, 1).toUtf8();
                        m_filtered += character.repeated(count);
                    }
                    continue;
                }
                m_scanState = ScanState::ground;
                const bool setsModes = m_scanLeader != 'x' && !m_scanIntermediate && (byte == 'h' || byte == 'l');
                if (!setsModes)
                    break;
                const auto values = std::span(m_scanValues).first(std::size_t(m_scanValueCount));
                if (m_scanLeader == '?' && std::ranges::find(values, 2004) != values.end())
                    m_bracketedPaste = byte == 'h';
                // libvterm 0.1.4 sets or resets only the first mode a sequence names (after
                // ESC[?1006;1000h the mouse would stay off): each other one follows alone.
                if (values.size() > 1) {
                    divert(i);
                    m_filtered.append(char(byte));
                    for (const long mode : values.subspan(1)) {
                        if (mode < 0)
                            continue;
                        m_filtered += m_scanLeader == '?' ? "\x1b[?" : "\x1b[";
                        m_filtered += QByteArray::number(qint64(mode));
                        m_filtered += char(byte);
                    }
                    continue;
                }
            } else if (byte == 0x1B) {
                escapeStarts();
            } else if (byte == 0x18 || byte == 0x1A) {
                m_scanState = ScanState::ground;
            }
            break;
        }
        if (!keep)
            divert(i);
        else if (m_scanFiltering)
            m_filtered.append(char(byte));
    }
    if (m_utf8Needed > 0) {
        // The start of a character the read cut waits for the rest of it.
        divert(size - (m_utf8Count - m_utf8FromEarlierReads));
        m_utf8FromEarlierReads = m_utf8Count;
    }
    if (m_savedCursorMayBeOutside && m_scanState == ScanState::ground) {
        divert(size);
        m_filtered.append(resetAfterShrinking.data(), resetAfterShrinking.size());
        m_savedCursorMayBeOutside = false;
    }
    m_scanData = nullptr;
    if (!m_scanFiltering) {
        keptSize = size;
        return data;
    }
    keptSize = m_filtered.size();
    return m_filtered.constData();
}

void TerminalSurface::feed(const char *data, qsizetype size)
{
    if (size <= 0)
        return;
    qsizetype keptSize = 0;
    const char *kept = scanModes(data, size, keptSize);
    if (keptSize > 0)
        vterm_input_write(m_vterm, kept, size_t(keptSize));
    vterm_screen_flush_damage(m_screen);
    flushOutput();
}

void TerminalSurface::clampSavedCursor()
{
    if (!m_savedCursorMayBeOutside || m_scanState != ScanState::ground)
        return;
    m_savedCursorMayBeOutside = false;
    vterm_input_write(m_vterm, resetAfterShrinking.data(), size_t(resetAfterShrinking.size()));
}

void TerminalSurface::resize(int rows, int columns)
{
    rows = std::clamp(rows, minimumRows, maximumRows);
    columns = std::clamp(columns, minimumColumns, maximumColumns);
    if (rows == m_rows && columns == m_columns)
        return;
    const bool shrinks = rows < m_rows || columns < m_columns;
    if (rows < m_rows)
        clearBelowCursor();
    m_rows = rows;
    m_columns = columns;
    if (int(m_cellBuffer.size()) < columns)
        m_cellBuffer.resize(std::size_t(columns));
    vterm_set_size(m_vterm, rows, columns);
    m_savedCursorMayBeOutside = m_savedCursorMayBeOutside || shrinks;
    clampSavedCursor();
    vterm_screen_flush_damage(m_screen);
    m_damaged = true;
    flushOutput();
}

void TerminalSurface::clearBelowCursor()
{
    // libvterm 0.1.4 moves the cursor above the screen when it shrinks a screen with text
    // below the cursor, and crashes at the next erase. Shells have nothing there, and
    // full-screen programs draw again after a resize: the lines below the cursor's go.
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(m_vterm), &cursor);
    bool textBelow = false;
    VTermScreenCell cell;
    for (int row = cursor.row + 1; row < m_rows && !textBelow; ++row) {
        for (int column = 0; column < m_columns && !textBelow; ++column)
            textBelow = vterm_screen_get_cell(m_screen, VTermPos{row, column}, &cell) && cell.chars[0] != 0;
    }
    if (!textBelow)
        return;
    const QByteArray erase = "\x1b" "7\x1b[r\x1b[" + QByteArray::number(cursor.row + 2) + ";1H\x1b[J\x1b" "8";
    vterm_input_write(m_vterm, erase.constData(), size_t(erase.size()));
}

void TerminalSurface::readCell(int row, int column, TerminalCell &cell) const
{
    VTermScreenCell raw;
    if (!vterm_screen_get_cell(m_screen, VTermPos{row, column}, &raw)) {
        cell = TerminalCell{};
        return;
    }
    convert(raw, cell);
}

void TerminalSurface::line(int index, std::vector<TerminalCell> &cells) const
{
    if (index < 0) {
        m_scrollback.line(m_scrollback.size() + index, cells);
        return;
    }
    cells.resize(std::size_t(m_columns));
    if (index >= m_rows) {
        std::fill(cells.begin(), cells.end(), TerminalCell{});
        return;
    }
    for (int column = 0; column < m_columns; ++column)
        readCell(index, column, cells[std::size_t(column)]);
}

bool TerminalSurface::isFilledToEnd(int index) const
{
    if (index < 0)
        return m_scrollback.isFilledToEnd(m_scrollback.size() + index);
    if (index >= m_rows)
        return false;
    TerminalCell cell;
    readCell(index, m_columns - 1, cell);
    return cell.count > 0 || cell.width == 0;
}

QString TerminalSurface::text(int firstLine, int firstColumn, int lastLine, int lastColumn) const
{
    QString result;
    std::vector<TerminalCell> cells;
    for (int index = firstLine; index <= lastLine; ++index) {
        line(index, cells);
        const int from = index == firstLine ? std::max(firstColumn, 0) : 0;
        const int to = index == lastLine ? std::min<int>(lastColumn, int(cells.size()) - 1) : int(cells.size()) - 1;
        QString piece;
        for (int column = from; column <= to; ++column) {
            const TerminalCell &cell = cells[std::size_t(column)];
            if (cell.width == 0)
                continue;
            if (cell.count == 0)
                piece += QLatin1Char(' ');
            else
                piece += QString::fromUcs4(cell.characters, cell.count);
        }
        const bool joined = index != lastLine && isFilledToEnd(index);
        if (!joined) {
            qsizetype end = piece.size();
            while (end > 0 && piece.at(end - 1) == QLatin1Char(' '))
                --end;
            piece.truncate(end);
        }
        result += piece;
        if (index != lastLine && !joined)
            result += QLatin1Char('\n');
    }
    return result;
}

bool TerminalSurface::takeDamage()
{
    return std::exchange(m_damaged, false);
}

bool TerminalSurface::sendKey(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    const bool sent = TerminalKeys::send(m_vterm, key, modifiers, text);
    flushOutput();
    return sent;
}

void TerminalSurface::sendBytes(const QByteArray &bytes)
{
    if (!bytes.isEmpty() && m_writer)
        m_writer(bytes);
}

void TerminalSurface::sendArrows(bool up, int count)
{
    for (int i = 0; i < count; ++i)
        vterm_keyboard_key(m_vterm, up ? VTERM_KEY_UP : VTERM_KEY_DOWN, VTERM_MOD_NONE);
    flushOutput();
}

QByteArray TerminalSurface::filteredPasteText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            continue;
        if (c == u'\n' || c == u'\r')
            clean += QLatin1Char('\r');
        else if (c == u'\t' || !(c < 0x20 || (c >= 0x7F && c <= 0x9F)))
            clean += text.at(i);
    }
    return clean.toUtf8();
}

QByteArray TerminalSurface::pasteBytes(const QString &text) const
{
    const QByteArray clean = filteredPasteText(text);
    if (!m_bracketedPaste)
        return clean;
    return QByteArray(pasteStart.data(), pasteStart.size()) + clean + QByteArray(pasteEnd.data(), pasteEnd.size());
}

void TerminalSurface::mouseMove(int row, int column, Qt::KeyboardModifiers modifiers)
{
    // libvterm 0.1.4 reports wheel buttons even when no program asked for the mouse, so
    // nothing reaches it unless the program turned reporting on.
    if (m_mouseMode == 0)
        return;
    vterm_mouse_move(m_vterm, std::clamp(row, 0, m_rows - 1), std::clamp(column, 0, m_columns - 1), modifiersOf(modifiers));
    flushOutput();
}

void TerminalSurface::mouseButton(int button, bool pressed, Qt::KeyboardModifiers modifiers)
{
    if (m_mouseMode == 0)
        return;
    vterm_mouse_button(m_vterm, button, pressed, modifiersOf(modifiers));
    flushOutput();
}

void TerminalSurface::wheel(bool up, int count, int row, int column, Qt::KeyboardModifiers modifiers)
{
    if (m_mouseMode == 0)
        return;
    const VTermModifier mods = modifiersOf(modifiers);
    vterm_mouse_move(m_vterm, std::clamp(row, 0, m_rows - 1), std::clamp(column, 0, m_columns - 1), mods);
    // Moving may report motion; only the wheel reports belong to this event.
    m_output.clear();
    for (int i = 0; i < count; ++i)
        vterm_mouse_button(m_vterm, up ? 4 : 5, true, mods);
    flushOutput();
}

void TerminalSurface::focusChanged(bool in)
{
    VTermState *state = vterm_obtain_state(m_vterm);
    if (in)
        vterm_state_focus_in(state);
    else
        vterm_state_focus_out(state);
    flushOutput();
}

} // namespace quorvel
