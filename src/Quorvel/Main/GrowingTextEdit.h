#pragma once

#include <QPlainTextEdit>

namespace quorvel {

// A plain text field that grows downwards with its text: at least `minimumLines` high and,
// with a `maximumLines` above 0, at most that many, scrolling past it. Tab moves the focus
// on instead of typing a tab. GUI thread.
class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    GrowingTextEdit(int minimumLines, int maximumLines, QWidget *parent = nullptr);

    // The lines the text takes at the current width, wrapped lines counted.
    int lineCount() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fit();

    int m_minimumLines;
    int m_maximumLines;
};

} // namespace quorvel
