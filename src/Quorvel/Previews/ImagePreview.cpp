/*
 * Shows one picture file on a stack of three pages: a spinner, the scrollable canvas and a failure
 * page. A changed file makes setFile request a decode on the picture pool, and present receives
 * the result on the GUI thread and picks the page. Still pictures are drawn from m_image by a
 * painter function given to the canvas, while animated ones get an AnimatedImage placed in it. The
 * choice of size lives in the app state: the picker writes it, and the state's signal brings it
 * back through applyFits.
 */
#include "Quorvel/Previews/ImagePreview.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/SegmentedPicker.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/MarkdownView/DividerLine.h"
#include "Quorvel/Previews/AnimatedImage.h"
#include "Quorvel/Previews/PictureCanvas.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Text/Formatting.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

namespace quorvel {

namespace {

// Pictures narrower than this keep their hard edges (icons, pixel art).
constexpr qreal imagePreviewSmoothingWidth = 128;

} // namespace

ImagePreview::ImagePreview(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_details(plainLabel(QString(), this))
    , m_size(new SegmentedPicker(QStringList {QStringLiteral("Fit"), QStringLiteral("Actual Size")}, this))
    , m_pages(new QStackedWidget(this))
    , m_loading(new QWidget(m_pages))
    , m_scroll(new QScrollArea(m_pages))
    , m_canvas(new PictureCanvas)
    , m_failed(
          new UnavailablePage(QStringLiteral("photo.badge.exclamationmark"), QStringLiteral("Can’t show this picture"),
              QStringLiteral("Quorvel couldn’t read it. It may be damaged or in an unsupported format."), m_pages))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(10, 5, 10, 5);
    header->setSpacing(8);
    applyFont(m_details, FontRole::caption);
    makeSecondary(m_details);
    m_details->hide();
    header->addWidget(m_details);
    header->addStretch();
    m_size->setAccessibleName(QStringLiteral("Size"));
    m_size->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(m_size);
    layout->addLayout(header);
    layout->addWidget(new DividerLine(this));

    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new Spinner(m_loading), 0, Qt::AlignCenter);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The canvas was made without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(m_canvas);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_canvas, &QWidget::customContextMenuRequested, this, &ImagePreview::showMenu);
    // The first page added becomes the current one, so the preview starts on the spinner. Later
    // results switch only between the other two pages.
    m_pages->addWidget(m_loading);
    m_pages->addWidget(m_scroll);
    m_pages->addWidget(m_failed);
    layout->addWidget(m_pages, 1);

    // Choosing a segment only writes the state; the view itself changes when the state signals
    // back, as it does for a change made elsewhere.
    connect(m_size, &SegmentedPicker::currentIndexChanged, this,
        [this](int index) { m_state.setImagePreviewFits(index == 0); });
    connect(&state, &AppState::imagePreviewFitsChanged, this, &ImagePreview::applyFits);
    // The signal reports changes only, so the value already in the state is applied once by hand.
    applyFits();

    m_load = new LoadCoalescer<std::optional<LoadedPicture>>(
        [this] {
            // The worker gets its own copy of the path, since m_file may move on during the
            // decode.
            return QtConcurrent::run(
                &async::picturePool(), [path = m_file.path] { return LoadedPicture::load(path, maxPixels); });
        },
        [this](const std::optional<LoadedPicture> &picture) { present(picture); }, this);
}

ImagePreview::~ImagePreview() = default;

void ImagePreview::setFile(const QString &path, const std::optional<FileVersion> &version)
{
    // Giving the same path and version again starts no new decode, so callers may repeat the call
    // freely.
    if (m_file.change(path, version))
        m_load->requestFresh();
}

QString ImagePreview::details(const LoadedPicture &picture)
{
    QStringList parts {QStringLiteral("%1 × %2").arg(
        QString::number(qint64(picture.pixelSize.width())), QString::number(qint64(picture.pixelSize.height())))};
    // The byte count is optional and is left out, separator included, when it is not known.
    if (picture.bytes)
        parts.append(formattedByteCount(*picture.bytes));
    if (picture.isAnimated)
        parts.append(QStringLiteral("animated"));
    return parts.join(QStringLiteral(" · "));
}

