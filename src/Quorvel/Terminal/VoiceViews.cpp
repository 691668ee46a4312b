/*
 * Shows dictation in a project's terminal and passes the user's clicks on. Both widgets derive
 * what they show: signals of the shared VoiceInput and TerminalSessions call `refresh()`, which
 * reads the current state again, and `isDictatingIn` decides whether the dictation belongs to this
 * project. Clicks go the other way, through the `toggle` callback or straight to VoiceInput, and
 * the widgets follow once the matching signal arrives.
 */
#include "Quorvel/Terminal/VoiceViews.h"

#include "Quorvel/Terminal/TerminalSessions.h"
#include "Quorvel/Terminal/VoiceInput.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

// The tab is tested first because the two later tests dereference it. While a tab of project A
// takes dictation, this is false for project B, so B's button still reads "Talk".
bool isDictatingIn(const VoiceInput &voice, const TerminalSessions &sessions, const Project &project)
{
    return voice.tabID() && voice.isActive(*voice.tabID()) && sessions.isOpen(*voice.tabID(), project.id);
}

VoiceButton::VoiceButton(const Project &project, VoiceInput &voice, TerminalSessions &sessions,
                         std::function<void()> toggle, QWidget *parent)
    : QToolButton(parent), m_project(project), m_voice(&voice), m_sessions(&sessions)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // An empty std::function throws when called, so the click checks it first. The lambda holds
    // its own copy, which lives as long as the connection.
    connect(this, &QToolButton::clicked, this, [toggle] {
        if (toggle)
            toggle();
    });
    connect(&voice, &VoiceInput::phaseChanged, this, &VoiceButton::refresh);
    connect(&sessions, &TerminalSessions::tabsChanged, this, &VoiceButton::refresh);
    // Sets the first look, as no signal need come before the button is shown.
    refresh();
}

void VoiceButton::refresh()
{
    const bool available = VoiceInput::isAvailable();
    // The QPointers turn null when their objects are destroyed; a refresh after that falls back to
    // the "Talk" look.
    const bool listening = available && m_voice && m_sessions && isDictatingIn(*m_voice, *m_sessions, m_project);
    setEnabled(available);
    setText(listening ? tr("Stop and Type") : tr("Talk"));
    // The button draws only its icon, so the text reaches a screen reader through the accessible
    // name.
    setAccessibleName(text());
    setIcon(QIcon::fromTheme(listening ? QStringLiteral("media-record") : QStringLiteral("audio-input-microphone")));
    if (!available)
        setToolTip(tr("Voice input needs the app built with PocketSphinx"));
    else if (listening)
        setToolTip(tr("Stop and type what you said (Ctrl+Alt+V)"));
    else
        setToolTip(tr("Talk instead of typing (Ctrl+Alt+V). It stays on this computer."));
    QPalette colors = palette();
    // The idle colour comes from the application's palette, not the button's own, which may still
    // hold the red of the last refresh.
    colors.setColor(QPalette::ButtonText, listening ? QColor(Qt::red) : QApplication::palette().color(QPalette::ButtonText));
    setPalette(colors);
    setProperty("listening", listening);
}

