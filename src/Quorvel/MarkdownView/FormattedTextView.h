#pragma once

#include <QTextBrowser>

#include <array>

namespace quorvel {

// A read-only view of a document that its owner builds with text cursors and formats:
// as tall as its text at the width it gets, without a frame, scroll bars or background.
// It never loads anything (no file, no network, no resource the document does not hold
// itself) and never follows a link: a clicked link only raises `linkActivated`. GUI thread.
class FormattedTextView : public QTextBrowser {
    Q_OBJECT
public:
    explicit FormattedTextView(QWidget *parent = nullptr);

    // Whether the text can be selected and copied; links stay clickable either way.
    void setSelectable(bool selectable);
    // Whether lines wrap at the view's width; without wrapping the view asks for the width
    // of its longest line.
    void setWraps(bool wraps);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant loadResource(int type, const QUrl &name) override;

signals:
    void linkActivated(const QString &href);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void forgetHeights();

    // The heights last measured, with the widths they were measured at (-1 without
    // wrapping): a column asks every view again whenever any of them changes, often at
    // more than one width, and laying out a document is what costs.
    struct MeasuredHeight {
        int width = -2;
        int height = 0;
    };
    mutable std::array<MeasuredHeight, 4> m_heights;
    mutable size_t m_nextHeight = 0;
    bool m_wraps = true;
};

} // namespace quorvel
