/*
 * Asks whether one project should become a folder of another and passes the answer to the
 * application state. Static functions word the offer, and showPending() puts their text into the
 * labels and fits the height, both at construction and when setPending() brings a different offer.
 * accept(), reject() and dismiss() share m_closing, so the first of them to run decides and later
 * ones do nothing. The first two change the state's pending offer and end in finish(); dismiss()
 * closes the sheet without touching that offer.
 */
#include "Quorvel/Dashboard/MoveInSheet.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int moveInSheetWidth = 440;

} // namespace

MoveInSheet::MoveInSheet(AppState &state, const PendingMoveIn &pending, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_pending(pending)
    , m_title(plainLabel(QString(), this))
    , m_explanation(plainLabel(QString(), this))
    , m_bullets(new QWidget(this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_move(new QPushButton(QStringLiteral("Move Into This Project"), this))
{
    setWindowTitle(QStringLiteral("Quorvel"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(moveInSheetWidth);

    QFont titleFont = roleFont(FontRole::title3, m_title->font());
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    m_explanation->setWordWrap(true);
    auto *bullets = new QVBoxLayout(m_bullets);
    bullets->setContentsMargins(0, 0, 0, 0);
    bullets->setSpacing(6);

    // Return presses the move button wherever the focus is; Escape rejects the dialog.
    m_cancel->setAutoDefault(false);
    // In a QDialog a focused auto-default button takes Return for itself, so it is off for both
    // buttons and the default stays with this one.
    m_move->setAutoDefault(false);
    m_move->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &MoveInSheet::reject);
    connect(m_move, &QPushButton::clicked, this, &MoveInSheet::accept);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_move);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    layout->addWidget(m_title);
    layout->addWidget(m_explanation);
    layout->addWidget(m_bullets);
    layout->addLayout(buttons);
    // Comes last because it measures the finished layout to set the height.
    showPending();
}

void MoveInSheet::setPending(const PendingMoveIn &pending)
{
    if (m_pending == pending)
        return;
    // finish() compares this offer's identifier with the state's, so it must be the offer on
    // display.
    m_pending = pending;
    showPending();
}

void MoveInSheet::showPending()
{
    m_title->setText(title(m_pending));
    m_explanation->setText(explanation(m_pending));
    auto *layout = static_cast<QVBoxLayout *>(m_bullets->layout());
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &sentence : bulletSentences(m_pending))
        layout->addWidget(bullet(sentence, m_bullets));
    // The height follows the wrapped sentences at the fixed width, measured in the fonts
    // the style gives.
    ensurePolished();
    for (QWidget *child : findChildren<QWidget *>())
        child->ensurePolished();
    // Drops size hints cached before the new text and fonts, which would give the old height.
    this->layout()->invalidate();
    // The width passed is that of the whole sheet, as totalHeightForWidth() takes the layout's
    // margins into account itself.
    setFixedHeight(this->layout()->totalHeightForWidth(moveInSheetWidth));
}

// A project without a name is called by its folder's directory name, so the sentences never quote
// an empty project name.
QString MoveInSheet::name(const Project &project)
{
    return project.name.isEmpty() ? ProjectFolder::directoryName(project.folderPath) : project.name;
}

QString MoveInSheet::title(const PendingMoveIn &pending)
{
    // Both names go in with one arg() call, so a "%2" inside the source's name is not taken for a
    // placeholder.
    return QStringLiteral("Move “%1” into “%2”?").arg(name(pending.source), name(pending.target));
}

QString MoveInSheet::explanation(const PendingMoveIn &pending)
{
    return QStringLiteral("This folder is already its own project. Moving it in makes it a folder of “%1”.")
        .arg(name(pending.target));
}

// Gives no sentence when there are no open tasks. One task reads "Its 1 open task is copied",
// three read "Its 3 open tasks are copied"; if the target has no file, the text says instead that
// they stay where they are.
std::optional<QString> MoveInSheet::tasksSentence(const PendingMoveIn &pending)
{
    if (pending.openTasks < 1)
        return std::nullopt;
    const QString target = name(pending.target);
    if (!pending.targetHasFile) {
        return QStringLiteral(
            "Its tasks aren’t copied, because “%1” has no %2 yet. They stay in the folder’s own file.")
            .arg(target, QuorvelFile::fileName);
    }
    // Placeholders filled in one pass, so that a "%1" in a project's name stays as it is.
    return QStringLiteral("Its %1 open %2 copied into the %3 of “%4”, as “%5: …”.")
        .arg(QString::number(pending.openTasks),
            pending.openTasks == 1 ? QStringLiteral("task is") : QStringLiteral("tasks are"),
            QString(QuorvelFile::fileName), target, name(pending.source));
}

// Gives two sentences, or three when tasksSentence() has something to say, which then comes first.
QStringList MoveInSheet::bulletSentences(const PendingMoveIn &pending)
{
    QStringList sentences;
    if (const std::optional<QString> tasks = tasksSentence(pending))
        sentences.append(*tasks);
    sentences.append(QStringLiteral("Claude started in “%1” can work in both folders.").arg(name(pending.target)));
    sentences.append(QStringLiteral("“%1” is removed from Quorvel. Its folder and files are not touched.")
                         .arg(name(pending.source)));
    return sentences;
}

QWidget *MoveInSheet::bullet(const QString &sentence, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel *marker = plainLabel(QStringLiteral("•"), row);
    makeSecondary(marker);
    QLabel *text = plainLabel(sentence, row);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // Both labels start at the top with the same font, so their first lines share a baseline.
    layout->addWidget(marker, 0, Qt::AlignTop);
    layout->addWidget(text, 1, Qt::AlignTop);
    return row;
}

// m_closing is set before the state is called, so if that call leads back to accept(), reject() or
// dismiss(), they return at once. The QPointer tells whether the sheet was deleted during the
// call, in which case no member may be touched.
void MoveInSheet::accept()
{
    if (m_closing)
        return;
    m_closing = true;
    const QPointer<MoveInSheet> self(this);
    m_state.confirmMoveIn();
    if (self)
        finish(QDialog::Accepted);
}

// Cancel, Escape and closing the window all arrive here. The offer is withdrawn before the dialog
// closes, under the same guards as in accept().
void MoveInSheet::reject()
{
    if (m_closing)
        return;
    m_closing = true;
    const QPointer<MoveInSheet> self(this);
    m_state.setPendingMoveIn(std::nullopt);
    if (self)
        finish(QDialog::Rejected);
}

// For closing from outside without an answer: the state is not called, so whatever offer is
// pending there remains.
void MoveInSheet::dismiss()
{
    if (m_closing)
        return;
    m_closing = true;
    QDialog::done(QDialog::Rejected);
}

void MoveInSheet::finish(int result)
{
    // Closing settles the offer: one that confirming could not carry out (the source or the
    // target left the library meanwhile) must not stay pending behind a closed sheet.
    const std::optional<PendingMoveIn> &pending = m_state.pendingMoveIn();
    // Only the offer this sheet shows is cleared; a different one that has become pending
    // meanwhile is kept. After reject() the offer has normally been cleared already, and this is
    // passed over.
    if (pending && pending->id() == m_pending.id()) {
        // Clearing the offer is another call into the state that could delete the sheet, so the
        // check is made again before done().
        const QPointer<MoveInSheet> self(this);
        m_state.setPendingMoveIn(std::nullopt);
        if (!self)
            return;
    }
    // Calls done() directly, since accept() and reject() return at once while m_closing is set and
    // would leave the sheet open.
    QDialog::done(result);
}

} // namespace quorvel
