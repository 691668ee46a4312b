// The escape-sequence parser fed hostile program output: no crash, no hang, and the same
// bytes cut into reads anywhere give the same characters, controls, sequences and strings.
// Input: a plan up to a NUL (the lengths of the reads, a byte each), then the output; what
// the plan does not cover is one last read.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Terminal/TerminalParser.h"

using namespace quorvel;

namespace {

// Everything the parser hands on, written down in order.
class TerminalParserLog final : public TerminalParserHandler {
public:
    QByteArray log;

    void sequence(char kind, const TerminalSequence &sequence)
    {
        log += kind;
        log += sequence.leader;
        for (const TerminalSequence::Parameter &parameter : sequence.parameters) {
            log += QByteArray::number(parameter.value) + ',';
            for (int sub : parameter.subParameters)
                log += QByteArray::number(sub) + ':';
            FUZZ_CHECK(parameter.value <= TerminalParser::maxParameterValue);
        }
        FUZZ_CHECK(sequence.parameters.size() <= TerminalParser::maxParameters);
        FUZZ_CHECK(sequence.intermediates.size() <= TerminalParser::maxIntermediates);
        log.append(sequence.intermediates.constData(), sequence.intermediates.size());
        log += sequence.final;
    }
    void print(char32_t character) override
    {
        FUZZ_CHECK(character >= 0x20 && character <= 0x10FFFF && (character < 0xD800 || character > 0xDFFF));
        FUZZ_CHECK(character < 0x7F || character > 0x9F);
        log += 'p' + QByteArray::number(uint(character));
    }
    void execute(char32_t control) override { log += 'x' + QByteArray::number(uint(control)); }
    void escapeDispatch(const TerminalSequence &value) override { sequence('e', value); }
    void csiDispatch(const TerminalSequence &value) override { sequence('c', value); }
    void oscDispatch(const QByteArray &text) override
    {
        FUZZ_CHECK(text.size() <= TerminalParser::maxStringLength);
        log += 'o' + text + '\0';
    }
    void dcsDispatch(const TerminalSequence &value, const QByteArray &data) override
    {
        FUZZ_CHECK(data.size() <= TerminalParser::maxStringLength);
        sequence('d', value);
        log += data + '\0';
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QByteArray plan = input.part();
    const QByteArray output = input.rest();

    TerminalParserLog whole;
    TerminalParser wholeParser(whole);
    wholeParser.feed(output);

    TerminalParserLog pieces;
    TerminalParser piecesParser(pieces);
    qsizetype position = 0;
    for (const char length : plan) {
        if (position >= output.size())
            break;
        const qsizetype read = qsizetype(uint8_t(length)) + 1;
        piecesParser.feed(output.constData() + position, std::min(read, output.size() - position));
        position += read;
    }
    if (position < output.size())
        piecesParser.feed(output.constData() + position, output.size() - position);
    FUZZ_CHECK(whole.log == pieces.log);
    return 0;
}
