/*
 * Turns microphone sound into text, split between the application's thread and one worker thread
 * shared by the whole process. start() loads the model on the worker, then opens the microphone
 * back on the application's thread; each block of sound is queued to the worker, and its text
 * returns the same way as a result signal. endAudio() closes the microphone and queues the step
 * that yields the final text, while cancel() sets a flag that silences whatever is still on its
 * way. Callbacks reaching the application's thread check that the object still exists and was not
 * cancelled.
 */
#include "Quorvel/Terminal/MicrophoneRecognizer.h"

#include "QuorvelCore/Voice/SpeechRecognizer.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>

namespace quorvel {

namespace {

// The recogniser's thread and its one model, made on first use and kept.
class RecognizerWorker : public QObject {
public:
    // The static is initialised once, on the first call. The worker gets no parent, because Qt
    // refuses to move an object with a parent to another thread. The quit handler runs in the
    // thread that created the QThread object, not on the worker, so its wait() can let the current
    // work finish without waiting for itself.
    static RecognizerWorker &shared()
    {
        static RecognizerWorker *worker = [] {
            auto *thread = new QThread(QCoreApplication::instance());
            thread->setObjectName(QStringLiteral("Speech recognition"));
            auto *made = new RecognizerWorker;
            made->moveToThread(thread);
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread, [thread] {
                thread->quit();
                thread->wait();
            });
            thread->start();
            return made;
        }();
        return *worker;
    }

    // Runs on the worker; `reply` runs on the receiver's thread.
    template<typename Work>
    void run(Work work)
    {
        // Queued work runs one piece at a time in the order it was posted, and the caller does not
        // wait for it.
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    }

    // Used only inside work passed to run(), which is why it needs no lock.
    SpeechRecognizer recognizer;
};

} // namespace

MicrophoneRecognizer::MicrophoneRecognizer(QObject *parent) : VoiceBackend(parent) {}

MicrophoneRecognizer::~MicrophoneRecognizer()
{
    stopAudio();
}

// Gives the first obstacle found, in the order language, model, microphone; an empty result means
// that start() may be tried.
std::optional<QString> MicrophoneRecognizer::problemBeforeStart()
{
    if (!SpeechRecognizer::supportsLanguage())
        return VoiceInput::languageProblem;
    if (!SpeechRecognizer::hasModel())
        return VoiceInput::modelProblem;
    if (QMediaDevices::defaultAudioInput().isNull())
        return VoiceInput::microphoneMissingProblem;
    return std::nullopt;
}

void MicrophoneRecognizer::start()
{
    const QPointer<MicrophoneRecognizer> self(this);
    RecognizerWorker &worker = RecognizerWorker::shared();
    // Loading the model is the wait (once per process); a new dictation starts afresh.
    worker.run([self, &worker] {
        const bool loaded = worker.recognizer.load();
        // cancel() does not touch the recogniser, so this discards whatever an abandoned dictation
        // left in it.
        worker.recognizer.finish();
        // Posted to the application object because the recogniser may be gone by now; the pointer
        // is tested once the call arrives.
        QMetaObject::invokeMethod(qApp, [self, loaded] {
            if (!self || self->m_cancelled)
                return;
            if (!loaded) {
                emit self->startFailed(QStringLiteral("the speech model could not be loaded."));
                return;
            }
            const QAudioDevice input = QMediaDevices::defaultAudioInput();
            QAudioFormat format;
            format.setSampleRate(16000);
            format.setChannelCount(1);
            format.setSampleFormat(QAudioFormat::Int16);
            // Without support for 16000 Hz mono, the device's own rate and channel count are
            // taken, say 48000 Hz stereo, and the worker converts. The sample type stays 16-bit,
            // as the worker reads the bytes as such.
            if (!input.isFormatSupported(format)) {
                format = input.preferredFormat();
                format.setSampleFormat(QAudioFormat::Int16);
            }
            self->m_source = new QAudioSource(input, format, self);
            self->m_device = self->m_source->start();
            if (!self->m_device || self->m_source->error() != QAudio::NoError) {
                self->stopAudio();
                emit self->startFailed(QStringLiteral("the sound system refused the microphone."));
                return;
            }
            const int channels = format.channelCount();
            const int rate = format.sampleRate();
            QObject::connect(self->m_device, &QIODevice::readyRead, self, [self, channels, rate] {
                // Only queue: conversion and decoding happen on the worker.
                const QByteArray bytes = self->m_device->readAll();
                const QPointer<MicrophoneRecognizer> target = self;
                RecognizerWorker &shared = RecognizerWorker::shared();
                shared.run([target, bytes, channels, rate, &shared] {
                    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
                    // Two bytes make a sample and one sample per channel makes a frame: 1920
                    // stereo bytes are 960 samples, or 480 frames. The max() keeps a channel count
                    // of zero from dividing by zero.
                    const qsizetype frames = bytes.size() / 2 / std::max(channels, 1);
                    const QList<qint16> converted = SpeechRecognizer::toRecognizerFormat(samples, frames, channels, rate);
                    const auto updates = shared.recognizer.feed(converted.constData(), converted.size());
                    for (const auto &update : updates) {
                        QMetaObject::invokeMethod(qApp, [target, update] {
                            if (target && !target->m_cancelled)
                                emit target->result(update.text, update.endsSegment, false, false);
                        });
                    }
                });
            });
            emit self->listening();
        });
    });
}

// The finishing step joins the queue behind the blocks already posted, so the final text takes
// them in. Its result is the only one sent with the third argument true, and it is sent even when
// the text is empty.
void MicrophoneRecognizer::endAudio()
{
    stopAudio();
    const QPointer<MicrophoneRecognizer> self(this);
    RecognizerWorker &worker = RecognizerWorker::shared();
    worker.run([self, &worker] {
        const auto final = worker.recognizer.finish();
        QMetaObject::invokeMethod(qApp, [self, final] {
            if (self && !self->m_cancelled)
                emit self->result(final.text, true, true, false);
        });
    });
}

void MicrophoneRecognizer::cancel()
{
    // Set so that results already queued for the application's thread are dropped when they
    // arrive.
    m_cancelled = true;
    stopAudio();
}

// May be called repeatedly, as endAudio(), cancel() and the destructor can follow one another: the
// cleared pointer makes later calls do nothing. Deletion is left to the event loop, so a source
// still delivering a signal is not destroyed under it.
void MicrophoneRecognizer::stopAudio()
{
    if (m_source) {
        m_source->stop();
        m_source->deleteLater();
        m_source = nullptr;
    }
}

} // namespace quorvel
