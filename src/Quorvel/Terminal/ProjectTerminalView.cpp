/*
 * Shows a terminal screen in a Qt widget and carries keys, mouse, pastes and drops to the program
 * behind it. Program output arrives on a reader thread, is fed to the surface under m_surfaceLock
 * and sets flags; a queued call then starts a one-shot frame timer, and painting copies the
 * visible rows under the lock and draws them without it. Text positions are absolute line numbers,
 * counted by the lines pushed off the screen so far, so a selection keeps to its text while output
 * scrolls. The members ending in Seen are the GUI thread's copy of the surface's counters;
 * followOutput refreshes them and needs the lock held.
 */
#include "Quorvel/Terminal/ProjectTerminalView.h"

#include "Quorvel/Shell/KeyTable.h"
#include "Quorvel/Terminal/TerminalLinePainter.h"
#include "QuorvelCore/Terminal/PtyProcess.h"
#include "QuorvelCore/Terminal/TerminalFont.h"
#include "QuorvelCore/Terminal/TerminalLinks.h"
#include "QuorvelCore/Terminal/TerminalPalette.h"
#include "QuorvelCore/Terminal/TerminalPaste.h"
#include "QuorvelCore/Terminal/TerminalSurface.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace quorvel {

namespace {

constexpr int scrollbackLines = 10000;
// About 60 frames a second normally and 25 in a flood; a flood is more than 256 KiB of output
// between two paints.
constexpr int frameMilliseconds = 16;
constexpr int floodFrameMilliseconds = 40;
constexpr qint64 floodBytes = 256 * 1024;
constexpr int fontPixelSize = 12;
// A started program has settled when its output paused this long, or this long after the
// start at the latest.
constexpr int settleQuietMilliseconds = 100;
constexpr int settleLongestMilliseconds = 1000;
// The blank edge around the character grid, so that text never touches the panel's sides.
constexpr int gridInset = 6;

// One value for all views. Views learn of a change through themeNotifier, so it is changed through
// setTheme and not directly.
TerminalTheme sharedTheme = TerminalTheme::quorvel;

// Masking with these drops the keypad and similar flags, so that a chord can be compared with ==
// and still match exactly.
constexpr Qt::KeyboardModifiers chordModifiers
    = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// xterm's 256-colour table beyond the 16 palette entries.
QColor extendedColor(int index)
{
    // The grey ramp: 232 gives level 8 and 255 gives 8 + 23 * 10 = 238.
    if (index >= 232) {
        const int level = 8 + (index - 232) * 10;
        return QColor(level, level, level);
    }
    // A cube of six levels for each of red, green and blue: 0, 95, 135, 175, 215, 255. Index 196
    // becomes 180, which splits into 5, 0, 0 and so gives pure red (255, 0, 0).
    index -= 16;
    const auto level = [](int value) { return value == 0 ? 0 : 55 + value * 40; };
    return QColor(level(index / 36), level((index / 6) % 6), level(index % 6));
}

// Looks for the theme's own family among the installed fonts, then registers the shipped files if
// it is absent, and falls back to the system's fixed font. It needs a running application object,
// because both the font database and the application folder depend on it.
QFont makeFont(TerminalTheme theme)
{
    QFont font;
    if (theme == TerminalTheme::quorvel) {
        if (!QFontDatabase::families().contains(TerminalFont::family)) {
            // Font files shipped beside the application, registered for this process only.
            const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quorvel/Fonts"));
            for (const QString &name : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files))
                QFontDatabase::addApplicationFont(folder.filePath(name));
        }
        // Asked again because the registration above may have found no files or failed to load
        // them.
        if (QFontDatabase::families().contains(TerminalFont::family))
            font = QFont(TerminalFont::family);
        else
            font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    }
    // Set for whichever font was chosen, so the themes differ in family but not in size. Kerning
    // is off because a run of cells is painted as one string, and glyphs pulled together would
    // leave their columns.
    font.setPixelSize(fontPixelSize);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setKerning(false);
    return font;
}

// Decides how far a double click extends. The ASCII punctuation listed is what paths and web
// addresses contain, so src/main.cpp:12 is one word; beyond ASCII everything but space counts.
// Only the cell's first character is looked at, and an empty cell ends a word.
bool isWordCharacter(const TerminalCell &cell)
{
    if (cell.count == 0)
        return false;
    const char32_t c = cell.characters[0];
    if (c < 0x80)
        return QChar::isLetterOrNumber(c) || QStringLiteral("-_./~:@%+#?&=").contains(QChar(c));
    return !QChar::isSpace(c);
}

} // namespace

// Given to the shared notifier as its object name in themeNotifier.
const char *const ProjectTerminalView::themeChangedName = "QuorvelTerminalThemeChanged";

// Everything program output can make the application do goes through here: window-size
// changes to the pseudo-terminal, titles and folders to the process delegate (which may
// ignore them), web links only through the link rule, the bell as a beep. Clipboard writes
// (OSC 52) and other content a program sends are never acted on. Holds the view weakly.
class ProjectTerminalView::OutputGuard {
public:
    explicit OutputGuard(ProjectTerminalView *view)
        : m_view(view)
    {
    }

    // Does nothing before the program runs; its first size is handed over by startProcess instead.
    void sizeChanged(int columns, int rows, int pixelWidth, int pixelHeight)
    {
        if (!m_view)
            return;
        if (m_view->m_process && m_view->m_process->isRunning()) {
            m_view->m_process->setSize({columns, rows, pixelWidth, pixelHeight});
            if (m_view->m_delegate)
                m_view->m_delegate->sizeChanged(columns, rows);
        }
    }
    void titleChanged(const QString &title)
    {
        if (m_view && m_view->m_delegate)
            m_view->m_delegate->titleChanged(title);
    }
    void directoryChanged(const QString &directory)
    {
        if (m_view && m_view->m_delegate)
            m_view->m_delegate->directoryChanged(directory);
    }
    void openLink(const QString &link)
    {
        // The link rule returns no address for text it refuses, and then the user hears a beep.
        // Strict parsing keeps QUrl from repairing a malformed address into a different one.
        if (const auto address = TerminalLinks::webURL(link))
            QDesktopServices::openUrl(QUrl(*address, QUrl::StrictMode));
        else
            QApplication::beep();
    }
    void bell()
    {
        if (m_view)
            QApplication::beep();
    }

private:
    // Turns null when the view is destroyed, which is why the methods that use it test it first.
    QPointer<ProjectTerminalView> m_view;
};

