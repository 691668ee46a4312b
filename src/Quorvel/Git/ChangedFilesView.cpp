/*
 * Shows either the list of changed files or the patch of one of them, as two pages of a stack. The
 * id in m_opened is the only record of which file is open: setFiles, open, showList and a change
 * of the wrap setting all end in showMode, which looks the id up in m_diffs and picks the page.
 * The model's rows hold indexes into m_diffs, so the two must be replaced together, as setFiles
 * does.
 */
#include "Quorvel/Git/ChangedFilesView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Code/CodeTextView.h"
#include "Quorvel/Code/WrapLinesToggle.h"
#include "Quorvel/Git/ChangedFilesModel.h"
#include "Quorvel/Git/FileRowDelegate.h"
#include "Quorvel/MarkdownView/DividerLine.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {
namespace {

// The space above and below the message.
constexpr int changedFilesViewMessageMargin = 6;

// Keeps the message row as tall as its wrapped text whenever the list's width changes.
class ChangedFilesViewWidthWatcher : public QObject {
public:
    // Being a child of the viewport it watches, the watcher goes when the viewport goes and nobody
    // has to keep a pointer to it.
    ChangedFilesViewWidthWatcher(QWidget *viewport, std::function<void()> changed)
        : QObject(viewport)
        , m_changed(std::move(changed))
    {
        viewport->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only listens: the event goes on to the viewport, which still has to handle its own
        // resize.
        if (event->type() == QEvent::Resize)
            m_changed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_changed;
};

} // namespace

// The pages are parents of the widgets made after them, so m_pages and m_patchPage have to stay
// declared before those members in the header.
ChangedFilesView::ChangedFilesView(AppState &state, const QList<GitFileDiff> &diffs, const QStringList &newFiles,
    bool isTruncated, const QString &message, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_pages(new QStackedWidget(this))
    , m_list(new QListView(m_pages))
    , m_model(new ChangedFilesModel(this))
    , m_delegate(new FileRowDelegate(this))
    , m_patchPage(new QWidget(m_pages))
    , m_allFiles(new QToolButton(m_patchPage))
    , m_path(new ElidedLabel(Qt::ElideLeft, m_patchPage))
    , m_group(plainLabel(QString(), m_patchPage))
    , m_wrap(new WrapLinesToggle(state, m_patchPage))
    , m_patch(new CodeTextView(m_patchPage))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pages);

    // The list.
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMouseTracking(true);
    m_list->setAccessibleName(QStringLiteral("Changed files"));
    // The delegate asks for this height when it sizes the message row. Without a label the answer
    // is 0, and a width of 0 or less, as before the first layout, is measured as 1.
    m_delegate->messageHeight
        = [this](int width) { return m_message ? m_message->heightForWidth(std::max(1, width)) : 0; };
    new ChangedFilesViewWidthWatcher(m_list->viewport(), [this] {
        // The row count is tested first because kind() needs a row that exists, and a resize can
        // come before the model is filled.
        if (m_model->rowCount() > 0 && m_model->kind(0) == ChangedFilesModel::Kind::message)
            emit m_delegate->sizeHintChanged(m_model->index(0));
    });
    // A platform that activates on a single click sends both signals for it. That does no harm:
    // the second one opens the same id again and ends in the same state.
    connect(m_list, &QListView::clicked, this, &ChangedFilesView::rowActivated);
    connect(m_list, &QListView::activated, this, &ChangedFilesView::rowActivated);
    m_pages->addWidget(m_list);

    // The patch: a header, a divider and the text.
    auto *patchLayout = new QVBoxLayout(m_patchPage);
    patchLayout->setContentsMargins(0, 0, 0, 0);
    patchLayout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(6, 4, 8, 4);
    header->setSpacing(8);
    m_allFiles->setText(QStringLiteral("All Files"));
    m_allFiles->setIcon(symbolIcon(QStringLiteral("chevron.left"), palette().color(QPalette::ButtonText)));
    m_allFiles->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_allFiles->setAutoRaise(true);
    m_allFiles->setToolTip(QStringLiteral("Back to the list of changed files (Esc)"));
    connect(m_allFiles, &QToolButton::clicked, this, &ChangedFilesView::showList);
    header->addWidget(m_allFiles);
    m_path->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->addWidget(m_path, 1);
    applyFont(m_group, FontRole::caption);
    makeSecondary(m_group);
    header->addWidget(m_group);
    header->addWidget(m_wrap);
    patchLayout->addLayout(header);
    patchLayout->addWidget(new DividerLine(m_patchPage));
    patchLayout->addWidget(m_patch, 1);
    m_pages->addWidget(m_patchPage);

