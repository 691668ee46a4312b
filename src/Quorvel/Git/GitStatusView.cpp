#include "Quorvel/Git/GitStatusView.h"

#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

GitStatusView::GitStatusView(AppState &, const Project &, bool folderIsUsable, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!folderIsUsable) {
        QLabel *text = plainLabel(QStringLiteral("Git status will appear once the project folder is found."), this);
        text->setWordWrap(true);
        makeSecondary(text);
        layout->addWidget(text);
    }
}

} // namespace quorvel
