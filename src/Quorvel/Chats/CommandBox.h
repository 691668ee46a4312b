#pragma once

#include <QString>
#include <QWidget>

namespace quorvel {

class FormattedTextView;

// One shell command the agent ran: "$ " and the command in the monospaced caption font, at
// most four wrapped lines (a longer command ends with "…" on the fourth), selectable, on a
// faint rounded box as wide as it is given. Its height for a width is exact. GUI thread.
class CommandBox : public QWidget {
    Q_OBJECT
public:
    explicit CommandBox(const QString &command, QWidget *parent = nullptr);

    const QString &command() const { return m_command; }
    // The text shown now, for the present width.
    const QString &shownText() const { return m_shown; }

    static constexpr int maximumLines = 4;
    // What shows of "$ " + `command` in `font` at a text width of `width`: all of it when it
    // wraps into at most four lines, else its first four lines with the fourth ending in
    // "…" within the width. Lines wrap at word boundaries, or anywhere in a word too long
    // for a line, and at the command's own line breaks.
    static QString shownCommand(const QString &command, const QFont &font, int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Cut {
        int width = -1;
        QString text;
        int height = 0;
    };
    static Cut cut(const QString &command, const QFont &font, int width);
    const Cut &cutFor(int width) const;

    QString m_command;
    QString m_shown;
    FormattedTextView *m_text;
    mutable Cut m_cut;
};

} // namespace quorvel