// The 24 by 80 grid is only a first size. The applyTheme call at the end measures the font and
// fits the grid to the widget, so it has to come after the scroll bar exists.
ProjectTerminalView::ProjectTerminalView(QWidget *parent)
    : QWidget(parent)
    , m_surface(std::make_unique<TerminalSurface>(24, 80, scrollbackLines))
    , m_process(std::make_unique<PtyProcess>())
    , m_outputGuard(std::make_unique<OutputGuard>(this))
{
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt then leaves the background unpainted, so paintEvent must fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Moves without a pressed button are needed too: a program in mouse mode 3 is sent them.
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    setAccessibleName(tr("Terminal"));
    // The menus switch to their terminal keys while this has the focus.
    setProperty(KeyTable::terminalProperty, true);

    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    m_scrollBar->setCursor(Qt::ArrowCursor);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        // The bar counts from the oldest line and m_scrollOffset from the live screen. With 500
        // lines of scrollback, a value of 480 means an offset of 20. updateScrollBar blocks the
        // bar's signals, so its own changes do not come back through here.
        const int offset = m_scrollbackSeen - value;
        if (offset != m_scrollOffset) {
            m_scrollOffset = std::clamp(offset, 0, m_scrollbackSeen);
            update();
        }
    });

    m_paintTimer = new QTimer(this);
    m_paintTimer->setSingleShot(true);
    m_paintTimer->setInterval(frameMilliseconds);
    connect(m_paintTimer, &QTimer::timeout, this, [this] {
        // Locked and released at once: the point is the side effect, refreshing the counters that
        // updateScrollBar reads next.
        lockSurface().unlock();
        updateScrollBar();
        update();
    });

    m_settleTimer = new QTimer(this);
    m_settleTimer->setSingleShot(true);
    connect(m_settleTimer, &QTimer::timeout, this, &ProjectTerminalView::settle);

    // The screen's reports come on the reader thread (inside feed) and go to the GUI thread
    // queued, so they keep their order; answers to the program are written at once, in
    // their place among the keys (which are sent under the same lock).
    PtyProcess *process = m_process.get();
    m_surface->setWriter([process](const QByteArray &bytes) { process->write(bytes); });
    m_surface->onBell = [this] {
        // At most one beep waits in the queue however many bells the program rings. The flag is
        // cleared before the beep, so a later bell posts a new one.
        if (!m_bellPosted.exchange(true)) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_bellPosted = false;
                    m_outputGuard->bell();
                },
                Qt::QueuedConnection);
        }
    };
    // The string is captured by value because the call outlives this one and runs on another
    // thread. Passing the view as context drops the call if the view is gone by then.
    m_surface->onTitle = [this](const QString &title) {
        QMetaObject::invokeMethod(
            this, [this, title] { m_outputGuard->titleChanged(title); }, Qt::QueuedConnection);
    };
    m_surface->onDirectory = [this](const QString &directory) {
        QMetaObject::invokeMethod(
            this, [this, directory] { m_outputGuard->directoryChanged(directory); }, Qt::QueuedConnection);
    };
    m_process->setOutputHandler([this](const char *data, qsizetype size) { output(data, size); });
    // The held input is cleared before settle, which would otherwise write it to a program that
    // has ended.
    connect(m_process.get(), &PtyProcess::finished, this, [this](int status) {
        m_heldInput.clear();
        settle();
        // The reader has fed everything the program wrote: it is shown before the end is told.
        outputArrived();
        if (m_delegate)
            m_delegate->processTerminated(status);
        // Comes after the delegate has been told, so receivers of the signal find that already
        // done.
        emit processFinished();
    });
    connect(themeNotifier(), &TerminalThemeNotifier::themeChanged, this, &ProjectTerminalView::applyTheme);

    // Needs the scroll bar made above, since it also lays out the grid.
    applyTheme();
}

ProjectTerminalView::~ProjectTerminalView()
{
    // The child is stopped and reaped even when the view goes first; its reader thread is
    // joined here, before the screen and the lock go.
    m_process.reset();
}

TerminalTheme ProjectTerminalView::theme()
{
    return sharedTheme;
}

// The value is stored before the signal goes out, because each view's applyTheme reads it again.
// Setting the current theme emits nothing.
void ProjectTerminalView::setTheme(TerminalTheme theme)
{
    if (theme == sharedTheme)
        return;
    sharedTheme = theme;
    emit themeNotifier()->themeChanged();
}

// Made on the first call and parented to the application object, which must exist by then and
// deletes it at the end. One notifier serves all views, so a single signal reaches each of them.
TerminalThemeNotifier *ProjectTerminalView::themeNotifier()
{
    static TerminalThemeNotifier *notifier = [] {
        auto *made = new TerminalThemeNotifier(QCoreApplication::instance());
        made->setObjectName(QString::fromLatin1(themeChangedName));
        return made;
    }();
    return notifier;
}

// Both fonts are built on the first call and kept, since makeFont searches the font families and
// may load files from disk.
QFont ProjectTerminalView::fontFor(TerminalTheme theme)
{
    static const QFont quorvelFont = makeFont(TerminalTheme::quorvel);
    static const QFont systemFont = makeFont(TerminalTheme::system);
    return theme == TerminalTheme::quorvel ? quorvelFont : systemFont;
}

// May be null: calls to the delegate test it first.
void ProjectTerminalView::setProcessDelegate(TerminalProcessDelegate *delegate)
{
    m_delegate = delegate;
}

// Starts the program with the grid's present size and opens the settling phase, in which
// sendWhenSettled holds its bytes back. If the start fails, the settling state stays as it was, so
// no input is held for a program that never ran.
bool ProjectTerminalView::startProcess(const QString &executable, const QStringList &arguments,
    const QStringList &environment, const QString &processName, const QString &workingDirectory)
{
    // Gives the size in cells and in pixels; 80 columns of 7.2 pixels make 576.
    const PtyProcess::Size size {
        columns(), rows(), int(std::lround(columns() * m_cellWidth)), int(std::lround(rows() * m_cellHeight))};
    if (!m_process->start(executable, processName, arguments, environment, workingDirectory, size))
        return false;
    m_settled = false;
    m_heldInput.clear();
    m_sinceStart.start();
    // The latest end of the wait, for a program that prints nothing. Output shortens it through
    // outputArrived.
    m_settleTimer->start(settleLongestMilliseconds);
    return true;
}

void ProjectTerminalView::terminateProcess()
{
    // What waited for the program is not typed into it any more.
    m_heldInput.clear();
    // With nothing held this sends nothing; it stops the timer and ends the settling phase before
    // the process is stopped.
    settle();
    m_process->stop();
}

