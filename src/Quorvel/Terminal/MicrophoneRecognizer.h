#pragma once

#include "Quorvel/Terminal/VoiceInput.h"

#include <QPointer>

class QAudioSource;
class QIODevice;

namespace quorvel {

// The microphone through Qt Multimedia and PocketSphinx on one worker thread that lives
// as long as the application and keeps the model loaded. The audio handler only queues
// the bytes for the worker, which converts them to 16 kHz mono and decodes them; results
// come back to the GUI thread in order.
class MicrophoneRecognizer : public VoiceBackend {
    Q_OBJECT
public:
    explicit MicrophoneRecognizer(QObject *parent = nullptr);
    ~MicrophoneRecognizer() override;

    std::optional<QString> problemBeforeStart() override;
    void start() override;
    void endAudio() override;
    void cancel() override;

private:
    void stopAudio();

    QAudioSource *m_source = nullptr;
    QPointer<QIODevice> m_device;
    bool m_cancelled = false;
};

} // namespace quorvel
