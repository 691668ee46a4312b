#pragma once

#include "QuorvelShared/Projects/InboxIdea.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

class AppState;
class GrowingTextEdit;
class RemoveButton;

// One idea of the library's inbox, edited in place: its title and notes write through to
// the library with every keystroke, "Start Project…" picks a folder for it and the remove
// button deletes it. The row follows the library by the idea's identifier, so an update
// never touches a field whose text already matches. GUI thread.
class InboxIdeaRow : public QWidget {
    Q_OBJECT
public:
    enum class Field { title, details };

    InboxIdeaRow(const InboxIdea &idea, AppState &state, QWidget *parent = nullptr);

    const QUuid &ideaID() const { return m_idea.id; }
    // The field as the library holds it; the row's own copy once the idea is gone.
    QString field(Field which) const;
    // Writes the field into the library, untrimmed; nothing once the idea is gone.
    void setField(Field which, const QString &text);

    QLineEdit *titleField() const { return m_title; }
    GrowingTextEdit *notesField() const { return m_notes; }
    QPushButton *startButton() const { return m_start; }
    RemoveButton *removeButton() const { return m_remove; }

    // Shows what the library holds now.
    void refresh();

private:
    // Fills the notes field with the stored notes, keeping the cursor's position.
    void showNotes(const QString &details);

    InboxIdea m_idea;
    // The notes as stored when the field was last filled or written, and the field's text
    // then: a plain text field shows a no-break space as a space and U+2028 as a new line,
    // so only a text that differs from what the field was given is the user's edit.
    QString m_notesSource;
    QString m_notesShown;
    bool m_fillingNotes = false;
    AppState &m_state;
    QLineEdit *m_title;
    GrowingTextEdit *m_notes;
    QLabel *m_date;
    QPushButton *m_start;
    RemoveButton *m_remove;
};

} // namespace quorvel
