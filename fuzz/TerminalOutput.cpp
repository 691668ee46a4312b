// A terminal fed hostile program output, with resizes between the chunks: no crash, no
// hang, and every line of the screen and the scrollback stays readable at the screen's size.
// Without resizes, the chunks show the same as the whole output read at once.
// Input: the screen's rows and columns (a byte each), then a plan up to a NUL (per chunk: its
// length, then whether to resize and to what), then the output; what the plan does not
// cover is fed at once.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Terminal/TerminalSurface.h"

#include <algorithm>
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

} // namespace

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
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
    return 0;
}
