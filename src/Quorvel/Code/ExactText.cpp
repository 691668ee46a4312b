#include "Quorvel/Code/ExactText.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>

namespace quorvel {

namespace {

ExactText::Break exactBreakAt(QStringView text, qsizetype index)
{
    switch (text[index].unicode()) {
    case u'\n':
        return ExactText::Break::lineFeed;
    case u'\r':
        return index + 1 < text.size() && text[index + 1] == u'\n' ? ExactText::Break::crlf
                                                                   : ExactText::Break::carriageReturn;
    case 0x2029:
        return ExactText::Break::paragraphSeparator;
    case 0xFDD0:
        return ExactText::Break::frameStart;
    default:
        return ExactText::Break::frameEnd;
    }
}

} // namespace

ExactText::Break ExactText::mainBreak(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit == u'\n' || unit == u'\r')
            return exactBreakAt(text, i);
    }
    return Break::lineFeed;
}

QStringView ExactText::breakText(Break lineBreak)
{
    static constexpr std::array<char16_t, 7> units {u'\n', u'\r', u'\n', u'\r', 0x2029, 0xFDD0, 0xFDD1};
    switch (lineBreak) {
    case Break::lineFeed:
        return QStringView(&units[0], 1);
    case Break::crlf:
        return QStringView(&units[1], 2);
    case Break::carriageReturn:
        return QStringView(&units[3], 1);
    case Break::paragraphSeparator:
        return QStringView(&units[4], 1);
    case Break::frameStart:
        return QStringView(&units[5], 1);
    case Break::frameEnd:
        break;
    }
    return QStringView(&units[6], 1);
}

bool ExactText::load(QPlainTextEdit &edit, const QString &text, Break mainBreak)
{
    QTextDocument &document = *edit.document();
    // The document's own setPlainText cuts blocks at every break Qt knows and clears the
    // undo history; the editor's would also set a character format over the whole text,
    // which costs as much again on a long file.
    document.setPlainText(text);
    return markBreaks(document, document.firstBlock(), text, mainBreak);
}

bool ExactText::append(QTextDocument &document, QStringView text, Break mainBreak)
{
    if (text.isEmpty())
        return false;
    const QTextBlock last = document.lastBlock();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    const bool undoWasEnabled = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    cursor.beginEditBlock();
    // The new block takes no break property from the last one; the lines after it take its
    // plain format.
    const qsizetype first = breakLength(text, 0);
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(text.mid(first).toString());
    cursor.endEditBlock();
    const bool hasOtherBreaks = markBreaks(document, last, text, mainBreak);
    document.setUndoRedoEnabled(undoWasEnabled);
    return hasOtherBreaks;
}

qsizetype ExactText::breakAfter(QStringView text, qsizetype from)
{
    for (qsizetype i = std::max<qsizetype>(from, 1); i < text.size(); ++i) {
        // The line feed of a CRLF is no place to cut.
        if (breakLength(text, i) > 0 && !(text[i] == u'\n' && text[i - 1] == u'\r'))
            return i;
    }
    return text.size();
}

bool ExactText::markBreaks(QTextDocument &document, QTextBlock block, QStringView text, Break mainBreak)
{
    bool hasOtherBreaks = false;
    const bool undoWasEnabled = document.isUndoRedoEnabled();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = breakLength(text, i);
        if (length == 0)
            continue;
        const Break lineBreak = exactBreakAt(text, i);
        i += length - 1;
        block = block.next();
        if (lineBreak == mainBreak || !block.isValid())
            continue;
        if (!hasOtherBreaks) {
            document.setUndoRedoEnabled(false);
            hasOtherBreaks = true;
        }
        QTextBlockFormat format;
        format.setProperty(breakProperty, int(lineBreak));
        QTextCursor(block).setBlockFormat(format);
    }
    if (hasOtherBreaks)
        document.setUndoRedoEnabled(undoWasEnabled);
    return hasOtherBreaks;
}

ExactText::Break ExactText::precedingBreak(const QTextBlock &block, Break mainBreak)
{
    const QVariant value = block.blockFormat().property(breakProperty);
    if (!value.isValid())
        return mainBreak;
    const int raw = value.toInt();
    return raw >= 0 && raw <= int(Break::frameEnd) ? Break(raw) : mainBreak;
}

QString ExactText::read(const QTextDocument &document, Break mainBreak, bool hasOtherBreaks)
{
    // The raw text holds U+2029 where one block ends and the next begins.
    QString raw = document.toRawText();
    if (!hasOtherBreaks && mainBreak != Break::crlf) {
        // A plain loop the compiler vectorises: this runs at every keystroke.
        const char16_t lineBreak = mainBreak == Break::lineFeed ? u'\n' : u'\r';
        char16_t *units = reinterpret_cast<char16_t *>(raw.data());
        const qsizetype size = raw.size();
        for (qsizetype i = 0; i < size; ++i)
            units[i] = units[i] == char16_t(QChar::ParagraphSeparator) ? lineBreak : units[i];
        return raw;
    }
    QString text;
    text.reserve(raw.size() + document.blockCount());
    const QStringView rawView(raw);
    // Formats are few and shared between blocks, so their breaks are looked up once each.
    int lastFormat = -1;
    Break lastBreak = mainBreak;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        if (block.position() > 0) {
            if (hasOtherBreaks && block.blockFormatIndex() != lastFormat) {
                lastFormat = block.blockFormatIndex();
                lastBreak = precedingBreak(block, mainBreak);
            }
            text += breakText(lastBreak);
        }
        text += rawView.mid(block.position(), block.length() - 1);
    }
    return text;
}

QList<qsizetype> ExactText::crlfOffsets(QStringView text)
{
    QList<qsizetype> offsets;
    for (qsizetype i = text.indexOf(u'\r'); i >= 0 && i + 1 < text.size(); i = text.indexOf(u'\r', i + 1)) {
        if (text[i + 1] == u'\n')
            offsets.append(i);
    }
    return offsets;
}

qsizetype ExactText::toPosition(const QList<qsizetype> &crlfs, qsizetype offset)
{
    // Each CRLF that ends before `offset` is one unit longer than its block separator; an
    // offset between CR and LF counts as just after the break.
    const auto before = std::lower_bound(crlfs.begin(), crlfs.end(), offset - 1) - crlfs.begin();
    return offset - before;
}

qsizetype ExactText::toOffset(const QList<qsizetype> &crlfs, qsizetype position)
{
    // The i-th CRLF's separator sits at document position crlfs[i] - i.
    qsizetype low = 0;
    qsizetype high = crlfs.size();
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        if (crlfs[mid] - mid < position)
            low = mid + 1;
        else
            high = mid;
    }
    return position + low;
}

} // namespace quorvel
