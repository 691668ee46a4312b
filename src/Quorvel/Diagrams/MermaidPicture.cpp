/*
 * Shows one Mermaid source as a picture drawn in the background, with a spinner until the first
 * result and the message and source after a failure. A new source, a palette change, being shown
 * and the end of deferral all lead to `drawIfNeeded`, which compares the wanted identity (source
 * and colour scheme) with the pending and the drawn one before it asks the coalescer for a draw.
 * The result is stored with its identity and `showContent` builds new widgets from it. Changes of
 * fit rebuild from the stored result without a draw.
 */
#include "Quorvel/Diagrams/MermaidPicture.h"

#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Async/Async.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

// The bitmap at its size in points, or, when `fits`, shrunk to the width offered, keeping
// its aspect, at the leading edge.
class DiagramBitmapView : public QWidget {
public:
    DiagramBitmapView(const DiagramImage &image, bool fits, QWidget *parent)
        : QWidget(parent)
        , m_image(image.image)
        , m_size(image.size)
        , m_fits(fits)
    {
        // Fitted, the height follows from whatever width the layout gives, so the size stays open;
        // at actual size it is fixed once and for all.
        if (fits) {
            QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            policy.setHeightForWidth(true);
            setSizePolicy(policy);
        } else {
            setFixedSize(pointSize());
        }
    }

    QSize sizeHint() const override { return pointSize(); }
    QSize minimumSizeHint() const override
    {
        // The least width is that of the smallest scale, 1 when no scale is set. The height is
        // only a token 1, as the layout gets the real one from `heightForWidth`.
        return m_fits ? QSize(qMax(1, qCeil(m_size.width() * m_minimumScale)), 1) : pointSize();
    }
    // With `fits`, never narrower than the picture at this scale.
    void setMinimumScale(double scale)
    {
        m_minimumScale = scale;
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return m_fits; }
    int heightForWidth(int width) const override { return qMax(1, qCeil(shownWidth(width) * aspect())); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const double width = m_fits ? shownWidth(this->width()) : m_size.width();
        painter.drawImage(QRectF(0, 0, width, width * aspect()), m_image);
    }

private:
    // Rounded up so that no edge is cut off, and at least 1: 120.3 by 80 points give 121 by 80.
    QSize pointSize() const { return QSize(qMax(1, qCeil(m_size.width())), qMax(1, qCeil(m_size.height()))); }
    double shownWidth(int available) const
    {
        // Never enlarges, and the smallest scale wins over the width offered. A picture 800 wide
        // shows at 500 when offered 500 and at 800 when offered 1000; with a smallest scale of
        // 0.75 it shows at 600 when offered 500.
        return std::max(std::min<double>(available, m_size.width()), m_size.width() * m_minimumScale);
    }
    // The division relies on `DiagramImage::draw`, which returns no image whose size isn't
    // positive and finite.
    double aspect() const { return m_size.height() / m_size.width(); }

    QImage m_image;
    QSizeF m_size;
    bool m_fits;
    double m_minimumScale = 0;
};

// A fitted picture that keeps a smallest scale: as wide as the width offered but never
// narrower than that scale, scrolling sideways when it is, and as tall as the picture shown
// (and the scroll bar under it).
class DiagramFitScroll : public QScrollArea {
public:
    DiagramFitScroll(DiagramBitmapView *bitmap, QWidget *parent)
        : QScrollArea(parent)
        , m_bitmap(bitmap)
    {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setBackgroundRole(QPalette::NoRole);
        viewport()->setAutoFillBackground(false);
        // The area stretches the bitmap to its viewport but not below the bitmap's minimum size
        // hint; that is what brings up the sideways scroll bar in a narrow space.
        setWidgetResizable(true);
        setWidget(bitmap);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        fitHeight();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        fitHeight();
    }

private:
    // For a picture of 1000 by 500 with a smallest scale of 0.5, a width of 700 gives a height of
    // 350; a width of 400 is under the smallest 500, so the height is 250 plus the scroll bar.
    void fitHeight()
    {
        const int smallest = m_bitmap->minimumSizeHint().width();
        const int shown = std::max(width(), smallest);
        const int tall = m_bitmap->heightForWidth(shown)
            + (smallest > width() ? horizontalScrollBar()->sizeHint().height() : 0);
        // Setting the height resizes the area, which calls this again; the test ends that circle
        // once the height is right.
        if (minimumHeight() != tall || maximumHeight() != tall)
            setFixedHeight(tall);
    }

    DiagramBitmapView *m_bitmap;
};

// The rounded background behind a failed diagram's source.
class DiagramSourceFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor fill = quaternaryColor(palette());
        fill.setAlphaF(fill.alphaF() * 0.5f);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, fill);
    }
};

