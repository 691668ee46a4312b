#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quorvel {

// On-device speech recognition with PocketSphinx and its US English model: 16 kHz mono
// 16-bit samples in, lower-case words out. A segment ends when the voice-activity flag
// falls, and the next one starts afresh. Loading the model takes about a second; after
// that decoding runs at several times real time. One thread at a time (a worker).
class SpeechRecognizer {
public:
    struct Update {
        QString text;
        bool endsSegment = false;
        friend bool operator==(const Update &, const Update &) = default;
    };

    SpeechRecognizer();
    ~SpeechRecognizer();
    SpeechRecognizer(const SpeechRecognizer &) = delete;
    SpeechRecognizer &operator=(const SpeechRecognizer &) = delete;

    // Whether the application was built with PocketSphinx.
    static bool isAvailable();
    // Whether the model's files are installed (pocketsphinx-en-us).
    static bool hasModel();
    // Whether the user's language is one the model speaks (English, or the C locale).
    static bool supportsLanguage();

    // Loads the model; false when it can't be.
    bool load();
    // Decodes samples (16 kHz, mono, signed 16-bit native order); the partial result,
    // and a closed segment's final text when the speaker paused.
    QList<Update> feed(const qint16 *samples, qsizetype count);
    // Ends the open utterance: its final text, closing the segment.
    Update finish();

    // Any 16-bit PCM (interleaved channels, any rate) made 16 kHz mono.
    static QList<qint16> toRecognizerFormat(const qint16 *samples, qsizetype frames, int channels, int sampleRate);

private:
    struct Decoder;
    std::unique_ptr<Decoder> m_decoder;
};

} // namespace quorvel
