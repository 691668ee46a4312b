/*
 * Plays a GIF from memory inside a widget. A changed path or version makes setFile request a fresh
 * read through m_load; the bytes come back from the picture pool to play, which tears down the old
 * movie and builds the next. The movie, its buffer and m_bytes form a chain in which each reads
 * from the next, so they are set up and dropped together. Show and hide events resume and pause
 * the frames.
 */
#include "Quorvel/Previews/AnimatedImage.h"

#include "Quorvel/Previews/LoadedPicture.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelShared/Foundation/FileRead.h"

#include <QBuffer>
#include <QMovie>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

// Frames narrower than this keep their hard edges when scaled, as still pictures do.
constexpr int animatedImageSmoothingWidth = 128;

std::optional<QByteArray> animatedImageBytes(const QString &path)
{
    Expected<QByteArray, FileReadError> bytes = readRegularFile(path, LoadedPicture::maxAnimatedBytes);
    // An empty file is treated like an unreadable one, so the view ends up empty in both cases.
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    return std::move(bytes).value();
}

} // namespace

AnimatedImage::AnimatedImage(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_load = new LoadCoalescer<std::optional<QByteArray>>(
        [this] {
            ++m_readsStarted;
            // The path is copied on the GUI thread, because m_file may change while the worker
            // reads.
            return QtConcurrent::run(&async::picturePool(), [path = m_file.path] { return animatedImageBytes(path); });
        },
        [this](const std::optional<QByteArray> &bytes) { play(bytes); }, this);
}

AnimatedImage::~AnimatedImage()
{
    // Neither the movie nor the buffer has a parent, so they must be deleted here, while m_bytes
    // still exists.
    stop();
}

void AnimatedImage::setFile(const QString &path, const std::optional<FileVersion> &version)
{
    if (m_file.change(path, version))
        m_load->requestFresh();
}

bool AnimatedImage::isPlaying() const
{
    return m_movie && !m_movie->currentImage().isNull();
}

bool AnimatedImage::isRunning() const
{
    return m_movie && m_movie->state() == QMovie::Running;
}

QImage AnimatedImage::currentFrame() const
{
    return m_movie ? m_movie->currentImage() : QImage();
}

QRectF AnimatedImage::frameRect() const
{
    const QImage frame = currentFrame();
    if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0)
        return {};
    const QSizeF scaled = QSizeF(frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    // A 200 × 100 frame in a 400 × 400 view scales to 400 × 200 and is centred at (0, 100).
    return {QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled};
}

void AnimatedImage::stop()
{
    // The movie reads from the buffer, which reads from the bytes: they go in that order.
    delete m_movie;
    m_movie = nullptr;
    delete m_buffer;
    m_buffer = nullptr;
    m_bytes.clear();
}

void AnimatedImage::play(const std::optional<QByteArray> &bytes)
{
    stop();
    if (bytes) {
        m_bytes = *bytes;
        // The buffer refers to m_bytes without copying it, so the bytes must stay unchanged until
        // stop.
        m_buffer = new QBuffer(&m_bytes);
        m_buffer->open(QIODevice::ReadOnly);
        // Only ever a GIF: the format is not guessed from the content.
        m_movie = new QMovie(m_buffer, QByteArrayLiteral("gif"));
        m_movie->setCacheMode(QMovie::CacheNone);
        connect(m_movie, &QMovie::updated, this, [this] { update(); });
        if (m_movie->isValid()) {
            m_movie->start();
            if (!isVisible())
                m_movie->setPaused(true);
        } else {
            stop();
        }
    }
    update();
    emit contentChanged();
}

void AnimatedImage::showEvent(QShowEvent *)
{
    // Only a paused movie resumes; one that has run to its end stays stopped.
    if (m_movie && m_movie->state() == QMovie::Paused)
        m_movie->setPaused(false);
}

void AnimatedImage::hideEvent(QHideEvent *)
{
    if (isRunning())
        m_movie->setPaused(true);
}

void AnimatedImage::paintEvent(QPaintEvent *)
{
    const QRectF target = frameRect();
    if (target.isEmpty())
        return;
    const QImage frame = currentFrame();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, frame.width() >= animatedImageSmoothingWidth);
    painter.drawImage(target, frame);
}

} // namespace quorvel
