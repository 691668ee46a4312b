#pragma once

#include "Quorvel/Previews/PreviewFile.h"

#include <QByteArray>
#include <QWidget>

#include <optional>

class QBuffer;
class QMovie;

namespace quorvel {

template<typename T> class LoadCoalescer;

// An animated picture (a GIF) playing in a view, scaled up or down to the view's bounds with
// its proportions kept. It reads the file only when the file or its version differs from the
// last one given: the bytes (up to the animation limit) are read under the read rule on the
// picture pool and played from memory. A file that can no longer be read leaves the view
// empty. A hidden view holds its frame still. The view asks for no size of its own, so whoever places it decides its
// frame. GUI thread.
class AnimatedImage : public QWidget {
    Q_OBJECT
public:
    explicit AnimatedImage(QWidget *parent = nullptr);
    ~AnimatedImage() override;

    void setFile(const QString &path, const std::optional<FileVersion> &version);

    // How many times the file has been read since the view was made.
    int readsStarted() const { return m_readsStarted; }
    // Whether a frame of the animation is ready to show.
    bool isPlaying() const;
    // Whether the frames move on: only while the view is visible.
    bool isRunning() const;
    // The frame on screen, at the picture's own size; null while there is none.
    QImage currentFrame() const;
    // Where the frame is drawn inside the view.
    QRectF frameRect() const;

signals:
    // A newly read file plays, or the view was left empty.
    void contentChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void play(const std::optional<QByteArray> &bytes);
    void stop();

    PreviewFile m_file;
    int m_readsStarted = 0;
    QByteArray m_bytes;
    QBuffer *m_buffer = nullptr;
    QMovie *m_movie = nullptr;
    LoadCoalescer<std::optional<QByteArray>> *m_load;
};

} // namespace quorvel
