#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorvel {

class AppState;

// The Code tab's file pane: the chosen file as editable text, a preview or a notice,
// with its header and the bar that appears when the file changes on disk under a draft.
class FileContentView : public QWidget {
    Q_OBJECT
public:
    using OpenFile = std::function<void(const QString &path)>;

    // `root` is the folder the tree shows; `openFile` selects another file in the tree
    // (links in a Markdown preview).
    FileContentView(AppState &state, const QString &root, OpenFile openFile, QWidget *parent = nullptr);

    // Shows another file (or none): the old file's state is dropped and a load begins.
    void setFile(const std::optional<QString> &path);
    const std::optional<QString> &file() const { return m_file; }

private:
    std::optional<QString> m_file;
};

} // namespace quorvel
