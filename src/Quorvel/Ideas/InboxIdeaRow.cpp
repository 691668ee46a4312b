/*
 * Builds one editable row for an inbox idea and keeps it in step with the library in both
 * directions. A keystroke goes through setField into the library entry with the row's identifier,
 * while refresh copies that entry into m_idea and from there into the widgets. The title is
 * refilled only when its text differs, the notes only when the stored string differs from
 * m_notesSource, because the notes field can display something other than what is stored.
 */
#include "Quorvel/Ideas/InboxIdeaRow.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Ideas/RemoveButton.h"
#include "Quorvel/Main/GrowingTextEdit.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Text/Formatting.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// A text field drawn without frame or background, on the row's own background.
void makeIdeaFieldPlain(QWidget *field)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
}

void setIdeaTextColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    // Set for all three groups, so the colour stays the same when the window loses focus or the
    // widget is disabled.
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, role, color);
    widget->setPalette(palette);
}

} // namespace

InboxIdeaRow::InboxIdeaRow(const InboxIdea &idea, AppState &state, QWidget *parent)
    : QWidget(parent), m_idea(idea), m_state(state), m_title(new QLineEdit(this)),
      m_notes(new GrowingTextEdit(1, 0, this)), m_date(new QLabel(this)),
      m_start(new QPushButton(QStringLiteral("Start Project…"), this)),
      m_remove(new RemoveButton(QStringLiteral("Delete idea"),
                                [this] { m_state.library().removeInboxIdea(m_idea.id); }, this))
{
    setObjectName(QStringLiteral("inboxIdea"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);

    m_title->setFrame(false);
    makeIdeaFieldPlain(m_title);
    m_title->setPlaceholderText(QStringLiteral("Untitled idea"));
    m_title->setAccessibleName(QStringLiteral("Idea"));
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    m_title->setText(idea.title);
    // textEdited reports only the user's typing, not setText, so refresh can fill the title
    // without writing it back to the library.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &text) { setField(Field::title, text); });

    m_notes->setFrameShape(QFrame::NoFrame);
    makeIdeaFieldPlain(m_notes);
    setIdeaTextColor(m_notes, QPalette::Text, secondaryTextColor(palette()));
    m_notes->setPlaceholderText(QStringLiteral("Add notes"));
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    m_notes->document()->setDocumentMargin(0);
    showNotes(idea.details);
    // Unlike textEdited, textChanged also fires for setPlainText, hence the flag. The comparison
    // with m_notesShown drops signals that leave the text as it was.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_notes->toPlainText();
        if (m_fillingNotes || text == m_notesShown)
            return;
        // Recorded before the write, so that a refresh set off by it finds the stored notes equal
        // to m_notesSource and leaves the field and its cursor alone.
        m_notesSource = text;
        m_notesShown = text;
        if (text != field(Field::details))
            setField(Field::details, text);
    });

    m_date->setText(formattedDate(idea.createdAt, "yMMMd", QTimeZone::systemTimeZone()));
    applyFont(m_date, FontRole::caption);
    setIdeaTextColor(m_date, QPalette::WindowText, tertiaryColor(palette()));

    texts->addWidget(m_title);
    texts->addWidget(m_notes);
    texts->addWidget(m_date);
    layout->addLayout(texts, 1);

    m_start->setToolTip(QStringLiteral("Pick a folder for this idea and turn it into a project"));
    connect(m_start, &QPushButton::clicked, this,
        [this] { m_state.pickFolder(FolderPurpose::startFromInboxIdea(m_idea.id)); });
    layout->addWidget(m_start, 0, Qt::AlignTop);
    layout->addWidget(m_remove, 0, Qt::AlignTop);
}

QString InboxIdeaRow::field(Field which) const
{
    const QList<InboxIdea> &inbox = m_state.library().inbox();
    const auto found
        = std::find_if(inbox.begin(), inbox.end(), [this](const InboxIdea &i) { return i.id == m_idea.id; });
    const InboxIdea &idea = found == inbox.end() ? m_idea : *found;
    return which == Field::title ? idea.title : idea.details;
}

// Changes only the library's entry; m_idea catches up in refresh.
void InboxIdeaRow::setField(Field which, const QString &text)
{
    m_state.library().updateInboxIdea(
        m_idea.id, [which, &text](InboxIdea &idea) { (which == Field::title ? idea.title : idea.details) = text; });
}

void InboxIdeaRow::showNotes(const QString &details)
{
    const int position = m_notes->textCursor().position();
    // Without the flag the textChanged handler would take this fill for typing and store the
    // field's converted text over the original.
    m_fillingNotes = true;
    m_notes->setPlainText(details);
    m_fillingNotes = false;
    m_notesSource = details;
    // Read back from the field, not copied from details: a stored "a", no-break space, "b" comes
    // back with a plain space, and the handler must compare against that form.
    m_notesShown = m_notes->toPlainText();
    QTextCursor cursor = m_notes->textCursor();
    // setPlainText has put the cursor at the start. The old position is limited to the new length:
    // 10 becomes 4 when the new notes have four characters.
    cursor.setPosition(std::min(position, int(m_notesShown.size())));
    m_notes->setTextCursor(cursor);
}

void InboxIdeaRow::refresh()
{
    const QList<InboxIdea> &inbox = m_state.library().inbox();
    const auto found
        = std::find_if(inbox.begin(), inbox.end(), [this](const InboxIdea &i) { return i.id == m_idea.id; });
    // A removed idea leaves the row showing its last texts, and m_idea stays as the copy that
    // field falls back on.
    if (found == inbox.end())
        return;
    m_idea = *found;
    // A field whose text already matches is left alone, so typing keeps its cursor.
    if (m_title->text() != m_idea.title) {
        const int cursor = m_title->cursorPosition();
        m_title->setText(m_idea.title);
        m_title->setCursorPosition(std::min(cursor, int(m_idea.title.size())));
    }
    // Comparing with the field's text instead would refill notes holding a no-break space at every
    // refresh.
    if (m_idea.details != m_notesSource)
        showNotes(m_idea.details);
    m_date->setText(formattedDate(m_idea.createdAt, "yMMMd", QTimeZone::systemTimeZone()));
}

} // namespace quorvel
