#pragma once

// The previews the file pane draws pictures, documents, Markdown and SVG with. Until the
// preview widgets are part of the build, stand-ins with their interface show the file's
// name only, so the pane builds and runs without them.
#if __has_include("Quorvel/Previews/ImagePreview.h")
#include "Quorvel/Previews/ImagePreview.h"
#include "Quorvel/Previews/MarkdownPreview.h"
#include "Quorvel/Previews/QuickLookPreview.h"
#include "Quorvel/Previews/SVGPreview.h"
#else
#include "QuorvelCore/Files/ProjectFiles.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorvel {

class AppState;

class FilePanePreviewStandIn : public QWidget {
public:
    explicit FilePanePreviewStandIn(QWidget *parent) : QWidget(parent), m_label(new QLabel(this))
    {
        m_label->setTextFormat(Qt::PlainText);
        m_label->setAlignment(Qt::AlignCenter);
        (new QVBoxLayout(this))->addWidget(m_label);
    }
    void setFile(const QString &path, const std::optional<FileVersion> &) { m_label->setText(QFileInfo(path).fileName()); }
    void setText(const QString &) {}
    void setText(const QString &, const QString &path) { setFile(path, std::nullopt); }

private:
    QLabel *m_label;
};

class ImagePreview : public FilePanePreviewStandIn {
public:
    ImagePreview(AppState &, QWidget *parent = nullptr) : FilePanePreviewStandIn(parent) {}
};

class QuickLookPreview : public FilePanePreviewStandIn {
public:
    explicit QuickLookPreview(QWidget *parent = nullptr) : FilePanePreviewStandIn(parent) {}
};

class SVGPreview : public FilePanePreviewStandIn {
public:
    SVGPreview(AppState &, QWidget *parent = nullptr) : FilePanePreviewStandIn(parent) {}
};

class MarkdownPreview : public FilePanePreviewStandIn {
public:
    using OpenFile = std::function<void(const QString &path)>;
    MarkdownPreview(const QString &, OpenFile, QWidget *parent = nullptr) : FilePanePreviewStandIn(parent) {}
};

} // namespace quorvel
#endif