// The most lines of a failed source shown at once; longer sources scroll.
constexpr int diagramSourceShownLines = 24;

} // namespace

MermaidPicture::MermaidPicture(const QString &source, bool fitsWidth, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
    , m_fitsWidth(fitsWidth)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_load = new LoadCoalescer<Drawn>(
        [this] {
            ++m_drawsStarted;
            // The draw takes what is asked for now: a draw queued behind a running one serves
            // only the latest source and colour scheme.
            m_pendingIdentity = identity();
            // Source, theme and key are taken here on the GUI thread, since the task must not read
            // the widget or its palette. The key travels with the result to say what was drawn.
            return QtConcurrent::run(
                &async::diagramPool(), [draw = m_draw, source = m_source, theme = theme(), key = m_pendingIdentity] {
                    return Drawn {key, draw(source, theme)};
                });
        },
        [this](const Drawn &drawn) {
            // A result for another identity leaves the pending one set, because its own draw is
            // still to come.
            if (drawn.identity == m_pendingIdentity)
                m_pendingIdentity.clear();
            m_drawnIdentity = drawn.identity;
            m_drawing = drawn.result;
            showContent();
            emit drawingChanged();
        },
        this);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        if (!m_drawing || !m_drawing->hasValue())
            return;
        // Not a nested event loop: a refresh may delete this picture while its menu is
        // open, and the menu then goes with it.
        auto *menu = new QMenu(this);
        // The menu is a child of the picture, so without this each right click would leave another
        // closed menu behind until the picture goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(tr("Copy Image"), this, &MermaidPicture::copyImage);
        menu->addAction(tr("Copy Mermaid Source"), this, &MermaidPicture::copySource);
        menu->popup(mapToGlobal(position));
    });
    // Puts up the spinner only. The first draw waits until the widget is shown and not deferred.
    showContent();
}

void MermaidPicture::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    drawIfNeeded(false);
}

void MermaidPicture::setFitsWidth(bool fits)
{
    if (fits == m_fitsWidth)
        return;
    m_fitsWidth = fits;
    // The spinner and the failure look the same at either fit, so only a picture is rebuilt;
    // otherwise the choice waits for the next result.
    if (m_drawing && m_drawing->hasValue())
        showContent();
}

void MermaidPicture::setMinimumFitScale(double scale)
{
    if (scale == m_minimumFitScale)
        return;
    m_minimumFitScale = scale;
    if (m_drawing && m_drawing->hasValue())
        showContent();
}

void MermaidPicture::setDeferred(bool deferred)
{
    if (deferred == m_deferred)
        return;
    m_deferred = deferred;
    drawIfNeeded(false);
}

void MermaidPicture::copyImage() const
{
    if (m_drawing && m_drawing->hasValue()) {
        QImage image = m_drawing->value().image;
        // Works on a local copy, so the picture shown keeps its ratio. With the ratio at 1 the
        // clipboard image counts in plain pixels: 400 by 200, not 200 by 100 points at two pixels
        // each.
        image.setDevicePixelRatio(1);
        QApplication::clipboard()->setImage(image);
    }
}

void MermaidPicture::copySource() const
{
    QApplication::clipboard()->setText(m_source);
}

void MermaidPicture::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The one caller that asks for another try after a failure: a failed diagram is drawn again
    // when it is next shown.
    drawIfNeeded(true);
}

void MermaidPicture::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The identity holds only light or dark, so a palette change that stays on the same side
    // starts no draw.
    if (event->type() == QEvent::PaletteChange)
        drawIfNeeded(false);
}

QString MermaidPicture::identity() const
{
    // The suffix keeps this from ever being empty, even for an empty source, so an empty
    // `m_pendingIdentity` can mean that no draw is awaited.
    return m_source + (isDark(palette()) ? QStringLiteral("|true") : QStringLiteral("|false"));
}

mermaid::MermaidTheme MermaidPicture::theme() const
{
    // Must use the same test as `identity`, or a picture in one scheme would be kept under the key
    // of the other.
    return isDark(palette()) ? mermaid::MermaidTheme::dark : mermaid::MermaidTheme::defaultTheme;
}

void MermaidPicture::drawIfNeeded(bool againOnFailure)
{
    // Nothing needs to be remembered here: being shown and the end of deferral both call this
    // again, and it then compares the source and palette of that moment.
    if (m_deferred || !isVisible())
        return;
    const QString wanted = identity();
    if (wanted == m_pendingIdentity)
        return;
    // The picture shown counts only while nothing is pending. Say a light picture is up and a dark
    // one is being drawn when the palette turns light again: returning here would let the dark
    // result replace the right picture, so light is asked for anew.
    if (m_pendingIdentity.isEmpty() && m_drawing && wanted == m_drawnIdentity
        && (m_drawing->hasValue() || !againOnFailure))
        return;
    // What the running draw gives is for another identity: it is dropped, and the draw for
    // this one follows as soon as it ends.
    m_pendingIdentity = wanted;
    m_load->requestFresh();
}