bool ImagePreview::isLoading() const
{
    return m_pages->currentWidget() == m_loading;
}

bool ImagePreview::showsPicture() const
{
    return m_pages->currentWidget() == m_scroll;
}

bool ImagePreview::showsFailure() const
{
    return m_pages->currentWidget() == m_failed;
}

QString ImagePreview::detailsText() const
{
    // isHidden tells whether the label itself was hidden, so the text is reported even while the
    // whole preview is not on screen.
    return m_details->isHidden() ? QString() : m_details->text();
}

void ImagePreview::present(const std::optional<LoadedPicture> &picture)
{
    if (!picture) {
        m_details->hide();
        m_image = QImage();
        dropAnimation();
        m_pages->setCurrentWidget(m_failed);
        return;
    }
    if (picture->isAnimated) {
        // The animation reads and plays the file itself, once per file and version.
        m_image = QImage();
        // There is no painter function here, because the animated view placed in the canvas draws
        // the frames.
        m_canvas->setPicture(picture->pixelSize, nullptr);
        // One view serves successive animated files; its own setFile decides whether the bytes
        // must be read again.
        if (!m_animated)
            m_animated = new AnimatedImage(m_canvas);
        m_animated->setFile(m_file.path, m_file.version);
        m_canvas->setPictureView(m_animated);
    } else {
        dropAnimation();
        m_image = picture->image;
        // The width tested is the file's full one, not that of the capped bitmap. For an SVG it is
        // twice the width in points, so a drawing 64 points wide counts as 128 and is smoothed,
        // while a 32 pixel icon is not.
        const bool smooth = picture->pixelSize.width() >= imagePreviewSmoothingWidth;
        // The function reads m_image at each paint rather than holding a copy, so m_image has to
        // be set before the canvas can repaint.
        m_canvas->setPicture(picture->pixelSize, [this, smooth](QPainter &painter, const QRectF &frame) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            painter.drawImage(frame, m_image);
        });
    }
    m_details->setText(details(*picture));
    m_details->show();
    m_pages->setCurrentWidget(m_scroll);
    applyFits();
}

void ImagePreview::dropAnimation()
{
    if (!m_animated)
        return;
    // The canvas lets go of the view before it is deleted, so it is not left pointing at a dead
    // widget.
    m_canvas->setPictureView(nullptr);
    delete m_animated;
    m_animated = nullptr;
}

void ImagePreview::applyFits()
{
    const bool fits = m_state.imagePreviewFits();
    // The picker is set from the state as well, because another preview may have made the change.
    m_size->setCurrentIndex(fits ? 0 : 1);
    if (fits) {
        // When resizable, the scroll area sizes the canvas to its viewport and nothing scrolls;
        // otherwise the canvas keeps its own size and scroll bars appear as needed.
        m_scroll->setWidgetResizable(true);
        m_canvas->setFitted(1.0);
    } else {
        m_scroll->setWidgetResizable(false);
        m_canvas->setActualSize();
    }
}

void ImagePreview::showMenu(const QPoint &position)
{
    if (!showsPicture())
        return;
    // popup returns at once, so the menu must outlive this method and deletes itself on closing.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Copy Image"), this, &ImagePreview::copyImage);
    menu->popup(m_canvas->mapToGlobal(position));
}

void ImagePreview::copyImage()
{
    // This copy remembers which file was asked for while the decode runs.
    const PreviewFile file = m_file;
    if (!file.isSet)
        return;
    // At its full size: the cap is never below the picture's own longer side.
    const QFuture<std::optional<LoadedPicture>> decoded = QtConcurrent::run(&async::picturePool(),
        [path = file.path] { return LoadedPicture::load(path, std::numeric_limits<int>::max()); });
    async::onFinished(decoded, this, [this, file](const std::optional<LoadedPicture> &picture) {
        // A result for a file or version that has since been replaced is dropped, leaving the
        // clipboard as it was. For an animated GIF the image copied is the first one, which is
        // what load decodes.
        if (!picture || m_file.path != file.path || m_file.version != file.version)
            return;
        QGuiApplication::clipboard()->setImage(picture->image);
    });
}

} // namespace quorvel
