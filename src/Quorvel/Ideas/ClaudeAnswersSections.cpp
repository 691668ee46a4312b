/*
 * Shows what the advice store holds for new project ideas, by deleting the whole content widget
 * and building it again after a change. The store's three signals meet in one coalesced update,
 * whose callback is rebuild(); that picks either the introduction or the section with the line
 * from status() and the rows of ideas. The guarded pointers to the parts shown turn null with the
 * deleted content, which is how reword() and updateRewording() learn whether a time is on screen.
 * A timer rewords that time each minute, but only while the widget is visible.
 */
#include "Quorvel/Ideas/ClaudeAnswersSections.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Ideas/AskClaudeMenuItems.h"
#include "Quorvel/Ideas/ProjectIdeaRow.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Settings/SettingsBlocks.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// A line of a symbol in `symbolColor` beside a wrapping text in `textColor`.
QWidget *claudeSymbolLine(const QString &symbol, const QColor &symbolColor, const QColor &textColor, QLabel *text,
                          QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel(line);
    icon->setPixmap(symbolIcon(symbol, symbolColor).pixmap(16, 16));
    // The line takes the caller's label over, so the label goes when the line is deleted.
    text->setParent(line);
    text->setWordWrap(true);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, textColor);
    text->setPalette(palette);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return line;
}

} // namespace

ClaudeAnswersSections::ClaudeAnswersSections(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_layout(new QVBoxLayout(this)),
      m_update(new CoalescedUpdate(this, [this] { rebuild(); }))
{
    setObjectName(QStringLiteral("claudeAnswers"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_reword.setInterval(60 * 1000);
    connect(&m_reword, &QTimer::timeout, this, &ClaudeAnswersSections::reword);
    const ClaudeAdviceStore &advice = state.advice();
    connect(&advice, &ClaudeAdviceStore::ideasChanged, m_update, &CoalescedUpdate::request);
    connect(&advice, &ClaudeAdviceStore::runningChanged, m_update, &CoalescedUpdate::request);
    connect(&advice, &ClaudeAdviceStore::problemsChanged, m_update, &CoalescedUpdate::request);
    // The first build is made directly, since the signals report only later changes.
    rebuild();
}

void ClaudeAnswersSections::flush()
{
    m_update->flush();
}

QWidget *ClaudeAnswersSections::status(ClaudeAdvice::Kind kind, const std::optional<QDateTime> &askedAt)
{
    const ClaudeAdviceStore &advice = m_state.advice();
    auto *line = new QWidget(this);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Running is tested first, so an older problem or time is left out, and the early return
    // leaves no Ask Again button to start a second request with.
    if (advice.isRunning(kind)) {
        auto *spinner = new Spinner(line);
        spinner->setDiameter(14);
        QLabel *text = plainLabel(QStringLiteral("Claude is thinking. This takes about half a minute."), line);
        makeSecondary(text);
        layout->addWidget(spinner);
        layout->addWidget(text, 1);
        m_thinking = line;
        return line;
    }
    // A problem comes before the time of the last answer.
    if (const std::optional<QString> problem = advice.problem(kind)) {
        m_problem = plainLabel(isolatedText(*problem), line);
        const QColor orange = namedColor(NamedColor::orange, palette());
        layout->addWidget(claudeSymbolLine(QStringLiteral("exclamationmark.triangle.fill"), orange, orange, m_problem,
                                           line),
                          1);
    } else if (askedAt) {
        // The time has to be stored before reword() is called below, which writes nothing without
        // it and would leave the label empty.
        m_askedAt = askedAt;
        m_asked = plainLabel(QString(), line);
        applyFont(m_asked, FontRole::caption);
        makeSecondary(m_asked);
        layout->addWidget(m_asked, 1);
        reword();
    } else {
        layout->addStretch(1);
    }
    auto *again = new QPushButton(QStringLiteral("Ask Again"), line);
    connect(again, &QPushButton::clicked, this, [this, kind] { AskClaudeMenuItems(m_state).ask(kind); });
    layout->addWidget(again, 0, Qt::AlignTop);
    m_askAgain = again;
    return line;
}

void ClaudeAnswersSections::rebuild()
{
    // Deleting the content clears the guarded pointers to its parts by itself; the plain row
    // pointers and the time have to be reset by hand. On the first call there is nothing to
    // delete.
    delete m_content;
    m_rows.clear();
    m_askedAt.reset();
    const ClaudeAdviceStore &advice = m_state.advice();
    const std::optional<ClaudeAdviceStore::Ideas> &answer = advice.ideas();
    const bool running = advice.isRunning(ClaudeAdvice::Kind::newProjectIdeas);
    // A first request that fails leaves no answer but a problem, so this is false and the section
    // with the problem and Ask Again appears instead of the introduction.
    m_introduction = !answer && !running && !advice.problem(ClaudeAdvice::Kind::newProjectIdeas);
    if (m_introduction) {
        auto *section = new SettingsSection(new QWidget, this);
        // The one rich text of the page, made of fixed words only.
        auto *text = new QLabel(QStringLiteral("Use <b>Ask Claude</b> in the toolbar to get new project ideas. "
                                               "Claude Code reads a short summary of your projects (what they do "
                                               "and what’s planned, never your code) and can’t change anything."));
        text->setTextFormat(Qt::RichText);
        text->setObjectName(QStringLiteral("ideasIntroduction"));
        QWidget *line = claudeSymbolLine(QStringLiteral("sparkles"), namedColor(NamedColor::purple, palette()),
                                         secondaryTextColor(palette()), text, section);
        section->addWide(line);
        m_content = section;
    } else {
        auto *section = new SettingsSection(new SettingsHeader(QStringLiteral("New Project Ideas from Claude")), this);
        section->addWide(status(ClaudeAdvice::Kind::newProjectIdeas,
                                answer ? std::optional(answer->askedAt) : std::optional<QDateTime>()));
        // Only a running request hides the ideas; if the store holds both an answer and a problem,
        // the ideas are listed below the problem.
        if (answer && !running) {
            if (answer->ideas.isEmpty()) {
                m_noIdeas = plainLabel(QStringLiteral("Claude had no ideas this time. Try again."), section);
                makeSecondary(m_noIdeas);
                section->addWide(m_noIdeas);
            }
            for (const ClaudeAdvice::ProjectIdea &idea : answer->ideas) {
                auto *row = new ProjectIdeaRow(idea, m_state.library(), section);
                m_rows.append(row);
                section->addWide(row);
            }
        }
        m_content = section;
    }
    m_layout->addWidget(m_content);
    updateRewording();
}

void ClaudeAnswersSections::reword()
{
    if (m_asked && m_askedAt)
        m_asked->setText(QStringLiteral("Asked ")
                         + relativeDate(*m_askedAt, m_state.now(), QTimeZone::systemTimeZone()));
}

void ClaudeAnswersSections::updateRewording()
{
    // The constructor gets here while the widget is still hidden, so the timer waits for
    // showEvent(). Starting a running timer begins its minute afresh.
    if (isVisible() && m_asked)
        m_reword.start();
    else
        m_reword.stop();
}

void ClaudeAnswersSections::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The timer stood still while the widget was hidden, so the wording may be long out of date.
    reword();
    updateRewording();
}

void ClaudeAnswersSections::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Minimising the window also sends a hide event while isVisible() stays true, so
    // updateRewording() would keep the timer going here.
    m_reword.stop();
}

} // namespace quorvel
