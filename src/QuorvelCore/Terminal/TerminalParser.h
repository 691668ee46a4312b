#pragma once

#include <QByteArray>
#include <QVarLengthArray>

#include <cstdint>

namespace quorvel {

// One control sequence as the parser found it: CSI, ESC or DCS, with its private marker,
// intermediates, parameters and final character.
struct TerminalSequence {
    // A parameter, with the sub-parameters that followed it after colons ("38:2:1:2:3").
    struct Parameter {
        // Absent ("CSI ;5H") is -1.
        int value = -1;
        QVarLengthArray<int, 4> subParameters;
    };

    // '?', '>', '<' or '=' before the parameters; 0 without one.
    char leader = 0;
    // Up to two intermediate characters (0x20–0x2F), in order.
    QVarLengthArray<char, 2> intermediates;
    QVarLengthArray<Parameter, 8> parameters;
    char final = 0;

    // The parameter at `index`; `fallback` when it is absent.
    int parameter(qsizetype index, int fallback) const;
    bool hasIntermediate(char intermediate) const { return intermediates.contains(intermediate); }
};

// What the parser hands on, in the order the bytes gave it.
class TerminalParserHandler {
public:
    virtual ~TerminalParserHandler() = default;

    // A character to show: decoded UTF-8, U+FFFD for each invalid sequence.
    virtual void print(char32_t character) = 0;
    // A run of printable ASCII (0x20–0x7E) in the ground state: the same as print() for each.
    virtual void printAscii(const char *text, qsizetype length)
    {
        for (qsizetype index = 0; index < length; ++index)
            print(char32_t(static_cast<unsigned char>(text[index])));
    }
    // A C0 control (0x00–0x1F, 0x7F) or a C1 control (U+0080–U+009F) that is no introducer.
    virtual void execute(char32_t control) = 0;
    virtual void escapeDispatch(const TerminalSequence &sequence) = 0;
    virtual void csiDispatch(const TerminalSequence &sequence) = 0;
    // An operating-system command's text ("0;title"), as UTF-8 bytes.
    virtual void oscDispatch(const QByteArray &text) = 0;
    // A device control string: its sequence and its data.
    virtual void dcsDispatch(const TerminalSequence &sequence, const QByteArray &data) = 0;
};

// The DEC/ANSI escape-sequence state machine with a UTF-8 decoder in front of it. It keeps
// an unfinished character, sequence or string across calls, so that what comes out never
// depends on where the bytes were cut. Sequences with more parameters, intermediates or
// string bytes than it keeps are dropped whole. Not thread-safe: one feeder at a time.
class TerminalParser {
public:
    static constexpr int maxParameters = 32;
    static constexpr int maxSubParameters = 8;
    static constexpr int maxIntermediates = 2;
    // Parameter values stop growing here.
    static constexpr int maxParameterValue = 65535;
    // An OSC or DCS string longer than this is dropped whole.
    static constexpr qsizetype maxStringLength = 64 * 1024;

    explicit TerminalParser(TerminalParserHandler &handler)
        : m_handler(handler)
    {
    }

    void feed(const char *bytes, qsizetype size);
    void feed(const QByteArray &bytes) { feed(bytes.constData(), bytes.size()); }
    // Back to the ground state, dropping what is unfinished.
    void reset();

private:
    enum class State {
        ground,
        escape,
        escapeIntermediate,
        csiEntry,
        csiParameter,
        csiIntermediate,
        csiIgnore,
        dcsEntry,
        dcsParameter,
        dcsIntermediate,
        dcsPassthrough,
        dcsIgnore,
        oscString,
        ignoredString, // SOS, PM and APC
    };

    void decodeByte(std::uint8_t byte);
    qsizetype plainCsi(const char *bytes, qsizetype at, qsizetype size);
    void advance(char32_t character);
    void clearSequence();
    void collectIntermediate(char32_t character);
    void collectParameter(char32_t character);
    void finishParameter();
    void dispatchCsi();
    void enterString(State state);
    void appendToString(char32_t character);
    // Hands on the string being read (when it fits) and leaves it.
    void endString();
    // A C1 control, or its 7-bit ESC form: an introducer or a control to execute.
    void c1(char32_t control);

    TerminalParserHandler &m_handler;
    State m_state = State::ground;

    // The UTF-8 decoder's unfinished character.
    char32_t m_codePoint = 0;
    int m_needed = 0;
    std::uint8_t m_lower = 0x80;
    std::uint8_t m_upper = 0xBF;

    TerminalSequence m_sequence;
    // The parameter being read: its number so far (-1 before a digit) and its
    // sub-parameters; whether the sequence has parameters at all.
    TerminalSequence::Parameter m_parameter;
    int m_value = -1;
    bool m_inSubParameter = false;
    bool m_hasParameters = false;
    bool m_sequenceTooLong = false;

    QByteArray m_string;
    bool m_stringTooLong = false;
    // The ESC that ended a string: a backslash right after it completes the terminator.
    bool m_afterString = false;
    // A device control string waiting for the backslash after its ESC.
    bool m_dcsPending = false;
    TerminalSequence m_dcsPendingSequence;
    QByteArray m_dcsPendingData;
};

} // namespace quorvel
