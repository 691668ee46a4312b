#pragma once

#include "Quorvel/Diagrams/DiagramImage.h"
#include "QuorvelCore/Async/LoadCoalescer.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace quorvel {

// Every diagram on screen: Mermaid text drawn on the diagram pool and shown as its bitmap,
// or, when it cannot be drawn, the reason and the source beneath it. The theme follows the
// palette (dark or light). One draw per identity (the source, "|", and "true" when dark or
// "false"): the last result stays until the next arrives, so the busy indicator shows only
// before the first, and an older draw never replaces a newer one's result. A picture shown
// again whose result is a picture for its identity draws nothing; a failure draws again.
// Fit Width shrinks a wide picture to the width offered (never enlarging it, leading
// edge); Actual Size scrolls it sideways. Switching between them draws nothing. A
// deferred picture starts no draw until it is told it may (pages that build diagrams only
// near the visible area). GUI thread; nothing reaches a picture once it is gone.
class MermaidPicture : public QWidget {
    Q_OBJECT
public:
    using Result = Expected<DiagramImage, DiagramError>;
    using Draw = std::function<Result(const QString &source, mermaid::MermaidTheme theme)>;

    MermaidPicture(const QString &source, bool fitsWidth, QWidget *parent = nullptr);

    const QString &source() const { return m_source; }
    void setSource(const QString &source);
    bool fitsWidth() const { return m_fitsWidth; }
    void setFitsWidth(bool fits);
    bool isDeferred() const { return m_deferred; }
    void setDeferred(bool deferred);
    // With Fit Width, a picture that the width offered would shrink below this scale shows
    // at this scale instead and scrolls sideways; 0 (the default) shrinks it all the way.
    double minimumFitScale() const { return m_minimumFitScale; }
    void setMinimumFitScale(double scale);

    // The result shown: none before the first draw has ended.
    const std::optional<Result> &drawing() const { return m_drawing; }
    // Whether a draw runs or waits for one that runs.
    bool isDrawing() const { return m_load->isLoading() || m_load->isQueued(); }
    // How many draws this picture has started.
    int drawsStarted() const { return m_drawsStarted; }
    // Replaces the diagram package's drawing (DiagramImage::draw), for tests of timing.
    void setDraw(Draw draw) { m_draw = std::move(draw); }

    // The context menu's two copies: the bitmap's pixels, and the source as plain text.
    void copyImage() const;
    void copySource() const;

signals:
    // A new result is shown.
    void drawingChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Drawn {
        QString identity;
        Result result;
    };

    QString identity() const;
    mermaid::MermaidTheme theme() const;
    // Starts a draw unless the result shown, or the draw under way, is for this identity; a
    // failure shown for it draws again when `againOnFailure`.
    void drawIfNeeded(bool againOnFailure);
    void showContent();
    QWidget *pictureContent(const DiagramImage &image);
    QWidget *failureContent(const DiagramError &error);

    QString m_source;
    bool m_fitsWidth;
    bool m_deferred = false;
    double m_minimumFitScale = 0;
    Draw m_draw = &DiagramImage::draw;
    std::optional<Result> m_drawing;
    QString m_drawnIdentity;
    // The identity of the draw running or queued; empty when none.
    QString m_pendingIdentity;
    int m_drawsStarted = 0;
    LoadCoalescer<Drawn> *m_load;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
};

} // namespace quorvel
