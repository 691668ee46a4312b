#pragma once

#include "Quorvel/Previews/LoadedPicture.h"
#include "Quorvel/Previews/PreviewFile.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace quorvel {

class AnimatedImage;
class AppState;
class PictureCanvas;
class SegmentedPicker;
class UnavailablePage;
template<typename T> class LoadCoalescer;

// The code browser's view of a picture file: a header with the picture's details and a
// Fit / Actual Size choice (the state's `imagePreviewFits`, shared by every picture preview),
// and the picture over a checkerboard, fitted without enlarging it or at one point per pixel
// in a scroll area. The file is decoded on the picture pool whenever the path or the version
// changes; the last result stays until the next one is ready. An animated GIF plays in the
// same frame, in one view kept across Fit and Actual Size. GUI thread.
class ImagePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxPixels = LoadedPicture::previewMaxPixels;

    explicit ImagePreview(AppState &state, QWidget *parent = nullptr);
    ~ImagePreview() override;

    void setFile(const QString &path, const std::optional<FileVersion> &version);

    // The one-line summary of a picture: "W × H", its byte count, "animated", joined by " · ".
    static QString details(const LoadedPicture &picture);

    // Decodes the shown file again at its full size on the picture pool and puts it on the
    // clipboard, while that file and version are still shown; nothing when it cannot be read.
    void copyImage();

    // What shows: nothing yet, the picture, or the failure page.
    bool isLoading() const;
    bool showsPicture() const;
    bool showsFailure() const;
    QString detailsText() const;
    const PictureCanvas *canvas() const { return m_canvas; }
    // The view that plays an animated picture; none while a still picture (or nothing) shows.
    const AnimatedImage *animatedImage() const { return m_animated; }

private:
    void present(const std::optional<LoadedPicture> &picture);
    void applyFits();
    void dropAnimation();
    void showMenu(const QPoint &position);

    AppState &m_state;
    PreviewFile m_file;
    QLabel *m_details;
    SegmentedPicker *m_size;
    QStackedWidget *m_pages;
    QWidget *m_loading;
    QScrollArea *m_scroll;
    PictureCanvas *m_canvas;
    AnimatedImage *m_animated = nullptr;
    UnavailablePage *m_failed;
    QImage m_image;
    LoadCoalescer<std::optional<LoadedPicture>> *m_load;
};

} // namespace quorvel
