/*
 * Scans a raw line once for the two bytes `"t` and compares the known patterns only where they
 * occur. With SSE2 the scan takes 16 positions at a time and a plain loop finishes the rest;
 * otherwise that loop does it all. The patterns are matched byte for byte, without parsing JSON,
 * so a blank after the colon prevents a match.
 */
#include "QuorvelCore/Agents/TranscriptMarks.h"

#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view assistantPattern = R"("type":"assistant")"sv;
constexpr std::string_view userPattern = R"("type":"user")"sv;
constexpr std::string_view toolUseResultPattern = R"("toolUseResult")"sv;
constexpr std::string_view aiTitlePattern = R"("type":"ai-title")"sv;
constexpr std::string_view customTitlePattern = R"("type":"custom-title")"sv;

bool startsWith(const char *at, const char *end, std::string_view pattern)
{
    return size_t(end - at) >= pattern.size() && std::memcmp(at, pattern.data(), pattern.size()) == 0;
}

// `at` points at `"t`.
void mark(const char *at, const char *end, TranscriptMarks &marks)
{
    if (startsWith(at, end, toolUseResultPattern)) {
        marks.toolUseResult = true;
        return;
    }
    if (!startsWith(at, end, R"("type":")"sv))
        return;
    // Flags are only ever raised, so one line can carry several marks and a later position never
    // clears an earlier find.
    marks.assistant = marks.assistant || startsWith(at, end, assistantPattern);
    marks.user = marks.user || startsWith(at, end, userPattern);
    marks.aiTitle = marks.aiTitle || startsWith(at, end, aiTitlePattern);
    marks.customTitle = marks.customTitle || startsWith(at, end, customTitlePattern);
}

} // namespace

TranscriptMarks TranscriptMarks::of(QByteArrayView line)
{
    TranscriptMarks marks;
    const char *const begin = line.data();
    const char *const end = begin + line.size();
    const char *at = begin;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i t = _mm_set1_epi8('t');
    // Both loads stay inside the line: the second reads up to at + 16.
    while (end - at >= 17) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 1));
        // Bit i is set when at[i] is a quote and at[i + 1] is "t". The load shifted by one byte
        // also catches a pair split between this block and the next, at offsets 15 and 16.
        unsigned bits = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(here, quote), _mm_cmpeq_epi8(next, t))));
        while (bits != 0) {
            mark(at + __builtin_ctz(bits), end, marks);
            // Clears the lowest set bit, moving on to the next candidate.
            bits &= bits - 1;
        }
        at += 16;
    }
#endif
    // Takes over where the block loop stopped, with at most 16 bytes left in an SSE2 build.
    for (; at + 1 < end; ++at) {
        if (at[0] == '"' && at[1] == 't')
            mark(at, end, marks);
    }
    return marks;
}

} // namespace quorvel
