// A terminal fed hostile program output, with resizes between the chunks: no crash, no
// hang, and every line of the screen and the scrollback stays readable at the screen's size.
// Input: the screen's rows and columns (a byte each), then a plan up to a NUL (per chunk: its
// length, then whether to resize and to what), then the output; what the plan does not
// cover is fed at once.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Terminal/TerminalSurface.h"

#include <vector>

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    TerminalSurface surface(int(input.number(60)) + 1, int(input.number(200)) + 1, 200);
    surface.setWriter([](const QByteArray &) {});
    const QByteArray choices = input.part();
    const QByteArray output = input.rest();
    fuzz::FuzzInput plan(reinterpret_cast<const uint8_t *>(choices.constData()), size_t(choices.size()));
    qsizetype position = 0;
    std::vector<TerminalCell> cells;
    while (position < output.size()) {
        const qsizetype chunk = plan.atEnd() ? output.size() : qsizetype(plan.number(256)) + 1;
        surface.feed(output.mid(position, chunk));
        position += chunk;
        if (!plan.atEnd() && plan.number(4) == 0)
            surface.resize(int(plan.number(60)) + 1, int(plan.number(200)) + 1);
    }
    FUZZ_CHECK(surface.scrollbackSize() <= 200);
    for (int line = -surface.scrollbackSize(); line < surface.rows(); ++line) {
        surface.line(line, cells);
        FUZZ_CHECK(line < 0 || int(cells.size()) == surface.columns());
    }
    (void)surface.text(-surface.scrollbackSize(), 0, surface.rows() - 1, surface.columns() - 1);
    return 0;
}
