#include "Quorvel/Previews/QuickLookPreview.h"

#include "Quorvel/Main/Pages.h"
#include "Quorvel/Previews/LoadedPicture.h"
#include "Quorvel/Previews/PictureCanvas.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/FileRead.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStyle>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

// Files up to this size are read for their content; larger ones are described.
constexpr qint64 quickLookMaxBytes = 100'000'000;
// What the MIME sniffing looks at.
constexpr qint64 quickLookSniffBytes = 16 * 1024;

// A PDF document read from memory, page after page, as wide as the view.
class QuickLookPdfPage : public QWidget {
public:
    QuickLookPdfPage(const QByteArray &bytes, QWidget *parent)
        : QWidget(parent), m_bytes(bytes), m_buffer(&m_bytes), m_document(this)
    {
        m_buffer.open(QIODevice::ReadOnly);
        m_document.load(&m_buffer);
        auto *view = new QPdfView(this);
        view->setDocument(&m_document);
        view->setPageMode(QPdfView::PageMode::MultiPage);
        view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QPdfDocument m_document;
};

QuickLook::Facts quickLookFacts(const QString &path, const QMimeType &type, qint64 bytes)
{
    return {QFileInfo(path).fileName(), type.iconName(), type.comment(), type.name(), bytes};
}

} // namespace

QuickLook QuickLook::of(const QString &path)
{
    const QMimeDatabase types;
    FileStamp stamp;
    Expected<QByteArray, FileReadError> read = readRegularFile(path, quickLookMaxBytes, &stamp);
    if (!read) {
        const FileReadError &error = read.error();
        if (error.kind == FileReadError::Kind::tooLarge) {
            const std::optional<FileStamp> large = fileStamp(path);
            return {quickLookFacts(path, types.mimeTypeForFile(path, QMimeDatabase::MatchExtension),
                                   large ? large->size : 0)};
        }
        return {Failure{previewReadErrorText(error)}};
    }
    const QByteArray &bytes = *read;
    const QMimeType type = types.mimeTypeForFileNameAndData(QFileInfo(path).fileName(), bytes.left(quickLookSniffBytes));
    if (type.inherits(QStringLiteral("application/pdf")))
        return {Pdf{bytes}};
    // SVG goes through the SVG preview's rules only; here it is described.
    if (type.name().startsWith(QLatin1String("image/")) && !type.inherits(QStringLiteral("image/svg+xml"))) {
        if (std::optional<LoadedPicture> picture = LoadedPicture::load(path, LoadedPicture::previewMaxPixels))
            return {Picture{std::move(picture->image)}};
    }
    if (type.inherits(QStringLiteral("text/plain")) && !type.inherits(QStringLiteral("image/svg+xml"))
        && bytes.size() <= ProjectFiles::maxFileSize)
        return {Text{decodeUtf8Repairing(bytes, false)}};
    return {quickLookFacts(path, type, stamp.size)};
}

QuickLookPreview::QuickLookPreview(QWidget *parent) : QWidget(parent), m_pages(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    m_load = new LoadCoalescer<QuickLook>(
        [this] { return QtConcurrent::run(QThreadPool::globalInstance(), [path = m_file.path] { return QuickLook::of(path); }); },
        [this](const QuickLook &look) { present(look); }, this);
}

QuickLookPreview::~QuickLookPreview() = default;

void QuickLookPreview::setFile(const QString &path, const std::optional<FileVersion> &version)
{
    if (m_file.change(path, version))
        m_load->requestFresh();
}

void QuickLookPreview::present(const QuickLook &look)
{
    QWidget *view = viewFor(look);
    m_pages->addWidget(view);
    m_pages->setCurrentWidget(view);
    delete m_current;
    m_current = view;
    m_shown = look;
    emit shownChanged();
}

QWidget *QuickLookPreview::viewFor(const QuickLook &look)
{
    if (const auto *text = std::get_if<QuickLook::Text>(&look.value)) {
        auto *view = new QPlainTextEdit(m_pages);
        view->setReadOnly(true);
        view->setFrameShape(QFrame::NoFrame);
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view->setPlainText(text->text);
        return view;
    }
    if (const auto *picture = std::get_if<QuickLook::Picture>(&look.value)) {
        auto *canvas = new PictureCanvas(m_pages);
        canvas->setFitted(1.0);
        const QImage image = picture->image;
        canvas->setPicture(image.size(), [image](QPainter &painter, const QRectF &frame) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, image.width() >= 128);
            painter.drawImage(frame, image);
        });
        return canvas;
    }
    if (const auto *pdf = std::get_if<QuickLook::Pdf>(&look.value))
        return new QuickLookPdfPage(pdf->bytes, m_pages);
    if (const auto *failure = std::get_if<QuickLook::Failure>(&look.value))
        return new UnavailablePage(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Can’t read this file"),
                                   failure->message, m_pages);
    const auto &facts = std::get<QuickLook::Facts>(look.value);
    auto *page = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    auto *icon = new QLabel(page);
    QIcon themed = QIcon::fromTheme(facts.iconName);
    if (themed.isNull())
        themed = QIcon::fromTheme(QMimeDatabase().mimeTypeForName(facts.typeName).genericIconName());
    if (themed.isNull())
        themed = symbolIcon(QStringLiteral("doc"), secondaryTextColor(palette()));
    if (themed.isNull())
        themed = style()->standardIcon(QStyle::SP_FileIcon);
    icon->setPixmap(themed.pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    QLabel *name = plainLabel(facts.name, page);
    applyFont(name, FontRole::title3);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    layout->addWidget(name);
    QLabel *type = plainLabel(facts.typeDescription.isEmpty() ? facts.typeName
                                                              : QStringLiteral("%1 (%2)").arg(facts.typeDescription, facts.typeName),
                              page);
    QLabel *size = plainLabel(formattedByteCount(facts.bytes), page);
    for (QLabel *line : {type, size}) {
        line->setAlignment(Qt::AlignCenter);
        makeSecondary(line);
        layout->addWidget(line);
    }
    layout->addStretch();
    return page;
}

} // namespace quorvel
