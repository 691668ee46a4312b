/*
 * Holds dictated text as two strings, the closed segments and the open one. update() compares each
 * result with both before storing it, and text() joins them without changing either.
 */
#include "QuorvelCore/Terminal/DictationTranscript.h"

#include "QuorvelShared/Foundation/TextRules.h"

namespace quorvel {

QString DictationTranscript::text() const
{
    return join(m_finished, m_current);
}

void DictationTranscript::update(const QString &text, bool endsSegment)
{
    const QStringList finishedWords = words(m_finished);
    const QStringList newWords = words(text);
    // Case and punctuation don't count: with "hello world" closed, the result "Hello, world again"
    // matches and replaces it whole.
    if (!m_finished.isEmpty() && newWords.mid(0, finishedWords.size()) == finishedWords
        && newWords.size() >= finishedWords.size()) {
        // The result holds the closed segments' words again: they are not kept twice.
        m_finished.clear();
    } else if (startsNewSegment(m_current, text)) {
        // Must run before m_current is overwritten below, or the previous segment's words are
        // lost.
        m_finished = join(m_finished, m_current);
    }
    m_current = text;
    if (endsSegment) {
        m_finished = join(m_finished, m_current);
        // Left empty, so the next result can't be taken for a restart and join this segment twice.
        m_current.clear();
    }
}

QStringList DictationTranscript::words(const QString &text)
{
    QStringList result;
    QString word;
    for (const char32_t c : codePoints(text.toLower())) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) {
            word += QString::fromUcs4(&c, 1);
        } else if (!word.isEmpty()) {
            result << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        result << word;
    return result;
}

bool DictationTranscript::startsNewSegment(const QString &previous, const QString &text)
{
    const QString before = trimmed(previous);
    if (before.isEmpty())
        return false;
    // After 10 characters, 4 start a new segment (8 < 10) but 5 don't; an empty result does too.
    return 2 * graphemeCount(trimmed(text)) < graphemeCount(before);
}

QString DictationTranscript::join(const QString &a, const QString &b)
{
    const QString left = trimmed(a);
    const QString right = trimmed(b);
    if (left.isEmpty())
        return right;
    if (right.isEmpty())
        return left;
    return left + QLatin1Char(' ') + right;
}

} // namespace quorvel
