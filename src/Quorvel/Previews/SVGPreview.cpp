#include "Quorvel/Previews/SVGPreview.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Previews/PictureCanvas.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Files/SvgImageFilter.h"

#include <QPainter>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QtMath>

#include <algorithm>

namespace quorvel {

struct SVGPreview::Drawing {
    QString text;
    QSizeF pointSize;
    QImage bitmap;
};

namespace {

// The bitmap behind a frame of `frame` points; never more than a screen's worth of pixels.
QSize svgPreviewBitmapSize(const QSizeF &frame, qreal pixelRatio)
{
    constexpr int largestSide = 16384;
    return {std::clamp(qCeil(frame.width() * pixelRatio), 1, largestSide),
        std::clamp(qCeil(frame.height() * pixelRatio), 1, largestSide)};
}

// Draws the text framed in `area`; nothing when it is not well-formed, cannot be drawn or
// has no area. Any thread.
std::shared_ptr<const SVGPreview::Drawing> svgPreviewDraw(
    const QString &text, const QSizeF &area, std::optional<qreal> maxScale, qreal pixelRatio)
{
    const std::optional<QByteArray> safe = svgWithoutOutsideImages(text.toUtf8());
    if (!safe)
        return nullptr;
    QSvgRenderer renderer;
    // A still drawing: an animation would start a timer on this worker thread.
    renderer.setFramesPerSecond(0);
    if (!renderer.load(*safe) || !renderer.isValid())
        return nullptr;
    const QSizeF pointSize = renderer.defaultSize();
    if (pointSize.width() <= 0 || pointSize.height() <= 0)
        return nullptr;
    const QSize pixels = svgPreviewBitmapSize(fittedPictureSize(area, pointSize, maxScale), pixelRatio);
    QImage bitmap(pixels, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return nullptr;
    bitmap.fill(Qt::transparent);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    bitmap.setDevicePixelRatio(pixelRatio);
    return std::make_shared<const SVGPreview::Drawing>(SVGPreview::Drawing {text, pointSize, std::move(bitmap)});
}

} // namespace

SVGPreview::SVGPreview(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_pages(new QStackedWidget(this))
    , m_loading(new QWidget(m_pages))
    , m_canvas(new PictureCanvas(m_pages))
    , m_failed(new UnavailablePage(QStringLiteral("photo.badge.exclamationmark"), QStringLiteral("Can’t draw this SVG"),
          QStringLiteral("It may have a mistake. Switch to Source to see it."), m_pages))
    , m_settle(new QTimer(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new Spinner(m_loading), 0, Qt::AlignCenter);
    m_pages->addWidget(m_loading);
    m_pages->addWidget(m_canvas);
    m_pages->addWidget(m_failed);

    m_settle->setSingleShot(true);
    m_settle->setInterval(resizeSettleMilliseconds);
    connect(m_settle, &QTimer::timeout, this, &SVGPreview::redrawIfResized);
    connect(&state, &AppState::imagePreviewFitsChanged, this, &SVGPreview::applyFits);
    applyFits();
    // Each load reads what is shown when it starts: the text, the space and the setting.
    m_load = new LoadCoalescer<std::shared_ptr<const Drawing>>(
        [this] {
            return QtConcurrent::run(&async::picturePool(), svgPreviewDraw, m_text, QSizeF(m_pages->size()),
                maxScale(m_state.imagePreviewFits()), devicePixelRatioF());
        },
        [this](const std::shared_ptr<const Drawing> &drawing) { present(drawing); }, this);
}

SVGPreview::~SVGPreview() = default;

std::optional<qreal> SVGPreview::maxScale(bool fits)
{
    return fits ? std::nullopt : std::optional<qreal>(1.0);
}

void SVGPreview::setText(const QString &text)
{
    if (m_hasText && text == m_text)
        return;
    m_hasText = true;
    m_text = text;
    m_load->requestFresh();
}

bool SVGPreview::isLoading() const
{
    return m_pages->currentWidget() == m_loading;
}

bool SVGPreview::showsDrawing() const
{
    return m_pages->currentWidget() == m_canvas;
}

bool SVGPreview::showsFailure() const
{
    return m_pages->currentWidget() == m_failed;
}

QImage SVGPreview::bitmap() const
{
    return m_drawing ? m_drawing->bitmap : QImage();
}

void SVGPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_drawing)
        m_settle->start();
}

void SVGPreview::present(const std::shared_ptr<const Drawing> &drawing)
{
    m_drawing = drawing;
    if (!drawing) {
        m_canvas->setPicture(QSizeF(), nullptr);
        m_pages->setCurrentWidget(m_failed);
    } else {
        // Until the next bitmap is ready, this one is scaled to whatever frame it gets.
        m_canvas->setPicture(drawing->pointSize, [bitmap = drawing->bitmap](QPainter &painter, const QRectF &frame) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(frame, bitmap);
        });
        m_pages->setCurrentWidget(m_canvas);
        // The space may have changed while it was drawn.
        redrawIfResized();
    }
    emit drawingChanged();
}

void SVGPreview::applyFits()
{
    m_canvas->setFitted(maxScale(m_state.imagePreviewFits()));
    if (m_drawing)
        m_settle->start();
}

void SVGPreview::redrawIfResized()
{
    if (!m_drawing || m_drawing->text != m_text)
        return; // the drawing of the new text is on its way and is checked when it comes
    const QSize wanted = svgPreviewBitmapSize(
        fittedPictureSize(QSizeF(m_pages->size()), m_drawing->pointSize, maxScale(m_state.imagePreviewFits())),
        devicePixelRatioF());
    if (wanted != m_drawing->bitmap.size() || !qFuzzyCompare(m_drawing->bitmap.devicePixelRatio(), devicePixelRatioF()))
        m_load->request();
}

} // namespace quorvel
