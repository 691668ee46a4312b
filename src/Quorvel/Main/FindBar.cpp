/*
 * Searches an attached editor for the field's text, or passes the text to a Target that does its
 * own finding. With an editor, an edit of the field or the document marks m_matches stale and
 * starts the pause, after which counted() rebuilds the list; a step rebuilds it at once. With a
 * target, the bar leaves the search to it: edits and steps go to the target, and refresh() reads
 * back the count text and whether there is anything to step to. Methods used in both modes
 * therefore test m_target first.
 */
#include "Quorvel/Main/FindBar.h"

#include "Quorvel/Shell/KeyTable.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/DebounceTimer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStringMatcher>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace quorvel {

namespace {

constexpr std::chrono::milliseconds findBarPause(150);

QToolButton *findBarButton(const QString &accessibleName, const QString &toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setAccessibleName(accessibleName);
    button->setToolTip(toolTip);
    return button;
}

} // namespace

FindBar::FindBar(QWidget *parent)
    : QWidget(parent), m_field(new QLineEdit(this)), m_count(new QLabel(this)),
      m_previous(findBarButton(QStringLiteral("Previous Match"),
                               QStringLiteral("Previous match (%1)").arg(KeyTable::text(KeyTable::Command::findPrevious)),
                               this)),
      m_next(findBarButton(QStringLiteral("Next Match"),
                           QStringLiteral("Next match (%1)").arg(KeyTable::text(KeyTable::Command::findNext)), this)),
      m_close(findBarButton(QStringLiteral("Close Find Bar"), QStringLiteral("Close the find bar (Escape)"), this)),
      m_pause(std::make_unique<QtDebounceTimer>())
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(6);
    m_field->setPlaceholderText(QStringLiteral("Find"));
    m_field->setAccessibleName(QStringLiteral("Find"));
    m_field->setClearButtonEnabled(true);
    m_field->installEventFilter(this);
    m_count->setTextFormat(Qt::PlainText);
    applyFont(m_count, FontRole::callout);
    makeSecondary(m_count);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_count);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_close);
    setFocusProxy(m_field);
    applyIcons();

    connect(m_field, &QLineEdit::textChanged, this, &FindBar::fieldEdited);
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(m_close, &QToolButton::clicked, this, &FindBar::dismiss);
    m_pause->setAction([this] { counted(); });
    // Shown by `open` or a step.
    hide();
}

FindBar::~FindBar() = default;

// The action is set on the timer object, so a replacement needs it again. A wait running in the
// old timer is not carried over to the new one.
void FindBar::setPauseTimer(std::unique_ptr<DebounceTimer> timer)
{
    m_pause = std::move(timer);
    m_pause->setAction([this] { counted(); });
}

void FindBar::setLabels(const Labels &labels)
{
    m_field->setPlaceholderText(labels.placeholder);
    m_field->setAccessibleName(labels.placeholder);
    m_previous->setAccessibleName(labels.previous);
    m_next->setAccessibleName(labels.next);
    // An empty close label keeps the icon and its tooltip. With a text, the button style shows
    // only that text, so the icon that applyIcons sets again on a palette change stays out of
    // sight.
    if (!labels.close.isEmpty()) {
        m_close->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_close->setText(labels.close);
        m_close->setAccessibleName(labels.close);
        m_close->setToolTip({});
    }
}

void FindBar::attach(Target *target)
{
    m_target = target;
    if (target) {
        // A count still waiting for an editor would otherwise fire later and write over the
        // target's count text.
        m_pause->stop();
        applyFont(m_count, FontRole::caption);
        m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Room for "10 of 120" without moving the buttons as the count grows.
        m_count->setMinimumWidth(60);
    }
    refresh();
}

void FindBar::refresh()
{
    // Without a target the buttons stay enabled even when nothing matches, because a step has work
    // to do in any case: it opens the bar when the field is empty and brings a stale list up to
    // date.
    if (!m_target) {
        m_previous->setEnabled(true);
        m_next->setEnabled(true);
        showCount();
        return;
    }
    m_count->setText(m_target->findCountText());
    const bool any = m_target->hasFindMatches();
    m_previous->setEnabled(any);
    m_next->setEnabled(any);
}

// Setting one kind of editor clears the other, since document(), textView() and textCursor() ask
// the plain editor first. connectDocument() empties the connection list, so the selection's
// connection has to be added after it. A null editor just detaches the former one.
void FindBar::attach(QPlainTextEdit *editor)
{
    m_plainEditor = editor;
    m_richEditor = nullptr;
    connectDocument();
    if (editor)
        m_editorConnections.append(connect(editor, &QPlainTextEdit::selectionChanged, this, &FindBar::showCount));
}

void FindBar::attach(QTextEdit *editor)
{
    m_richEditor = editor;
    m_plainEditor = nullptr;
    connectDocument();
    if (editor)
        m_editorConnections.append(connect(editor, &QTextEdit::selectionChanged, this, &FindBar::showCount));
}

