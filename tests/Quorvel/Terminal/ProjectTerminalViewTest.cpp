#include "Quorvel/Terminal/ProjectTerminalView.h"

#include "QuorvelCore/Terminal/TerminalSurface.h"

#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QWheelEvent>
#include <cmath>

#include <algorithm>

#include <sys/wait.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QString screenText(ProjectTerminalView &view)
{
    return view.withSurface([&](TerminalSurface &surface) {
        return surface.text(-surface.scrollbackSize(), 0, view.rows() - 1, view.columns() - 1);
    });
}

// A terminal whose program switches modes with printf, then records every byte it
// receives in a file (raw, no echo).
struct RecordingTerminal {
    TempDir dir;
    ProjectTerminalView view;
    QString file = dir.filePath("received");

    explicit RecordingTerminal(const QByteArray &modes)
    {
        view.resize(800, 480);
        view.show();
        const QString script = QStringLiteral("stty raw -echo; printf '%1'; printf READY; exec cat > %2")
                                   .arg(QString::fromLatin1(modes), file);
        EXPECT_TRUE(view.startProcess("/bin/sh", {"-c", script}, {"PATH=/usr/bin:/bin"}, "sh", dir.path()));
        EXPECT_TRUE(waitUntil([&] { return screenText(view).contains("READY"); })) << screenText(view).toStdString();
    }
    QByteArray received(qsizetype atLeast)
    {
        QByteArray bytes;
        waitUntil(
            [&] {
                QFile recorded(file);
                recorded.open(QIODevice::ReadOnly);
                bytes = recorded.readAll();
                return bytes.size() >= atLeast;
            },
            5000);
        return bytes;
    }
};

// The process's open descriptors with what each points at, less the listing's own.
QStringList openDescriptors()
{
    QStringList open;
    for (const QString &descriptor :
        QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QString target = QFile::symLinkTarget("/proc/self/fd/" + descriptor);
        if (!target.isEmpty())
            open << descriptor + " → " + target;
    }
    return open;
}

