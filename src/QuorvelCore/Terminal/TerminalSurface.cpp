/*
 * Carries a program's output through the parser into the terminal state, which updates the screen
 * and scrollback, and then sends back the replies the state has gathered. Input takes the other
 * direction: keys, arrows, mouse and focus events are encoded under the modes the program has set,
 * and leave through write(). The view reads lines by one index that runs from the scrollback
 * (negative) into the screen.
 */
#include "QuorvelCore/Terminal/TerminalSurface.h"

#include <algorithm>

namespace quorvel {

namespace {

// The constructor and resize() both clamp to these bounds, so the mouse clamps to m_rows - 1 and
// m_columns - 1 have a valid range.
constexpr int minimumRows = 2;
constexpr int minimumColumns = 2;
constexpr int maximumRows = 1000;
constexpr int maximumColumns = 2000;

} // namespace

// Members are initialised in the order the header declares them, and each of the screen, state and
// parser takes one declared before it, so that order must stay.
TerminalSurface::TerminalSurface(int rows, int columns, int scrollbackLines)
    : m_rows(std::clamp(rows, minimumRows, maximumRows))
    , m_columns(std::clamp(columns, minimumColumns, maximumColumns))
    , m_scrollback(scrollbackLines)
    , m_screen(m_rows, m_columns, m_scrollback)
    , m_state(m_screen)
    , m_parser(m_state)
{
    // The public callback is looked up when the event comes, so a caller may set or replace it
    // after construction.
    m_state.onBell = [this] {
        if (onBell)
            onBell();
    };
    m_state.onTitle = [this](const QString &title) {
        if (onTitle)
            onTitle(title);
    };
    m_state.onDirectory = [this](const QString &folder) {
        if (onDirectory)
            onDirectory(folder);
    };
}

TerminalSurface::~TerminalSurface() = default;

void TerminalSurface::setWriter(std::function<void(const QByteArray &)> writer)
{
    m_writer = std::move(writer);
}

void TerminalSurface::write(const QByteArray &bytes)
{
    // Empty results are dropped here, so callers can pass on whatever an encoder or takeReplies()
    // gave them.
    if (!bytes.isEmpty() && m_writer)
        m_writer(bytes);
}

void TerminalSurface::feed(const char *data, qsizetype size)
{
    if (size <= 0)
        return;
    // Only rows pushed while parsing are counted here; resize() adds its own gain from the state's
    // return value.
    const qint64 before = m_screen.pushedRows();
    const bool tracking = mouseMode() != 0;
    m_parser.feed(data, size);
    m_linesPushed += m_screen.pushedRows() - before;
    // The encoder is reset only when tracking was on before the chunk and is off after it.
    if (tracking && mouseMode() == 0)
        m_mouse.reset();
    // Replies leave after the whole chunk is parsed, as a single write.
    write(m_state.takeReplies());
}

void TerminalSurface::resize(int rows, int columns)
{
    rows = std::clamp(rows, minimumRows, maximumRows);
    columns = std::clamp(columns, minimumColumns, maximumColumns);
    // Compared after clamping, so asking for 1 by 1 on a 2 by 2 surface changes nothing.
    if (rows == m_rows && columns == m_columns)
        return;
    m_linesPushed += m_state.resize(rows, columns);
    m_rows = rows;
    m_columns = columns;
}

void TerminalSurface::line(int index, std::vector<TerminalCell> &cells) const
{
    if (index < 0) {
        // With 100 scrollback lines, index -1 becomes 99, the newest, and -100 becomes 0, the
        // oldest.
        m_scrollback.line(m_scrollback.size() + index, cells);
        return;
    }
    cells.resize(std::size_t(m_columns));
    // An index below the screen gives a full row of default cells instead of failing.
    if (index >= m_rows) {
        std::fill(cells.begin(), cells.end(), TerminalCell {});
        return;
    }
    const TerminalRow &row = m_screen.row(index);
    for (int column = 0; column < m_columns; ++column)
        m_screen.readCell(row, column, cells[std::size_t(column)]);
}

bool TerminalSurface::isFilledToEnd(int index) const
{
    if (index < 0)
        return index >= -m_scrollback.size() && m_scrollback.isWrapped(m_scrollback.size() + index);
    if (index >= m_rows)
        return false;
    return m_screen.row(index).wrapped;
}

QString TerminalSurface::text(int firstLine, int firstColumn, int lastLine, int lastColumn) const
{
    QString result;
    std::vector<TerminalCell> cells;
    for (int index = firstLine; index <= lastLine; ++index) {
        line(index, cells);
        const int from = index == firstLine ? std::max(firstColumn, 0) : 0;
        // The end is limited to this line's own cells, because scrollback lines can be shorter
        // than the screen.
        const int to = index == lastLine ? std::min<int>(lastColumn, int(cells.size()) - 1) : int(cells.size()) - 1;
        QString piece;
        for (int column = from; column <= to; ++column) {
            const TerminalCell &cell = cells[std::size_t(column)];
            // Cells of width 0 add nothing, while a cell without characters still counts as one
            // space, which keeps the gaps between words.
            if (cell.width == 0)
                continue;
            if (cell.count == 0)
                piece += QLatin1Char(' ');
            else
                piece += QString::fromUcs4(cell.characters, cell.count);
        }
        // A joined line keeps its trailing blanks, since they lie inside a longer line. The last
        // line is always trimmed and gets no line break.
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
    return m_screen.takeDamage();
}

bool TerminalSurface::takeRowDamage(std::vector<std::uint8_t> &changedRows)
{
    return m_screen.takeRowDamage(changedRows);
}

int TerminalSurface::mouseMode() const
{
    using Tracking = TerminalInputModes::MouseTracking;
    switch (m_state.inputModes().mouseTracking) {
    case Tracking::off:
        return 0;
    case Tracking::x10:
    case Tracking::click:
        return 1;
    case Tracking::drag:
        return 2;
    case Tracking::motion:
        return 3;
    }
    return 0;
}

bool TerminalSurface::sendKey(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    const QByteArray bytes = terminalKeyBytes(key, modifiers, text, m_state.inputModes());
    write(bytes);
    // Tells whether the key produced bytes, even when no writer is set to take them.
    return !bytes.isEmpty();
}

void TerminalSurface::sendBytes(const QByteArray &bytes)
{
    write(bytes);
}

void TerminalSurface::sendArrows(bool up, int count)
{
    if (count <= 0)
        return;
    write(terminalKeyBytes(up ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier, {}, m_state.inputModes()).repeated(count));
}

QByteArray TerminalSurface::filteredPasteText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // The CR of a CR LF pair is skipped and its LF writes the CR, so "a\r\nb" becomes "a\rb"
        // with one line break, not two.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            continue;
        // Dropping ESC (0x1B) turns a pasted end marker into the plain text "[201~".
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
    if (!isBracketedPaste())
        return clean;
    return QByteArray(pasteStart.data(), pasteStart.size()) + clean + QByteArray(pasteEnd.data(), pasteEnd.size());
}

void TerminalSurface::mouseMove(int row, int column, Qt::KeyboardModifiers modifiers)
{
    if (mouseMode() == 0)
        return;
    write(m_mouse.move(
        std::clamp(row, 0, m_rows - 1), std::clamp(column, 0, m_columns - 1), modifiers, m_state.inputModes()));
}

void TerminalSurface::mouseButton(int button, bool pressed, Qt::KeyboardModifiers modifiers)
{
    if (mouseMode() == 0)
        return;
    write(m_mouse.button(button, pressed, modifiers, m_state.inputModes()));
}

void TerminalSurface::wheel(bool up, int count, int row, int column, Qt::KeyboardModifiers modifiers)
{
    if (mouseMode() == 0 || count <= 0)
        return;
    const TerminalInputModes &modes = m_state.inputModes();
    // Moving may report motion; only the wheel reports belong to this event.
    (void)m_mouse.move(std::clamp(row, 0, m_rows - 1), std::clamp(column, 0, m_columns - 1), modifiers, modes);
    QByteArray reports;
    // The wheel is sent as presses of button 4 or 5 without releases; a count of 3 gives three
    // reports.
    for (int i = 0; i < count; ++i)
        reports += m_mouse.button(up ? 4 : 5, true, modifiers, modes);
    write(reports);
}

void TerminalSurface::focusChanged(bool in)
{
    write(terminalFocusBytes(in, m_state.inputModes()));
}

} // namespace quorvel
