#include "Quorvel/Previews/QuickLookPreview.h"

#include "Quorvel/Main/Pages.h"
#include "Quorvel/Previews/LoadedPicture.h"
#include "Quorvel/Previews/PictureCanvas.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Files/FileTypes.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/FileRead.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QStyle>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

namespace quorvel {

namespace {

// PDF documents up to this size are read to be shown; larger ones are described.
constexpr qint64 quickLookMaxPdfBytes = 100'000'000;
// Text up to this size is shown, as the code browser's own text limit.
constexpr qint64 quickLookMaxTextBytes = ProjectFiles::maxFileSize;

// Where a scroll area's reader is, to be put back after its content is replaced.
struct QuickLookScrollPlace {
    int horizontal = 0;
    int vertical = 0;

    static QuickLookScrollPlace of(const QAbstractScrollArea &area)
    {
        return {area.horizontalScrollBar()->value(), area.verticalScrollBar()->value()};
    }
    void restore(QAbstractScrollArea &area) const
    {
        area.horizontalScrollBar()->setValue(horizontal);
        area.verticalScrollBar()->setValue(vertical);
    }
};

// A PDF document read from memory, page after page, as wide as the view. Removing the page
// closes the document.
class QuickLookPdfPage : public QWidget {
public:
    QuickLookPdfPage(const QByteArray &bytes, QWidget *parent)
        : QWidget(parent)
        , m_document(new QPdfDocument(this))
        , m_view(new QPdfView(this))
    {
        load(bytes);
        m_view->setDocument(m_document);
        m_view->setFrameShape(QFrame::NoFrame);
        m_view->setPageMode(QPdfView::PageMode::MultiPage);
        m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
    }

    ~QuickLookPdfPage() override
    {
        m_view->setDocument(nullptr);
        m_document->close();
    }

    // A new version of the same document, shown where the reader was.
    void reload(const QByteArray &bytes)
    {
        const QuickLookScrollPlace place = QuickLookScrollPlace::of(*m_view);
        load(bytes);
        place.restore(*m_view);
    }

private:
    void load(const QByteArray &bytes)
    {
        // The document reads its pages from the buffer while it shows them: the old buffer
        // goes only once the new one has replaced it.
        std::unique_ptr<QBuffer> buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        m_document->load(buffer.get());
        m_buffer = std::move(buffer);
    }

    std::unique_ptr<QBuffer> m_buffer;
    QPdfDocument *m_document;
    QPdfView *m_view;
};

// Whether the bytes are a PDF document that opens without a password and has a page.
bool quickLookPdfOpens(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    const bool opens = document.status() == QPdfDocument::Status::Ready && document.pageCount() > 0;
    document.close();
    return opens;
}

// A text's characters: UTF-16 or UTF-32 by its byte-order mark, else UTF-8 (repaired).
QString quickLookText(const QByteArray &bytes)
{
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes);
    if (encoding && *encoding != QStringConverter::Utf8) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(bytes);
    }
    return decodeUtf8Repairing(bytes);
}

QuickLook::Facts quickLookFacts(const QString &name, const QMimeType &type, qint64 bytes)
{
    return {name, type.iconName(), type.genericIconName(), type.comment(), type.name(), bytes};
}

// The type of an item that is not a regular file, as the shared MIME database names it.
QString quickLookItemTypeName(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("inode/symlink");
    if (S_ISDIR(mode))
        return QStringLiteral("inode/directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("inode/fifo");
    if (S_ISSOCK(mode))
        return QStringLiteral("inode/socket");
    if (S_ISCHR(mode))
        return QStringLiteral("inode/chardevice");
    if (S_ISBLK(mode))
        return QStringLiteral("inode/blockdevice");
    return QStringLiteral("application/octet-stream");
}

} // namespace

QuickLook QuickLook::of(const QString &path)
{
    const QString name = path.section(u'/', -1);
    struct stat item { };
    if (::lstat(QFile::encodeName(path).constData(), &item) != 0)
        return {Failure {QStringLiteral("The file is gone.")}};
    // Links, FIFOs, devices and folders are described, never opened.
    if (!S_ISREG(item.st_mode))
        return {quickLookFacts(
            name, QMimeDatabase().mimeTypeForName(quickLookItemTypeName(item.st_mode)), qint64(item.st_size))};
    const qint64 size = qint64(item.st_size);

    const QMimeType type = FileTypes::of(path);
    const bool isSvg = type.inherits(QStringLiteral("image/svg+xml"));
    if (type.inherits(QStringLiteral("application/pdf"))) {
        Expected<QByteArray, FileReadError> read = readRegularFile(path, quickLookMaxPdfBytes);
        if (read && quickLookPdfOpens(*read))
            return {Pdf {std::move(read).value()}};
    } else if (type.name().startsWith(QLatin1String("image/")) && !isSvg) {
        // SVG goes through the SVG preview's rules only; here it is described.
        if (std::optional<LoadedPicture> picture = LoadedPicture::load(path, LoadedPicture::previewMaxPixels))
            return {Picture {std::move(picture->image)}};
    } else if (type.inherits(QStringLiteral("text/plain")) && !isSvg && size <= quickLookMaxTextBytes) {
        if (Expected<QByteArray, FileReadError> read = readRegularFile(path, quickLookMaxTextBytes))
            return {Text {quickLookText(*read)}};
    }
    return {quickLookFacts(name, type, size)};
}

QuickLookPreview::QuickLookPreview(QWidget *parent)
    : QWidget(parent)
    , m_pages(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    m_load = new LoadCoalescer<QuickLook>(
        [this] {
            return QtConcurrent::run(
                QThreadPool::globalInstance(), [path = m_file.path] { return QuickLook::of(path); });
        },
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
    // Only a load begun for the file now set is delivered.
    const bool sameFile = m_current && m_shownPath == m_file.path;
    m_shownPath = m_file.path;
    if (!sameFile || !reloadInPlace(look)) {
        QWidget *view = viewFor(look);
        m_pages->addWidget(view);
        m_pages->setCurrentWidget(view);
        delete m_current;
        m_current = view;
    }
    m_shown = look;
    emit shownChanged();
}

bool QuickLookPreview::reloadInPlace(const QuickLook &look)
{
    if (const auto *pdf = std::get_if<QuickLook::Pdf>(&look.value)) {
        auto *page = dynamic_cast<QuickLookPdfPage *>(m_current);
        if (!page)
            return false;
        page->reload(pdf->bytes);
        return true;
    }
    if (const auto *text = std::get_if<QuickLook::Text>(&look.value)) {
        auto *view = qobject_cast<QPlainTextEdit *>(m_current);
        if (!view)
            return false;
        const QuickLookScrollPlace place = QuickLookScrollPlace::of(*view);
        view->setPlainText(text->text);
        place.restore(*view);
        return true;
    }
    return false;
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
    QIcon themed = QIcon::fromTheme(facts.iconName, QIcon::fromTheme(facts.genericIconName));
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
    QLabel *type = plainLabel(facts.typeDescription.isEmpty()
            ? facts.typeName
            : QStringLiteral("%1 (%2)").arg(facts.typeDescription, facts.typeName),
        page);
    // An empty file says so as a file manager does, not "Zero KB".
    QLabel *size = plainLabel(facts.bytes == 0 ? QStringLiteral("0 bytes") : formattedByteCount(facts.bytes), page);
    for (QLabel *line : {type, size}) {
        line->setAlignment(Qt::AlignCenter);
        line->setWordWrap(true);
        makeSecondary(line);
        layout->addWidget(line);
    }
    layout->addStretch();
    return page;
}

} // namespace quorvel