// Ends the settling phase, whether the timer, the end of the program or terminateProcess calls it.
// The held bytes are taken out as they are sent, so a second call finds nothing left to send.
void ProjectTerminalView::settle()
{
    m_settleTimer->stop();
    m_settled = true;
    send(std::exchange(m_heldInput, {}));
}

bool ProjectTerminalView::isProcessRunning() const
{
    return m_process->isRunning();
}

qint64 ProjectTerminalView::processId() const
{
    return m_process->pid();
}

void ProjectTerminalView::send(const QString &text)
{
    send(text.toUtf8());
}

void ProjectTerminalView::send(const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        m_process->write(bytes);
}

// Held bytes keep their order and go out as one write when settle runs. Only this method waits:
// anything passed to send in the meantime reaches the program ahead of them.
void ProjectTerminalView::sendWhenSettled(const QByteArray &bytes)
{
    if (m_settled)
        send(bytes);
    else
        m_heldInput += bytes;
}

// Takes the plain lock, since the answer does not depend on the scroll counters.
bool ProjectTerminalView::isBracketedPasteMode() const
{
    const auto lock = guiLock();
    return m_surface->isBracketedPaste();
}

// Tells whether the started program, typically a shell, has something else in the foreground. A
// group leader's group has its own process ID as its number: with a shell of ID 4100, a foreground
// group of 4100 means it is at its prompt, and 4123 means a command is running. A group of zero or
// less counts as no answer and gives false.
bool ProjectTerminalView::isRunningProgram() const
{
    if (!m_process->isRunning() || m_process->masterDescriptor() < 0 || m_process->pid() <= 0)
        return false;
    const qint64 group = m_process->foregroundProcessGroup();
    return group > 0 && group != m_process->pid();
}

// Reloads font, colours and grid from the shared theme and the widget's palette. The font is
// measured only when it changed, the colours are read on each call, and the grid comes last
// because it divides by the cell size set here.
void ProjectTerminalView::applyTheme()
{
    const QFont font = fontFor(sharedTheme);
    if (font != m_font) {
        m_font = font;
        m_boldFont = font;
        m_boldFont.setWeight(QFont::Bold);
        const QFontMetricsF metrics(m_font);
        // One letter's width stands for all cells because the font has a fixed pitch. The lower
        // bound of 1 keeps the divisions by cell size in cellAt and updateGeometryOfGrid away from
        // zero. The height is rounded up, so rows start on whole pixels; the width may stay
        // fractional.
        m_cellWidth = std::max(1.0, metrics.horizontalAdvance(QLatin1Char('M')));
        m_cellHeight = std::max(1.0, std::ceil(metrics.height()));
        m_ascent = metrics.ascent();
        m_lineMetrics = TerminalLineMetrics::of(metrics);
    }
    // Dark when the palette's text is lighter than its base, so the two always agree.
    const QPalette colors = palette();
    const bool dark = colors.color(QPalette::Base).lightnessF() < colors.color(QPalette::Text).lightnessF();
    const auto table = TerminalPalette::colors(sharedTheme, dark);
    for (size_t i = 0; i < table.size(); ++i)
        m_palette[i] = QColor::fromRgb(table[i]);
    updateGeometryOfGrid();
    update();
}

// A switch between light and dark arrives as a palette change and has to reload the terminal
// colours too.
void ProjectTerminalView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyTheme();
}

// The foreground flag matters only for a default colour, which comes from the widget's palette so
// that plain text matches the rest of the application. The first 16 indexed colours follow the
// theme; the others are fixed.
QColor ProjectTerminalView::colorOf(TerminalColor color, bool foreground) const
{
    if (color.isDefault())
        return palette().color(foreground ? QPalette::Text : QPalette::Base);
    if (color.isIndexed()) {
        const int index = color.index();
        return index < 16 ? m_palette[size_t(index)] : extendedColor(index);
    }
    return QColor::fromRgb(color.rgb());
}

// Runs on the reader thread. It feeds the surface under the lock, notes whether anything changed
// and posts one call to the GUI thread; it touches no widget state that is not atomic or locked.
void ProjectTerminalView::output(const char *data, qsizetype size)
{
    {
        // The GUI thread goes first when it waits: the reader would take the lock again
        // before a waiting thread wakes up, read after read.
        while (m_guiWaiting.load() > 0)
            std::this_thread::yield();
        const std::lock_guard lock(m_surfaceLock);
        // Lines moving into the scrollback count as a change even without reported damage, because
        // the scroll bar and a scrolled-back view must follow them.
        const qint64 before = m_surface->linesPushed();
        m_surface->feed(data, size);
        if (m_surface->takeDamage() || m_surface->linesPushed() != before)
            m_outputChanged = true;
    }
    // Added outside the lock and taken by paintEvent on the GUI thread. The count sets the pace of
    // the next frames.
    m_bytesSincePaint += size;
    // One call waits in the GUI thread's queue at a time, however many reads come first.
    if (!m_outputPosted.exchange(true))
        QMetaObject::invokeMethod(this, &ProjectTerminalView::outputArrived, Qt::QueuedConnection);
}

// Runs on the GUI thread, queued by output or called directly when the process has finished. It
// pushes the settling deadline back and asks for a frame if the screen changed.
void ProjectTerminalView::outputArrived()
{
    // Cleared before the screen is looked at: output fed after this posts again.
    m_outputPosted = false;
    if (!m_settled) {
        // Each output restarts the quiet period, but never past the latest end. After 300 ms the
        // timer gets the full 100; after 950 ms only the 50 that are left; past 1000 it gets 0 and
        // fires on the next turn of the event loop.
        const qint64 left = settleLongestMilliseconds - m_sinceStart.elapsed();
        m_settleTimer->start(int(std::clamp<qint64>(left, 0, settleQuietMilliseconds)));
    }
    // The screen itself is looked at once a frame, when painted: a hidden view never
    // waits for the lock here.
    if (m_outputChanged.exchange(false))
        scheduleRepaint();
}

// The count is raised before blocking, which makes the reader step aside in output, and lowered
// once the lock is held, when the mutex itself keeps the reader out. The mutex is not recursive: a
// caller that holds this lock must not call another method that takes it.
std::unique_lock<std::mutex> ProjectTerminalView::guiLock() const
{
    ++m_guiWaiting;
    std::unique_lock lock(m_surfaceLock);
    --m_guiWaiting;
    return lock;
}

// Like guiLock, but also brings the scroll counters up to date, so that line numbers worked out by
// the caller match the surface. Callers that only want the counters unlock the result at once.
std::unique_lock<std::mutex> ProjectTerminalView::lockSurface()
{
    auto lock = guiLock();
    followOutput();
    return lock;
}

