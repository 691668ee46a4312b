/*
 * Splits a terminal's output stream into text, controls, escape sequences and strings, and calls
 * the handler for each as it completes. Bytes go through feed, which handles common whole items
 * directly and gives the rest to decodeByte; that assembles UTF-8 and passes characters to
 * advance, the state machine. Both routes fill the same m_sequence and must give the same result.
 * A half-read character, sequence or string stays in the members between calls, so input may be
 * split at any byte. Sequences and strings over their limits are read to their end but not
 * dispatched.
 */
#include "QuorvelCore/Terminal/TerminalParser.h"

namespace quorvel {

namespace {

constexpr char32_t terminalParserReplacement = 0xFFFD;

bool terminalParserIsC0(char32_t c)
{
    return c < 0x20;
}

} // namespace

// A value below 0 marks a parameter left empty, so it takes the fallback just as a missing one
// does, while an explicit 0 is returned as 0. For `CSI ; 5 H`, index 0 gives the fallback, index 1
// gives 5 and index 2 the fallback.
int TerminalSequence::parameter(qsizetype index, int fallback) const
{
    if (index < 0 || index >= parameters.size() || parameters[index].value < 0)
        return fallback;
    return parameters[index].value;
}

// The shortcuts apply only in the ground state with no character or string end half-read;
// otherwise they would skip bytes the state machine is waiting for. A shortcut that does not fit
// consumes nothing, and the byte goes to decodeByte.
void TerminalParser::feed(const char *bytes, qsizetype size)
{
    qsizetype index = 0;
    while (index < size) {
        // Printable ASCII in the ground state, most of any output, goes on as a run.
        if (m_state == State::ground && m_needed == 0 && !m_afterString && !m_dcsPending) {
            qsizetype end = index;
            while (end < size && std::uint8_t(bytes[end]) >= 0x20 && std::uint8_t(bytes[end]) < 0x7F)
                ++end;
            if (end > index) {
                // The run is a pointer into the caller's buffer, with no copy and no terminating
                // zero.
                m_handler.printAscii(bytes + index, end - index);
                index = end;
                continue;
            }
            const auto byte = std::uint8_t(bytes[index]);
            if (byte == 0x1B) {
                // On 0 the ESC is still unread and goes to decodeByte below, so the sequence is
                // read again from its start.
                const qsizetype end = plainCsi(bytes, index, size);
                if (end > 0) {
                    index = end;
                    continue;
                }
            }
            // ESC, CAN and SUB are left to advance, which changes the parser's state for them.
            if (byte < 0x20 && byte != 0x1B && byte != 0x18 && byte != 0x1A) {
                m_handler.execute(byte);
                ++index;
                continue;
            }
            // A whole, well-formed character past ASCII (and no C1 control) at once.
            if (byte >= 0xC2 && byte <= 0xF4) {
                const int length = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
                // A character cut off by the end of the buffer goes byte by byte instead, as
                // decodeByte can keep its first part for the next call.
                if (size - index >= length) {
                    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for
                    // three, 0x07 for four. E2 82 AC starts as 2, becomes 0x82 and ends as U+20AC.
                    char32_t character = byte & (0x7F >> length);
                    bool valid = true;
                    for (int i = 1; i < length && valid; ++i) {
                        const auto next = std::uint8_t(bytes[index + i]);
                        valid = (next & 0xC0) == 0x80;
                        character = (character << 6) | (next & 0x3F);
                    }
                    // Overlong forms, surrogates and values past U+10FFFF take the slow path.
                    valid = valid && character >= 0xA0 && (length != 3 || character >= 0x800)
                        && (length != 4 || (character >= 0x10000 && character <= 0x10FFFF))
                        && !(character >= 0xD800 && character <= 0xDFFF);
                    if (valid) {
                        m_handler.print(character);
                        index += length;
                        continue;
                    }
                }
            }
        }
        decodeByte(std::uint8_t(bytes[index++]));
    }
}

// A CSI of digits and semicolons only, whole in the bytes from `at` (its ESC) on, read at
// once as the state machine would read it; the index after it, or 0 when it is not one.
qsizetype TerminalParser::plainCsi(const char *bytes, qsizetype at, qsizetype size)
{
    if (at + 2 >= size || bytes[at + 1] != '[')
        return 0;
    // Giving up later may leave m_sequence partly filled. That does no harm, because advance
    // clears it again when it reads the same ESC.
    clearSequence();
    int value = -1;
    bool hasParameters = false;
    for (qsizetype index = at + 2; index < size; ++index) {
        const auto c = std::uint8_t(bytes[index]);
        if (c >= '0' && c <= '9') {
            const int digit = c - '0';
            // -1 means no digit yet, which keeps an empty parameter apart from 0. Larger numbers
            // stay at maxParameterValue.
            value = value < 0 ? digit : std::min(value * 10 + digit, maxParameterValue);
            hasParameters = true;
        } else if (c == ';') {
            // One place is kept for the parameter that the final byte adds. Longer lists go to the
            // state machine, which applies the exact limit.
            if (m_sequence.parameters.size() >= maxParameters - 1)
                return 0;
            m_sequence.parameters.append(TerminalSequence::Parameter {value, {}});
            value = -1;
            hasParameters = true;
        } else if (c >= 0x40 && c <= 0x7E) {
            // `CSI m` yields no parameters, but `CSI ; m` yields two empty ones, since the
            // semicolon alone sets the flag.
            if (hasParameters)
                m_sequence.parameters.append(TerminalSequence::Parameter {value, {}});
            m_sequence.final = char(c);
            m_handler.csiDispatch(m_sequence);
            m_state = State::ground;
            return index + 1;
        } else {
            // A leader such as `?`, a colon, an intermediate or a control inside the sequence
            // needs the state machine.
            return 0;
        }
    }
    // The buffer ended before the final byte; only the state machine can carry the sequence over
    // to the next call.
    return 0;
}

// Drops whatever is half-read without telling the handler. m_lower and m_upper need no reset, as
// they are read only while m_needed is above 0 and a lead byte sets them first.
void TerminalParser::reset()
{
    m_state = State::ground;
    m_needed = 0;
    m_codePoint = 0;
    m_afterString = false;
    m_dcsPending = false;
    m_dcsPendingData.clear();
    clearSequence();
    m_string.clear();
    m_stringTooLong = false;
}

// UTF-8 with one U+FFFD for each maximal ill-formed part: the byte that breaks a sequence
// starts afresh.
void TerminalParser::decodeByte(std::uint8_t byte)
{
    if (m_needed > 0) {
        // For E2 82 41 the third byte is out of range, so U+FFFD is printed and 41 is then read
        // afresh as `A`.
        if (byte >= m_lower && byte <= m_upper) {
            m_codePoint = (m_codePoint << 6) | (byte & 0x3F);
            // The narrowed ranges set by E0, ED, F0 and F4 hold for the second byte only; later
            // bytes may be anything from 80 to BF.
            m_lower = 0x80;
            m_upper = 0xBF;
            if (--m_needed == 0)
                advance(m_codePoint);
            return;
        }
        m_needed = 0;
        advance(terminalParserReplacement);
    }
    m_lower = 0x80;
    m_upper = 0xBF;
    if (byte < 0x80) {
        advance(byte);
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        m_needed = 1;
        m_codePoint = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        m_needed = 2;
        m_codePoint = byte & 0x0F;
        if (byte == 0xE0)
            m_lower = 0xA0; // no overlong forms
        else if (byte == 0xED)
            m_upper = 0x9F; // no surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        m_needed = 3;
        m_codePoint = byte & 0x07;
        if (byte == 0xF0)
            m_lower = 0x90;
        else if (byte == 0xF4)
            m_upper = 0x8F; // nothing past U+10FFFF
    } else {
        // Stray continuation bytes land here too, so a lone byte 9B is not a CSI; the C1 controls
        // are recognised only in their UTF-8 form, such as C2 9B.
        advance(terminalParserReplacement);
    }
}

// Has to run before a new sequence starts, or it would inherit parameters and the too-long mark
// from the last one. The state and the string are left alone.
void TerminalParser::clearSequence()
{
    m_sequence.leader = 0;
    m_sequence.intermediates.clear();
    m_sequence.parameters.clear();
    m_sequence.final = 0;
    m_parameter = {};
    m_value = -1;
    m_inSubParameter = false;
    m_hasParameters = false;
    m_sequenceTooLong = false;
}

// Too many intermediates spoil the whole sequence: dispatching it with some missing could make it
// look like a different one.
void TerminalParser::collectIntermediate(char32_t character)
{
    if (m_sequence.intermediates.size() >= maxIntermediates)
        m_sequenceTooLong = true;
    else
        m_sequence.intermediates.append(char(character));
}

// For `38:2::255;1` the first colon stores 38 as the value, the next two store sub-parameters 2
// and -1 (empty), and the semicolon adds 255 and closes the parameter; 1 then begins a new one.
void TerminalParser::collectParameter(char32_t character)
{
    m_hasParameters = true;
    if (character >= '0' && character <= '9') {
        const int digit = int(character - '0');
        m_value = m_value < 0 ? digit : std::min(m_value * 10 + digit, maxParameterValue);
    } else if (character == ':') {
        if (!m_inSubParameter) {
            m_parameter.value = m_value;
            m_inSubParameter = true;
        } else if (m_parameter.subParameters.size() < maxSubParameters) {
            m_parameter.subParameters.append(m_value);
        } else {
            m_sequenceTooLong = true;
        }
        m_value = -1;
    } else { // ';'
        finishParameter();
    }
}

// Closes the parameter being read, at a semicolon or at the final byte. The last number goes to
// the value or to the sub-parameters, depending on whether a colon came before it.
void TerminalParser::finishParameter()
{
    if (!m_inSubParameter)
        m_parameter.value = m_value;
    else if (m_parameter.subParameters.size() < maxSubParameters)
        m_parameter.subParameters.append(m_value);
    else
        m_sequenceTooLong = true;
    if (m_sequence.parameters.size() < maxParameters)
        m_sequence.parameters.append(m_parameter);
    else
        m_sequenceTooLong = true;
    m_parameter = {};
    m_value = -1;
    m_inSubParameter = false;
}

void TerminalParser::dispatchCsi()
{
    // The last parameter has no semicolon after it and is still open. The flag keeps `CSI m` from
    // gaining an empty one, while `CSI 1 ; m` gets 1 and an empty one.
    if (m_hasParameters)
        finishParameter();
    if (!m_sequenceTooLong)
        m_handler.csiDispatch(m_sequence);
}

// m_sequence is kept, because for a device control string it holds the header that is dispatched
// together with the data.
void TerminalParser::enterString(State state)
{
    m_state = state;
    m_string.clear();
    m_stringTooLong = false;
}

// Writes the decoded character back as UTF-8, so the stored string is well-formed even where the
// input was not: bad parts arrive here as U+FFFD.
void TerminalParser::appendToString(char32_t character)
{
    if (m_stringTooLong)
        return;
    char buffer[4];
    int length = 0;
    if (character < 0x80) {
        buffer[length++] = char(character);
    } else if (character < 0x800) {
        buffer[length++] = char(0xC0 | (character >> 6));
        buffer[length++] = char(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        buffer[length++] = char(0xE0 | (character >> 12));
        buffer[length++] = char(0x80 | ((character >> 6) & 0x3F));
        buffer[length++] = char(0x80 | (character & 0x3F));
    } else {
        buffer[length++] = char(0xF0 | (character >> 18));
        buffer[length++] = char(0x80 | ((character >> 12) & 0x3F));
        buffer[length++] = char(0x80 | ((character >> 6) & 0x3F));
        buffer[length++] = char(0x80 | (character & 0x3F));
    }
    // The limit counts bytes, not characters. A string that passes it is discarded whole rather
    // than cut short, and the flag makes the rest of it go unstored.
    if (m_string.size() + length > maxStringLength) {
        m_stringTooLong = true;
        m_string.clear();
        return;
    }
    m_string.append(buffer, length);
}

// m_state must still be the string's own state here, since it decides which handler call is made.
// Ignored strings match neither case and just end.
void TerminalParser::endString()
{
    if (!m_stringTooLong) {
        if (m_state == State::oscString)
            m_handler.oscDispatch(m_string);
        else if (m_state == State::dcsPassthrough && !m_sequenceTooLong)
            m_handler.dcsDispatch(m_sequence, m_string);
    }
    m_string.clear();
    m_stringTooLong = false;
    m_state = State::ground;
}

// Handles the one-character forms of the controls, using the same states as ESC with `[`, `]` or
// `P`. Others reach the handler through execute: U+0084 arrives there, whereas `ESC D` arrives
// through escapeDispatch.
void TerminalParser::c1(char32_t control)
{
    clearSequence();
    switch (control) {
    case 0x90:
        m_state = State::dcsEntry;
        return;
    case 0x9B:
        m_state = State::csiEntry;
        return;
    case 0x9D:
        enterString(State::oscString);
        return;
    case 0x98:
    case 0x9E:
    case 0x9F:
        enterString(State::ignoredString);
        return;
    case 0x9C:
        m_state = State::ground;
        return; // a string terminator without a string
    default:
        m_state = State::ground;
        m_handler.execute(control);
        return;
    }
}

void TerminalParser::advance(char32_t c)
{
    // The mark is good for one character only: it lets a backslash directly after the ESC that
    // ended a string count as the rest of the terminator. It is copied and cleared first, so that
    // no path below can leave it set by mistake.
    const bool afterString = m_afterString;
    m_afterString = false;

    // What every state does alike.
    if (c == 0x18 || c == 0x1A) { // CAN, SUB: the sequence or string is cancelled
        m_state = State::ground;
        m_string.clear();
        clearSequence();
        m_handler.execute(c);
        return;
    }
    const bool inString = m_state == State::oscString || m_state == State::dcsPassthrough || m_state == State::dcsIgnore
        || m_state == State::ignoredString;
    if (m_dcsPending && !(afterString && c == '\\' && m_state == State::escape)) {
        // A device control string ended by an ESC that starts another sequence is dropped.
        m_dcsPending = false;
        m_dcsPendingData.clear();
    }
    if (c == 0x1B) {
        if (m_state == State::dcsPassthrough) {
            // Only a whole string terminator completes a device control string.
            m_dcsPending = !m_stringTooLong && !m_sequenceTooLong;
            if (m_dcsPending) {
                m_dcsPendingSequence = m_sequence;
                m_dcsPendingData.swap(m_string);
            }
            m_string.clear();
            m_stringTooLong = false;
            m_afterString = true;
        } else if (inString) {
            endString();
            m_afterString = true;
        }
        clearSequence();
        m_state = State::escape;
        return;
    }
    if (c >= 0x80 && c <= 0x9F) {
        if (c == 0x9C && inString) {
            endString();
            return;
        }
        // A C1 control other than the string terminator abandons the string: its text is dropped
        // with no dispatch, and the control then acts as usual.
        if (inString) {
            m_string.clear();
            m_stringTooLong = false;
        }
        c1(c);
        return;
    }

    switch (m_state) {
    case State::ground:
        if (terminalParserIsC0(c) || c == 0x7F)
            m_handler.execute(c);
        else
            m_handler.print(c);
        return;

    case State::escape:
        // The state stays as it is, so a control in the middle of an escape sequence runs at once
        // and the sequence goes on after it.
        if (terminalParserIsC0(c)) {
            m_handler.execute(c);
        } else if (c >= 0x20 && c <= 0x2F) {
            // `ESC ( B` is collected as intermediate `(` and final `B`.
            collectIntermediate(c);
            m_state = State::escapeIntermediate;
        } else if (c == '\\' && afterString) {
            // With no string before it, `ESC \` goes to the last branch instead and is dispatched
            // like other escapes.
            m_state = State::ground; // the string terminator's second half
            if (m_dcsPending) {
                m_dcsPending = false;
                m_handler.dcsDispatch(m_dcsPendingSequence, m_dcsPendingData);
                m_dcsPendingData.clear();
            }
        } else if (c == '[') {
            m_state = State::csiEntry;
        } else if (c == ']') {
            enterString(State::oscString);
        } else if (c == 'P') {
            m_state = State::dcsEntry;
        } else if (c == 'X' || c == '^' || c == '_') {
            enterString(State::ignoredString);
        } else if (c >= 0x30 && c <= 0x7E) {
            m_sequence.final = char(c);
            if (!m_sequenceTooLong)
                m_handler.escapeDispatch(m_sequence);
            m_state = State::ground;
        }
        return; // DEL and characters past ASCII are ignored inside a sequence

    case State::escapeIntermediate:
        if (terminalParserIsC0(c)) {
            m_handler.execute(c);
        } else if (c >= 0x20 && c <= 0x2F) {
            collectIntermediate(c);
        } else if (c >= 0x30 && c <= 0x7E) {
            m_sequence.final = char(c);
            if (!m_sequenceTooLong)
                m_handler.escapeDispatch(m_sequence);
            m_state = State::ground;
        }
        return;

    case State::csiEntry:
    case State::csiParameter:
        // In `CSI 1 LF A` the line feed runs first, and then the sequence is dispatched with
        // parameter 1 and final `A`.
        if (terminalParserIsC0(c)) {
            m_handler.execute(c);
        } else if ((c >= '0' && c <= '9') || c == ';' || c == ':') {
            collectParameter(c);
            m_state = State::csiParameter;
        } else if (c >= 0x3C && c <= 0x3F) {
            // A leader counts only as the first character: `CSI ? 25 h` has leader `?` and
            // parameter 25, while `CSI 1 ? h` is ignored.
            if (m_state == State::csiEntry) {
                m_sequence.leader = char(c);
                m_state = State::csiParameter;
            } else {
                m_state = State::csiIgnore;
            }
        } else if (c >= 0x20 && c <= 0x2F) {
            collectIntermediate(c);
            m_state = State::csiIntermediate;
        } else if (c >= 0x40 && c <= 0x7E) {
            m_sequence.final = char(c);
            dispatchCsi();
            m_state = State::ground;
        }
        return;

    case State::csiIntermediate:
        if (terminalParserIsC0(c)) {
            m_handler.execute(c);
        } else if (c >= 0x20 && c <= 0x2F) {
            collectIntermediate(c);
        } else if (c >= 0x30 && c <= 0x3F) {
            // Parameters may not follow an intermediate, so the sequence is malformed.
            m_state = State::csiIgnore;
        } else if (c >= 0x40 && c <= 0x7E) {
            m_sequence.final = char(c);
            dispatchCsi();
            m_state = State::ground;
        }
        return;

    case State::csiIgnore:
        // A malformed sequence is still read up to its final byte, since returning to the ground
        // state sooner would print the remainder as text.
        if (terminalParserIsC0(c))
            m_handler.execute(c);
        else if (c >= 0x40 && c <= 0x7E)
            m_state = State::ground;
        return;

    case State::dcsEntry:
    case State::dcsParameter:
        if ((c >= '0' && c <= '9') || c == ';' || c == ':') {
            collectParameter(c);
            m_state = State::dcsParameter;
        } else if (c >= 0x3C && c <= 0x3F) {
            if (m_state == State::dcsEntry) {
                m_sequence.leader = char(c);
                m_state = State::dcsParameter;
            } else {
                // Here the final byte does not end the ignoring, as it does for a CSI: the data
                // after it must be swallowed as well.
                m_state = State::dcsIgnore;
            }
        } else if (c >= 0x20 && c <= 0x2F) {
            collectIntermediate(c);
            m_state = State::dcsIntermediate;
        } else if (c >= 0x40 && c <= 0x7E) {
            m_sequence.final = char(c);
            // The header has to be complete before the data begins, as nothing closes the open
            // parameter later. A header that is too long still enters the data state, and the mark
            // is checked when the string ends.
            if (m_hasParameters)
                finishParameter();
            enterString(State::dcsPassthrough);
        }
        return; // C0 controls are ignored before the data

    case State::dcsIntermediate:
        if (c >= 0x20 && c <= 0x2F) {
            collectIntermediate(c);
        } else if (c >= 0x30 && c <= 0x3F) {
            m_state = State::dcsIgnore;
        } else if (c >= 0x40 && c <= 0x7E) {
            m_sequence.final = char(c);
            if (m_hasParameters)
                finishParameter();
            enterString(State::dcsPassthrough);
        }
        return;

    case State::dcsPassthrough:
        if (c == 0x07)
            endString(); // BEL ends a device control string as it ends an OSC
        else if (terminalParserIsC0(c))
            m_handler.execute(c); // controls inside the string run at once
        else if (c != 0x7F)
            appendToString(c);
        return;

    case State::oscString:
        if (c == 0x07) {
            endString(); // BEL ends an OSC as xterm allows
        } else if (!terminalParserIsC0(c) && c != 0x7F) {
            // Other C0 controls and DEL are dropped here, unlike in a device control string, where
            // C0 controls run.
            appendToString(c);
        }
        return;

    case State::dcsIgnore:
    case State::ignoredString:
        // Only the checks before the switch leave these states: ESC, CAN, SUB or a C1 control. BEL
        // does not end them.
        return;
    }
}

} // namespace quorvel
