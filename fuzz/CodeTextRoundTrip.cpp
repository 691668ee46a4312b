// Any file text in the code editor reads back exactly: loaded whole or in pieces cut at its
// breaks, it gives the same text; a unit typed at any position lands at the exact offset of
// that position and nowhere else; undo gives the text back. The diff and token colours of
// the text name every block of the editor's document and stay inside each block.
// Input: two choice bytes (where to type, how long the tokens are), then the file's bytes
// (decoded as the file pane does: valid UTF-8 exactly, anything else repaired).
#include "support/FuzzTarget.h"

#include "Quorvel/Code/CodeTextSpans.h"
#include "Quorvel/Code/ExactText.h"
#include "QuorvelShared/Foundation/FileRead.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace {

QPlainTextEdit &codeTextEditor()
{
    static int argc = 1;
    static char name[] = "fuzz-CodeTextRoundTrip";
    static char *argv[] = {name, nullptr};
    static QApplication *application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(application);
    static auto *editor = new QPlainTextEdit;
    return *editor;
}

bool spansFitBlocks(const quorvel::CodeTextSpans &spans, const QTextDocument &document)
{
    if (spans.blockCount() != document.blockCount())
        return false;
    int number = 0;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next(), ++number) {
        for (const quorvel::CodeSpan &span : spans.of(number)) {
            if (span.start < 0 || span.length <= 0 || span.start + span.length > block.length() - 1)
                return false;
        }
    }
    return true;
}

} // namespace

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t typeAt = data[0];
    const int tokenLength = 1 + data[1] % 16;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const QString text = isValidUtf8(bytes) ? decodeUtf8Repairing(bytes, false) : decodeUtf8Repairing(bytes);

    QPlainTextEdit &editor = codeTextEditor();
    QTextDocument &document = *editor.document();
    const ExactText::Break mainBreak = ExactText::mainBreak(text);
    const bool hasOtherBreaks = ExactText::load(editor, text, mainBreak);
    FUZZ_CHECK(ExactText::read(document, mainBreak, hasOtherBreaks) == text);

    // Each block's text sits at its position's exact offset.
    const QList<qsizetype> crlfs = ExactText::crlfOffsets(text);
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        const qsizetype offset = ExactText::toOffset(crlfs, block.position());
        FUZZ_CHECK(ExactText::toPosition(crlfs, offset) == block.position());
        FUZZ_CHECK(QStringView(text).sliced(offset).startsWith(block.text()));
    }

    FUZZ_CHECK(spansFitBlocks(CodeTextSpans::forDiff(text), document));
    QList<SyntaxToken> tokens;
    for (qsizetype start = 0; start + tokenLength <= text.size() + 2; start += tokenLength + 1)
        tokens.append({SyntaxToken::Kind(start % 6), start, start + tokenLength});
    FUZZ_CHECK(spansFitBlocks(CodeTextSpans::fromTokens(text, tokens), document));

    // In pieces, as a long text goes in: the same blocks and the same text.
    const int blocks = document.blockCount();
    const qsizetype firstCut = ExactText::breakAfter(text, typeAt % 64);
    bool piecesHaveOtherBreaks = ExactText::load(editor, text.left(firstCut), mainBreak);
    for (qsizetype from = firstCut; from < text.size();) {
        const qsizetype to = ExactText::breakAfter(text, from + tokenLength);
        FUZZ_CHECK(to > from);
        piecesHaveOtherBreaks |= ExactText::append(document, QStringView(text).sliced(from, to - from), mainBreak);
        from = to;
    }
    FUZZ_CHECK(document.blockCount() == blocks);
    FUZZ_CHECK(piecesHaveOtherBreaks == hasOtherBreaks);
    FUZZ_CHECK(ExactText::read(document, mainBreak, hasOtherBreaks) == text);
    FUZZ_CHECK(!document.isUndoAvailable());

    const int position = int(qint64(typeAt) * (document.characterCount() - 1) / 255);
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    cursor.insertText(QStringLiteral("X"));
    QString expected = text;
    expected.insert(ExactText::toOffset(crlfs, position), u'X');
    FUZZ_CHECK(ExactText::read(document, mainBreak, hasOtherBreaks) == expected);
    document.undo();
    FUZZ_CHECK(ExactText::read(document, mainBreak, hasOtherBreaks) == text);
    return 0;
}
