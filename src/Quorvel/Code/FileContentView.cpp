#include "Quorvel/Code/FileContentView.h"

#include "Quorvel/App/AppState.h"

namespace quorvel {

FileContentView::FileContentView(AppState &, const QString &, OpenFile, QWidget *parent)
    : QWidget(parent)
{
}

void FileContentView::setFile(const std::optional<QString> &path)
{
    m_file = path;
}

} // namespace quorvel