    // An open patch takes up the new setting by having its content set again; with the list
    // showing, nothing changes.
    connect(&m_state, &AppState::wrapsLongLinesChanged, this, &ChangedFilesView::showMode);

    // Comes last because it fills the model and reaches showMode, which use the widgets set up
    // above.
    setFiles(diffs, newFiles, isTruncated, message);
}

ChangedFilesView::~ChangedFilesView() = default;

QLabel *ChangedFilesView::messageLabel() const
{
    return m_message;
}

void ChangedFilesView::setFiles(
    const QList<GitFileDiff> &diffs, const QStringList &newFiles, bool isTruncated, const QString &message)
{
    // An unchanged list is not reset, which keeps its selection and current row. The row count
    // covers the first call: with no diffs, no new files and no message the arguments equal the
    // members' initial values, and without this test the row saying there is nothing to show would
    // never be made.
    const bool listChanged = diffs != m_diffs || newFiles != m_newFiles || isTruncated != m_isTruncated
        || message != m_messageText || m_model->rowCount() == 0;
    m_diffs = diffs;
    m_newFiles = newFiles;
    m_isTruncated = isTruncated;
    m_messageText = message;
    if (listChanged) {
        m_model->setFiles(m_diffs, m_newFiles, m_isTruncated, m_messageText);
        placeMessage();
    }
    // Runs after m_diffs is replaced, so an opened file either gets its new patch or, when its id
    // is gone, gives way to the list.
    showMode();
}

void ChangedFilesView::placeMessage()
{
    // The list lets go of its index widgets when its model resets: each list gets a label
    // of its own.
    m_message = nullptr;
    if (!m_messageText.isEmpty()) {
        m_message = plainLabel(m_messageText, m_list->viewport());
        m_message->setWordWrap(true);
        m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_message->setContentsMargins(FileRowDelegate::horizontalMargin, changedFilesViewMessageMargin,
            FileRowDelegate::horizontalMargin, changedFilesViewMessageMargin);
        // Row 0 is the message whenever the text is not empty. The view takes ownership of the
        // label, which is why m_message is a QPointer.
        m_list->setIndexWidget(m_model->index(0), m_message);
        // The row's height comes from messageHeight, which could not measure this label until now.
        emit m_delegate->sizeHintChanged(m_model->index(0));
    }
}

void ChangedFilesView::open(const QString &id)
{
    m_opened = id;
    showMode();
}

void ChangedFilesView::showList()
{
    // Read before showMode switches the page. Focus moves to the list only on a real return from
    // the patch, so a call while the list already shows takes it from nobody.
    const bool wasPatch = showsPatch();
    m_opened.reset();
    showMode();
    if (wasPatch)
        m_list->setFocus();
}

void ChangedFilesView::keyPressEvent(QKeyEvent *event)
{
    // Escape from anywhere in the patch (the text ignores it) goes back to the list.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && showsPatch()) {
        showList();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ChangedFilesView::showsPatch() const
{
    return m_pages->currentWidget() == m_patchPage;
}

void ChangedFilesView::rowActivated(const QModelIndex &index)
{
    // Rows of new files are enabled and so can lead here too; their index is -1 and nothing opens.
    const qsizetype diff = m_model->diffIndex(index.row());
    if (diff >= 0)
        open(m_diffs[diff].id());
}

void ChangedFilesView::showMode()
{
    const GitFileDiff *shown = nullptr;
    // An id that no diff has is forgotten, not kept waiting: if a later setFiles brings it back,
    // the list stays until the file is opened again.
    if (m_opened) {
        const auto found = std::find_if(
            m_diffs.cbegin(), m_diffs.cend(), [&](const GitFileDiff &diff) { return diff.id() == *m_opened; });
        if (found != m_diffs.cend())
            shown = &*found;
        else
            m_opened.reset();
    }
    if (!shown) {
        m_pages->setCurrentWidget(m_list);
        return;
    }
    m_path->setFullText(shown->path);
    m_path->setToolTip(plainToolTip(shown->path));
    m_group->setText(shown->group.value_or(QString()));
    m_group->setVisible(shown->group.has_value());
    CodeTextView::Content content;
    content.text = shown->patch;
    content.style = CodeTextView::Style::diff();
    content.wrapsLines = m_state.wrapsLongLines();
    m_patch->setContent(content);
    // Read before the switch, because hiding the list takes its focus away.
    const bool hadFocus = m_list->hasFocus();
    m_pages->setCurrentWidget(m_patchPage);
    // The row that opened the patch is gone: the keys go on to the patch.
    if (hadFocus)
        m_patch->textEdit()->setFocus();
}

} // namespace quorvel
