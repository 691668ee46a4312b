#pragma once

#include <QByteArrayView>

namespace quorvel {

// Which of the byte patterns the transcript readers test for a raw line holds. Every one of
// them begins with `"t`, so one pass over the line answers them all.
struct TranscriptMarks {
    bool assistant = false;     // "type":"assistant"
    bool user = false;          // "type":"user"
    bool toolUseResult = false; // "toolUseResult"
    bool aiTitle = false;       // "type":"ai-title"
    bool customTitle = false;   // "type":"custom-title"

    static TranscriptMarks of(QByteArrayView line);

    bool mightBeConversation() const { return assistant || (user && !toolUseResult); }
};

} // namespace quorvel
