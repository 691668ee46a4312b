#pragma once

#include "Quorvel/Terminal/TerminalLinePainter.h"
#include "QuorvelCore/Terminal/LoginShell.h"
#include "QuorvelCore/Terminal/TerminalCell.h"
#include "QuorvelCore/Terminal/TerminalTheme.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QMimeData;
class QScrollBar;
class QTimer;

namespace quorvel {

class PtyProcess;
class TerminalSurface;

// What a terminal view reports about its process: size changes, titles and folders a
// program announces, and the end of the process. Held weakly by the view.
class TerminalProcessDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void sizeChanged(int columns, int rows)
    {
        Q_UNUSED(columns)
        Q_UNUSED(rows)
    }
    virtual void titleChanged(const QString &title) { Q_UNUSED(title) }
    virtual void directoryChanged(const QString &directory) { Q_UNUSED(directory) }
    virtual void processTerminated(int status) = 0;
};

// Carries the terminal theme to every open terminal view ("QuorvelTerminalThemeChanged").
class TerminalThemeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void themeChanged();
};

// The screen of one terminal tab: a login shell on a pseudo-terminal, drawn from the
// emulator's cells with the theme's font and palette, with a scrollback of 10,000 lines.
// It adds to a plain terminal: pasted and dropped files become shell-escaped paths and a
// pasted picture a saved PNG file's path; Shift+Return types ESC CR; the wheel becomes
// wheel reports or arrow keys in full-screen programs; a scrolled-back view stays on its
// lines while output arrives; Ctrl+Shift+W closes the tab when the owner allows it; and
// program output can open only web links, ring the bell and nothing else.
//
// Output is read and fed to the screen on the pseudo-terminal's reader thread, in large
// chunks, also while the tab is hidden; the screen is shared under a lock, which the GUI
// thread holds only to use the screen or to copy the rows it paints, never while painting.
// The GUI thread hears of new output once per turn of its event loop and paints at most 60
// times a second; bell, title and folder reports reach it queued, in order. The widget
// takes every key but the application's reserved chords. GUI thread only.
class ProjectTerminalView : public QWidget {
    Q_OBJECT

public:
    explicit ProjectTerminalView(QWidget *parent = nullptr);
    ~ProjectTerminalView() override;

    // Called for Ctrl+Shift+W; answers whether it closed the tab.
    std::function<bool()> closeTab;

    void setProcessDelegate(TerminalProcessDelegate *delegate);
    TerminalProcessDelegate *processDelegate() const { return m_delegate; }

    // Starts the child: argv[0] `processName`, then `arguments`; `environment` holds
    // "NAME=value" entries. False when no pseudo-terminal could be had.
    bool startProcess(const QString &executable, const QStringList &arguments, const QStringList &environment,
        const QString &processName, const QString &workingDirectory);
    // Ends the child (SIGHUP, SIGKILL two seconds later when needed); it is always reaped.
    void terminateProcess();
    bool isProcessRunning() const;
    qint64 processId() const;

    // Sends text (UTF-8) or bytes to the program as they are.
    void send(const QString &text);
    void send(const QByteArray &bytes);
    // Sends a command line once the program has settled after its start: when its first
    // output was followed by a short quiet moment, or a second after the start at the
    // latest; at once later on. A shell shows a line typed before its line editor took the
    // terminal twice: echoed by the terminal, then again after the prompt.
    void sendWhenSettled(const QByteArray &bytes);
    // Whether the program asked for bracketed pastes (xterm mode 2004).
    bool isBracketedPasteMode() const;
    // Whether a program other than the login shell holds the terminal.
    bool isRunningProgram() const;
    // The shell the view types paths for.
    void setShellDialect(LoginShell::Dialect dialect) { m_dialect = dialect; }

    // Pasting: files win over text, text over a picture (Ctrl+Shift+V, Shift+Insert).
    void paste();
    // Types files' paths or a saved picture's path; false when the data holds neither (or
    // holds text and `preferText`). A picture that can't be saved beeps and counts as handled.
    bool pasteFilesOrImage(const QMimeData *data, bool preferText);
    // The wheel's part of a line not yet sent, with its sign.
    double pendingLines() const { return m_pendingLines; }
    // Lines the view is scrolled back from the bottom.
    int scrollOffset() const { return m_scrollOffset; }
    void scrollBy(int lines);
    // The selected text, or empty.
    QString selectedText() const;
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    // Runs `use` with the screen while the reader thread is kept out (and the view has
    // followed the output read so far); its result.
    template<typename Use> decltype(auto) withSurface(Use &&use)
    {
        const auto lock = lockSurface();
        return use(*m_surface);
    }
    // The screen without the lock: only where no program runs (or inside withSurface).
    TerminalSurface &surface() { return *m_surface; }
    // How many times the view painted itself (for the frame-rate check of the benchmarks).
    qint64 paintCount() const { return m_paintCount; }