void MermaidPicture::showContent()
{
    QWidget *content = nullptr;
    // True only before the first result. During a later draw the old picture or failure stays up
    // until the new result arrives.
    if (!m_drawing) {
        content = new QWidget(this);
        content->setObjectName(QStringLiteral("diagramProgress"));
        content->setMinimumHeight(120);
        auto *layout = new QHBoxLayout(content);
        layout->addWidget(new Spinner(content), 0, Qt::AlignCenter);
    } else if (m_drawing->hasValue()) {
        content = pictureContent(m_drawing->value());
    } else {
        content = failureContent(m_drawing->error());
    }
    if (m_content) {
        m_layout->removeWidget(m_content);
        // Hidden at once so that old and new never show together; the deletion waits for the event
        // loop, in case the old content is still handling an event.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_layout->addWidget(content);
}

QWidget *MermaidPicture::pictureContent(const DiagramImage &image)
{
    // Made without a parent because its owner depends on the case: a scroll area takes it over
    // through `setWidget`, and a plain fitted bitmap becomes a child of this picture.
    auto *bitmap = new DiagramBitmapView(image, m_fitsWidth, nullptr);
    bitmap->setObjectName(QStringLiteral("diagramBitmap"));
    bitmap->setAccessibleName(tr("Diagram"));
    if (m_fitsWidth && m_minimumFitScale > 0) {
        // Set before the scroll area is made, whose constructor works out its height from this
        // scale.
        bitmap->setMinimumScale(m_minimumFitScale);
        auto *scroll = new DiagramFitScroll(bitmap, this);
        scroll->setObjectName(QStringLiteral("diagramFitScroll"));
        return scroll;
    }
    if (m_fitsWidth) {
        bitmap->setParent(this);
        return bitmap;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("diagramScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setBackgroundRole(QPalette::NoRole);
    scroll->viewport()->setAutoFillBackground(false);
    // The area is not made resizable, so the bitmap keeps its fixed size and a wide one scrolls.
    scroll->setWidget(bitmap);
    // Tall enough for the picture and the scroll bar under it.
    scroll->setFixedHeight(bitmap->height() + scroll->horizontalScrollBar()->sizeHint().height());
    return scroll;
}

QWidget *MermaidPicture::failureContent(const DiagramError &error)
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    const QColor orange = namedColor(NamedColor::orange, palette());
    auto *messageRow = new QHBoxLayout;
    messageRow->setSpacing(6);
    auto *symbol = new QLabel(column);
    setSymbolPixmap(symbol, QStringLiteral("exclamationmark.triangle"), orange);
    messageRow->addWidget(symbol, 0, Qt::AlignTop);
    QLabel *message = plainLabel(error.message, column);
    message->setObjectName(QStringLiteral("diagramFailureMessage"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(message, orange);
    messageRow->addWidget(message, 1);
    layout->addLayout(messageRow);

    auto *frame = new DiagramSourceFrame(column);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto *source = new QPlainTextEdit(frame);
    source->setObjectName(QStringLiteral("diagramSource"));
    source->setReadOnly(true);
    source->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    source->setLineWrapMode(QPlainTextEdit::NoWrap);
    source->setFrameShape(QFrame::NoFrame);
    source->viewport()->setAutoFillBackground(false);
    source->setBackgroundVisible(false);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(roleFont(FontRole::caption).pixelSize());
    source->setFont(font);
    source->document()->setDocumentMargin(8);
    source->setPlainText(m_source);
    source->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // One block is one line of the source, and with wrapping off it also takes one row, so the
    // count gives the height.
    const int lines = source->document()->blockCount();
    source->setVerticalScrollBarPolicy(
        lines > diagramSourceShownLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int lineHeight = QFontMetrics(font).lineSpacing();
    // The 16 is the document margin of 8 above and below. With rows 15 high, 3 lines give 45 + 16
    // + 4 = 65, and 100 lines stop at 24 rows, 380 in all; the sideways scroll bar's height is
    // added either way, so that it covers no text when it appears.
    source->setFixedHeight(std::min(lines, diagramSourceShownLines) * lineHeight + 16 + 4
        + source->horizontalScrollBar()->sizeHint().height());
    source->setAccessibleName(tr("Mermaid source"));
    frameLayout->addWidget(source);
    layout->addWidget(frame);
    return column;
}

} // namespace quorvel