// Call only with the surface lock held. With 1000 lines pushed and an offset of 20 the top line is
// 980; after 5 more lines the offset becomes 25 and the top line is still 1005 - 25 = 980. An
// offset of 0 stays 0, so an unscrolled view follows the output.
bool ProjectTerminalView::followOutput()
{
    const qint64 pushed = m_surface->linesPushed();
    const qint64 difference = pushed - m_linesPushedSeen;
    m_linesPushedSeen = pushed;
    m_scrollbackSeen = m_surface->scrollbackSize();
    m_altScreenSeen = m_surface->isAltScreen();
    // A view the user scrolled back stays on the lines being read while output arrives.
    if (m_scrollOffset > 0 && difference > 0 && !m_altScreenSeen)
        m_scrollOffset = int(std::min<qint64>(m_scrollOffset + difference, m_scrollbackSeen));
    // If the scrollback has become shorter, the offset shrinks with it and never points before the
    // oldest line.
    m_scrollOffset = std::min(m_scrollOffset, m_scrollbackSeen);
    return difference != 0;
}

// A running timer is left alone rather than restarted; otherwise steady output would keep putting
// the frame off.
void ProjectTerminalView::scheduleRepaint()
{
    m_dirty = true;
    // Hidden tabs keep reading but never paint; showing them paints once (and looks at the
    // screen then). While output
    // floods in, fewer frames leave more time for reading it.
    if (isVisible() && !m_paintTimer->isActive())
        m_paintTimer->start(m_lastFrameBytes > floodBytes ? floodFrameMilliseconds : frameMilliseconds);
}

// The paint timer does not start while the view is hidden, so the counters may be far behind and
// are refreshed before the bar is set.
void ProjectTerminalView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    lockSurface().unlock();
    updateScrollBar();
    update();
}

// The signals are blocked because setRange and setValue would otherwise report half-updated values
// and move m_scrollOffset. The alternate screen has no scrollback to show, so its range is 0 to 0.
void ProjectTerminalView::updateScrollBar()
{
    const QSignalBlocker blocker(m_scrollBar);
    const int size = m_altScreenSeen ? 0 : m_scrollbackSeen;
    m_scrollBar->setRange(0, size);
    m_scrollBar->setPageStep(rows());
    m_scrollBar->setValue(size - std::min(m_scrollOffset, size));
}

// Positive counts go back to older lines, negative ones toward the live screen. The counters are
// refreshed first, so the limit is the present scrollback; at either end nothing is repainted.
void ProjectTerminalView::scrollBy(int lines)
{
    lockSurface().unlock();
    const int offset = std::clamp(m_scrollOffset + lines, 0, m_scrollbackSeen);
    if (offset == m_scrollOffset)
        return;
    m_scrollOffset = offset;
    updateScrollBar();
    update();
}

// Fits the grid into the widget after a resize or a font change. The scroll bar's width and the
// inset on both sides are taken off first: 800 pixels less a bar of 16 and twice 6 leave 772,
// which at 7.2 a cell holds 107 columns. The grid never asks for less than 2 by 2.
void ProjectTerminalView::updateGeometryOfGrid()
{
    const int barWidth = m_scrollBar->sizeHint().width();
    m_scrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
    const int newColumns = std::max(2, int((width() - barWidth - 2 * gridInset) / m_cellWidth));
    const int newRows = std::max(2, int((height() - 2 * gridInset) / m_cellHeight));
    if (newColumns == m_columns && newRows == m_rows)
        return;
    {
        const auto lock = lockSurface();
        m_surface->resize(newRows, newColumns);
        // The size is read back from the surface, so these members agree with what it really uses.
        m_rows = m_surface->rows();
        m_columns = m_surface->columns();
        // Resizing may move lines between screen and scrollback, so the counters are read again
        // under the same lock.
        followOutput();
    }
    // Told after the lock is released, since the guard calls out to the process and the delegate.
    m_outputGuard->sizeChanged(
        m_columns, m_rows, int(std::lround(m_columns * m_cellWidth)), int(std::lround(m_rows * m_cellHeight)));
    updateScrollBar();
}

void ProjectTerminalView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateGeometryOfGrid();
}

// The number of the first visible row. Row 0 of the live screen has the number of lines pushed so
// far; 1000 pushed and an offset of 20 give 980.
qint64 ProjectTerminalView::absoluteTopLine() const
{
    return m_linesPushedSeen - m_scrollOffset;
}

// Copies what painting needs in one locked step, so rows, cursor and top line belong to the same
// moment. The line vectors are kept between frames, which saves allocating them anew.
void ProjectTerminalView::takeFrame()
{
    const auto lock = lockSurface();
    m_frame.lines.resize(size_t(m_rows));
    // Negative rows reach into the scrollback: with an offset of 20, the top row reads line -20.
    for (int row = 0; row < m_rows; ++row)
        m_surface->line(row - m_scrollOffset, m_frame.lines[size_t(row)]);
    m_frame.topLine = absoluteTopLine();
    m_frame.cursorRow = m_surface->cursorRow();
    m_frame.cursorColumn = m_surface->cursorColumn();
    m_frame.cursorVisible = m_surface->isCursorVisible();
    m_frame.cursorShape = m_surface->cursorShape();
    m_frame.reverseScreen = m_surface->isReverseScreen();
}

