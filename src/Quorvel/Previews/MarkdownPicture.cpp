/*
 * Shows a picture referenced from Markdown, or a note or spinner in its place. Showing the widget,
 * changing its reference or lifting its deferral leads to loadIfNeeded, which asks m_load for a
 * load unless the answer is already known or on its way. A worker runs find, and the result is
 * stored in m_found, from which showContent rebuilds the single child widget. Keys made of file
 * and source tie each result to its reference: m_pendingKey names the load being waited for and
 * m_foundKey the one m_found belongs to.
 */
#include "Quorvel/Previews/MarkdownPicture.h"

#include "Quorvel/Dashboard/ClampedLabel.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Files/ProjectFiles.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace quorvel {

namespace {

// A decoded picture at two bitmap pixels per point: at most its own width in points,
// shrinking with the column and keeping its aspect. The bitmap is scaled once per size, so
// scrolling past it costs no resampling.
class MarkdownPictureBitmap : public QWidget {
public:
    MarkdownPictureBitmap(const LoadedPicture &picture, QWidget *parent)
        : QWidget(parent)
        , m_image(picture.image)
    {
        // Without a usable full size the bitmap's own size stands in for it.
        const QSizeF pixels = picture.pixelSize.isEmpty() ? QSizeF(picture.image.size()) : picture.pixelSize;
        // 600 × 400 pixels become 300 × 200 points. The floor of 1 keeps the later divisions by
        // the width valid.
        m_points = QSizeF(std::max(pixels.width() / 2, 1.0), std::max(pixels.height() / 2, 1.0));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The layout may narrow the picture but cannot stretch it past its own width.
        setMaximumWidth(std::max(1, int(std::ceil(m_points.width()))));
    }

    QSize sizeHint() const override
    {
        const int width = maximumWidth();
        return QSize(width, heightForWidth(width));
    }
    // A tiny minimum lets a narrow column shrink the picture instead of being forced wider by it.
    QSize minimumSizeHint() const override { return QSize(1, 1); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // A picture of 300 × 200 points given a width of 150 needs a height of 100; given 500 it
        // still counts as 300 wide and needs 200.
        const double shown = std::min<double>(width, m_points.width());
        return std::max(1, int(std::ceil(shown * m_points.height() / m_points.width())));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double width = std::min<double>(this->width(), m_points.width());
        const QRectF frame(0, 0, width, width * m_points.height() / m_points.width());
        const qreal ratio = devicePixelRatioF();
        // The cached pixmap is measured in device pixels: a frame of 150 × 100 at a ratio of 2
        // needs 300 × 200.
        const QSize device = (frame.size() * ratio).toSize();
        // Resampling happens only when that size changes, which includes a move to a screen with
        // another ratio.
        if (m_scaled.size() != device && !device.isEmpty() && !m_image.isNull()) {
            // The target size already carries the proportions, so the aspect is ignored to hit it
            // exactly and keep the size comparison true at the next paint.
            m_scaled = QPixmap::fromImage(m_image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_scaled.setDevicePixelRatio(ratio);
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The source rectangle is in the pixmap's own pixels, whereas the frame is in points.
        painter.drawPixmap(frame, m_scaled, QRectF(QPointF(0, 0), QSizeF(m_scaled.size())));
    }

private:
    QImage m_image;
    QSizeF m_points;
    QPixmap m_scaled;
};

// A note in place of a picture: a rounded, faintly filled box around a symbol and a caption.
class MarkdownPictureNote : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor fill = quaternaryColor(palette());
        // Scaling the alpha, rather than setting it, keeps whatever transparency the palette
        // colour already has.
        fill.setAlphaF(fill.alphaF() * 0.4f);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, fill);
    }
};

} // namespace

MarkdownPicture::MarkdownPicture(
    const QString &alt, const QString &source, const QString &file, const QString &root, QWidget *parent)
    : QWidget(parent)
    , m_alt(alt)
    , m_source(source)
    , m_file(file)
    , m_root(root)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addStretch(1);
    m_load = new LoadCoalescer<Loaded>(
        [this] {
            ++m_loadsStarted;
            // The load takes what is asked for now: one queued behind a running load serves
            // only the latest reference.
            m_pendingKey = key();
            return QtConcurrent::run(
                &async::picturePool(), [source = m_source, file = m_file, root = m_root, key = m_pendingKey] {
                    // The key travels with the result, so the receiver knows which reference was
                    // loaded even if the members have changed since.
                    return Loaded {key, find(source, file, root)};
                });
        },
        [this](const Loaded &loaded) {
            // A result for another key leaves m_pendingKey alone, as the newer load is still
            // awaited.
            if (loaded.key == m_pendingKey)
                m_pendingKey.clear();
            m_foundKey = loaded.key;
            m_found = loaded.found;
            showContent();
            emit foundChanged();
        },
        this);
    // This gives a spinner or a web note from the start; loading itself waits until the widget is
    // shown.
    showContent();
}

MarkdownPicture::~MarkdownPicture() = default;

void MarkdownPicture::setReference(const QString &alt, const QString &source, const QString &file)
{
    if (alt == m_alt && source == m_source && file == m_file)
        return;
    const bool wasWeb = isWebPicture();
    // The old key is taken before the members change, so that a new alternative text alone causes
    // no load.
    const QString before = key();
    m_alt = alt;
    m_source = source;
    m_file = file;
    // Until the new result arrives, m_found still holds the previous one and showContent goes on
    // using it.
    if (key() != before || wasWeb != isWebPicture())
        loadIfNeeded(false);
    // The note's title and the picture's name read the alternative text.
    showContent();
}

