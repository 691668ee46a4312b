#pragma once

#include "Quorvel/Previews/PreviewFile.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>
#include <variant>

class QStackedWidget;

namespace quorvel {

template<typename T> class LoadCoalescer;

// What the general preview makes of a file, decided on a worker thread from its name and
// its first 16 KB, read under the read rule: text of up to 2,000,000 bytes, a picture Qt
// reads, a PDF document that opens without a password; anything else (sound, video, fonts,
// office documents, archives, a damaged PDF) and any item that is not a regular file is
// described by its facts.
struct QuickLook {
    struct Text {
        QString text;
    };
    struct Picture {
        QImage image;
    };
    struct Pdf {
        QByteArray bytes;
    };
    // Anything else: its name, its MIME type's icons, description and name, and its size.
    struct Facts {
        QString name;
        QString iconName;
        QString genericIconName;
        QString typeDescription;
        QString typeName;
        qint64 bytes = 0;
    };
    // Nothing is there to look at (the file is gone).
    struct Failure {
        QString message;
    };

    std::variant<Text, Picture, Pdf, Facts, Failure> value;

    // Blocks; call it off the GUI thread.
    static QuickLook of(const QString &path);
};

// The code browser's preview of a file it shows neither as text nor as a picture of its
// own: text as text, pictures as pictures, PDF documents page by page, and anything else
// as its icon, name, type and size. Another file replaces what shows; a new version of the
// same file reloads it in place, a document or a text keeping the place the reader was at.
// The PDF is read into memory, so no descriptor stays open while it shows. GUI thread.
class QuickLookPreview : public QWidget {
    Q_OBJECT
public:
    explicit QuickLookPreview(QWidget *parent = nullptr);
    ~QuickLookPreview() override;

    void setFile(const QString &path, const std::optional<FileVersion> &version);

    // What shows now, as decided for the last file.
    const std::optional<QuickLook> &shown() const { return m_shown; }

signals:
    // A new look at the file is on screen.
    void shownChanged();

private:
    void present(const QuickLook &look);
    bool reloadInPlace(const QuickLook &look);
    QWidget *viewFor(const QuickLook &look);

    PreviewFile m_file;
    // The file whose look shows now.
    QString m_shownPath;
    std::optional<QuickLook> m_shown;
    QStackedWidget *m_pages;
    QWidget *m_current = nullptr;
    LoadCoalescer<QuickLook> *m_load;
};

} // namespace quorvel
