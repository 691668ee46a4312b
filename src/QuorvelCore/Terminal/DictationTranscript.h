#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// Turns a recogniser's stream of partial results into one text, also when it closes a
// segment or silently starts a new one. A value; any thread.
class DictationTranscript {
public:
    // The closed segments and the open one, joined.
    QString text() const;
    // A partial or final result; `endsSegment` when it closes a segment.
    void update(const QString &text, bool endsSegment);

    // Lower case, split at everything that is not a letter, mark or digit.
    static QStringList words(const QString &text);
    // True when the trimmed text is less than half as long (in characters) as the
    // trimmed, non-empty previous result: the recogniser started over.
    static bool startsNewSegment(const QString &previous, const QString &text);
    // Both trimmed of spaces and tabs, then joined by one blank (an empty side drops out).
    static QString join(const QString &a, const QString &b);

    friend bool operator==(const DictationTranscript &, const DictationTranscript &) = default;

private:
    QString m_finished;
    QString m_current;
};

} // namespace quorvel
