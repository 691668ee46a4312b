// A terminal fed hostile program output, with resizes between the chunks: no crash, no
// hang, and every line of the screen and the scrollback stays readable at the screen's size.
// Without resizes, the chunks show the same as the whole output read at once, and so does
// the output cut in two at any offset (every offset of a short output, a sample of a long
// one's): cells, cursor, modes, title, folder and answers alike.
// Input: the screen's rows and columns (a byte each), then a plan up to a NUL (per chunk: its
// length, then whether to resize and to what), then the output; what the plan does not
// cover is fed at once.
// An input whose first byte is 0xFF is compared with libvterm instead: rows and columns (a
// byte each), then choice bytes that build output from the grammar of sequences libvterm
// 0.1.4 gets right (tests/support/TerminalGrammar.h); the screen, fed whole and in reads
// the choice bytes cut, must show what libvterm's shows.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Terminal/TerminalSurface.h"

#include "../tests/support/TerminalGrammar.h"
#include "../tests/support/TerminalOracle.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Whether two terminals hold the same cells (characters, width and style), scrollback too.
bool haveSameCells(const quorvel::TerminalSurface &a, const quorvel::TerminalSurface &b)
{
    if (a.scrollbackSize() != b.scrollbackSize() || a.rows() != b.rows())
        return false;
    const auto sameCell = [](const quorvel::TerminalCell &x, const quorvel::TerminalCell &y) {
        return x.width == y.width && x.style == y.style && x.count == y.count
            && std::equal(x.characters, x.characters + x.count, y.characters);
    };
    std::vector<quorvel::TerminalCell> cellsA;
    std::vector<quorvel::TerminalCell> cellsB;
    for (int line = -a.scrollbackSize(); line < a.rows(); ++line) {
        a.line(line, cellsA);
        b.line(line, cellsB);
        if (!std::equal(cellsA.begin(), cellsA.end(), cellsB.begin(), cellsB.end(), sameCell))
            return false;
    }
    return true;
}

// A terminal with everything it reports kept.
struct ReportingTerminal {
    ReportingTerminal(int rows, int columns)
        : surface(rows, columns, 200)
    {
        surface.setWriter([this](const QByteArray &bytes) { written += bytes; });
        surface.onTitle = [this](const QString &title) { titles << title; };
        surface.onDirectory = [this](const QString &folder) { folders << folder; };
    }
    quorvel::TerminalSurface surface;
    QByteArray written;
    QStringList titles;
    QStringList folders;
};

bool reportSame(const ReportingTerminal &a, const ReportingTerminal &b)
{
    const quorvel::TerminalSurface &x = a.surface;
    const quorvel::TerminalSurface &y = b.surface;
    return haveSameCells(x, y) && x.cursorRow() == y.cursorRow() && x.cursorColumn() == y.cursorColumn()
        && x.isCursorVisible() == y.isCursorVisible() && x.isAltScreen() == y.isAltScreen()
        && x.mouseMode() == y.mouseMode() && x.isBracketedPaste() == y.isBracketedPaste() && x.title() == y.title()
        && a.titles == b.titles && a.folders == b.folders && a.written == b.written;
}

// The output cut in two at every offset (a spread sample of them for long output) shows
// the same as the whole.
void checkCuts(int rows, int columns, const QByteArray &output)
{
    if (output.size() < 2)
        return;
    ReportingTerminal whole(rows, columns);
    whole.surface.feed(output);
    const qsizetype everyOffsetUpTo = 96;
    const qsizetype samples = 24;
    const qsizetype step = output.size() <= everyOffsetUpTo ? 1 : std::max<qsizetype>(1, output.size() / samples);
    // Sampled offsets start at a place the output chooses, so that runs reach them all.
    const qsizetype first = step == 1 ? 1 : 1 + static_cast<unsigned char>(output[0]) % step;
    for (qsizetype cut = first; cut < output.size(); cut += step) {
        ReportingTerminal pieces(rows, columns);
        pieces.surface.feed(output.left(cut));
        pieces.surface.feed(output.mid(cut));
        if (!reportSame(whole, pieces)) {
            std::fprintf(stderr, "the output cut at %lld of %lld shows differently\n", static_cast<long long>(cut),
                static_cast<long long>(output.size()));
            FUZZ_CHECK(false);
        }
    }
}

// Grammar output, fed whole to libvterm and to one surface and in reads to another.
int compareWithLibvterm(const uint8_t *data, size_t size)
{
    quorvel::fuzz::FuzzInput input(data, size);
    const int rows = int(input.number(40)) + 2;
    const int columns = int(input.number(120)) + 2;
    const QByteArray choices = input.rest();
    const QByteArray output = quorvel::test::TerminalGrammar::stream(choices, rows, columns);
    quorvel::test::TerminalOracle oracle(rows, columns);
    oracle.feed(output);
    ReportingTerminal whole(rows, columns);
    whole.surface.feed(output);
    // Reads as long as the choice bytes say, in turn.
    ReportingTerminal pieces(rows, columns);
    qsizetype position = 0;
    for (qsizetype i = 0; position < output.size(); ++i) {
        const qsizetype length
            = choices.isEmpty() ? output.size() : 1 + static_cast<unsigned char>(choices[i % choices.size()]) % 32;
        pieces.surface.feed(output.mid(position, length));
        position += length;
    }
    for (const ReportingTerminal *terminal : {&whole, &pieces}) {
        const QString report = quorvel::test::terminalDifferences(terminal->surface, oracle);
        if (!report.isEmpty()) {
            std::fprintf(stderr, "%s, %dx%d, differs from libvterm:\n%s",
                terminal == &whole ? "fed whole" : "fed in reads", rows, columns, report.toUtf8().constData());
            FUZZ_CHECK(false);
        }
    }
    return 0;
}

} // namespace

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0 && data[0] == 0xFF)
        return compareWithLibvterm(data + 1, size - 1);
    fuzz::FuzzInput input(data, size);
    const int rows = int(input.number(60)) + 1;
    const int columns = int(input.number(200)) + 1;
    TerminalSurface surface(rows, columns, 200);
    surface.setWriter([](const QByteArray &) {});
    const QByteArray choices = input.part();
    const QByteArray output = input.rest();
    fuzz::FuzzInput plan(reinterpret_cast<const uint8_t *>(choices.constData()), size_t(choices.size()));
    qsizetype position = 0;
    std::vector<TerminalCell> cells;
    bool resized = false;
    while (position < output.size()) {
        const qsizetype chunk = plan.atEnd() ? output.size() : qsizetype(plan.number(256)) + 1;
        surface.feed(output.mid(position, chunk));
        position += chunk;
        if (!plan.atEnd() && plan.number(4) == 0) {
            surface.resize(int(plan.number(60)) + 1, int(plan.number(200)) + 1);
            resized = true;
        }
    }
    FUZZ_CHECK(surface.scrollbackSize() <= 200);
    for (int line = -surface.scrollbackSize(); line < surface.rows(); ++line) {
        surface.line(line, cells);
        FUZZ_CHECK(line < 0 || int(cells.size()) == surface.columns());
    }
    (void)surface.text(-surface.scrollbackSize(), 0, surface.rows() - 1, surface.columns() - 1);
    if (!resized) {
        TerminalSurface whole(rows, columns, 200);
        whole.setWriter([](const QByteArray &) {});
        whole.feed(output);
        FUZZ_CHECK(haveSameCells(whole, surface));
        FUZZ_CHECK(whole.cursorRow() == surface.cursorRow() && whole.cursorColumn() == surface.cursorColumn());
    }
    checkCuts(rows, columns, output);
    return 0;
}
