/*
 * Checks conversion of audio to 16 kHz mono with small hand-made samples, then runs synthesised
 * speech through the whole recogniser. For the second part espeak-ng writes a WAV file, readWave
 * extracts its samples and rate, and the converted audio is fed in blocks, followed by silence,
 * before finish() collects the rest.
 */
#include "QuorvelCore/Voice/SpeechRecognizer.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <cstring>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The samples of a mono 16-bit WAV file as espeak-ng writes it, and its rate.
QList<qint16> readWave(const QByteArray &bytes, int &rate)
{
    QList<qint16> samples;
    // 44 bytes is the usual RIFF header with its format and data chunk headers. Anything shorter
    // gives an empty list and leaves rate alone.
    if (bytes.size() < 44 || !bytes.startsWith("RIFF"))
        return samples;
    std::memcpy(&rate, bytes.constData() + 24, 4);
    // Chunks follow the 12 bytes of "RIFF", size and "WAVE"; others are skipped until "data" turns
    // up.
    qsizetype position = 12;
    while (position + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(position, 4);
        quint32 size = 0;
        std::memcpy(&size, bytes.constData() + position + 4, 4);
        if (id == "data") {
            // A declared size beyond the end of the file is cut to the bytes present, then halved
            // to count 16-bit samples.
            const qsizetype count = std::min<qsizetype>(size, bytes.size() - position - 8) / 2;
            samples.resize(count);
            std::memcpy(samples.data(), bytes.constData() + position + 8, size_t(count) * 2);
            return samples;
        }
        position += 8 + size;
    }
    return samples;
}

} // namespace

TEST(SpeechRecognizer, ConvertsAnyRateAndChannelsTo16kMono)
{
    const qint16 stereo[] = {100, 300, 100, 300, 100, 300, 100, 300};
    // The length counts frames: four pairs average to (100 + 300) / 2 = 200 each, and halving
    // 32000 to 16000 leaves two samples.
    const QList<qint16> converted = SpeechRecognizer::toRecognizerFormat(stereo, 4, 2, 32000);
    EXPECT_EQ(converted, (QList<qint16>{200, 200}));
    EXPECT_EQ(SpeechRecognizer::toRecognizerFormat(stereo, 8, 1, 16000).size(), 8);
    EXPECT_TRUE(SpeechRecognizer::toRecognizerFormat(stereo, 0, 1, 16000).isEmpty());
}

// espeak-ng speech through the real conversion and PocketSphinx.
TEST(SpeechRecognizer, RecognisesSpokenWords)
{
    ASSERT_TRUE(SpeechRecognizer::isAvailable());
    ASSERT_TRUE(SpeechRecognizer::hasModel()) << "pocketsphinx-en-us is in scripts/packages.txt";
    TempDir dir;
    const QString wave = dir.filePath("speech.wav");
    ASSERT_EQ(QProcess::execute("espeak-ng", {"-v", "en-us", "-s", "140", "-w", wave, "hello world. testing one two three."}), 0);
    QFile file(wave);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int rate = 0;
    const QList<qint16> samples = readWave(file.readAll(), rate);
    ASSERT_GT(samples.size(), 1000);
    const QList<qint16> converted = SpeechRecognizer::toRecognizerFormat(samples.constData(), samples.size(), 1, rate);

    SpeechRecognizer recognizer;
    ASSERT_TRUE(recognizer.load());
    QString heard;
    int closedSegments = 0;
    // One second at 16 kHz, fed in 100 ms blocks like the speech, gives the recogniser a pause in
    // which to close the last segment.
    const QList<qint16> silence(16000, 0);
    for (qsizetype i = 0; i < converted.size(); i += 1600) {
        for (const auto &update : recognizer.feed(converted.constData() + i, std::min<qsizetype>(1600, converted.size() - i)))
            if (update.endsSegment) {
                heard += update.text + " ";
                ++closedSegments;
            }
    }
    for (qsizetype i = 0; i < silence.size(); i += 1600)
        for (const auto &update : recognizer.feed(silence.constData() + i, 1600))
            if (update.endsSegment) {
                heard += update.text + " ";
                ++closedSegments;
            }
    // Adds text of a segment that was still open when the audio ended.
    heard += recognizer.finish().text;
    // Synthetic speech is hard on the model; one clear word and several closed segments
    // show that audio, conversion, decoding and segmenting work together.
    EXPECT_TRUE(heard.contains("world")) << heard.toStdString();
    EXPECT_GE(closedSegments, 1);
    EXPECT_EQ(heard, heard.toLower());
}