// Takes a frame, fills the background, draws each row as runs of like cells and puts the cursor on
// top. Nothing after takeFrame reads the surface, so the reader can go on feeding while this
// draws.
void ProjectTerminalView::paintEvent(QPaintEvent *)
{
    ++m_paintCount;
    m_dirty = false;
    // Taking the count starts a new one; scheduleRepaint compares this figure with the flood limit
    // to choose the next interval.
    m_lastFrameBytes = m_bytesSincePaint.exchange(0);
    // The rows are copied under the lock and drawn without it.
    takeFrame();
    QPainter painter(this);
    const QColor base = palette().color(QPalette::Base);
    painter.fillRect(rect(), base);
    // Coordinates from here on are relative to the grid, not to the widget.
    painter.translate(gridInset, gridInset);
    painter.setFont(m_font);

    const int rowCount = int(m_frame.lines.size());
    const int columnCount = m_columns;
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor highlightedText = palette().color(QPalette::HighlightedText);
    // The cursor's row counts from the top of the live screen, so scrolling back moves it down.
    // With 24 rows, cursor row 20 and an offset of 5, it would be at row 25 and is left out.
    const bool showCursor = m_frame.cursorVisible && m_scrollOffset + m_frame.cursorRow < rowCount;
    QString run;
    constexpr std::uint16_t fontStyleFlags = TerminalStyle::bold | TerminalStyle::italic;
    constexpr std::uint16_t lineFlags
        = TerminalStyle::underline | TerminalStyle::doubleUnderline | TerminalStyle::strike;
    // These remember what the painter is set to. No flags match the plain font set above, and the
    // invalid colour differs from any real one, so the first text drawn sets the pen.
    std::uint16_t currentFontFlags = 0;
    QColor currentPen;
    for (int row = 0; row < rowCount; ++row) {
        const std::vector<TerminalCell> &cells = m_frame.lines[size_t(row)];
        const qint64 absoluteLine = m_frame.topLine + row;
        const double y = row * m_cellHeight;
        // A line may hold fewer or more cells than the grid has columns; the smaller count keeps
        // the loop inside both.
        const int count = std::min<int>(int(cells.size()), columnCount);
        int column = 0;
        while (column < count) {
            const TerminalCell &first = cells[size_t(column)];
            const bool selected = isSelected(absoluteLine, column);
            // A run of cells with one style, one selection state and one character each
            // of width one is drawn as one string; other cells alone, at their own place,
            // so that a fallback glyph's width never shifts the line.
            int end = column + 1;
            // Characters from U+2E80 on, where the East Asian blocks begin, are left out of runs
            // because their glyphs often come from another font with other widths.
            const bool simple = first.width == 1 && first.count == 1 && first.characters[0] < 0x2E80;
            if (simple) {
                while (end < count) {
                    const TerminalCell &next = cells[size_t(end)];
                    if (!(next.style == first.style) || next.width != 1 || next.count != 1
                        || next.characters[0] >= 0x2E80 || isSelected(absoluteLine, end) != selected)
                        break;
                    ++end;
                }
            } else if (first.width == 2 && end < count) {
                // A wide character takes the cell after it along, so its area is two cells. In the
                // last column there is none to take.
                ++end;
            }
            const std::uint16_t flags = first.style.flags;
            QColor foreground = colorOf(first.style.foreground, true);
            QColor background = colorOf(first.style.background, false);
            // Bold text in one of the eight basic colours uses the bright counterpart: colour 1
            // becomes 9. This comes before the swaps below, so it follows the text colour even
            // when that ends up as the background.
            if ((flags & TerminalStyle::bold) && first.style.foreground.isIndexed()
                && first.style.foreground.index() < 8)
                foreground = m_palette[size_t(first.style.foreground.index() + 8)];
            // The cell's and the screen's reversal each swap once, so a reversed cell on a
            // reversed screen looks normal again.
            if (flags & TerminalStyle::reverse)
                std::swap(foreground, background);
            if (m_frame.reverseScreen)
                std::swap(foreground, background);
            // A selection overrides the cell's own colours, including faint.
            if (selected) {
                foreground = highlightedText;
                background = highlight;
            } else if (flags & TerminalStyle::faint) {
                // Halfway toward the background.
                foreground = QColor((foreground.red() + background.red()) / 2,
                    (foreground.green() + background.green()) / 2, (foreground.blue() + background.blue()) / 2);
            }
            const QRectF area(column * m_cellWidth, y, (end - column) * m_cellWidth, m_cellHeight);
            if (background != base)
                painter.fillRect(area, background);
            // The column moves on before the hidden check below; that check skips the rest of the
            // loop body, which would otherwise repeat the same cell forever.
            const int start = std::exchange(column, end);
            // Hidden text keeps its background but gets neither glyphs nor lines.
            if (flags & TerminalStyle::hidden)
                continue;
            run.clear();
            // Stays false for blanks, which saves a costly text call; their background and
            // underline are still painted.
            bool hasInk = false;
            for (int i = start; i < end; ++i) {
                const TerminalCell &cell = cells[size_t(i)];
                // The second half of a wide character carries no text of its own.
                if (cell.width == 0)
                    continue;
                if (cell.count == 0) {
                    run += QLatin1Char(' ');
                } else if (cell.count == 1 && cell.characters[0] < 0x10000) {
                    // Below 0x10000 one character is one UTF-16 unit and is appended directly.
                    // Others may need a surrogate pair or combining marks and take the slower
                    // conversion.
                    run += QChar(char16_t(cell.characters[0]));
                    hasInk = hasInk || cell.characters[0] != U' ';
                } else {
                    run += QString::fromUcs4(cell.characters, cell.count);
                    hasInk = true;
                }
            }
            if (hasInk) {
                // Fonts change only with the style's font flags: setting one is costly.
                const std::uint16_t fontFlags = flags & fontStyleFlags;
                if (fontFlags != currentFontFlags) {
                    QFont styled = (fontFlags & TerminalStyle::bold) ? m_boldFont : m_font;
                    styled.setItalic(fontFlags & TerminalStyle::italic);
                    painter.setFont(styled);
                    currentFontFlags = fontFlags;
                }
                if (foreground != currentPen) {
                    painter.setPen(foreground);
                    currentPen = foreground;
                }
                // A wide character is centred in its two cells, since a fallback glyph may be
                // narrower than they are. Other text starts at the left edge on the common
                // baseline.
                if (simple || first.width != 2)
                    painter.drawText(QPointF(area.left(), y + m_ascent), run);
                else
                    painter.drawText(area, Qt::AlignCenter, run);
            }
            // Outside the ink check, so underlined spaces show their line too.
            if (flags & lineFlags)
                paintTerminalLines(painter, area, flags, foreground, m_lineMetrics);
        }
    }

    // Text being composed takes precedence over the cursor shapes, then the outline of an
    // unfocused view, then the shape the program chose.
    if (showCursor) {
        const QRectF cursor(m_frame.cursorColumn * m_cellWidth, (m_frame.cursorRow + m_scrollOffset) * m_cellHeight,
            m_cellWidth, m_cellHeight);
        const QColor color = palette().color(QPalette::Text);
        if (!m_preedit.isEmpty()) {
            painter.setPen(color);
            QFont underlined = m_font;
            underlined.setUnderline(true);
            painter.setFont(underlined);
            // Clears one cell for each UTF-16 unit of the composed text, so the characters beneath
            // do not show through.
            painter.fillRect(QRectF(cursor.topLeft(), QSizeF(m_cellWidth * m_preedit.size(), m_cellHeight)), base);
            painter.drawText(QPointF(cursor.left(), cursor.top() + m_ascent), m_preedit);
        } else if (!hasFocus()) {
            painter.setPen(color);
            // Half a pixel inward on each side keeps the outline of the pen inside the cell.
            painter.drawRect(cursor.adjusted(0.5, 0.5, -0.5, -0.5));
        } else if (m_frame.cursorShape == 2) {
            painter.fillRect(QRectF(cursor.left(), cursor.bottom() - 2, cursor.width(), 2), color);
        } else if (m_frame.cursorShape == 3) {
            painter.fillRect(QRectF(cursor.left(), cursor.top(), 2, cursor.height()), color);
        } else {
            // Exclusive-or with white inverts the pixels beneath, so the character under the block
            // stays readable: black on white turns into white on black. This is the last thing
            // painted, so the mode is not set back.
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter.fillRect(cursor, Qt::white);
        }
    }
}