// Builds both rows once; from then on `refresh()` only shows, hides and fills them. The
// connections use the bar as context, so they end with it.
VoiceBar::VoiceBar(const Project &project, VoiceInput &voice, TerminalSessions &sessions, std::function<void()> toggle,
                   QWidget *parent)
    : QWidget(parent), m_project(project), m_voice(&voice), m_sessions(&sessions)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_listening = new QWidget(this);
    auto *listeningRow = new QHBoxLayout(m_listening);
    listeningRow->setContentsMargins(10, 6, 10, 6);
    listeningRow->setSpacing(8);
    auto *wave = new QLabel(m_listening);
    wave->setPixmap(QIcon::fromTheme(QStringLiteral("audio-input-microphone")).pixmap(14, 14));
    m_words = new QLabel(m_listening);
    // Heard words are shown as they are: the label's default format would render text that looks
    // like markup.
    m_words->setTextFormat(Qt::PlainText);
    m_words->setWordWrap(true);
    // Room for three lines: with a line spacing of 16 the limit is 16 * 3 + 2 = 50 pixels, and a
    // longer transcript does not push the terminal further down.
    m_words->setMaximumHeight(m_words->fontMetrics().lineSpacing() * 3 + 2);
    auto *cancel = new QPushButton(tr("Cancel"), m_listening);
    m_type = new QPushButton(tr("Type"), m_listening);
    m_type->setDefault(true);
    listeningRow->addWidget(wave, 0, Qt::AlignTop);
    listeningRow->addWidget(m_words, 1);
    listeningRow->addWidget(cancel);
    listeningRow->addWidget(m_type);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_voice)
            m_voice->cancel();
    });
    // Type runs the same callback type as the toolbar button, while Cancel goes to VoiceInput
    // directly.
    connect(m_type, &QPushButton::clicked, this, [toggle] {
        if (toggle)
            toggle();
    });

    m_problemRow = new QWidget(this);
    auto *problemRow = new QHBoxLayout(m_problemRow);
    problemRow->setContentsMargins(10, 6, 10, 6);
    problemRow->setSpacing(8);
    auto *muted = new QLabel(m_problemRow);
    muted->setPixmap(QIcon::fromTheme(QStringLiteral("microphone-sensitivity-muted")).pixmap(14, 14));
    m_problem = new QLabel(m_problemRow);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    auto *ok = new QPushButton(tr("OK"), m_problemRow);
    problemRow->addWidget(muted, 0, Qt::AlignTop);
    problemRow->addWidget(m_problem, 1);
    problemRow->addWidget(ok);
    // Clearing the problem hides nothing here; the row goes when `problemChanged` leads back to
    // `refresh()`.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (m_voice)
            m_voice->setProblem(std::nullopt);
    });

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("divider"));
    layout->addWidget(m_listening);
    layout->addWidget(m_problemRow);
    layout->addWidget(divider);

    connect(&voice, &VoiceInput::phaseChanged, this, &VoiceBar::refresh);
    connect(&voice, &VoiceInput::transcriptChanged, this, &VoiceBar::refresh);
    connect(&voice, &VoiceInput::problemChanged, this, &VoiceBar::refresh);
    connect(&sessions, &TerminalSessions::tabsChanged, this, &VoiceBar::refresh);
    refresh();
}

// While starting, the transcript is ignored; in the other phases heard text wins and a hint fills
// in for an empty one. With nothing heard, finishing gives "…" and listening gives the prompt to
// speak. The return after the switch covers a value outside the four phases.
QString VoiceBar::words(const VoiceInput &voice)
{
    const QString text = voice.transcript().text();
    switch (voice.phase()) {
    case VoiceInput::Phase::finishing:
        return text.isEmpty() ? QStringLiteral("…") : text;
    case VoiceInput::Phase::starting:
        return QStringLiteral("Starting the microphone…");
    case VoiceInput::Phase::listening:
    case VoiceInput::Phase::idle:
        return text.isEmpty() ? QStringLiteral("Listening… say what you want to type") : text;
    }
    return text;
}

// Dictation here goes before a problem, so at most one row is visible. With neither, the whole bar
// hides, its divider included.
void VoiceBar::refresh()
{
    const bool dictating = m_voice && m_sessions && isDictatingIn(*m_voice, *m_sessions, m_project);
    const bool problem = !dictating && m_voice && m_voice->problem();
    m_listening->setVisible(dictating);
    m_problemRow->setVisible(problem);
    setVisible(dictating || problem);
    if (dictating) {
        const QString text = m_voice->transcript().text();
        m_words->setText(words(*m_voice));
        // A hint is greyed like placeholder text, and only real words get the spoken "Heard: "
        // prefix below.
        m_words->setForegroundRole(text.isEmpty() ? QPalette::PlaceholderText : QPalette::WindowText);
        m_words->setAccessibleName(text.isEmpty() ? words(*m_voice) : QStringLiteral("Heard: ") + text);
        // Typing is offered only while listening, not while the microphone starts or the last
        // words are being finished.
        m_type->setEnabled(m_voice->phase() == VoiceInput::Phase::listening);
    }
    if (problem)
        m_problem->setText(*m_voice->problem());
}

} // namespace quorvel
