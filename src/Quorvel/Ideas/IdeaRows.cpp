/*
 * Provides two rows of the Ideas page: an inbox idea edited in place, and one of Claude's ideas
 * that can be copied into the inbox. Both treat the library as the truth. An inbox row writes an
 * edit to the library by identifier and takes in the library's state when its owner calls
 * refresh(), which must neither write back nor disturb typing. A row of Claude's listens to the
 * library itself, so its button only adds the idea and the change to "Saved" follows from the
 * inbox signal.
 */
#include "Quorvel/Ideas/IdeaRows.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/GrowingTextEdit.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QEvent>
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

// The colour goes into all three groups so that the text looks the same when the window is
// inactive or the field disabled. Labels take it under WindowText, text fields under Text.
void setIdeaTextColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, role, color);
    widget->setPalette(palette);
}

} // namespace

RemoveButton::RemoveButton(const QString &help, std::function<void()> action, QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setIconSize(QSize(16, 16));
    setToolTip(plainToolTip(help));
    setAccessibleName(help);
    setCursor(Qt::PointingHandCursor);
    setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), tertiaryColor(palette())));
    connect(this, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
}

void RemoveButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // The symbol's colour was fixed when the icon was made, so a new palette needs a new icon.
    if (event->type() == QEvent::PaletteChange)
        setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), tertiaryColor(palette())));
}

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
    // textEdited comes from the user's editing only, so setText() in refresh() causes no write to
    // the library.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &text) { setField(Field::title, text); });

    m_notes->setFrameShape(QFrame::NoFrame);
    makeIdeaFieldPlain(m_notes);
    setIdeaTextColor(m_notes, QPalette::Text, secondaryTextColor(palette()));
    m_notes->setPlaceholderText(QStringLiteral("Add notes"));
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    m_notes->document()->setDocumentMargin(0);
    // The text is set before the signal is connected, so filling the field isn't taken for an
    // edit.
    m_notes->setPlainText(idea.details);
    // Unlike textEdited, textChanged also fires when refresh() replaces the text. By then the
    // library holds the same text, so the comparison ends the round trip there.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_notes->toPlainText();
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
    // The search runs on each call, because the row's copy is only as new as the last refresh()
    // and setField() doesn't touch it.
    const auto found = std::find_if(inbox.begin(), inbox.end(), [this](const InboxIdea &i) { return i.id == m_idea.id; });
    const InboxIdea &idea = found == inbox.end() ? m_idea : *found;
    return which == Field::title ? idea.title : idea.details;
}

void InboxIdeaRow::setField(Field which, const QString &text)
{
    // The edit reaches m_idea only through the next refresh(). The lambda holds text by reference,
    // so it is good only for the length of this call.
    m_state.library().updateInboxIdea(m_idea.id, [which, &text](InboxIdea &idea) {
        (which == Field::title ? idea.title : idea.details) = text;
    });
}

void InboxIdeaRow::refresh()
{
    const QList<InboxIdea> &inbox = m_state.library().inbox();
    const auto found = std::find_if(inbox.begin(), inbox.end(), [this](const InboxIdea &i) { return i.id == m_idea.id; });
    if (found == inbox.end())
        return;
    m_idea = *found;
    // A field whose text already matches is left alone, so typing keeps its cursor.
    if (m_title->text() != m_idea.title) {
        // setText() moves the cursor to the end, so its place is put back, at most at the new end:
        // from 10 in a title cut to 4 characters it goes to 4.
        const int cursor = m_title->cursorPosition();
        m_title->setText(m_idea.title);
        m_title->setCursorPosition(std::min(cursor, int(m_idea.title.size())));
    }
    if (m_notes->toPlainText() != m_idea.details) {
        // setPlainText() puts the cursor at the start, and a position beyond the text would be
        // refused. A cursor at 12 in notes that become "abc" is therefore set to 3.
        QTextCursor cursor = m_notes->textCursor();
        const int position = cursor.position();
        m_notes->setPlainText(m_idea.details);
        cursor = m_notes->textCursor();
        cursor.setPosition(std::min(position, int(m_idea.details.size())));
        m_notes->setTextCursor(cursor);
    }
    m_date->setText(formattedDate(m_idea.createdAt, "yMMMd", QTimeZone::systemTimeZone()));
}

ProjectIdeaRow::ProjectIdeaRow(const ClaudeAdvice::ProjectIdea &idea, ProjectLibrary &library, QWidget *parent)
    : QWidget(parent), m_idea(idea), m_library(library),
      m_add(new QPushButton(QStringLiteral("Add to New project ideas"), this)), m_saved(new QWidget(this))
{
    setObjectName(QStringLiteral("claudeIdea"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    const auto selectable = [this](const QString &text) {
        QLabel *label = plainLabel(text, this);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        return label;
    };
    QLabel *name = selectable(idea.name);
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    QLabel *why = selectable(idea.why);
    applyFont(why, FontRole::callout);
    makeSecondary(why);
    texts->addWidget(name);
    texts->addWidget(selectable(idea.description));
    texts->addWidget(why);
    layout->addLayout(texts, 1);

    m_add->setToolTip(QStringLiteral("Keep this idea in your New project ideas"));
    // The button's look isn't changed here; the library's signal runs showSaved(). Description and
    // reason become the notes, with a blank line between them.
    connect(m_add, &QPushButton::clicked, this, [this] {
        m_library.addInboxIdea(m_idea.name, m_idea.description + QStringLiteral("\n\n") + m_idea.why);
    });
    auto *savedLayout = new QHBoxLayout(m_saved);
    savedLayout->setContentsMargins(0, 0, 0, 0);
    savedLayout->setSpacing(4);
    auto *check = new QLabel(m_saved);
    check->setPixmap(symbolIcon(QStringLiteral("checkmark"), secondaryTextColor(palette())).pixmap(14, 14));
    QLabel *savedText = plainLabel(QStringLiteral("Saved"), m_saved);
    makeSecondary(savedText);
    savedLayout->addWidget(check);
    savedLayout->addWidget(savedText);
    m_saved->setAccessibleName(QStringLiteral("Saved"));
    layout->addWidget(m_add, 0, Qt::AlignTop);
    layout->addWidget(m_saved, 0, Qt::AlignTop);

    // The row is the context of the connection, which therefore ends when ClaudeAnswersSections
    // deletes the row in a rebuild.
    connect(&library, &ProjectLibrary::inboxChanged, this, &ProjectIdeaRow::showSaved);
    showSaved();
}

bool ProjectIdeaRow::isSaved(const ClaudeAdvice::ProjectIdea &idea, const QList<InboxIdea> &inbox)
{
    // The inbox keeps titles trimmed, and Claude's names are kept as they came.
    const QString name = trimmedWithLineBreaks(idea.name).normalized(QString::NormalizationForm_C);
    // Both sides are brought to composed form, so an é stored as one character equals an e with a
    // combining accent; with case ignored, " Recipe Box " matches a saved "recipe box". The title
    // alone decides, so an inbox idea that is renamed no longer counts as this one.
    return std::any_of(inbox.begin(), inbox.end(), [&name](const InboxIdea &saved) {
        return saved.title.normalized(QString::NormalizationForm_C).compare(name, Qt::CaseInsensitive) == 0;
    });
}

bool ProjectIdeaRow::isSaved() const
{
    return isSaved(m_idea, m_library.inbox());
}

void ProjectIdeaRow::showSaved()
{
    const bool saved = isSaved();
    // Exactly one of the two is shown, in the same place at the row's end.
    m_add->setVisible(!saved);
    m_saved->setVisible(saved);
}

} // namespace quorvel