// Expects the editor pointers to be set already. It follows the document the editor has at this
// moment, so an editor given another document has to be attached again. The closing call to
// textChanged() marks the matches of the former document stale.
void FindBar::connectDocument()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_editorConnections))
        disconnect(connection);
    m_editorConnections.clear();
    if (QTextDocument *text = document())
        m_editorConnections.append(connect(text, &QTextDocument::contentsChanged, this, &FindBar::textChanged));
    textChanged();
}

QTextDocument *FindBar::document() const
{
    if (m_plainEditor)
        return m_plainEditor->document();
    if (m_richEditor)
        return m_richEditor->document();
    return nullptr;
}

QWidget *FindBar::textView() const
{
    if (m_plainEditor)
        return m_plainEditor;
    return m_richEditor;
}

QTextCursor FindBar::textCursor() const
{
    if (m_plainEditor)
        return m_plainEditor->textCursor();
    if (m_richEditor)
        return m_richEditor->textCursor();
    return {};
}

void FindBar::installShortcuts(QWidget *scope)
{
    using Command = KeyTable::Command;
    const std::pair<Command, void (FindBar::*)()> rows[] = {
        {Command::find, &FindBar::open},
        {Command::findNext, &FindBar::findNext},
        {Command::findPrevious, &FindBar::findPrevious},
    };
    for (const auto &[command, action] : rows) {
        auto *shortcut = new QShortcut(scope);
        // The shortcut acts only while the focus is in the scope or one of its children, so
        // several find bars in a window can each have their own.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
        // The keys depend on whether a terminal has the focus, so they are set again at each
        // change of focus. The capture copies the command, because the loop's binding is gone when
        // the lambda runs later.
        const auto updateKeys = [shortcut, command = command] {
            shortcut->setKeys(KeyTable::shortcuts(command, KeyTable::isTerminal(QApplication::focusWidget())));
        };
        updateKeys();
        connect(qApp, &QApplication::focusChanged, shortcut, updateKeys);
    }
}

void FindBar::open()
{
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    if (m_target) {
        m_target->findOpened();
        refresh();
        return;
    }
    // While the bar is hidden, a change in the document only marks the matches stale; the count is
    // caught up on here.
    if (!m_matchesValid && !m_field->text().isEmpty())
        m_pause->start(findBarPause);
}

void FindBar::findNext()
{
    step(true);
}

void FindBar::findPrevious()
{
    step(false);
}

void FindBar::dismiss()
{
    hide();
    if (m_target) {
        {
            // Unblocked, clearing the field would run fieldEdited() and send the target an empty
            // search just before findClosed().
            const QSignalBlocker quiet(m_field);
            m_field->clear();
        }
        m_target->findClosed();
        refresh();
        emit dismissed();
        return;
    }
    // In an editor the field keeps its text, so Find Next can go on with the same search after the
    // bar is closed.
    if (QWidget *view = textView())
        view->setFocus(Qt::OtherFocusReason);
    emit dismissed();
}

// Gives the start positions in ascending order, which the binary searches in currentMatch(),
// step() and counted() depend on. Matches do not overlap: "aa" in "aaaa" gives 0 and 2, because
// the search goes on after the end of each match. An empty field or no document gives a valid,
// empty list.
const QList<int> &FindBar::matches()
{
    if (m_matchesValid)
        return m_matches;
    m_matches.clear();
    const QString needle = m_field->text();
    if (QTextDocument *text = document(); text && !needle.isEmpty()) {
        // The raw text holds one character per document position, a block's end included.
        const QString raw = text->toRawText();
        const QStringMatcher matcher(needle, Qt::CaseInsensitive);
        for (qsizetype at = matcher.indexIn(raw, 0); at >= 0; at = matcher.indexIn(raw, at + needle.size()))
            m_matches.append(int(at));
    }
    m_matchesValid = true;
    return m_matches;
}

// The selection has to be as long as the field's text and begin at a listed position. With matches
// of three characters at 4, 10 and 20, selecting 10 to 13 gives index 1, while 11 to 14 gives -1.
int FindBar::currentMatch() const
{
    const QTextCursor cursor = textCursor();
    if (!m_matchesValid || !cursor.hasSelection()
        || cursor.selectionEnd() - cursor.selectionStart() != m_field->text().size())
        return -1;
    const auto found = std::lower_bound(m_matches.begin(), m_matches.end(), cursor.selectionStart());
    if (found == m_matches.end() || *found != cursor.selectionStart())
        return -1;
    return int(found - m_matches.begin());
}

QString FindBar::countText() const
{
    return m_count->text();
}

// Needs a document and a start taken from an up-to-date list. The anchor goes to the match's start
// and the caret to its end.
void FindBar::select(int start)
{
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(start + int(m_field->text().size()), QTextCursor::KeepAnchor);
    if (m_plainEditor) {
        m_plainEditor->setTextCursor(cursor);
        m_plainEditor->ensureCursorVisible();
    } else if (m_richEditor) {
        m_richEditor->setTextCursor(cursor);
        m_richEditor->ensureCursorVisible();
    }
    // Selecting a match that was already selected need not emit selectionChanged, though the total
    // may have changed.
    showCount();
}

