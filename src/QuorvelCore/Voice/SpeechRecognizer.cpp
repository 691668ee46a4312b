/*
 * Turns a stream of samples into partial and final texts by driving a PocketSphinx decoder. load()
 * must succeed first; feed() then opens an utterance when none is open, and finish() closes it,
 * called by the user or by feed() itself at a pause. The decoder and its two utterance flags carry
 * the state between calls. Built without PocketSphinx, the same methods compile but load nothing
 * and recognize nothing.
 */
#include "QuorvelCore/Voice/SpeechRecognizer.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>

#ifdef QUORVEL_HAS_POCKETSPHINX
#include <pocketsphinx.h>
#endif

namespace quorvel {

namespace {

QString modelFolder()
{
#ifdef QUORVEL_POCKETSPHINX_MODEL_DIR
    return QStringLiteral(QUORVEL_POCKETSPHINX_MODEL_DIR "/en-us");
#else
    return {};
#endif
}

} // namespace

struct SpeechRecognizer::Decoder {
#ifdef QUORVEL_HAS_POCKETSPHINX
    cmd_ln_t *config = nullptr;
    ps_decoder_t *decoder = nullptr;
    bool inUtterance = false;
    bool wasInSpeech = false;

    // Checks each pointer because load() may give up after the configuration was made but before
    // the decoder was, and relies on this to release what exists.
    ~Decoder()
    {
        if (decoder)
            ps_free(decoder);
        if (config)
            cmd_ln_free_r(config);
    }

    QString hypothesis()
    {
        // The library insists on a place for the score, which is not used. It returns null when it
        // has no hypothesis yet, which becomes an empty string.
        int32 score = 0;
        const char *text = ps_get_hyp(decoder, &score);
        return text ? QString::fromUtf8(text) : QString();
    }
#endif
};

SpeechRecognizer::SpeechRecognizer() = default;
SpeechRecognizer::~SpeechRecognizer() = default;

bool SpeechRecognizer::isAvailable()
{
#ifdef QUORVEL_HAS_POCKETSPHINX
    return true;
#else
    return false;
#endif
}

bool SpeechRecognizer::hasModel()
{
    const QString folder = modelFolder();
    return !folder.isEmpty() && QFileInfo(folder + QStringLiteral("/en-us/mdef")).isFile()
           && QFileInfo(folder + QStringLiteral("/en-us.lm.bin")).isFile()
           && QFileInfo(folder + QStringLiteral("/cmudict-en-us.dict")).isFile();
}

bool SpeechRecognizer::supportsLanguage()
{
    const QLocale locale;
    return locale.language() == QLocale::English || locale.language() == QLocale::C;
}

bool SpeechRecognizer::load()
{
#ifdef QUORVEL_HAS_POCKETSPHINX
    if (m_decoder)
        return true;
    if (!hasModel())
        return false;
    auto decoder = std::make_unique<Decoder>();
    const QByteArray folder = modelFolder().toUtf8();
    const QByteArray hmm = folder + "/en-us";
    const QByteArray lm = folder + "/en-us.lm.bin";
    const QByteArray dict = folder + "/cmudict-en-us.dict";
    decoder->config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                                  dict.constData(), "-logfn", "/dev/null", nullptr);
    if (!decoder->config)
        return false;
    decoder->decoder = ps_init(decoder->config);
    if (!decoder->decoder)
        return false;
    // Stored only once fully set up, so a non-null m_decoder means ready to decode, and a failed
    // load can be tried again.
    m_decoder = std::move(decoder);
    return true;
#else
    return false;
#endif
}

QList<SpeechRecognizer::Update> SpeechRecognizer::feed(const qint16 *samples, qsizetype count)
{
    QList<Update> updates;
#ifdef QUORVEL_HAS_POCKETSPHINX
    if (!m_decoder || count <= 0)
        return updates;
    Decoder &d = *m_decoder;
    if (!d.inUtterance) {
        ps_start_utt(d.decoder);
        d.inUtterance = true;
        d.wasInSpeech = false;
    }
    // The two FALSE arguments ask for the search to run now, not later, and say that this buffer
    // is not the whole utterance.
    ps_process_raw(d.decoder, samples, size_t(count), FALSE, FALSE);
    // Read once per call, after the whole buffer. For buffers ending in silence, speech, speech,
    // silence, the calls give nothing, a partial text, another partial, then the final text;
    // wasInSpeech keeps the leading silence from closing a segment.
    const bool inSpeech = ps_get_in_speech(d.decoder) != 0;
    if (inSpeech) {
        d.wasInSpeech = true;
        const QString partial = d.hypothesis();
        if (!partial.isEmpty())
            updates.append({partial, false});
    } else if (d.wasInSpeech) {
        // The speaker paused: the segment is closed and the next starts afresh.
        updates.append(finish());
    }
#else
    Q_UNUSED(samples)
    Q_UNUSED(count)
#endif
    return updates;
}

SpeechRecognizer::Update SpeechRecognizer::finish()
{
#ifdef QUORVEL_HAS_POCKETSPHINX
    // With nothing open the result is an empty closed segment, so calling this twice in a row does
    // no harm.
    if (!m_decoder || !m_decoder->inUtterance)
        return {QString(), true};
    ps_end_utt(m_decoder->decoder);
    m_decoder->inUtterance = false;
    m_decoder->wasInSpeech = false;
    return {m_decoder->hypothesis(), true};
#else
    return {QString(), true};
#endif
}

QList<qint16> SpeechRecognizer::toRecognizerFormat(const qint16 *samples, qsizetype frames, int channels, int sampleRate)
{
    QList<qint16> result;
    if (frames <= 0 || channels <= 0 || sampleRate <= 0)
        return result;
    constexpr int targetRate = 16000;
    // Rounds down: 480 frames at 48000 Hz give 160, and 100 frames at 44100 Hz give 36, not 36.28.
    const qsizetype outFrames = qsizetype(double(frames) * targetRate / sampleRate);
    result.reserve(outFrames);
    const auto mono = [&](qsizetype frame) {
        // Summed as int because two loud channels exceed 16 bits: 30000 + 30000 is averaged back
        // to 30000.
        int sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += samples[frame * channels + c];
        return double(sum) / channels;
    };
    // Linear interpolation: enough for speech, which holds nothing near 8 kHz that matters.
    for (qsizetype i = 0; i < outFrames; ++i) {
        // Where output sample i falls among the input frames. At 44100 Hz, sample 1 lies at
        // 2.75625, so it mixes frames 2 and 3 with about 76 percent of frame 3.
        const double position = double(i) * sampleRate / targetRate;
        const qsizetype index = qsizetype(position);
        const double fraction = position - double(index);
        const double a = mono(std::min(index, frames - 1));
        // The neighbour may lie past the end when the rate is raised: 10 frames at 8000 Hz give 20
        // samples, the last at 9.5, and frame 9 stands in for frame 10.
        const double b = mono(std::min(index + 1, frames - 1));
        result.append(qint16(std::lround(a + (b - a) * fraction)));
    }
    return result;
}

} // namespace quorvel
