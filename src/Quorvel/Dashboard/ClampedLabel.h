#pragma once

#include <QLabel>

namespace quorvel {

// Plain text wrapped into at most `maxLines` lines of the width it is given, the last one
// elided with "…" when more would follow; as tall as the lines it shows. Line breaks in
// the text show as spaces, and direction controls as visible marks on a run of its own
// (`isolatedText`); `fullText` stays as given. For cards' rows and headers, whose texts come
// from outside and must neither grow without end, turn into markup nor reorder. GUI thread.
class ClampedLabel : public QLabel {
public:
    explicit ClampedLabel(int maxLines, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_full; }
    // The lines shown at the current width.
    QStringList shownLines() const { return linesFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    const QStringList &linesFor(int width) const;
    void relayOut();

    int m_maxLines;
    QString m_full;
    // The text with its line breaks made spaces, as it is laid out.
    QString m_flowing;
    mutable int m_laidOutWidth = -1;
    mutable QStringList m_lines;
};

} // namespace quorvel