// Accepting ShortcutOverride tells Qt to deliver the key as an ordinary press instead of
// triggering a shortcut. Reserved chords go to the base class and can still reach the menus.
bool ProjectTerminalView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Every key is the program's, except the application's reserved chords; the
        // terminal's own (copy, paste, close tab) come to keyPressEvent.
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers chord = key->modifiers() & chordModifiers;
        // These chords have to match the ones keyPressEvent handles itself; they are accepted here
        // even if the key table reserves them.
        const bool terminalOwn = (chord == (Qt::ControlModifier | Qt::ShiftModifier)
                                     && (key->key() == Qt::Key_C || key->key() == Qt::Key_V || key->key() == Qt::Key_W))
            || (chord == Qt::ShiftModifier && key->key() == Qt::Key_Insert);
        if (terminalOwn || !KeyTable::isReservedInTerminal(key->key(), key->modifiers())) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    if (event->type() == QEvent::KeyPress) {
        // Tab and Backtab belong to the program, not to focus changes.
        keyPressEvent(static_cast<QKeyEvent *>(event));
        // Qt also looks at the event's accepted flag, so a key that keyPressEvent ignored still
        // travels on to the parent widget.
        return true;
    }
    return QWidget::event(event);
}

// Tries the terminal's own chords first, then the reserved ones, then Shift+Return, and leaves the
// rest to the surface, which encodes the key for the program.
void ProjectTerminalView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers chord = event->modifiers() & chordModifiers;
    const int key = event->key();
    if (chord == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (key == Qt::Key_C) {
            copySelection();
            return;
        }
        if (key == Qt::Key_V) {
            paste();
            return;
        }
        if (key == Qt::Key_W) {
            // Without a callback, or when it returns false, the key is left to the parent.
            if (!(closeTab && closeTab()))
                event->ignore();
            return;
        }
    }
    if (chord == Qt::ShiftModifier && key == Qt::Key_Insert) {
        paste();
        return;
    }
    if (KeyTable::isReservedInTerminal(key, event->modifiers())) {
        event->ignore();
        return;
    }
    // Shift+Return and Shift with keypad Enter: ESC CR, which agents read as a new line
    // inside the message. Exactly Shift; the keypad flag and Caps Lock do not count.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && chord == Qt::ShiftModifier) {
        send(QByteArray("\x1b\r"));
        return;
    }
    // A modifier pressed alone sends nothing, and returning here also keeps it from moving a
    // scrolled-back view.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_CapsLock || key == Qt::Key_AltGr) {
        return;
    }
    bool sent;
    {
        // The lock lives only in this block, because scrollBy below takes it again.
        const auto lock = guiLock();
        sent = m_surface->sendKey(key, event->modifiers(), event->text());
    }
    if (sent) {
        // Typing brings a scrolled-back view down to the live screen, where the answer will
        // appear.
        if (m_scrollOffset != 0)
            scrollBy(-m_scrollOffset);
        return;
    }
    event->ignore();
}

// Finished text goes to the program as UTF-8, past the surface's key encoding. Text still being
// composed is only kept for paintEvent; an event with none clears it.
void ProjectTerminalView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty())
        send(event->commitString());
    m_preedit = event->preeditString();
    update();
    event->accept();
}

QVariant ProjectTerminalView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // Uses the last painted frame, so no lock is needed and the candidate window sits where
        // the user sees the cursor. The inset is added because paintEvent shifts its coordinates
        // by it.
        return QRectF(gridInset + m_frame.cursorColumn * m_cellWidth,
            gridInset + (m_frame.cursorRow + m_scrollOffset) * m_cellHeight, m_cellWidth, m_cellHeight)
            .toRect();
    case Qt::ImFont:
        return m_font;
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return 0;
    // The input method is offered no text from the screen, in keeping with the cursor position of
    // 0 above.
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
        return QString();
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// The surface learns of the focus under the lock; the repaint changes the cursor from an outline
// to its focused shape.
void ProjectTerminalView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    withSurface([](TerminalSurface &surface) { surface.focusChanged(true); });
    update();
}

void ProjectTerminalView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    withSurface([](TerminalSurface &surface) { surface.focusChanged(false); });
    update();
}

// The wheel has three uses: reports to a program that tracks the mouse, arrow keys on the
// alternate screen, and otherwise the view's own scrollback.
void ProjectTerminalView::wheelEvent(QWheelEvent *event)
{
    const auto [reporting, arrows] = withSurface([](TerminalSurface &surface) {
        const bool reports = surface.mouseMode() != 0;
        return std::pair(reports, !reports && surface.isAltScreen());
    });
    const double cellHeight = std::max(1.0, height() / double(std::max(rows(), 1)));
    double lines;
    // Touchpads may give distances in pixels. A wheel gives 120 for one notch, so with three lines
    // set in the system one notch is three lines.
    if (!event->pixelDelta().isNull())
        lines = event->pixelDelta().y() / cellHeight;
    else
        lines = event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines();
    event->accept();
    if (!reporting && !arrows) {
        // The view's own scrollback.
        m_pendingLines = 0;
        scrollBy(int(std::lround(lines)));
        return;
    }
    // Fractions are carried over to the next event. Three moves of 0.4 lines send nothing twice
    // and then one line, leaving 0.2; truncating toward zero makes this work the same in both
    // directions.
    const double total = lines + m_pendingLines;
    const double whole = std::trunc(total);
    m_pendingLines = total - whole;
    if (whole == 0)
        return;
    // One event sends no more than a screenful of steps.
    const int count = int(std::min<double>(std::abs(whole), rows()));
    const bool up = whole > 0;
    if (reporting) {
        const QPoint cell = cellAt(event->position());
        withSurface(
            [&](TerminalSurface &surface) { surface.wheel(up, count, cell.y(), cell.x(), event->modifiers()); });
    } else {
        withSurface([&](TerminalSurface &surface) { surface.sendArrows(up, count); });
    }
}

