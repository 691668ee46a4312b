#include "Quorvel/Chats/WorkStep.h"

#include "Quorvel/Chats/CommandBox.h"
#include "Quorvel/Chats/MessageParts.h"
#include "Quorvel/MarkdownView/MarkdownText.h"
#include "Quorvel/Style/Style.h"

#include <QVBoxLayout>

namespace quorvel {

WorkStep::WorkStep(const ClaudeMessage &step, QWidget *parent)
    : QWidget(parent)
    , m_id(step.id)
{
    // Set before the parts are made, so the Markdown's text takes the secondary colour too.
    makeSecondary(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!step.text.isEmpty())
        layout->addWidget(messageMarkdown(step.text, this));
    if (QWidget *tools = messageToolsLabel(step.tools, this))
        layout->addWidget(tools);
    for (const QString &command : step.commands)
        layout->addWidget(new CommandBox(command, this));
}

} // namespace quorvel
