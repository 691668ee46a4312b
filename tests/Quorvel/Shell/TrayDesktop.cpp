/*
 * Brings up a private X server and tray, then answers questions about a process's windows over one
 * Xlib connection. The constructor goes from server to connection to tray, and a failed step
 * leaves its reason in m_problem; the queries need the open connection, so callers check isReady()
 * first. windowsOf() feeds window(), trayIcon() and hasPopup(): it walks the window tree afresh on
 * each call and keeps the windows that carry the process's pid. Its flags then tell main windows,
 * docked icons and popups apart. focus() and close() send requests over the same connection, while
 * xdotool() runs a separate program.
 */
#include "TrayDesktop.h"

#include "support/EventLoopWait.h"

#include <optional>
#include <vector>

// Xlib last: its macros (None, Bool, Status …) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quorvel::test {

namespace {

// A window that goes while it is looked at is no reason to end the test.
int ignoreXErrors(Display *, XErrorEvent *)
{
    // Xlib's default handler would end the whole test program. With this one the failing call just
    // returns its error value, which the helpers turn into an empty or zero result.
    return 0;
}

// Collects all descendants depth first, each window before its own children. A window that
// vanished during the walk adds nothing below it.
std::vector<::Window> windowsBelow(Display *x, ::Window parent)
{
    std::vector<::Window> found;
    ::Window root = 0;
    ::Window ofParent = 0;
    ::Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x, parent, &root, &ofParent, &children, &count) == 0)
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        found.push_back(children[i]);
        const auto below = windowsBelow(x, children[i]);
        found.insert(found.end(), below.begin(), below.end());
    }
    // Xlib allocates the child list and the caller must free it; it is null when there are no
    // children.
    if (children)
        XFree(children);
    return found;
}

::Window parentOf(Display *x, ::Window window)
{
    ::Window root = 0;
    ::Window parent = 0;
    ::Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children)
        XFree(children);
    // The root window has no parent and gives 0, the same value as a failed query.
    return parent;
}

// Reads up to 1024 32-bit units, which is 4096 bytes, of a property. A missing property, or one of
// another type, gives an empty array. The bytes are copied before Xlib's buffer is freed.
QByteArray property(Display *x, ::Window window, const char *name, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QByteArray value;
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 1024, False, type, &actualType, &format, &count,
                           &after, &data)
            == Success
        && data) {
        // Xlib hands 32-bit items over as longs.
        const int itemSize = format == 32 ? int(sizeof(long)) : format / 8;
        value = QByteArray(reinterpret_cast<const char *>(data), qsizetype(count) * itemSize);
        XFree(data);
    }
    return value;
}

std::optional<qint64> pidOf(Display *x, ::Window window)
{
    const QByteArray value = property(x, window, "_NET_WM_PID", XA_CARDINAL);
    // One 32-bit item arrives as a whole long, 8 bytes where long has 64 bits, so anything shorter
    // means that no pid was set.
    if (value.size() < qsizetype(sizeof(long)))
        return std::nullopt;
    return qint64(*reinterpret_cast<const long *>(value.constData()));
}

struct Seen {
    ::Window window;
    bool topLevel;
    bool viewable;
    bool overrideRedirect;
};

std::vector<Seen> windowsOf(Display *x, qint64 pid)
{
    std::vector<Seen> found;
    const ::Window root = DefaultRootWindow(x);
    for (const ::Window window : windowsBelow(x, root)) {
        // A window without a pid gives an empty optional, which is unequal to any number, so it is
        // skipped as well.
        if (pidOf(x, window) != pid)
            continue;
        XWindowAttributes attributes {};
        if (XGetWindowAttributes(x, window, &attributes) == 0)
            continue;
        // Top level means a direct child of the root. That holds here because no window manager
        // puts frames around windows.
        found.push_back({window, parentOf(x, window) == root, attributes.map_state == IsViewable,
                         attributes.override_redirect != 0});
    }
    return found;
}

} // namespace

