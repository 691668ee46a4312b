/*
 * Places the title as a heading at the top, held there by a stretch that takes the remaining
 * height, and gives the page the same title as its accessible name.
 */
#include "Quorvel/Main/EmptyPage.h"

#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

EmptyPage::EmptyPage(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyPage"));
    setAccessibleName(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    QLabel *heading = plainLabel(title, this);
    applyFont(heading, FontRole::title2);
    layout->addWidget(heading);
    layout->addStretch();
}

} // namespace quorvel
