#include "QuorvelCore/Terminal/DictationTranscript.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(DictationTranscript, WorkedExample)
{
    struct Step {
        QString text;
        bool endsSegment;
        QString joined;
    };
    const Step steps[] = {
        {"Hello", false, "Hello"},
        {"Hello world", false, "Hello world"},
        {"Hello world.", true, "Hello world."},
        {"Next step", false, "Hello world. Next step"},
        {"Hello world next step", false, "Hello world next step"}, // the recogniser re-sends everything
        {"and", false, "Hello world next step and"},               // 2 × 3 < 21: a new segment
    };
    DictationTranscript transcript;
    for (const Step &step : steps) {
        transcript.update(step.text, step.endsSegment);
        EXPECT_EQ(transcript.text(), step.joined) << step.text.toStdString();
    }

    // A closed segment of punctuation alone has no words, a prefix of every word list.
    DictationTranscript punctuation;
    punctuation.update(".", true);
    punctuation.update("next", false);
    EXPECT_EQ(punctuation.text(), "next");

    // PocketSphinx starts every utterance afresh: "yes", then "yes run the tests".
    DictationTranscript again;
    again.update("yes", true);
    again.update("yes run the tests", false);
    EXPECT_EQ(again.text(), "yes run the tests");
}

TEST(DictationTranscript, JoinWordsAndSegments)
{
    EXPECT_EQ(DictationTranscript::join("Hello ", "  world"), "Hello world");
    EXPECT_EQ(DictationTranscript::join("", "world"), "world");
    EXPECT_EQ(DictationTranscript::join("\tHello", " "), "Hello");
    EXPECT_EQ(DictationTranscript::words("It's 2 o'clock, Zoë!"), (QStringList{"it", "s", "2", "o", "clock", "zoë"}));
    EXPECT_FALSE(DictationTranscript::startsNewSegment("", "anything"));
    EXPECT_FALSE(DictationTranscript::startsNewSegment("abcd", "ab"));
    EXPECT_TRUE(DictationTranscript::startsNewSegment("abcde", "ab"));
    // Characters are grapheme clusters: four family emoji are four characters.
    const QString family = QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    EXPECT_FALSE(DictationTranscript::startsNewSegment(family.repeated(4), "ab"));
}