TrayDesktop::TrayDesktop()
{
    // The handler applies to the whole process, not just to this connection, and stays in place
    // after the object is gone.
    XSetErrorHandler(ignoreXErrors);
    // The server picks a free display number and writes it on its standard output.
    m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    QByteArray number;
    const bool started = waitUntil(
        [&] {
            m_server.waitForReadyRead(50);
            // The number may arrive in pieces, so it is gathered until the newline shows it is
            // complete: "99\n" becomes ":99". A server that has already ended stops the wait
            // early.
            number += m_server.readAllStandardOutput();
            return number.contains('\n') || m_server.state() == QProcess::NotRunning;
        },
        20000);
    if (!started || !number.contains('\n')) {
        m_problem = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        return;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    m_connection = XOpenDisplay(m_display.toLatin1().constData());
    if (!m_connection) {
        m_problem = QStringLiteral("cannot connect to ") + m_display;
        return;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    m_tray.setProcessEnvironment(environment);
    // Top right, beside the main window (1440 × 900 at the top left): without a window
    // manager the window that was shown last is on top.
    m_tray.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                                            "24", "--transparent", "false"});
    // A system tray announces itself by owning this selection, whose last digit is the screen
    // number. Icons can dock only once it has an owner.
    const Atom selection = XInternAtom(m_connection, "_NET_SYSTEM_TRAY_S0", False);
    if (!waitUntil([&] { return XGetSelectionOwner(m_connection, selection) != 0; }, 20000))
        m_problem = QStringLiteral("the tray did not start: ") + QString::fromLocal8Bit(m_tray.readAllStandardError());
}

TrayDesktop::~TrayDesktop()
{
    // The connection is closed before the server stops, since Xlib ends the program when a server
    // disappears under an open connection. The tray, a client too, is stopped before the server.
    if (m_connection)
        XCloseDisplay(m_connection);
    for (QProcess *process : {&m_tray, &m_server}) {
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished(5000);
    }
}

TrayDesktop::Window TrayDesktop::window(qint64 pid, const QString &title) const
{
    for (const Seen &seen : windowsOf(m_connection, pid)) {
        // Qt's window that leads the process's windows has the same title but is never shown.
        if (!seen.topLevel || !seen.viewable || seen.overrideRedirect)
            continue;
        const QByteArray name =
            property(m_connection, seen.window, "_NET_WM_NAME", XInternAtom(m_connection, "UTF8_STRING", False));
        if (QString::fromUtf8(name) == title)
            return seen.window;
    }
    return 0;
}

bool TrayDesktop::isShown(Window window) const
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes(m_connection, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

QRect TrayDesktop::geometry(Window window) const
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(m_connection, window, &attributes) == 0)
        return {};
    int x = 0;
    int y = 0;
    ::Window child = 0;
    // The window's own x and y are relative to its parent, so its corner is translated to the
    // root. An icon 4 pixels into a tray that starts at 1800 is at 1804.
    XTranslateCoordinates(m_connection, window, DefaultRootWindow(m_connection), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

QRect TrayDesktop::trayIcon(qint64 pid) const
{
    // The tray takes a docked icon's window in as a child of its own.
    for (const Seen &seen : windowsOf(m_connection, pid)) {
        if (!seen.topLevel && seen.viewable)
            return geometry(seen.window);
    }
    return {};
}

bool TrayDesktop::hasPopup(qint64 pid) const
{
    for (const Seen &seen : windowsOf(m_connection, pid)) {
        // Menus bypass the window manager through override-redirect, the flag that window() uses
        // to leave them out.
        if (seen.topLevel && seen.viewable && seen.overrideRedirect)
            return true;
    }
    return false;
}

void TrayDesktop::focus(Window window)
{
    XSetInputFocus(m_connection, window, RevertToParent, CurrentTime);
    // Waits until the server has handled the request, so keys sent afterwards by xdotool's
    // separate connection find the focus already moved.
    XSync(m_connection, False);
}

void TrayDesktop::close(Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(m_connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_connection, window, False, NoEventMask, &event);
    // This only makes sure the message has reached the server. The program closes its window later
    // or may refuse, so callers wait for the result.
    XSync(m_connection, False);
}

bool TrayDesktop::xdotool(const QStringList &arguments) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdotool"), arguments);
    // Not starting, taking over 10 seconds, crashing and a non-zero exit code all count as
    // failure.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace quorvel::test