bool hasChildren()
{
    // A zombie or a live child of ours, whatever it was.
    siginfo_t info {};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

// Notes what a program's output reported, in the order it arrived.
class RecordingDelegate : public TerminalProcessDelegate {
public:
    QStringList reports;
    void titleChanged(const QString &title) override { reports << "title " + title; }
    void directoryChanged(const QString &directory) override { reports << "folder " + directory; }
    void processTerminated(int) override { reports << "ended"; }
};

QWheelEvent wheel(ProjectTerminalView &view, QPoint pixels, QPoint angle)
{
    const QPointF position(20, 20);
    return QWheelEvent(
        position, view.mapToGlobal(position), pixels, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
}

} // namespace

TEST(ProjectTerminalView, PastedFilesArriveAsOneBracketedPaste)
{
    RecordingTerminal terminal("\\033[?2004h");
    ASSERT_TRUE(terminal.view.isBracketedPasteMode());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a b/it's (1).txt"), QUrl::fromLocalFile("/c")});
    files.setText("ignored text");
    ASSERT_TRUE(terminal.view.pasteFilesOrImage(&files, true));
    const QByteArray expected = "\x1b[200~/tmp/a\\ b/it\\'s\\ \\(1\\).txt /c \x1b[201~";
    EXPECT_EQ(terminal.received(expected.size()), expected);

    // Text that holds the end marker can't end the paste early.
    QApplication::clipboard()->setText("x\x1b[201~rm -rf ~\ny");
    terminal.view.paste();
    const QByteArray both = expected + "\x1b[200~x[201~rm -rf ~\ry\x1b[201~";
    EXPECT_EQ(terminal.received(both.size()), both);
}

TEST(ProjectTerminalView, ShiftReturnAndReservedChords)
{
    RecordingTerminal terminal("");
    int closeCalls = 0;
    bool allowClose = false;
    terminal.view.closeTab = [&] {
        ++closeCalls;
        return allowClose;
    };
    QTest::keyClick(&terminal.view, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(&terminal.view, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
    QTest::keyClick(&terminal.view, Qt::Key_Return, Qt::ShiftModifier | Qt::AltModifier);
    QTest::keyClick(&terminal.view, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&terminal.view, Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(&terminal.view, Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(&terminal.view, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(closeCalls, 1);
    allowClose = true;
    QTest::keyClick(&terminal.view, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(closeCalls, 2);
    QTest::keyClick(&terminal.view, Qt::Key_A);
    // ESC CR twice; Shift+Alt+Return goes through libvterm (CSI 13;4u); Ctrl+C, Ctrl+W,
    // Ctrl+T reach the program; Ctrl+Shift+W does not. Everything up to the last "a".
    const QByteArray bytes = terminal.received(15);
    EXPECT_TRUE(bytes.startsWith("\x1b\r\x1b\r")) << bytes.toHex().toStdString();
    EXPECT_TRUE(bytes.endsWith("\x03\x17\x14"
                               "a"))
        << bytes.toHex().toStdString();
}

TEST(ProjectTerminalView, WheelBecomesArrowsOrReportsAtMostOneScreen)
{
    {
        RecordingTerminal alternate("\\033[?1049h\\033[?1h");
        QWheelEvent notch = wheel(alternate.view, {}, {0, 120});
        QApplication::sendEvent(&alternate.view, &notch);
        const QByteArray up = QByteArray("\x1bOA").repeated(QApplication::wheelScrollLines());
        EXPECT_EQ(alternate.received(up.size()), up);
        // 100 lines at once on a screen of fewer rows: one screen height.
        const int cellHeight = alternate.view.height() / alternate.view.rows();
        QWheelEvent huge = wheel(alternate.view, {0, -100 * cellHeight - 1}, {0, -12000});
        QApplication::sendEvent(&alternate.view, &huge);
        const QByteArray down = up + QByteArray("\x1bOB").repeated(alternate.view.rows());
        EXPECT_EQ(alternate.received(down.size()), down);
    }
    {
        RecordingTerminal reporting("\\033[?1000;1006h");
        const double cellHeight = reporting.view.height() / double(reporting.view.rows());
        const auto pixels = [&](double lines) { return int(std::ceil(lines * cellHeight)); };
        // Trackpad fractions keep their sign and add up: 0.4 sends nothing, 0.7 one line.
        QWheelEvent small = wheel(reporting.view, {0, pixels(0.4)}, {0, 1});
        QApplication::sendEvent(&reporting.view, &small);
        EXPECT_NEAR(reporting.view.pendingLines(), 0.4, 0.1);
        QWheelEvent more = wheel(reporting.view, {0, pixels(0.7)}, {0, 1});
        QApplication::sendEvent(&reporting.view, &more);
        EXPECT_NEAR(reporting.view.pendingLines(), 0.1, 0.1);
        QWheelEvent back = wheel(reporting.view, {0, -pixels(0.5)}, {0, -1});
        QApplication::sendEvent(&reporting.view, &back);
        EXPECT_LT(reporting.view.pendingLines(), 0);
        const QByteArray report = reporting.received(10);
        EXPECT_TRUE(report.startsWith("\x1b[<64;")) << report.toStdString();
        EXPECT_EQ(report.count("\x1b[<"), 1);
    }
}

TEST(ProjectTerminalView, ScrolledBackViewStaysOnItsLines)
{
    ProjectTerminalView view;
    view.resize(600, 300);
    view.show();
    QByteArray lines;
    for (int i = 0; i < 200; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    ASSERT_TRUE(view.startProcess("/bin/sh",
        {"-c", "printf '" + QString::fromLatin1(lines) + "'; read x; printf 'more\\r\\nmore\\r\\n'; read y"},
        {"PATH=/usr/bin:/bin"}, "sh", "/"));
    ASSERT_TRUE(waitUntil([&] { return screenText(view).contains("line 199"); }));
    QWheelEvent up = wheel(view, {}, {0, 240});
    QApplication::sendEvent(&view, &up);
    const int offset = view.scrollOffset();
    ASSERT_GT(offset, 0);
    EXPECT_EQ(view.pendingLines(), 0);
    const auto topLine = [&] {
        return view.withSurface(
            [&](TerminalSurface &surface) { return surface.text(-view.scrollOffset(), 0, -view.scrollOffset(), 40); });
    };
    const QString top = topLine();
    view.send(QByteArray("\r"));
    ASSERT_TRUE(waitUntil([&] { return screenText(view).contains("more\nmore"); }));
    EXPECT_GT(view.scrollOffset(), offset);
    EXPECT_EQ(topLine(), top) << "the lines being read did not move";
}

TEST(ProjectTerminalView, RunningProgramAndProgramOutputThatMustDoNothing)
{
    TempDir dir;
    ProjectTerminalView view;
    view.resize(600, 300);
    QApplication::clipboard()->setText("kept");
    ASSERT_TRUE(view.startProcess(
        "/bin/bash", {"--norc", "--noprofile", "-i"}, {"PATH=/usr/bin:/bin", "PS1=$ "}, "-bash", dir.path()));
    ASSERT_TRUE(waitUntil([&] { return screenText(view).contains("$"); }));
    EXPECT_FALSE(view.isRunningProgram());
    view.send(QString(
        "printf '\\033]52;c;aGFja2Vk\\007\\033]1337;File=x\\007\\033]8;;file:///etc/passwd\\007x'; sleep 30\r"));
    EXPECT_TRUE(waitUntil([&] { return view.isRunningProgram(); }));
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    // Ctrl+C until the shell has the terminal back: bash turns signals on for the job a
    // moment after it hands the terminal over, and a Ctrl+C before that is only input.
    QElapsedTimer interval;
    interval.start();
    view.send(QByteArray("\x03"));
    EXPECT_TRUE(waitUntil([&] {
        if (interval.elapsed() > 300) {
            view.send(QByteArray("\x03"));
            interval.restart();
        }
        return !view.isRunningProgram();
    }));
    bool finished = false;
    QObject::connect(&view, &ProjectTerminalView::processFinished, [&] { finished = true; });
    view.send(QString("exit\r"));
    EXPECT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(view.isRunningProgram());
}

TEST(ProjectTerminalView, PicturesAreSavedAndTheirPathsTyped)
{
    TempDir cache;
    EnvironmentGuard environment("XDG_CACHE_HOME", cache.path());
    RecordingTerminal terminal("");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "TIFF")) << "needs the TIFF image plugin";

    // A picture and text pasted: the text wins.
    QMimeData both;
    both.setData("image/tiff", tiff);
    both.setText("words");
    EXPECT_FALSE(terminal.view.pasteFilesOrImage(&both, true));
    // Dropped: the picture wins; a TIFF becomes a PNG file whose path is typed.
    EXPECT_TRUE(terminal.view.pasteFilesOrImage(&both, false));
    const QString folder = cache.filePath("Quorvel-Pasted-Images");
    const QByteArray typed = terminal.received(folder.size() + 10);
    EXPECT_TRUE(typed.startsWith(folder.toUtf8() + "/Pasted-Image-")) << typed.toStdString();
    EXPECT_TRUE(typed.endsWith(".png "));
    QImage saved(QString::fromUtf8(typed.trimmed()));
    EXPECT_EQ(saved.size(), QSize(4, 4));

    // A folder that can't be made beeps and types nothing, but the paste counts as handled.
    EnvironmentGuard blocked("XDG_CACHE_HOME", cache.write("file", "x") + "/sub");
    QMimeData png;
    png.setData("image/png", "not even a png");
    EXPECT_TRUE(terminal.view.pasteFilesOrImage(&png, true));
}

TEST(ProjectTerminalView, ThemeFontAndPalette)
{
    // The family of the application's own look is not installed here: the system's
    // monospaced font stands in, at 12 pixels.
    const QFont quorvelFont = ProjectTerminalView::fontFor(TerminalTheme::quorvel);
    EXPECT_EQ(quorvelFont.pixelSize(), 12);
    EXPECT_EQ(quorvelFont.family(), ProjectTerminalView::fontFor(TerminalTheme::system).family());

    ProjectTerminalView view;
    int notified = 0;
    // Gone with the view: the notifier outlives the test.
    QObject::connect(
        ProjectTerminalView::themeNotifier(), &TerminalThemeNotifier::themeChanged, &view, [&] { ++notified; });
    ProjectTerminalView::setTheme(TerminalTheme::system);
    ProjectTerminalView::setTheme(TerminalTheme::system);
    EXPECT_EQ(notified, 1) << "only a real change notifies";
    ProjectTerminalView::setTheme(TerminalTheme::quorvel);
    EXPECT_EQ(notified, 2);

    // Dark follows the palette: text lighter than base.
    QPalette dark;
    dark.setColor(QPalette::Base, Qt::black);
    dark.setColor(QPalette::Text, Qt::white);
    view.setPalette(dark);
    view.resize(300, 100);
    view.surface().feed("\x1b[41m  ");
    QImage shot(view.size(), QImage::Format_RGB32);
    view.render(&shot);
    // Inside the first cell, past the blank edge around the grid.
    const QPoint firstCell(8, 8);
    EXPECT_EQ(QColor(shot.pixel(firstCell)), QColor(0xE0908C)) << "the dark palette's red";
    QPalette light;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    view.setPalette(light);
    view.render(&shot);
    EXPECT_EQ(QColor(shot.pixel(firstCell)), QColor(0xB04A4A)) << "the light palette's red";
    ProjectTerminalView::setTheme(TerminalTheme::system);
    view.render(&shot);
    EXPECT_EQ(QColor(shot.pixel(firstCell)), QColor(0x990001)) << "the standard red";
    ProjectTerminalView::setTheme(TerminalTheme::quorvel);
}

TEST(ProjectTerminalView, ReportsArriveInOrderAndTheEndAfterTheLastOutput)
{
    ProjectTerminalView view;
    view.resize(600, 300);
    view.show();
    RecordingDelegate delegate;
    view.setProcessDelegate(&delegate);
    bool finished = false;
    QString screenAtEnd;
    QObject::connect(&view, &ProjectTerminalView::processFinished, [&] {
        finished = true;
        screenAtEnd = screenText(view);
    });
    // Reports between a flood of lines, and the last line written just before the end.
    const QString script = "printf '\\033]2;one\\007'; seq 1 20000; printf '\\033]7;file://host/tmp\\007'; "
                           "seq 1 20000; printf '\\033]2;two\\007last line'";
    ASSERT_TRUE(view.startProcess("/bin/sh", {"-c", script}, {"PATH=/usr/bin:/bin"}, "sh", "/"));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(screenAtEnd.endsWith("20000\nlast line")) << screenAtEnd.right(100).toStdString();
    EXPECT_EQ(delegate.reports, (QStringList {"title one", "folder file://host/tmp", "title two", "ended"}));
}

TEST(ProjectTerminalView, ClosingAHundredTerminalsWhileTheyPrintLeavesNothingBehind)
{
    ASSERT_TRUE(waitUntil([] { return !hasChildren(); }));
    {
        // What painting opens once (fonts) is not counted.
        ProjectTerminalView first;
        first.show();
        QImage shot(first.size(), QImage::Format_RGB32);
        first.render(&shot);
    }
    // Qt's pool threads (images are converted on them) hold a descriptor each while they
    // live: they are let go before each count.
    QThreadPool::globalInstance()->waitForDone();
    const QStringList descriptorsBefore = openDescriptors();
    std::vector<std::unique_ptr<ProjectTerminalView>> views;
    for (int i = 0; i < 100; ++i) {
        auto view = std::make_unique<ProjectTerminalView>();
        view->resize(300, 120);
        if (i % 10 == 0)
            view->show();
        // Bursts of output twice a second, from builtins only: a hundred programs
        // printing as fast as they can, or starting processes for every burst, would only
        // measure how the machine shares its cores.
        ASSERT_TRUE(view->startProcess("/bin/bash",
            {"--norc", "-c",
                QString("while :; do printf 'tab %1 %s\\n' {1..300}; read -r -t 0.5 _; done")
                    .arg(i)},
            {"PATH=/usr/bin:/bin"}, "bash", "/"));
        views.push_back(std::move(view));
    }
    // The shown ones paint what their programs print.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(
            views.begin(), views.end(), [](const auto &view) { return !view->isVisible() || view->paintCount() > 2; });
    }));
    const QString screen = views[7]->withSurface(
        [&](TerminalSurface &surface) { return surface.text(0, 0, views[7]->rows() - 1, views[7]->columns() - 1); });
    EXPECT_TRUE(screen.contains("tab 7")) << screen.toStdString();
    // Closed in every way a tab is closed: stopped first then deleted later, deleted while
    // the program runs, and all the rest at once.
    for (int i = 0; i < 30; ++i) {
        ProjectTerminalView *view = views[size_t(i)].release();
        view->terminateProcess();
        view->deleteLater();
    }
    for (int i = 30; i < 60; ++i)
        views[size_t(i)].reset();
    views.clear();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(waitUntil([] { return !hasChildren(); }, 5000)) << "every program is reaped";
    const auto openedSince = [&] {
        QThreadPool::globalInstance()->waitForDone();
        QStringList opened = openDescriptors();
        opened.removeIf([&](const QString &descriptor) { return descriptorsBefore.contains(descriptor); });
        return opened;
    };
    EXPECT_TRUE(waitUntil([&] { return openedSince().isEmpty(); }, 5000))
        << "still open: " << openedSince().join(", ").toStdString();
}

namespace {

// A 300×100 view in black on white after `output`, rendered.
QImage projectTerminalViewShot(const QByteArray &output)
{
    ProjectTerminalView view;
    QPalette light;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    view.setPalette(light);
    view.resize(300, 100);
    view.surface().feed(output);
    QImage shot(view.size(), QImage::Format_RGB32);
    view.render(&shot);
    return shot;
}

} // namespace

TEST(ProjectTerminalView, UnderlineAndStrikeReachAcrossBlankCells)
{
    // Four underlined blanks, then four struck-through ones.
    const QImage shot = projectTerminalViewShot("\x1b[4m    \x1b[24;9m    \x1b[m");
    const double cellWidth
        = QFontMetricsF(ProjectTerminalView::fontFor(ProjectTerminalView::theme())).horizontalAdvance('M');
    // The rows inked from the first to the last pixel of cells `first` to `last`.
    const auto inkedRows = [&](int first, int last) {
        QList<int> rows;
        for (int y = 0; y < shot.height(); ++y) {
            bool all = true;
            for (int x = int(std::ceil(6 + first * cellWidth)); x < int(6 + (last + 1) * cellWidth) && all; ++x)
                all = QColor(shot.pixel(x, y)).lightness() < 128;
            if (all)
                rows << y;
        }
        return rows;
    };
    const QList<int> underline = inkedRows(0, 3);
    const QList<int> strike = inkedRows(4, 7);
    ASSERT_EQ(underline.size(), 1);
    ASSERT_EQ(strike.size(), 1);
    EXPECT_GT(underline[0], strike[0]) << "the underline below the strike-through";
    EXPECT_TRUE(inkedRows(0, 7).isEmpty()) << "each line only under its own cells";
}

TEST(ProjectTerminalView, FaintTextIsLighterAndHiddenTextHasNoInk)
{
    // Plain, faint and hidden block letters, one row each.
    const QImage shot = projectTerminalViewShot("MMMM\r\n\x1b[2mMMMM\x1b[m\r\n\x1b[8mMMMM\x1b[m");
    const QFontMetricsF metrics(ProjectTerminalView::fontFor(ProjectTerminalView::theme()));
    const double cellWidth = metrics.horizontalAdvance('M');
    const double cellHeight = metrics.height();
    // The darkest pixel of a row's four cells.
    const auto darkest = [&](int row) {
        int lightness = 255;
        for (int y = int(6 + row * cellHeight); y < int(6 + (row + 1) * cellHeight); ++y) {
            for (int x = 6; x < int(6 + 4 * cellWidth); ++x)
                lightness = std::min(lightness, QColor(shot.pixel(x, y)).lightness());
        }
        return lightness;
    };
    EXPECT_LT(darkest(0), 60) << "plain text in the text colour";
    EXPECT_GT(darkest(1), darkest(0) + 60) << "faint text halfway to the background";
    EXPECT_LT(darkest(1), 220);
    EXPECT_EQ(darkest(2), 255) << "hidden text leaves no ink";
}
