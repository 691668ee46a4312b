#pragma once

#include "Quorvel/Previews/PreviewFile.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace quorvel {

class AppState;
class PictureCanvas;
class SegmentedPicker;
class UnavailablePage;
template<typename T> class LoadCoalescer;

// A picture file decoded for showing: upright, at most `maxPixels` on its longer side; or
// why it could not be. Made on a worker thread.
struct LoadedPicture {
    QImage image;
    // The full size the file describes (upright).
    QSize pixelSize;
    // The size of the file.
    qint64 bytes = 0;
    // The reader's or the system's sentence when there is no image.
    QString error;

    // Reads the file under the read rule (regular files only, bounded), never following a
    // final link. Blocks; call it off the GUI thread.
    static LoadedPicture load(const QString &path, int maxPixels);
    // The same for the bytes of a file already read.
    static LoadedPicture decode(const QByteArray &bytes, int maxPixels);
};

// The code browser's view of a picture file: a header with its size and a Fit / Actual Size
// choice (the state's `imagePreviewFits`, shared by every picture preview), and the picture
// over a checkerboard, fitted without enlarging it or at one pixel per pixel in a scroll
// area. The file is decoded on the state's workers, again whenever the path or the version
// changes; the last picture stays until the next one is ready. GUI thread.
class ImagePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxPixels = 4096;

    ImagePreview(AppState &state, QWidget *parent = nullptr);
    ~ImagePreview() override;

    void setFile(const QString &path, const std::optional<FileVersion> &version);

    // What shows: nothing yet, the picture, or the failure page.
    bool isLoading() const;
    bool showsPicture() const;
    // The failure's sentence, empty while none shows.
    QString failureText() const { return m_failure; }
    const PictureCanvas *canvas() const { return m_canvas; }

private:
    void present(const LoadedPicture &picture);
    void applyFits();

    AppState &m_state;
    PreviewFile m_file;
    QString m_failure;
    QLabel *m_details;
    SegmentedPicker *m_size;
    QStackedWidget *m_pages;
    QWidget *m_loading;
    QScrollArea *m_scroll;
    PictureCanvas *m_canvas;
    UnavailablePage *m_failed = nullptr;
    QImage m_image;
    LoadCoalescer<LoadedPicture> *m_load;
};

} // namespace quorvel
