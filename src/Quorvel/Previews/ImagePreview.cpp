#include "Quorvel/Previews/ImagePreview.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/SegmentedPicker.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/MarkdownView/DividerLine.h"
#include "Quorvel/Previews/PictureCanvas.h"
#include "Quorvel/Previews/PreviewFile.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/FileRead.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

// Larger picture files are not read at all.
constexpr qint64 pictureFileMaxBytes = 256'000'000;

} // namespace

LoadedPicture LoadedPicture::load(const QString &path, int maxPixels)
{
    LoadedPicture picture;
    Expected<QByteArray, FileReadError> bytes = readRegularFile(path, pictureFileMaxBytes);
    if (!bytes) {
        picture.error = previewReadErrorText(bytes.error());
        return picture;
    }
    return decode(*bytes, maxPixels);
}

LoadedPicture LoadedPicture::decode(const QByteArray &bytes, int maxPixels)
{
    LoadedPicture picture;
    picture.bytes = bytes.size();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (stored.isValid() && std::max(stored.width(), stored.height()) > maxPixels)
        reader.setScaledSize(stored.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio));
    picture.image = reader.read();
    if (picture.image.isNull()) {
        picture.error = reader.errorString();
        return picture;
    }
    picture.pixelSize = stored.isValid() ? (turned ? stored.transposed() : stored) : picture.image.size();
    return picture;
}

ImagePreview::ImagePreview(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_details(plainLabel(QString(), this)),
      m_size(new SegmentedPicker(QStringList{QStringLiteral("Fit"), QStringLiteral("Actual Size")}, this)),
      m_pages(new QStackedWidget(this)), m_loading(new QWidget(m_pages)), m_scroll(new QScrollArea(m_pages)),
      m_canvas(new PictureCanvas)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(10, 5, 10, 5);
    header->setSpacing(8);
    applyFont(m_details, FontRole::caption);
    makeSecondary(m_details);
    header->addWidget(m_details);
    header->addStretch();
    m_size->setAccessibleName(QStringLiteral("Size"));
    header->addWidget(m_size);
    layout->addLayout(header);
    layout->addWidget(new DividerLine(this));

    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new Spinner(m_loading), 0, Qt::AlignCenter);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(m_canvas);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_loading);
    m_pages->addWidget(m_scroll);
    layout->addWidget(m_pages, 1);

    connect(m_size, &SegmentedPicker::currentIndexChanged, this,
            [this](int index) { m_state.setImagePreviewFits(index == 0); });
    connect(&state, &AppState::imagePreviewFitsChanged, this, &ImagePreview::applyFits);
    applyFits();

    m_load = new LoadCoalescer<LoadedPicture>(
        [this] {
            return QtConcurrent::run(&m_state.workers(), [path = m_file.path] { return LoadedPicture::load(path, maxPixels); });
        },
        [this](const LoadedPicture &picture) { present(picture); }, this);
}

ImagePreview::~ImagePreview() = default;

void ImagePreview::setFile(const QString &path, const std::optional<FileVersion> &version)
{
    if (m_file.change(path, version))
        m_load->requestFresh();
}

bool ImagePreview::isLoading() const
{
    return m_pages->currentWidget() == m_loading;
}

bool ImagePreview::showsPicture() const
{
    return m_pages->currentWidget() == m_scroll;
}

void ImagePreview::present(const LoadedPicture &picture)
{
    if (picture.image.isNull()) {
        m_failure = picture.error;
        m_details->clear();
        delete m_failed;
        m_failed = new UnavailablePage(QStringLiteral("photo.badge.exclamationmark"),
                                       QStringLiteral("Can’t show this picture"), picture.error, m_pages);
        m_pages->addWidget(m_failed);
        m_pages->setCurrentWidget(m_failed);
        return;
    }
    m_failure.clear();
    m_image = picture.image;
    const QSizeF size = picture.pixelSize;
    // Small pictures (icons, pixel art) keep their hard edges.
    const bool smooth = size.width() >= 128;
    m_canvas->setPicture(size, [this, smooth](QPainter &painter, const QRectF &frame) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        painter.drawImage(frame, m_image);
    });
    m_details->setText(QStringLiteral("%1 × %2 · %3")
                           .arg(picture.pixelSize.width())
                           .arg(picture.pixelSize.height())
                           .arg(formattedByteCount(picture.bytes)));
    m_pages->setCurrentWidget(m_scroll);
    applyFits();
}

void ImagePreview::applyFits()
{
    const bool fits = m_state.imagePreviewFits();
    m_size->setCurrentIndex(fits ? 0 : 1);
    if (fits) {
        m_scroll->setWidgetResizable(true);
        m_canvas->setFitted(1.0);
    } else {
        m_scroll->setWidgetResizable(false);
        m_canvas->setActualSize();
    }
}

} // namespace quorvel
