#pragma once

#include "QuorvelCore/Terminal/DictationTranscript.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// One dictation's microphone and recogniser. Results arrive on the GUI thread in order.
class VoiceBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // A problem sentence when dictation can't start here (language, model, microphone).
    virtual std::optional<QString> problemBeforeStart() = 0;
    // Loads the recogniser and starts the microphone: listening() or startFailed() follows.
    virtual void start() = 0;
    // Stops the microphone; the recogniser then gives its final result.
    virtual void endAudio() = 0;
    virtual void cancel() = 0;

signals:
    void listening();
    // Why the microphone could not start, as our own sentence.
    void startFailed(const QString &reason);
    void result(const QString &text, bool endsSegment, bool isFinal, bool failed);
};

// Voice input into a terminal tab: one dictation at a time, recognised on this computer,
// the words shown live, and when the user stops, the cleaned text handed to the caller
// (which types it into the tab). Every start and cancel moves a generation counter, and
// whatever comes back for an older generation is ignored. GUI thread.
class VoiceInput : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, starting, listening, finishing };
    using BackendFactory = std::function<std::unique_ptr<VoiceBackend>()>;

    // The real microphone and PocketSphinx unless a factory is given (tests).
    explicit VoiceInput(BackendFactory factory = {}, QObject *parent = nullptr);
    ~VoiceInput() override;

    // Whether the application was built with speech recognition.
    static bool isAvailable();
    bool isActive(const QUuid &tabID) const { return m_phase != Phase::idle && m_tabID == tabID; }

    Phase phase() const { return m_phase; }
    const DictationTranscript &transcript() const { return m_transcript; }
    const std::optional<QUuid> &tabID() const { return m_tabID; }
    const std::optional<QString> &problem() const { return m_problem; }
    void setProblem(const std::optional<QString> &problem);

    void start(const QUuid &tabID);
    // Stops listening and later calls `deliver` once with the cleaned text (not when it
    // is empty); in any phase but listening it cancels instead.
    void finish(std::function<void(const QString &)> deliver);
    void cancel();
    // How long finishing waits for the final result.
    void setFinishDelay(int milliseconds) { m_finishDelay = milliseconds; }

    static const QString languageProblem;
    static const QString modelProblem;
    static const QString microphoneMissingProblem;
    static const QString stoppedProblem;

signals:
    void phaseChanged();
    void transcriptChanged();
    void problemChanged();

private:
    void setPhase(Phase phase);
    void complete(qint64 generation);
    void handle(qint64 generation, const QString &text, bool endsSegment, bool isFinal, bool failed);

    Phase m_phase = Phase::idle;
    DictationTranscript m_transcript;
    std::optional<QUuid> m_tabID;
    std::optional<QString> m_problem;
    std::unique_ptr<VoiceBackend> m_backend;
    std::function<void(const QString &)> m_deliver;
    qint64 m_session = 0;
    BackendFactory m_factory;
    int m_finishDelay = 1000;
};

} // namespace quorvel
