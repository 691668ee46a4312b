/*
 * Runs a dictation from idle through starting, listening and finishing back to idle. Backend
 * results pass through handle() into the transcript; finish() ends the audio, and complete()
 * delivers the text on the final result, a failure or a timeout, whichever comes first. cancel()
 * is the shared way back to idle, and the number in m_session tells callbacks of the current
 * dictation from late ones.
 */
#include "Quorvel/Terminal/VoiceInput.h"

#include "Quorvel/Terminal/MicrophoneRecognizer.h"
#include "QuorvelCore/Terminal/TerminalPaste.h"
#include "QuorvelCore/Voice/SpeechRecognizer.h"

#include <QPointer>
#include <QTimer>

namespace quorvel {

const QString VoiceInput::languageProblem = QStringLiteral("Speech recognition isn't available for your computer's language.");
const QString VoiceInput::modelProblem = QStringLiteral(
    "This computer hasn't got speech recognition for your language. Install pocketsphinx-en-us with your package "
    "manager, then try again.");
const QString VoiceInput::microphoneMissingProblem = QStringLiteral("No microphone was found.");
const QString VoiceInput::stoppedProblem = QStringLiteral("Speech recognition stopped. Try again.");

VoiceInput::VoiceInput(BackendFactory factory, QObject *parent) : QObject(parent), m_factory(std::move(factory))
{
    if (!m_factory)
        m_factory = [] { return std::make_unique<MicrophoneRecognizer>(); };
}

VoiceInput::~VoiceInput()
{
    // Only the backend is cancelled: the member cancel() would also emit signals from a
    // half-destroyed object.
    if (m_backend)
        m_backend->cancel();
}

bool VoiceInput::isAvailable()
{
    return SpeechRecognizer::isAvailable();
}

void VoiceInput::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void VoiceInput::setProblem(const std::optional<QString> &problem)
{
    m_problem = problem;
    emit problemChanged();
}

void VoiceInput::start(const QUuid &tabID)
{
    cancel();
    // cancel() has already raised the number once: a first start goes from 0 to 2, the next to 4,
    // so callbacks holding 2 are then ignored.
    const qint64 generation = ++m_session;
    m_tabID = tabID;
    setProblem(std::nullopt);
    m_transcript = {};
    emit transcriptChanged();
    setPhase(Phase::starting);

    m_backend = m_factory();
    if (const auto problem = m_backend->problemBeforeStart()) {
        cancel();
        setProblem(*problem);
        return;
    }
    VoiceBackend *backend = m_backend.get();
    connect(backend, &VoiceBackend::listening, this, [this, generation] {
        if (m_session == generation && m_phase == Phase::starting)
            setPhase(Phase::listening);
    });
    connect(backend, &VoiceBackend::startFailed, this, [this, generation](const QString &reason) {
        if (m_session != generation)
            return;
        cancel();
        setProblem(QStringLiteral("The microphone couldn't start: ") + reason);
    });
    connect(backend, &VoiceBackend::result, this,
            [this, generation](const QString &text, bool endsSegment, bool isFinal, bool failed) {
                handle(generation, text, endsSegment, isFinal, failed);
            });
    backend->start();
}

void VoiceInput::handle(qint64 generation, const QString &text, bool endsSegment, bool isFinal, bool failed)
{
    if (m_session != generation)
        return;
    // A null text means the result brings no words; an empty, non-null one still updates the
    // transcript.
    if (!text.isNull()) {
        m_transcript.update(text, endsSegment || isFinal);
        emit transcriptChanged();
    }
    if (m_phase == Phase::finishing) {
        if (isFinal || failed)
            complete(generation);
        return;
    }
    // Once words have been heard, a failure doesn't end the dictation, so finish() can still
    // deliver them.
    if (failed && m_phase == Phase::listening && m_transcript.text().isEmpty()) {
        cancel();
        setProblem(stoppedProblem);
    }
}

void VoiceInput::finish(std::function<void(const QString &)> deliver)
{
    if (m_phase != Phase::listening) {
        cancel();
        return;
    }
    // Callback and phase are set before endAudio(), so that a final result given from within that
    // call already finds both.
    m_deliver = std::move(deliver);
    setPhase(Phase::finishing);
    m_backend->endAudio();
    const qint64 generation = m_session;
    const QPointer<VoiceInput> self(this);
    QTimer::singleShot(m_finishDelay, this, [self, generation] {
        if (self)
            self->complete(generation);
    });
}

void VoiceInput::complete(qint64 generation)
{
    if (m_session != generation || m_phase != Phase::finishing)
        return;
    const QString text = TerminalPaste::dictatedText(m_transcript.text());
    // Taken out before cancel() clears it. Delivery comes last, when the phase is idle, so the
    // callback may start a new dictation.
    const auto deliver = std::move(m_deliver);
    cancel();
    if (!text.isEmpty() && deliver)
        deliver(text);
}

void VoiceInput::cancel()
{
    ++m_session;
    if (m_backend) {
        m_backend->disconnect(this);
        m_backend->cancel();
        // Deleted later because cancel() can be running inside one of this backend's own signals.
        m_backend.release()->deleteLater();
    }
    m_deliver = {};
    setPhase(Phase::idle);
    m_tabID.reset();
    if (!(m_transcript == DictationTranscript{})) {
        m_transcript = {};
        emit transcriptChanged();
    }
}

} // namespace quorvel
