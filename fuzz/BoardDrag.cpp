// The Board's drag record: any text either is a record or is not; a text of 2,000 UTF-8
// bytes or more never is; a record read writes a text that reads back as the same record
// (when that text is under the limit), and a record made from any section and task text
// does the same.
//
// Input: one choice byte, then a text. Choice 0: the text is read as a dropped text. Else
// the text is "<section>\0<task>", made into a record, written and read back.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Board/BoardDrag.h"

#include <QUuid>

using namespace quorvel;

namespace {

void checkWritesBack(const BoardDrag &drag)
{
    const QString written = drag.dragText();
    FUZZ_CHECK(!written.isEmpty());
    const std::optional<BoardDrag> again = BoardDrag::fromDragText(written);
    if (written.toUtf8().size() < BoardDrag::maxTextBytes)
        FUZZ_CHECK(again == drag);
    else
        FUZZ_CHECK(!again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    if (input.byte() % 2 == 0) {
        const QByteArray bytes = input.rest();
        const std::optional<BoardDrag> drag = BoardDrag::fromDragText(bytes);
        // The text form of the same bytes gives the same answer, decoded or not.
        const QString text = QString::fromUtf8(bytes);
        if (text.toUtf8() == bytes)
            FUZZ_CHECK(BoardDrag::fromDragText(text) == drag);
        if (!drag)
            return 0;
        FUZZ_CHECK(bytes.size() < BoardDrag::maxTextBytes);
        checkWritesBack(*drag);
        return 0;
    }
    const QString section = input.textPart();
    const QString task = input.textRest();
    checkWritesBack(BoardDrag {QUuid::fromString(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), section, task});
    return 0;
}
