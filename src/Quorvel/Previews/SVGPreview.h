#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedWidget;
class QTimer;

namespace quorvel {

class AppState;
class PictureCanvas;
class UnavailablePage;
template<typename T> class LoadCoalescer;

// The drawing of an SVG text (the code browser's preview of an SVG file, unsaved edits
// included), over the checkerboard and centred, with no scroll area. Before the renderer
// reads the text, every <image> that is not embedded in it is dropped, so drawing opens no
// file. With the state's `imagePreviewFits` on, the drawing fills the space less a margin of
// 16 (growing if need be); off, it keeps its own size unless that does not fit.
//
// The text is drawn to a bitmap on the picture pool at the size it is framed at, and again
// once a resize has settled (meanwhile the last bitmap is scaled). The last drawing stays
// until the next one is ready; a drawing of a text that has since changed is dropped.
// GUI thread.
class SVGPreview : public QWidget {
    Q_OBJECT
public:
    // A drawn text: its size in points and the bitmap of its frame.
    struct Drawing;

    // How long a resize must rest before the drawing is made again at the new size.
    static constexpr int resizeSettleMilliseconds = 150;

    explicit SVGPreview(AppState &state, QWidget *parent = nullptr);
    ~SVGPreview() override;

    void setText(const QString &text);

    bool isLoading() const;
    bool showsDrawing() const;
    bool showsFailure() const;
    const PictureCanvas *canvas() const { return m_canvas; }
    // The bitmap now shown (null before the first drawing).
    QImage bitmap() const;

    // The scale limit of the drawing: none when fitted (it may grow), else 1.
    static std::optional<qreal> maxScale(bool fits);

signals:
    // A new drawing, or the failure, has been put up.
    void drawingChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void present(const std::shared_ptr<const Drawing> &drawing);
    void applyFits();
    void redrawIfResized();

    AppState &m_state;
    QString m_text;
    bool m_hasText = false;
    std::shared_ptr<const Drawing> m_drawing;
    QStackedWidget *m_pages;
    QWidget *m_loading;
    PictureCanvas *m_canvas;
    UnavailablePage *m_failed;
    QTimer *m_settle;
    LoadCoalescer<std::shared_ptr<const Drawing>> *m_load;
};

} // namespace quorvel
