/*
 * Shows one suggested idea beside either an add button or a saved mark, and decides between them
 * from the inbox's contents. A click only hands the idea to the library; the library's
 * inboxChanged signal then leads to showSaved, which asks isSaved and switches the two widgets.
 * The row keeps no saved flag of its own, so the mark follows the inbox however it was changed.
 */
#include "Quorvel/Ideas/ProjectIdeaRow.h"

#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

ProjectIdeaRow::ProjectIdeaRow(const ClaudeAdvice::ProjectIdea &idea, ProjectLibrary &library, QWidget *parent)
    : QWidget(parent), m_idea(idea), m_library(library),
      m_add(new QPushButton(QStringLiteral("Add to New project ideas"), this)), m_saved(new QWidget(this))
{
    setObjectName(QStringLiteral("claudeIdea"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    // Claude's texts show their direction controls and each lays out on its own.
    const auto selectable = [this](const QString &text) {
        QLabel *label = plainLabel(isolatedText(text), this);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        return label;
    };
    // Claude's texts are kept as they came; blanks around them are not shown.
    QLabel *name = selectable(trimmedWithLineBreaks(idea.name));
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    QLabel *why = selectable(trimmedWithLineBreaks(idea.why));
    applyFont(why, FontRole::callout);
    makeSecondary(why);
    texts->addWidget(name);
    texts->addWidget(selectable(trimmedWithLineBreaks(idea.description)));
    texts->addWidget(why);
    layout->addLayout(texts, 1);

    m_add->setToolTip(QStringLiteral("Keep this idea in your New project ideas"));
    // Name, description and reason go to the library as they came, untrimmed. The last two become
    // the notes with a blank line between: "A" and "B" give "A", an empty line, "B".
    connect(m_add, &QPushButton::clicked, this,
        [this] { m_library.addInboxIdea(m_idea.name, m_idea.description + QStringLiteral("\n\n") + m_idea.why); });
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

    connect(&library, &ProjectLibrary::inboxChanged, this, &ProjectIdeaRow::showSaved);
    // The idea may already be in the inbox when the row is made, and no signal would report that.
    showSaved();
}

bool ProjectIdeaRow::isSaved(const ClaudeAdvice::ProjectIdea &idea, const QList<InboxIdea> &inbox)
{
    // The inbox keeps titles trimmed, and Claude's names are kept as they came.
    const QString name = trimmedWithLineBreaks(idea.name).normalized(QString::NormalizationForm_C);
    // Both sides are brought to one Unicode form first, so an accented letter stored as one
    // character equals the same letter stored with a combining accent. A name " Tide Clock " thus
    // matches the title "tide clock"; an empty inbox matches nothing.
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
    // The two visibilities are opposites, so exactly one of the widgets takes the place at the
    // row's right.
    m_add->setVisible(!saved);
    m_saved->setVisible(saved);
}

} // namespace quorvel