void MarkdownPicture::setDeferred(bool deferred)
{
    if (deferred == m_deferred)
        return;
    // Deferring holds back new loads but does not cancel one already running.
    m_deferred = deferred;
    loadIfNeeded(false);
}

bool MarkdownPicture::isWebPicture() const
{
    // Only the scheme decides; a relative path has none and is looked up in the project.
    const QString scheme = QUrl(m_source).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool MarkdownPicture::isLoading() const
{
    // A queued load counts too, so the answer stays true between a dropped load and the one that
    // follows it.
    return m_load->isLoading() || m_load->isQueued();
}

// Runs on a worker and touches no members. The outcome has three forms, which showContent tells
// apart: no target, a target without a picture, and both.
MarkdownPicture::Found MarkdownPicture::find(const QString &source, const QString &file, const QString &root)
{
    Found found;
    found.target = ProjectFiles::resolveLink(source, file, root);
    if (!found.target)
        return found;
    const QString name = QFileInfo(*found.target).fileName();
    // The name is checked before anything is opened, so a link to another kind of file yields a
    // target without a picture.
    if (projectFileKind(name) == ProjectFileKind::image || pathExtension(name).toLower() == QLatin1String("svg"))
        found.picture = LoadedPicture::load(*found.target, LoadedPicture::markdownMaxPixels);
    return found;
}

void MarkdownPicture::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming into view tries a failed picture again, since the file may have appeared or been
    // repaired meanwhile.
    loadIfNeeded(true);
}

void MarkdownPicture::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A note's colours follow the appearance; a picture looks the same in both.
    if (event->type() == QEvent::PaletteChange && !(m_found && m_found->picture && !isWebPicture()))
        showContent();
}

QString MarkdownPicture::key() const
{
    // The root is not part of the key because it is set only in the constructor. The bar also
    // keeps a key from being empty, which in m_pendingKey means that nothing is awaited.
    return m_file + u'|' + m_source;
}

void MarkdownPicture::loadIfNeeded(bool againOnFailure)
{
    // Nothing is remembered when this returns early; showing the widget, lifting the deferral or
    // changing the reference calls the method again.
    if (m_deferred || !isVisible() || isWebPicture())
        return;
    const QString wanted = key();
    if (wanted == m_pendingKey)
        return;
    // A finished result is reused only while nothing else is pending. If A was found, B is loading
    // and A is wanted again, A is loaded afresh, because B's result would otherwise replace it.
    if (m_pendingKey.isEmpty() && m_found && wanted == m_foundKey && (m_found->picture || !againOnFailure))
        return;
    // What the running load gives is for another reference: it is dropped, and the load for
    // this one follows as soon as it ends.
    m_pendingKey = wanted;
    m_load->requestFresh();
}

void MarkdownPicture::showContent()
{
    QWidget *content = nullptr;
    bool fullWidth = false;
    if (isWebPicture()) {
        content = note(tr("Web picture not loaded"), QStringLiteral("globe"));
    } else if (!m_found) {
        content = new QWidget(this);
        content->setObjectName(QStringLiteral("markdownPictureProgress"));
        content->setMinimumHeight(80);
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *layout = new QHBoxLayout(content);
        layout->addWidget(new Spinner(content), 0, Qt::AlignCenter);
        fullWidth = true;
    } else if (!m_found->target) {
        content = note(tr("Picture not found in the project"), QStringLiteral("photo"));
    } else if (!m_found->picture) {
        content = note(tr("Picture can’t be shown"), QStringLiteral("photo.badge.exclamationmark"));
    } else {
        content = new MarkdownPictureBitmap(*m_found->picture, this);
        content->setObjectName(QStringLiteral("markdownPictureBitmap"));
        content->setAccessibleName(m_alt);
        content->setToolTip(plainToolTip(m_alt));
    }
    if (m_content) {
        // Taking the old content out first leaves the stretch at index 0, so the insertion below
        // puts the new content at 0 and the stretch at 1.
        m_layout->removeWidget(m_content);
        // Deletion waits for the event loop, so the old widget is hidden now to avoid showing
        // beside the new one.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_layout->insertWidget(0, content, fullWidth ? 1 : 0);
    content->show();
    // The stretch after a note or a picture keeps it at the leading edge.
    m_layout->setStretch(1, fullWidth ? 0 : 1);
}

QWidget *MarkdownPicture::note(const QString &message, const QString &symbol)
{
    auto *box = new MarkdownPictureNote(this);
    box->setObjectName(QStringLiteral("markdownPictureNote"));
    // The tooltip gives the source even when the title shows the alternative text.
    box->setToolTip(plainToolTip(m_source));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    const QColor secondary = secondaryTextColor(palette());
    auto *icon = new QLabel(box);
    icon->setObjectName(QStringLiteral("markdownPictureSymbol"));
    icon->setFont(roleFont(FontRole::caption, font()));
    setSymbolPixmap(icon, symbol, secondary);
    icon->setAccessibleName(symbol);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *title = new ClampedLabel(2, box);
    title->setObjectName(QStringLiteral("markdownPictureTitle"));
    applyFont(title, FontRole::caption);
    setTextColor(title, secondary);
    // Without alternative text the source names the picture, as in "Picture not found in the
    // project: images/logo.png".
    title->setFullText(message + QStringLiteral(": ") + (m_alt.isEmpty() ? m_source : m_alt));
    layout->addWidget(title, 1);
    return box;
}

} // namespace quorvel