void FindBar::step(bool forward)
{
    if (m_target) {
        if (m_target->hasFindMatches())
            m_target->findStep(forward ? 1 : -1);
        refresh();
        return;
    }
    if (m_field->text().isEmpty()) {
        open();
        return;
    }
    show();
    // The step counts right away, so the waiting count is not needed, and clearing the flag keeps
    // a later count from moving the selection the user has stepped to.
    m_pause->stop();
    m_selectsAfterPause = false;
    const QList<int> &all = matches();
    if (all.isEmpty()) {
        showCount();
        return;
    }
    const QTextCursor cursor = textCursor();
    qsizetype index;
    // With matches at 4, 10 and 20 and the one at 10 selected, forward searches from 11 and finds
    // 20; without the 1 it would find 10 again. Backward takes the last match before 10, which is
    // 4. From 20 forward wraps to 4, and from 4 backward wraps to 20.
    if (forward) {
        // Past the selected match, or from the caret.
        const int from = cursor.hasSelection() ? cursor.selectionStart() + 1 : cursor.position();
        index = std::lower_bound(all.begin(), all.end(), from) - all.begin();
        if (index == all.size())
            index = 0;
    } else {
        const int before = cursor.hasSelection() ? cursor.selectionStart() : cursor.position();
        index = std::lower_bound(all.begin(), all.end(), before) - all.begin() - 1;
        if (index < 0)
            index = all.size() - 1;
    }
    select(all.at(index));
}

void FindBar::fieldEdited()
{
    if (m_target) {
        m_target->findTextChanged(m_field->text());
        refresh();
        return;
    }
    m_matchesValid = false;
    if (m_field->text().isEmpty()) {
        m_pause->stop();
        m_selectsAfterPause = false;
        // With an empty field this just empties the list and marks it valid, so there is no need
        // to wait for the pause.
        matches();
        showCount();
        return;
    }
    // Only typing in the field asks for a selection. An edit of the document starts the same pause
    // without setting this, so that the caret is not pulled away from someone writing.
    m_selectsAfterPause = true;
    m_pause->start(findBarPause);
}

void FindBar::textChanged()
{
    if (m_target)
        return;
    m_matchesValid = false;
    if (isVisible() && !m_field->text().isEmpty())
        m_pause->start(findBarPause);
}

void FindBar::counted()
{
    const QList<int> &all = matches();
    if (m_selectsAfterPause) {
        m_selectsAfterPause = false;
        // As the field's text grows, the match the caret stands on stays chosen.
        if (!all.isEmpty()) {
            // If "re" was selected at 10 and the field grows to "red", the match at 10 is kept if
            // it still fits; otherwise the next one after it is chosen, or the first when none
            // follows.
            const auto from = std::lower_bound(all.begin(), all.end(), textCursor().selectionStart());
            select(from == all.end() ? all.first() : *from);
            return;
        }
    }
    showCount();
}

void FindBar::showCount()
{
    if (m_field->text().isEmpty()) {
        m_count->clear();
        return;
    }
    // A count out of date stays until the pause counts again.
    if (!m_matchesValid)
        return;
    const qsizetype total = m_matches.size();
    if (total == 0) {
        m_count->setText(QStringLiteral("No matches"));
        return;
    }
    // The index counts from 0 and the text from 1: the second of three matches selected reads "2
    // of 3", and with no match selected it reads "3 matches".
    if (const int current = currentMatch(); current >= 0) {
        m_count->setText(QStringLiteral("%1 of %2").arg(formattedNumber(current + 1), formattedNumber(double(total))));
        return;
    }
    m_count->setText(total == 1 ? QStringLiteral("1 match")
                                : QStringLiteral("%1 matches").arg(formattedNumber(double(total))));
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool returnKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!returnKey && key->key() != Qt::Key_Escape)
        return QWidget::eventFilter(watched, event);
    // The field's keys come before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt send the key to the field as an ordinary key press
        // instead of triggering a shortcut. That press then comes through this filter again and is
        // acted on below.
        event->accept();
        return true;
    }
    if (key->key() == Qt::Key_Escape)
        dismiss();
    else if (key->modifiers() & Qt::ShiftModifier)
        findPrevious();
    else
        findNext();
    return true;
}

void FindBar::keyPressEvent(QKeyEvent *event)
{
    // Takes Escape when the focus is on one of the bar's buttons; in the field, the event filter
    // has already handled it.
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FindBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Counting waits for the bar to show again.
    if (m_pause->isActive()) {
        // Stopping alone would lose the count, since open() starts the pause again only for a
        // stale list.
        m_pause->stop();
        m_matchesValid = false;
    }
}

void FindBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyIcons();
}

void FindBar::applyIcons()
{
    // The icons are drawn in this colour, so changeEvent() has to make them anew when the palette
    // changes.
    const QColor ink = palette().color(QPalette::ButtonText);
    m_previous->setIcon(symbolIcon(QStringLiteral("chevron.up"), ink));
    m_next->setIcon(symbolIcon(QStringLiteral("chevron.down"), ink));
    m_close->setIcon(symbolIcon(QStringLiteral("xmark"), ink));
}

} // namespace quorvel
