#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QTextFormat>

class QPlainTextEdit;
class QTextBlock;
class QTextDocument;

namespace quorvel {

// The code editor's text, exact to the file's bytes. Qt's document ends a block at a line
// feed, a CRLF, a lone carriage return, U+2029, U+FDD0 and U+FDD1, and keeps none of them;
// the text's main break (its first LF, CRLF or CR; LF when none) is implied between blocks,
// and a block whose preceding break differs carries that break as a property of its block
// format, which edits, undo and redo keep. A split block copies its format (so the new
// line takes the break of the line it came from); pasted lines take the main break.
//
// Offsets of the exact text differ from document positions only by the second unit of each
// CRLF; `crlfOffsets` lists those breaks so that either can be turned into the other.
// Everything here is pure or works on the caller's document, on the GUI thread.
class ExactText {
public:
    enum class Break : quint8 { lineFeed, crlf, carriageReturn, paragraphSeparator, frameStart, frameEnd };

    ExactText() = delete;

    // The block format property that holds a block's preceding break, as its int value.
    static constexpr int breakProperty = QTextFormat::UserProperty + 0x2A0;

    static Break mainBreak(QStringView text);
    static QStringView breakText(Break lineBreak);
    // The length of the break that begins at `index` (2 for a CRLF), or 0 when none does.
    static qsizetype breakLength(QStringView text, qsizetype index)
    {
        const char16_t unit = text[index].unicode();
        if (unit == u'\n' || unit == 0x2029 || unit == 0xFDD0 || unit == 0xFDD1)
            return 1;
        if (unit == u'\r')
            return index + 1 < text.size() && text[index + 1] == u'\n' ? 2 : 1;
        return 0;
    }

    // Replaces the editor's text with `text` (undo history cleared); whether any block
    // carries a break other than the main one.
    static bool load(QPlainTextEdit &edit, const QString &text, Break mainBreak);
    // Adds `text`, which begins with a break, after the document's last block, outside the
    // undo history; whether any of its blocks carries a break other than the main one.
    static bool append(QTextDocument &document, QStringView text, Break mainBreak);
    // The index of the first break at or after `from` (never 0), or the text's size: where a
    // text can be cut so that each piece but the first begins with a whole break.
    static qsizetype breakAfter(QStringView text, qsizetype from);
    // The document's text joined by its breaks. `hasOtherBreaks` false promises that no block
    // carries a break property, which allows the fast path over the raw text.
    static QString read(const QTextDocument &document, Break mainBreak, bool hasOtherBreaks);
    // The break that precedes the block (the main one when it carries none).
    static Break precedingBreak(const QTextBlock &block, Break mainBreak);

    // The offsets of the carriage returns that begin a CRLF, in order.
    static QList<qsizetype> crlfOffsets(QStringView text);
    // An exact offset as a document position, and back.
    static qsizetype toPosition(const QList<qsizetype> &crlfs, qsizetype offset);
    static qsizetype toOffset(const QList<qsizetype> &crlfs, qsizetype position);

private:
    // Gives the blocks after `block`, one for each break of `text`, the break property where
    // their break is not the main one; whether any got it.
    static bool markBreaks(QTextDocument &document, QTextBlock block, QStringView text, Break mainBreak);
};

} // namespace quorvel
