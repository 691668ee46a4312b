#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <memory>

class QStackedWidget;
class QSvgRenderer;

namespace quorvel {

class AppState;
class PictureCanvas;
class UnavailablePage;
template<typename T> class LoadCoalescer;

// The drawing of an SVG text (the code browser's preview of an SVG file, unsaved edits
// included). Elements and links that would make the renderer open files or addresses are
// removed before it reads the text. The drawing fills the space less a margin of 16 when
// the state's `imagePreviewFits` is on, else keeps its own size unless that does not fit.
// Each text is read once, on the state's workers; the last drawing stays until the next
// one is ready, and only the drawing of the latest text is kept. GUI thread.
class SVGPreview : public QWidget {
    Q_OBJECT
public:
    SVGPreview(AppState &state, QWidget *parent = nullptr);
    ~SVGPreview() override;

    void setText(const QString &text);

    bool isLoading() const;
    bool showsDrawing() const;
    bool showsFailure() const;
    const PictureCanvas *canvas() const { return m_canvas; }

private:
    void present(const std::shared_ptr<QSvgRenderer> &drawing);
    void applyFits();

    AppState &m_state;
    QString m_text;
    bool m_hasText = false;
    std::shared_ptr<QSvgRenderer> m_drawing;
    QStackedWidget *m_pages;
    QWidget *m_loading;
    PictureCanvas *m_canvas;
    UnavailablePage *m_failed;
    LoadCoalescer<std::shared_ptr<QSvgRenderer>> *m_load;
};

} // namespace quorvel
