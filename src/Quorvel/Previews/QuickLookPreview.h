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
// its first bytes, read under the read rule.
struct QuickLook {
    struct Text { QString text; };
    struct Picture { QImage image; };
    struct Pdf { QByteArray bytes; };
    // Anything else: its MIME type's icon name, description and name, and its size.
    struct Facts {
        QString name;
        QString iconName;
        QString typeDescription;
        QString typeName;
        qint64 bytes = 0;
    };
    struct Failure { QString message; };

    std::variant<Text, Picture, Pdf, Facts, Failure> value;

    // Blocks; call it off the GUI thread.
    static QuickLook of(const QString &path);
};

// The code browser's preview of a file it shows neither as text nor as a picture of its
// own: text as text, pictures as pictures, PDF documents page by page, and anything else
// as its icon, name, type and size. Decided again whenever the file or its version
// changes. GUI thread.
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
    QWidget *viewFor(const QuickLook &look);

    PreviewFile m_file;
    std::optional<QuickLook> m_shown;
    QStackedWidget *m_pages;
    QWidget *m_current = nullptr;
    LoadCoalescer<QuickLook> *m_load;
};

} // namespace quorvel
