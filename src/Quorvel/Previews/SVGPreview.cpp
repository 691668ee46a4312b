#include "Quorvel/Previews/SVGPreview.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Previews/PictureCanvas.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Files/SafeSvg.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

// Reads the text into a renderer that belongs to the GUI thread; nothing when it cannot be
// drawn or has no area.
std::shared_ptr<QSvgRenderer> readSvgDrawing(const QString &text)
{
    const QByteArray safe = svgWithoutOutsideReferences(text.toUtf8());
    if (safe.isEmpty())
        return nullptr;
    auto drawing = std::make_shared<QSvgRenderer>();
    // A still drawing: an animation would start a timer on this worker thread.
    drawing->setFramesPerSecond(0);
    drawing->load(safe);
    if (!drawing->isValid() || drawing->defaultSize().width() <= 0 || drawing->defaultSize().height() <= 0)
        return nullptr;
    drawing->moveToThread(QCoreApplication::instance()->thread());
    return drawing;
}

} // namespace

SVGPreview::SVGPreview(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_pages(new QStackedWidget(this)), m_loading(new QWidget(m_pages)),
      m_canvas(new PictureCanvas(m_pages)),
      m_failed(new UnavailablePage(QStringLiteral("photo.badge.exclamationmark"), QStringLiteral("Can’t draw this SVG"),
                                   QStringLiteral("It may have a mistake. Switch to Source to see it."), m_pages))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new Spinner(m_loading), 0, Qt::AlignCenter);
    m_pages->addWidget(m_loading);
    m_pages->addWidget(m_canvas);
    m_pages->addWidget(m_failed);

    connect(&state, &AppState::imagePreviewFitsChanged, this, &SVGPreview::applyFits);
    applyFits();
    m_load = new LoadCoalescer<std::shared_ptr<QSvgRenderer>>(
        [this] { return QtConcurrent::run(&m_state.workers(), [text = m_text] { return readSvgDrawing(text); }); },
        [this](const std::shared_ptr<QSvgRenderer> &drawing) { present(drawing); }, this);
}

SVGPreview::~SVGPreview() = default;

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

void SVGPreview::present(const std::shared_ptr<QSvgRenderer> &drawing)
{
    if (!drawing) {
        m_pages->setCurrentWidget(m_failed);
        return;
    }
    m_drawing = drawing;
    m_canvas->setPicture(drawing->defaultSize(), [drawing](QPainter &painter, const QRectF &frame) {
        drawing->render(&painter, frame);
    });
    m_pages->setCurrentWidget(m_canvas);
}

void SVGPreview::applyFits()
{
    // Fitted, a drawing may grow; otherwise it only shrinks to fit.
    m_canvas->setFitted(m_state.imagePreviewFits() ? std::nullopt : std::optional<qreal>(1.0));
}

} // namespace quorvel
