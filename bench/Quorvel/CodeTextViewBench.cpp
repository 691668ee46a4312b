// The code editor's costs on an X server: a 50,000-line 2 MB file and a 5 MB diff to their
// first painted screen, a 5 MB file to the end of the viewport's first paint event and until
// all of it is in, a key typed in the middle of the long file to its painted frame
// (wrapping on and off, with an edit callback that keeps a draft as the file pane does), the
// GUI thread's share of a typing pause in a 600,000-unit file, and resident memory over
// 1,000 keystrokes.
#include "ResidentMemory.h"

#include "Quorvel/Code/CodeTextView.h"
#include "QuorvelCore/Code/SyntaxHighlighter.h"

#include "support/ManualDebounceTimer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include <unistd.h>

using namespace quorvel;

namespace {

using bench::residentBytes;

// C-like source of the given line count, about 40 bytes a line.
QString codeText(int lines)
{
    QString text;
    text.reserve(lines * 42);
    for (int i = 0; i < lines; ++i) {
        switch (i % 4) {
        case 0:
            text += QStringLiteral("int value%1 = compute(%1, \"name\", \"label\");\n").arg(i);
            break;
        case 1:
            text += QStringLiteral("    if (value%1 > 10) return 7; // check\n").arg(i);
            break;
        case 2:
            text += QStringLiteral("    total += value%1 * factor; /* sum */\n").arg(i);
            break;
        default:
            text += QStringLiteral("} // end of block\n");
            break;
        }
    }
    return text;
}

// A unified diff of about `bytes` bytes: files of hunks with context, removed and added lines.
QString diffText(qsizetype bytes)
{
    QString text;
    text.reserve(bytes + 200);
    for (int file = 0; text.size() < bytes; ++file) {
        text += QStringLiteral("diff --git a/src/file%1.c b/src/file%1.c\nindex 1234567..89abcde 100644\n"
                               "--- a/src/file%1.c\n+++ b/src/file%1.c\n")
                    .arg(file);
        for (int hunk = 0; hunk < 20; ++hunk) {
            text += QStringLiteral("@@ -%1,7 +%1,7 @@ int function%2(void)\n").arg(hunk * 40 + 1).arg(hunk);
            text += QStringLiteral(" int a = 1;\n int b = 2;\n-int c = a + b; -- old\n+int c = a * b; -- new\n"
                                   " return c;\n");
        }
    }
    return text;
}

// Tokens like a highlighter's for the generated source (keywords, strings, numbers,
// comments), where the real highlighter gives none.
QList<SyntaxToken> benchTokens(CodeLanguage language, const QString &text)
{
    QList<SyntaxToken> tokens = SyntaxHighlighter(language).tokens(text);
    if (!tokens.isEmpty() || text.size() > SyntaxHighlighter::maxLength)
        return tokens;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'/' && i + 1 < text.size() && text[i + 1] == u'/') {
            const qsizetype end = text.indexOf(u'\n', i);
            tokens.append({SyntaxToken::Kind::comment, i, end < 0 ? text.size() : end});
            i = end < 0 ? text.size() : end;
        } else if (c == u'"') {
            const qsizetype end = text.indexOf(u'"', i + 1);
            tokens.append({SyntaxToken::Kind::string, i, end < 0 ? text.size() : end + 1});
            i = end < 0 ? text.size() : end + 1;
        } else if (c.isLetter()) {
            qsizetype end = i;
            while (end < text.size() && text[end].isLetterOrNumber())
                ++end;
            const QStringView word(text.constData() + i, end - i);
            if (word == u"int" || word == u"if" || word == u"return")
                tokens.append({SyntaxToken::Kind::keyword, i, end});
            i = end;
        } else if (c.isDigit()) {
            qsizetype end = i;
            while (end < text.size() && text[end].isDigit())
                ++end;
            tokens.append({SyntaxToken::Kind::number, i, end});
            i = end;
        } else {
            ++i;
        }
    }
    return tokens;
}

double threadCpuSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A shown view of the size of a file pane, ready on the X server.
struct ShownView {
    CodeTextView view;
    QString draft;
    QString disk;

    ShownView()
    {
        view.resize(1000, 800);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qWarning("the view was never exposed");
        view.setTokenizer(benchTokens);
    }