    // The theme of every terminal view; setting it notifies them all when it changes.
    static TerminalTheme theme();
    static void setTheme(TerminalTheme theme);
    // The process-wide notifier the views listen to ("QuorvelTerminalThemeChanged").
    static TerminalThemeNotifier *themeNotifier();
    static const char *const themeChangedName;

    // The font a theme uses: the theme's family at 12 pixels, or the system's monospaced
    // font at 12 pixels; each made once.
    static QFont fontFor(TerminalTheme theme);

signals:
    void processFinished();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class OutputGuard;
    struct Position {
        qint64 line = 0; // absolute: the surface's line number plus linesPushed()
        int column = 0;
        friend bool operator==(const Position &, const Position &) = default;
    };
    // What one paint draws, copied from the screen under the lock.
    struct Frame {
        std::vector<std::vector<TerminalCell>> lines;
        qint64 topLine = 0; // absolute
        int cursorRow = 0;
        int cursorColumn = 0;
        bool cursorVisible = true;
        int cursorShape = 1;
        bool reverseScreen = false;
    };

    // The lock on the screen for the GUI thread, which the reader lets go first.
    std::unique_lock<std::mutex> guiLock() const;
    // The lock on the screen, after the view followed the output read since it last looked:
    // a scrolled-back view keeps its lines, and the scroll range follows the scrollback.
    std::unique_lock<std::mutex> lockSurface();
    // Whether lines were pushed or taken back since the view last looked. Lock held.
    bool followOutput();
    void takeFrame();
    void applyTheme();
    // On the reader thread: feeds the screen and tells the GUI thread once.
    void output(const char *data, qsizetype size);
    // On the GUI thread, after output was fed.
    void outputArrived();
    void settle();
    void scheduleRepaint();
    void typeText(const QString &text);
    void updateGeometryOfGrid();
    void updateScrollBar();
    Position positionAt(const QPointF &point) const;
    QPoint cellAt(const QPointF &point) const;
    void selectWord(const Position &position);
    void selectLine(const Position &position);
    void finishSelection();
    bool isSelected(qint64 line, int column) const;
    void copySelection();
    void pasteText(const QString &text);
    void openLinkAt(const QPointF &point);
    QColor colorOf(TerminalColor color, bool foreground) const;
    bool sendMouse(QMouseEvent *event, bool pressed, bool moved);
    qint64 absoluteTopLine() const;

    // The screen, shared with the reader thread under m_surfaceLock; the process (and its
    // reader) goes first.
    mutable std::mutex m_surfaceLock;
    std::unique_ptr<TerminalSurface> m_surface;
    std::unique_ptr<PtyProcess> m_process;
    // Set by the reader when it posted outputArrived(), cleared by the GUI thread.
    std::atomic<bool> m_outputPosted = false;
    // Set by the reader when fed output changed the screen or pushed lines.
    std::atomic<bool> m_outputChanged = false;
    // How many GUI-thread calls wait for the lock.
    mutable std::atomic<int> m_guiWaiting = 0;
    std::atomic<bool> m_bellPosted = false;
    std::atomic<qint64> m_bytesSincePaint = 0;
    // What the GUI thread last saw of the screen (kept under the lock, read without it).
    qint64 m_linesPushedSeen = 0;
    int m_scrollbackSeen = 0;
    bool m_altScreenSeen = false;
    int m_rows = 24;
    int m_columns = 80;
    Frame m_frame;
    std::unique_ptr<OutputGuard> m_outputGuard;
    QPointer<TerminalProcessDelegate> m_delegate;
    QScrollBar *m_scrollBar = nullptr;
    QTimer *m_paintTimer = nullptr;
    // From the start of the process until it settled: input held until then.
    QTimer *m_settleTimer = nullptr;
    QElapsedTimer m_sinceStart;
    bool m_settled = true;
    QByteArray m_heldInput;
    LoginShell::Dialect m_dialect = LoginShell::Dialect::ansiC;
    double m_pendingLines = 0;
    int m_scrollOffset = 0;
    double m_cellWidth = 8;
    double m_cellHeight = 16;
    double m_ascent = 12;
    TerminalLineMetrics m_lineMetrics;
    QFont m_font;
    QFont m_boldFont;
    std::array<QColor, 16> m_palette;
    bool m_dirty = true;
    qint64 m_paintCount = 0;
    qint64 m_lastFrameBytes = 0;
    QString m_preedit;
    std::optional<Position> m_selectionAnchor;
    std::optional<Position> m_selectionEnd;
    bool m_selecting = false;
    int m_mouseButtonsHeld = 0;
    QElapsedTimer m_doubleClickTime;
};

} // namespace quorvel