// Points in the inset or outside the widget are clamped to the nearest edge cell, so the result is
// a valid cell. With cells 7.2 wide, x = 50 gives (50 - 6) / 7.2 and so column 6.
QPoint ProjectTerminalView::cellAt(const QPointF &point) const
{
    const int column = std::clamp(int((point.x() - gridInset) / m_cellWidth), 0, columns() - 1);
    const int row = std::clamp(int((point.y() - gridInset) / m_cellHeight), 0, rows() - 1);
    return {column, row};
}

// Built on the counters last seen by the GUI thread, not on the surface's newest ones.
ProjectTerminalView::Position ProjectTerminalView::positionAt(const QPointF &point) const
{
    const QPoint cell = cellAt(point);
    return {absoluteTopLine() + cell.y(), cell.x()};
}

// The end column is exclusive: from column 5 to 9 on one line, columns 5 to 8 are selected. The
// anchor may lie after the end when the user drags backward, so the two are ordered first; an
// equal pair selects nothing.
bool ProjectTerminalView::isSelected(qint64 line, int column) const
{
    if (!m_selectionAnchor || !m_selectionEnd || *m_selectionAnchor == *m_selectionEnd)
        return false;
    Position start = *m_selectionAnchor;
    Position end = *m_selectionEnd;
    if (std::tie(end.line, end.column) < std::tie(start.line, start.column))
        std::swap(start, end);
    if (line < start.line || line > end.line)
        return false;
    if (line == start.line && column < start.column)
        return false;
    if (line == end.line && column >= end.column)
        return false;
    return true;
}

QString ProjectTerminalView::selectedText() const
{
    if (!m_selectionAnchor || !m_selectionEnd || *m_selectionAnchor == *m_selectionEnd)
        return {};
    Position start = *m_selectionAnchor;
    Position end = *m_selectionEnd;
    if (std::tie(end.line, end.column) < std::tie(start.line, start.column))
        std::swap(start, end);
    const auto lock = guiLock();
    const qint64 pushed = m_surface->linesPushed();
    const int first = int(std::max<qint64>(start.line - pushed, -m_surface->scrollbackSize()));
    const int last = int(std::min<qint64>(end.line - pushed, rows() - 1));
    if (last < first)
        return {};
    // When the first selected line is gone, the text starts at the beginning of the oldest one
    // left. The last column is exclusive here, hence the one taken off.
    const int firstColumn = start.line - pushed == first ? start.column : 0;
    return m_surface->text(first, firstColumn, last, end.column - 1);
}

// Fills the selection clipboard that a middle click pastes from, on platforms that have one. An
// empty selection leaves its content alone.
void ProjectTerminalView::finishSelection()
{
    const QString text = selectedText();
    if (!text.isEmpty() && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(text, QClipboard::Selection);
}

void ProjectTerminalView::copySelection()
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

// Widens from the clicked cell in both directions on that one row. A cell that is no word
// character is selected alone, since start and end then stay equal and the stored end is one past.
void ProjectTerminalView::selectWord(const Position &position)
{
    std::vector<TerminalCell> cells;
    withSurface([&](TerminalSurface &surface) { surface.line(int(position.line - surface.linesPushed()), cells); });
    int start = position.column;
    int end = position.column;
    if (start < int(cells.size()) && isWordCharacter(cells[size_t(start)])) {
        while (start > 0 && isWordCharacter(cells[size_t(start - 1)]))
            --start;
        while (end + 1 < int(cells.size()) && isWordCharacter(cells[size_t(end + 1)]))
            ++end;
    }
    m_selectionAnchor = Position {position.line, start};
    m_selectionEnd = Position {position.line, end + 1};
    update();
}

void ProjectTerminalView::selectLine(const Position &position)
{
    m_selectionAnchor = Position {position.line, 0};
    m_selectionEnd = Position {position.line, columns()};
    update();
}

// Returns true when the event belongs to the program, and the caller then does nothing more with
// it. The lock is held throughout, so mode, position and button refer to the same state.
bool ProjectTerminalView::sendMouse(QMouseEvent *event, bool pressed, bool moved)
{
    // A program that asked for the mouse gets it, unless Shift is held to select.
    const auto lock = lockSurface();
    if (m_surface->mouseMode() == 0 || (event->modifiers() & Qt::ShiftModifier))
        return false;
    const QPoint cell = cellAt(event->position());
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // The position goes first, because the button call that follows carries no cell of its own.
    m_surface->mouseMove(cell.y(), cell.x(), modifiers);
    if (!moved) {
        int button = 0;
        switch (event->button()) {
        case Qt::LeftButton:
            button = 1;
            break;
        case Qt::MiddleButton:
            button = 2;
            break;
        case Qt::RightButton:
            button = 3;
            break;
        default:
            // Other buttons send nothing but still count as the program's, so the view does not
            // act on them.
            return true;
        }
        m_surface->mouseButton(button, pressed, modifiers);
    }
    return true;
}

void ProjectTerminalView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // Comes before the program is asked, so links open with Ctrl even while it tracks the mouse.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        openLinkAt(event->position());
        return;
    }
    if (sendMouse(event, true, false)) {
        // mouseMoveEvent needs this count to report drags in mode 2.
        ++m_mouseButtonsHeld;
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        pasteText(QApplication::clipboard()->text(QClipboard::Selection));
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const Position position = positionAt(event->position());
        // A third click soon after a double click selects the line.
        if (m_doubleClickTime.isValid() && m_doubleClickTime.elapsed() < QApplication::doubleClickInterval()) {
            // Qt delivers a third click as a plain press. Invalidating the timer makes a fourth
            // one start a fresh selection.
            m_doubleClickTime.invalidate();
            selectLine(position);
            finishSelection();
            return;
        }
        // Equal ends select nothing, so a simple click clears the old selection.
        m_selectionAnchor = position;
        m_selectionEnd = position;
        m_selecting = true;
        update();
    }
}

// While a selection is being dragged the program is not told of moves. Each move event above or
// below the view scrolls one line.
void ProjectTerminalView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_selecting) {
        m_selectionEnd = positionAt(event->position());
        // Dragging past the top or bottom scrolls.
        if (event->position().y() < 0)
            scrollBy(1);
        else if (event->position().y() > height())
            scrollBy(-1);
        update();
        return;
    }
    const int mode = withSurface([](TerminalSurface &surface) { return surface.mouseMode(); });
    // Mode 3 gets each move, mode 2 only those with a reported button down, and the others none.
    if (mode == 3 || (mode == 2 && m_mouseButtonsHeld > 0))
        sendMouse(event, false, true);
}

void ProjectTerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_selecting && event->button() == Qt::LeftButton) {
        m_selecting = false;
        m_selectionEnd = positionAt(event->position());
        finishSelection();
        update();
        return;
    }
    // A release can come without a counted press, for instance after a Ctrl click, and must not
    // take the count below zero.
    if (m_mouseButtonsHeld > 0)
        --m_mouseButtonsHeld;
    sendMouse(event, false, false);
}

// Qt sends this in place of the second press, so a program that tracks the mouse gets it as a
// press. Otherwise the word is selected and the clock for a third click starts.
void ProjectTerminalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || sendMouse(event, true, false))
        return;
    selectWord(positionAt(event->position()));
    finishSelection();
    m_selecting = false;
    m_doubleClickTime.start();
}

// Collects the unbroken text around the clicked cell, on that row alone, trims it to an address
// and lets the output guard decide whether to open it.
void ProjectTerminalView::openLinkAt(const QPointF &point)
{
    const Position position = positionAt(point);
    std::vector<TerminalCell> cells;
    withSurface([&](TerminalSurface &surface) { surface.line(int(position.line - surface.linesPushed()), cells); });
    // A click right of the line's last cell uses that cell; an empty line gives -1 and ends in the
    // beep.
    int start = std::min<int>(position.column, int(cells.size()) - 1);
    if (start < 0 || cells[size_t(start)].count == 0 || QChar::isSpace(cells[size_t(start)].characters[0])) {
        QApplication::beep();
        return;
    }
    int end = start;
    const auto isLinkCell
        = [](const TerminalCell &cell) { return cell.count > 0 && !QChar::isSpace(cell.characters[0]); };
    while (start > 0 && isLinkCell(cells[size_t(start - 1)]))
        --start;
    while (end + 1 < int(cells.size()) && isLinkCell(cells[size_t(end + 1)]))
        ++end;
    QString word;
    for (int i = start; i <= end; ++i)
        word += QString::fromUcs4(cells[size_t(i)].characters, cells[size_t(i)].count);
    // The address starts at its scheme and loses the punctuation that closes a sentence.
    const qsizetype scheme
        = word.indexOf(QRegularExpression(QStringLiteral("https?://"), QRegularExpression::CaseInsensitiveOption));
    // Drops what stands before the scheme, such as an opening bracket. Text without a scheme stays
    // whole and is left to the link rule.
    if (scheme > 0)
        word = word.mid(scheme);
    // Runs until no such character is left, so a closing bracket followed by a full stop loses
    // both.
    while (!word.isEmpty() && QStringLiteral(".,;:!?)]}>'\"").contains(word.back()))
        word.chop(1);
    m_outputGuard->openLink(word);
}

// Writes text as if typed, between the paste marks if the program asked for them, so that it can
// tell the text from keystrokes.
void ProjectTerminalView::typeText(const QString &text)
{
    if (isBracketedPasteMode()) {
        send(QByteArray(TerminalSurface::pasteStart.data(), TerminalSurface::pasteStart.size()));
        send(text);
        send(QByteArray(TerminalSurface::pasteEnd.data(), TerminalSurface::pasteEnd.size()));
    } else {
        send(text);
    }
}

void ProjectTerminalView::pasteText(const QString &text)
{
    if (text.isEmpty())
        return;
    // The surface turns the text into bytes, since the form depends on modes the program has set.
    send(withSurface([&](TerminalSurface &surface) { return surface.pasteBytes(text); }));
    if (m_scrollOffset != 0)
        scrollBy(-m_scrollOffset);
}

// Tries files first, then an image, which is saved to a file so that its path can be typed. True
// means the data was dealt with, even if only by a beep; false lets the caller fall back to text.
bool ProjectTerminalView::pasteFilesOrImage(const QMimeData *data, bool preferText)
{
    if (!data)
        return false;
    QStringList files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    if (!files.isEmpty()) {
        if (const auto text = TerminalPaste::textForFiles(files, m_dialect))
            typeText(*text);
        else
            QApplication::beep(); // a path this shell can't be given
        return true;
    }
    // Copied text often comes with a picture of itself. A paste then prefers the text, while a
    // drop passes false and takes the image.
    if (preferText && data->hasText())
        return false;
    QByteArray png = data->data(QStringLiteral("image/png"));
    // PNG data is used as it came; other image data is decoded and written again as PNG into the
    // same array.
    if (png.isEmpty()) {
        QImage image;
        const QByteArray tiff = data->data(QStringLiteral("image/tiff"));
        if (!tiff.isEmpty())
            image = QImage::fromData(tiff, "TIFF");
        else if (data->hasImage())
            image = qvariant_cast<QImage>(data->imageData());
        if (image.isNull())
            return false;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return false;
    }
    // A missing folder and a failed save end in the same place: a beep, with no text pasted
    // instead.
    const auto folder = TerminalPaste::imagesFolder();
    const auto saved = folder ? TerminalPaste::savePastedImage(png, *folder, QDateTime::currentDateTime())
                              : Expected<QString, QString>(unexpected(folder.error()));
    if (!saved) {
        QApplication::beep();
        return true;
    }
    if (const auto text = TerminalPaste::textForFiles({*saved}, m_dialect))
        typeText(*text);
    return true;
}

// The files and images are tried first; the clipboard may offer no data at all, which the second
// test covers.
void ProjectTerminalView::paste()
{
    const QMimeData *data = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!pasteFilesOrImage(data, true) && data)
        pasteText(data->text());
}

// Mirrors what pasteFilesOrImage can take but only looks at the offered formats, without decoding
// anything, as it runs repeatedly during a drag. A drag of plain text is refused.
static bool offersFilesOrImage(const QMimeData *data)
{
    if (!data)
        return false;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            return true;
    }
    return data->hasFormat(QStringLiteral("image/png")) || data->hasFormat(QStringLiteral("image/tiff"))
        || data->hasImage();
}

void ProjectTerminalView::dragEnterEvent(QDragEnterEvent *event)
{
    if (offersFilesOrImage(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ProjectTerminalView::dragMoveEvent(QDragMoveEvent *event)
{
    if (offersFilesOrImage(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ProjectTerminalView::dropEvent(QDropEvent *event)
{
    if (pasteFilesOrImage(event->mimeData(), false)) {
        // Moves the keyboard to the terminal, so the user can go on typing after the dropped path.
        setFocus(Qt::OtherFocusReason);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

} // namespace quorvel