    CodeTextView::Content content(const QString &text, CodeTextView::Style style, bool wraps = true)
    {
        disk = text;
        CodeTextView::Content content;
        content.text = text;
        content.style = style;
        if (!style.isDiff()) {
            content.documentID = QStringLiteral("/project/src/main.c");
            // As the file pane does: the draft is the edited text while it differs from disk.
            content.onEdit = [this](const QString &edited) { draft = edited == disk ? QString() : edited; };
        }
        content.wrapsLines = wraps;
        return content;
    }

    void paint() { view.textEdit()->viewport()->repaint(); }
};

void BM_CodeTextViewOpenLongFile(benchmark::State &state)
{
    const QString text = codeText(50'000);
    state.counters["megabytes"] = double(text.toUtf8().size()) / 1e6;
    for (auto _ : state) {
        ShownView shown;
        QElapsedTimer timer;
        timer.start();
        shown.view.setContent(shown.content(text, CodeTextView::Style::code(CodeLanguage::cFamily)));
        shown.paint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_CodeTextViewOpenLongFile)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_CodeTextViewOpenDiff(benchmark::State &state)
{
    const QString text = diffText(5'000'000);
    for (auto _ : state) {
        ShownView shown;
        QElapsedTimer timer;
        timer.start();
        shown.view.setContent(shown.content(text, CodeTextView::Style::diff()));
        shown.paint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_CodeTextViewOpenDiff)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Ends the clock when the viewport's first paint event has been painted: the filter paints
// the event itself, so that no other event of the same turn counts.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *viewport)
        : m_viewport(viewport)
    {
        viewport->installEventFilter(this);
    }
    void start() { m_timer.start(); }
    // The seconds from start() to the end of the first paint, waiting for it.
    double wait()
    {
        while (m_seconds < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return m_seconds;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_viewport || event->type() != QEvent::Paint || m_seconds >= 0 || !m_timer.isValid())
            return false;
        m_viewport->removeEventFilter(this);
        static_cast<QObject *>(m_viewport)->event(event);
        m_seconds = double(m_timer.nsecsElapsed()) / 1e9;
        return true;
    }

private:
    QWidget *m_viewport;
    QElapsedTimer m_timer;
    double m_seconds = -1;
};

// A 5 MB file, and one just under the highlighter's cap, which is coloured before it shows.
void BM_CodeTextViewOpenToFirstPaint(benchmark::State &state)
{
    QString text = codeText(125'000);
    if (state.range(0) != 0)
        text.truncate(SyntaxHighlighter::maxLength);
    state.counters["megabytes"] = double(text.toUtf8().size()) / 1e6;
    for (auto _ : state) {
        ShownView shown;
        QCoreApplication::processEvents();
        FirstPaint paint(shown.view.textEdit()->viewport());
        paint.start();
        shown.view.setContent(shown.content(text, CodeTextView::Style::code(CodeLanguage::cFamily)));
        state.SetIterationTime(paint.wait());
    }
}
BENCHMARK(BM_CodeTextViewOpenToFirstPaint)
    ->ArgName("underCap")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The same file until all of it is in the editor, the event loop turning meanwhile, or put in
// at once as a key does; the longest turn is how long the view stops answering while it loads.
void BM_CodeTextViewLoadFiveMegabytesWhole(benchmark::State &state)
{
    const bool atOnce = state.range(0) != 0;
    const QString text = codeText(125'000);
    double longestTurn = 0;
    for (auto _ : state) {
        ShownView shown;
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        shown.view.setContent(shown.content(text, CodeTextView::Style::code(CodeLanguage::cFamily)));
        if (atOnce)
            shown.view.finishLoading();
        while (shown.view.isLoading()) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            longestTurn = std::max(longestTurn, double(turn.nsecsElapsed()) / 1e6);
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["longestTurnMs"] = longestTurn;
}
BENCHMARK(BM_CodeTextViewLoadFiveMegabytesWhole)
    ->ArgName("atOnce")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// A key typed in the middle of the long file until its frame is painted; the pause runs as
// in use, whenever typing stops for 0.15 s.
void BM_CodeTextViewTypeInMiddle(benchmark::State &state)
{
    const bool wraps = state.range(0) != 0;
    ShownView shown;
    shown.view.setContent(shown.content(codeText(50'000), CodeTextView::Style::code(CodeLanguage::cFamily), wraps));
    shown.view.finishLoading();
    QPlainTextEdit *edit = shown.view.textEdit();
    QTextCursor cursor(edit->document()->findBlockByNumber(25'000));
    cursor.movePosition(QTextCursor::EndOfBlock);
    edit->setTextCursor(cursor);
    edit->centerCursor();
    edit->setFocus();
    QCoreApplication::processEvents();
    shown.paint();

    std::vector<double> keys;
    const QList<Qt::Key> typed {Qt::Key_A, Qt::Key_B, Qt::Key_Space, Qt::Key_Backspace};
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(edit, typed[qsizetype(keys.size()) % typed.size()]);
        // The frame the key caused: Qt paints what the key marked dirty.
        QCoreApplication::processEvents();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        keys.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    std::sort(keys.begin(), keys.end());
    state.counters["p50Ms"] = keys[keys.size() / 2] * 1e3;
    state.counters["p99Ms"] = keys[std::min(keys.size() - 1, keys.size() * 99 / 100)] * 1e3;
    state.counters["maxMs"] = keys.back() * 1e3;
}
BENCHMARK(BM_CodeTextViewTypeInMiddle)
    ->ArgName("wraps")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);

// The GUI thread's CPU time for one pause in a 600,000-unit file: the pause callback, the
// line numbers, starting the tokenising, then applying its colours to the blocks on screen
// and painting them. The tokenising itself runs on a worker.
void BM_CodeTextViewPauseGuiWork(benchmark::State &state)
{
    QString text = codeText(20'000);
    text.truncate(SyntaxHighlighter::maxLength);
    ShownView shown;
    auto timer = std::make_unique<test::ManualDebounceTimer>();
    test::ManualDebounceTimer *pause = timer.get();
    shown.view.setPauseTimer(std::move(timer));
    shown.view.setContent(shown.content(text, CodeTextView::Style::code(CodeLanguage::cFamily)));
    shown.view.finishLoading();
    QPlainTextEdit *edit = shown.view.textEdit();
    QTextCursor cursor(edit->document()->findBlockByNumber(7'000));
    edit->setTextCursor(cursor);
    edit->centerCursor();
    shown.paint();
    state.counters["units"] = double(text.size());

    int key = 0;
    for (auto _ : state) {
        QTest::keyClick(edit, key++ % 2 ? Qt::Key_Backspace : Qt::Key_X);
        shown.paint();
        QEventLoop loop;
        QObject::connect(&shown.view, &CodeTextView::recoloured, &loop, &QEventLoop::quit);
        const double before = threadCpuSeconds();
        pause->fire();
        loop.exec();
        shown.paint();
        state.SetIterationTime(threadCpuSeconds() - before);
    }
}
BENCHMARK(BM_CodeTextViewPauseGuiWork)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// Resident memory over 1,000 keystrokes in the long file, pausing now and then so that the
// colours come back.
void BM_CodeTextViewKeystrokeMemory(benchmark::State &state)
{
    ShownView shown;
    shown.view.setContent(shown.content(codeText(50'000), CodeTextView::Style::code(CodeLanguage::cFamily)));
    shown.view.finishLoading();
    QPlainTextEdit *edit = shown.view.textEdit();
    edit->setTextCursor(QTextCursor(edit->document()->findBlockByNumber(25'000)));
    edit->setFocus();
    const QList<Qt::Key> typed {Qt::Key_A, Qt::Key_B, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_C};
    auto typeKeys = [&](int count) {
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(edit, typed[i % typed.size()]);
            QCoreApplication::processEvents();
            if (i % 100 == 99)
                QTest::qWait(200);
        }
    };
    typeKeys(200);
    QThreadPool::globalInstance()->waitForDone();
    const qint64 before = residentBytes();
    for (auto _ : state) {
        for (int step = 1; step <= 4; ++step) {
            typeKeys(250);
            state.counters[QStringLiteral("residentGrowthKBAt%1").arg(step * 250).toStdString()]
                = double(residentBytes() - before) / 1024;
        }
    }
    state.counters["residentStartMB"] = double(before) / (1024 * 1024);
    state.counters["cores"] = double(::sysconf(_SC_NPROCESSORS_ONLN));
}
BENCHMARK(BM_CodeTextViewKeystrokeMemory)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
