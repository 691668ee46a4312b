/*
 * Builds the sheet once, in its constructor: the details form takes all spare height, above a
 * divider and a row with the closing button.
 */
#include "Quorvel/Dashboard/DetailsSheet.h"

#include "Quorvel/Workspace/ProjectDetailView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

DetailsSheet::DetailsSheet(AppState &state, const Project &project, QWidget *parent)
    : QDialog(parent)
    , m_details(new ProjectDetailView(state, project, this))
    , m_done(new QPushButton(QStringLiteral("Done"), this))
{
    setWindowTitle(QStringLiteral("Details"));
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    // No margins here, so the form and the divider reach the sheet's edges; the button row sets
    // its own 12 pixels.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_details, 1);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 12, 12, 12);
    bottom->addStretch(1);
    m_done->setDefault(true);
    m_done->setAutoDefault(true);
    // Closing only ends the dialog with Accepted; nothing is read back from the form here.
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(m_done);
    layout->addLayout(bottom);

    setMinimumSize(minimumSide, minimumSide);
    resize(idealSize);
}

} // namespace quorvel
