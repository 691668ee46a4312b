#pragma once

#include "Quorvel/Code/ExactText.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace quorvel {

class CodeEditor;

// The line numbers at the left of the code editor. Lines are counted at line feeds only (a
// lone carriage return starts no line); the ruler keeps where each line starts, in offsets
// of the exact text, and draws the numbers of the lines that start on screen. Its width
// follows the number of lines. GUI thread only.
class LineNumberRuler final : public QWidget {
    Q_OBJECT
public:
    // Placed by the editor's owner in the editor's left viewport margin.
    explicit LineNumberRuler(CodeEditor *editor);

    // Recomputes the line starts and the width for the whole text.
    void updateFor(const QString &text) { updateFor(text, ExactText::crlfOffsets(text)); }
    // The same, given the text's CRLF offsets (ExactText::crlfOffsets).
    void updateFor(const QString &text, QList<qsizetype> crlfs);

    // 0, then the offset just after each line feed.
    const QList<qsizetype> &lineStarts() const { return m_lineStarts; }
    // The index of the last line that starts at or before the offset.
    qsizetype lineIndex(qsizetype offset) const;
    int thickness() const { return m_thickness; }

    static QList<qsizetype> lineStartsOf(QStringView text);
    static void lineStartsOf(QStringView text, QList<qsizetype> &starts);
    // (the larger of 2 and the line count's decimal digits) × 7 + 16.
    static int thicknessFor(qsizetype lineCount);
    // The ruler's font: the system's fixed font at 10 px.
    static QFont rulerFont();

    QSize sizeHint() const override { return {m_thickness, 0}; }

signals:
    void thicknessChanged(int thickness);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CodeEditor *m_editor;
    QList<qsizetype> m_lineStarts {0};
    // The carriage returns that begin a CRLF, to turn line starts into document positions.
    QList<qsizetype> m_crlfs;
    qsizetype m_textLength = 0;
    int m_thickness = 36;
    QString m_text;
};

} // namespace quorvel
