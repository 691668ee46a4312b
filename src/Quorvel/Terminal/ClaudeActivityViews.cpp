/*
 * Shows an agent's state twice over, as a coloured dot and as words beside it. The label owns both
 * child widgets, and its set() is the single path for a new state: it hands the activity to the
 * dot, which repaints, and derives the sentence, the tooltip and the accessible texts from title()
 * and help(). Those two and color() are static and depend only on their arguments, so they can be
 * asked without a widget.
 */
#include "Quorvel/Terminal/ClaudeActivityViews.h"

#include "QuorvelCore/Agents/CodexHooks.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>

namespace quorvel {

ClaudeActivityDot::ClaudeActivityDot(const ClaudeActivity &activity, QWidget *parent)
    : QWidget(parent), m_activity(activity)
{
    setFixedSize(7, 7);
}

void ClaudeActivityDot::setActivity(const ClaudeActivity &activity)
{
    // An unchanged state costs no repaint, so callers may pass the same activity repeatedly.
    if (activity == m_activity)
        return;
    m_activity = activity;
    update();
}

QColor ClaudeActivityDot::color(const ClaudeActivity &activity)
{
    switch (activity.kind()) {
    case ClaudeActivity::Kind::working:
        return QColor(0x0A, 0x84, 0xFF);
    case ClaudeActivity::Kind::ready:
        return QColor(0x30, 0xD1, 0x58);
    case ClaudeActivity::Kind::needsYou:
        return QColor(0xFF, 0x9F, 0x0A);
    }
    // Reached only for a value outside the three kinds; the result is then an invalid colour. The
    // switch has no default, so compiler warnings can point here when a kind is added.
    return {};
}

void ClaudeActivityDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without this the painter's default pen would outline the dot in black.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(m_activity));
    painter.drawEllipse(QRectF(0, 0, 7, 7));
}

ClaudeActivityLabel::ClaudeActivityLabel(const ClaudeActivity &activity, CodingAgent agent, QWidget *parent)
    : QWidget(parent), m_dot(new ClaudeActivityDot(activity, this)), m_text(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(m_dot, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 0, Qt::AlignVCenter);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setForegroundRole(QPalette::PlaceholderText);
    set(activity, agent);
}

void ClaudeActivityLabel::set(const ClaudeActivity &activity, CodingAgent agent)
{
    m_dot->setActivity(activity);
    m_text->setText(title(activity, agent));
    // The reason comes from the agent's hook: shown as plain text, laid out on its own.
    setToolTip(Qt::convertFromPlainText(isolatedText(help(activity, agent))));
    setAccessibleName(title(activity, agent));
    setAccessibleDescription(help(activity, agent));
}

QString ClaudeActivityLabel::text() const
{
    return m_text->text();
}

QString ClaudeActivityLabel::title(const ClaudeActivity &activity, CodingAgent agent)
{
    const QString name = agent.name();
    switch (activity.kind()) {
    case ClaudeActivity::Kind::working:
        return name + QStringLiteral(" is working");
    case ClaudeActivity::Kind::ready:
        return name + QStringLiteral(" is ready");
    case ClaudeActivity::Kind::needsYou:
        // The usage limit has no kind of its own: it is recognised by its reason being exactly the
        // note from CodexHooks. Rewording a copy of that note elsewhere would bring back the
        // general "needs you" sentence.
        if (activity.text() == CodexHooks::limitNote())
            return QStringLiteral("Codex hit its usage limit");
        return name + QStringLiteral(" needs you");
    }
    return {};
}

QString ClaudeActivityLabel::help(const ClaudeActivity &activity, CodingAgent agent)
{
    const QString name = agent.name();
    switch (activity.kind()) {
    case ClaudeActivity::Kind::working:
        return name + QStringLiteral(" is working on your message.");
    case ClaudeActivity::Kind::ready:
        return name + QStringLiteral(" is waiting for your next message.");
    case ClaudeActivity::Kind::needsYou:
        // The one text here that is not composed in this function, which is why set() isolates and
        // escapes it for the tooltip.
        return activity.text();
    }
    return {};
}

} // namespace quorvel
