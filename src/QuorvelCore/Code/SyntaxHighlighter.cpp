/*
 * Turns a text into coloured spans, each a kind with a half-open range of UTF-16 units. `tokens`
 * picks the path: Markdown goes line by line through `markdownTokens`, plain text yields nothing,
 * and other languages run a `Scanner` over one shared, table-driven engine. The scanner reads a
 * language's `Rules`, built once for the whole program, whose `starts` table tells from one ASCII
 * unit which rules are worth trying; words are then looked up in that language's `Keywords`.
 * Tokens come out in text order without overlap, because the scan index only moves forward.
 */
#include "QuorvelCore/Code/SyntaxHighlighter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel {

namespace {

// The unit tests here know ASCII only. An accented letter or half of a surrogate pair is no part
// of a word, which lets the tables below stop at 128 entries.
constexpr bool isSyntaxLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

constexpr bool isSyntaxDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

constexpr bool isSyntaxIdentifierStart(char16_t c)
{
    return isSyntaxLetter(c) || c == u'_' || c == u'$';
}

constexpr bool isSyntaxIdentifierUnit(char16_t c)
{
    return isSyntaxIdentifierStart(c) || isSyntaxDigit(c);
}

// Whether the ASCII marker starts at `units`, with `available` units left in the text.
bool syntaxMarkerAt(const char16_t *units, qsizetype available, std::string_view marker)
{
    // The length is compared first, so a marker cut off by the end of the text is refused without
    // reading past it.
    if (available < qsizetype(marker.size()))
        return false;
    for (size_t i = 0; i < marker.size(); ++i) {
        if (units[i] != char16_t(marker[i]))
            return false;
    }
    return true;
}

// The first occurrence of the ASCII marker in [from, count), or -1.
qsizetype syntaxFindMarker(const char16_t *units, qsizetype from, qsizetype count, std::string_view marker)
{
    // The marker must not be empty, since its first unit is read here. That unit is compared on
    // its own so that the full comparison runs only at likely places.
    const char16_t first = char16_t(marker.front());
    for (qsizetype i = from; i < count; ++i) {
        if (units[i] == first && syntaxMarkerAt(units + i, count - i, marker))
            return i;
    }
    return -1;
}

// The end of the line that holds `from`: the next line feed, or the end of the text.
qsizetype syntaxLineEnd(const char16_t *units, qsizetype from, qsizetype count)
{
    // The line feed itself is not part of the result, so a caller can still see it and start a new
    // line there.
    while (from < count && units[from] != u'\n')
        ++from;
    return from;
}

} // namespace

// A language's keywords as a small open-addressing hash table over their UTF-16 units, so
// that a word of the text is looked up in place, without making a string of it.
class SyntaxHighlighter::Keywords {
public:
    // Splits the list at spaces and fills the table once. Nothing is removed later, which is what
    // lets a lookup stop at the first empty slot.
    explicit Keywords(std::string_view list)
    {
        std::vector<std::string_view> words;
        for (size_t start = 0; start < list.size();) {
            // The last word has no space after it: `find` then gives npos, cut down to the list's
            // size. For "if in" the ends are 2 and 5, and the next start, 6, ends the loop.
            // Doubled spaces give empty words, which are skipped.
            const size_t end = std::min(list.find(' ', start), list.size());
            if (end > start)
                words.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        // The size is a power of two, so that a mask can replace the modulo, and at least four
        // times the word count. Three words need 12 slots and get 16. With at most a quarter of
        // the slots taken, an empty one is sure to exist and probing ends.
        size_t size = 8;
        while (size < words.size() * 4)
            size *= 2;
        m_mask = uint32_t(size - 1);
        m_slots.assign(size, Slot {});
        for (std::string_view word : words) {
            // The word's units go to the end of the shared buffer, and the slot remembers where
            // they begin.
            Slot slot {uint32_t(m_units.size()), uint32_t(word.size())};
            for (char c : word)
                m_units.push_back(char16_t(c));
            m_longest = std::max(m_longest, qsizetype(word.size()));
            m_lengths |= uint64_t(1) << std::min<size_t>(word.size(), 63);
            // One bit per ASCII unit, spread over two 64-bit halves: "i" is 105, so it sets bit 41
            // of the second half. A keyword must start with an ASCII character, or the index would
            // leave the array.
            m_firstUnits[uchar(word.front()) >> 6] |= uint64_t(1) << (uchar(word.front()) & 63);
            m_endsInQuestionMark = m_endsInQuestionMark || word.back() == '?';
            // Skips a word listed twice. This works only because the length and first-unit filters
            // were updated above: `contains` would otherwise turn the word away before looking at
            // the slots.
            if (!contains(m_units.data() + slot.offset, slot.length)) {
                uint32_t index = hash(m_units.data() + slot.offset, slot.length) & m_mask;
                while (m_slots[index].length != 0)
                    index = (index + 1) & m_mask;
                m_slots[index] = slot;
            }
        }
    }

    // The longest keyword's length: a longer word is no keyword.
    qsizetype longest() const { return m_longest; }
    // Whether some keyword ends in "?", so that a "?" after a word needs a look.
    bool endsInQuestionMark() const { return m_endsInQuestionMark; }

    // Cheap filters first, then linear probing from the word's hash until the word or an empty
    // slot turns up. The order of the filters matters: length is bounded before it is used as a
    // shift, and a zero length is refused before `word[0]` is read.
    bool contains(const char16_t *word, qsizetype length) const
    {
        // Most words of a text are no keyword: most fail on their length or first unit.
        if (length > m_longest || length == 0 || !(m_lengths >> length & 1) || word[0] >= 128
            || !(m_firstUnits[word[0] >> 6] >> (word[0] & 63) & 1))
            return false;
        for (uint32_t index = hash(word, length) & m_mask;; index = (index + 1) & m_mask) {
            const Slot &slot = m_slots[index];
            if (slot.length == 0)
                return false;
            if (slot.length == uint32_t(length)
                && std::char_traits<char16_t>::compare(m_units.data() + slot.offset, word, size_t(length)) == 0)
                return true;
        }
    }

private:
    // An offset rather than a pointer, because `m_units` may move its storage while the table is
    // being filled.
    struct Slot {
        uint32_t offset = 0;
        uint32_t length = 0; // 0: empty
    };

    static uint32_t hash(const char16_t *word, qsizetype length)
    {
        // The length seeds the hash, and unsigned arithmetic wraps as intended. The last step
        // folds high bits into the low ones, since the mask keeps only the low bits.
        uint32_t h = 2166136261u ^ uint32_t(length);
        for (qsizetype i = 0; i < length; ++i)
            h = (h ^ word[i]) * 16777619u;
        return h ^ (h >> 15);
    }

    std::vector<char16_t> m_units;
    std::vector<Slot> m_slots;
    uint32_t m_mask = 0;
    qsizetype m_longest = 0;
    uint64_t m_lengths = 0; // bit n: some keyword is n units long
    std::array<uint64_t, 2> m_firstUnits {}; // the ASCII units that start a keyword
    bool m_endsInQuestionMark = false;
};

// The scanning rules of one language. The markers and quote sets are ASCII.
struct SyntaxHighlighter::Rules {
    struct BlockComment {
        std::string_view open;
        std::string_view close;
    };

    explicit Rules(std::string_view keywordList)
        : keywords(keywordList)
    {
    }

    Keywords keywords;
    // The markers are views, not copies, so they must point to text that lives as long as the
    // rules; the table uses string literals.
    std::vector<std::string_view> lineComments;
    std::optional<BlockComment> blockComment;
    std::string_view quotes;
    // Quotes whose strings may run over line feeds. They need not be repeated in `quotes`, as
    // `prepare` marks both sets as string starts.
    std::string_view multilineQuotes;
    bool tripleQuotes = false;
    // Characters that form an attribute together with an identifier right after them, such as "@"
    // in "@media".
    std::string_view attributePrefixes;
    // Whether a word that is no keyword but begins with A to Z counts as a type.
    bool capitalizedTypes = false;
    // When set, words are lower-cased before the lookup, so the keyword list itself must be in
    // lower case.
    bool caseInsensitiveKeywords = false;
    bool markupTags = false;
    // Whether the first word of a line can be a key, as in "name: x" or "name = x". It also lets
    // "-" stand inside words and be skipped at the start of a line.
    bool lineKeys = false;

    // What each ASCII unit may start, so that the scan tries only the rules that can apply.
    enum Start : uint16_t {
        startsBlockComment = 1 << 0,
        startsLineComment = 1 << 1,
        startsTripleQuote = 1 << 2,
        startsString = 1 << 3,
        startsTag = 1 << 4,
        startsAttribute = 1 << 5,
        startsNumber = 1 << 6,
        startsWord = 1 << 7,
    };
    // Filled by `prepare` from the fields above; until then every entry is 0 and the scan would
    // find nothing.
    std::array<uint16_t, 128> starts {};

    // Must run after the other fields are set, since later changes to them would not reach
    // `starts`. One character can carry several bits: with triple quotes on, a double quote that
    // is also in `quotes` gets 4 | 8 = 12, and the scanner's order decides between them.
    void prepare()
    {
        const auto mark = [this](char c, Start start) { starts[size_t(uchar(c))] |= start; };
        if (blockComment)
            mark(blockComment->open.front(), startsBlockComment);
        for (std::string_view marker : lineComments)
            mark(marker.front(), startsLineComment);
        if (tripleQuotes) {
            mark('"', startsTripleQuote);
            mark('\'', startsTripleQuote);
        }
        for (char c : quotes)
            mark(c, startsString);
        for (char c : multilineQuotes)
            mark(c, startsString);
        if (markupTags)
            mark('<', startsTag);
        for (char c : attributePrefixes)
            mark(c, startsAttribute);
        for (char c = '0'; c <= '9'; ++c)
            mark(c, startsNumber);
        for (char c = 'a'; c <= 'z'; ++c) {
            mark(c, startsWord);
            mark(char(c - 'a' + 'A'), startsWord);
        }
        mark('_', startsWord);
        mark('$', startsWord);
    }
};

namespace {

using SyntaxKind = SyntaxToken::Kind;

// Shared by Kotlin and Java, so "fun" is coloured in Java too. Adjacent literals are joined with
// nothing between them: each piece but the last must end in a space, or two keywords would merge
// into one.
constexpr std::string_view jvmKeywordList
    = "abstract annotation as boolean break byte case catch char class companion const continue "
      "data default do double else enum extends false final finally float for fun if implements "
      "import in int interface internal is lateinit long native new null object open operator "
      "override package private protected public return sealed short static super suspend switch "
      "synchronized this throw throws true try val var void volatile when while record";

} // namespace

// Builds the table on the first call and hands out references into it. The static lives until the
// program ends and is not changed after it is built, so a scanner may hold its entry by reference.
const SyntaxHighlighter::Rules &SyntaxHighlighter::rules(CodeLanguage language)
{
    // Indexed by language; Markdown and plain text have rules that are never used.
    static const std::vector<Rules> all = [] {
        // Entries are found by position alone, so the blocks below must stay in the order of the
        // `CodeLanguage` values. A new language needs its block at the matching place.
        std::vector<Rules> table;
        table.reserve(CodeLanguage::plain + 1);
        // The returned reference is used only until the next `add`. The reserved capacity also
        // keeps entries from being moved while the table grows.
        const auto add = [&table](std::string_view keywords) -> Rules & {
            table.emplace_back(keywords);
            return table.back();
        };
        const Rules::BlockComment slashStar {"/*", "*/"};
        {
            Rules &r = add("actor any as associatedtype async await break case catch class continue "
                           "convenience default defer deinit didSet do dynamic else enum extension "
                           "fallthrough false fileprivate final for func get guard if import in indirect "
                           "init inout internal is isolated lazy let macro mutating nil nonisolated "
                           "nonmutating open operator optional override package precedencegroup private "
                           "protocol public repeat required rethrows return self Self set some static struct "
                           "subscript super switch throw throws true try typealias unowned var weak where "
                           "while willSet consuming borrowing sending");
            r.lineComments = {"//"};
            r.blockComment = slashStar;
            r.quotes = "\"";
            r.tripleQuotes = true;
            // With "#" as a prefix, "#if" becomes one attribute; the keyword "if" inside it is not
            // looked up.
            r.attributePrefixes = "@#";
            r.capitalizedTypes = true;
        }
        {
            Rules &r = add("auto bool break case catch char class const constexpr continue default delete do double "
                           "else enum explicit extern false float for friend goto if inline int long namespace new "
                           "noexcept nullptr operator private protected public register return short signed sizeof "
                           "static struct switch template this throw true try typedef typename union unsigned using "
                           "virtual void volatile while id self super nil YES NO NULL BOOL instancetype nonatomic "
                           "strong weak copy assign readonly readwrite nullable nonnull");
            r.lineComments = {"//"};
            r.blockComment = slashStar;
            r.quotes = "\"'";
            r.attributePrefixes = "#@";
            r.capitalizedTypes = true;
        }
        {
            Rules &r = add("abstract any as async await boolean break case catch class const constructor "
                           "continue debugger declare default delete do else enum export extends false "
                           "finally for from function get if implements import in instanceof interface keyof "
                           "let namespace never new null number of private protected public readonly return "
                           "set static string super switch this throw true try type typeof undefined unknown "
                           "var void while with yield");
            r.lineComments = {"//"};
            r.blockComment = slashStar;
            r.quotes = "\"'";
            r.multilineQuotes = "`";
            r.attributePrefixes = "@";
            r.capitalizedTypes = true;
        }
        {
            Rules &r = add("False None True and as assert async await break class continue def del elif else "
                           "except finally for from global if import in is lambda match case nonlocal not or "
                           "pass raise return self try while with yield");
            r.lineComments = {"#"};
            r.quotes = "\"'";
            r.tripleQuotes = true;
            r.attributePrefixes = "@";
            r.capitalizedTypes = true;
        }
        {
            Rules &r = add("BEGIN END alias and begin break case class def defined? do else elsif end ensure "
                           "false for if in module next nil not or redo rescue retry return self super then "
                           "true undef unless until when while yield require require_relative attr_reader "
                           "attr_writer attr_accessor private protected public");
            r.lineComments = {"#"};
            r.quotes = "\"'";
            r.capitalizedTypes = true;
        }
        {
            Rules &r = add("break case chan const continue default defer else fallthrough for func go goto if "
                           "import interface map package range return select struct switch type var true "
                           "false nil iota any error string int int64 int32 uint uint64 byte rune bool "
                           "float64 float32");
            r.lineComments = {"//"};
            r.blockComment = slashStar;
            r.quotes = "\"'";
            r.multilineQuotes = "`";
            r.capitalizedTypes = true;
        }
        {
            Rules &r = add("as async await break const continue crate dyn else enum extern false fn for if "
                           "impl in let loop match mod move mut pub ref return self Self static struct super "
                           "trait true type unsafe use where while i8 i16 i32 i64 i128 isize u8 u16 u32 u64 "
                           "u128 usize f32 f64 bool char str");
            r.lineComments = {"//"};
            r.blockComment = slashStar;
            // A single quote starts no string here, so a lifetime such as 'a does not colour the
            // rest of its line.
            r.quotes = "\"";
            r.attributePrefixes = "#";
            r.capitalizedTypes = true;
        }
        {
            Rules &r = add(jvmKeywordList); // Kotlin
            r.lineComments = {"//"};
            r.blockComment = slashStar;
            r.quotes = "\"'";
            r.tripleQuotes = true;
            r.attributePrefixes = "@";
            r.capitalizedTypes = true;
        }
        {
            Rules &r = add(jvmKeywordList); // Java
            r.lineComments = {"//"};
            r.blockComment = slashStar;
            r.quotes = "\"'";
            r.attributePrefixes = "@";
            r.capitalizedTypes = true;
        }
        {
            Rules &r = add("if then else elif fi for while until do done case esac in function return exit "
                           "local export readonly set unset source alias echo cd shift break continue true "
                           "false");
            r.lineComments = {"#"};
            r.quotes = "\"'";
        }
        {
            Rules &r = add("true false null"); // JSON
            r.quotes = "\"";
        }
        {
            Rules &r = add("true false null yes no on off"); // YAML
            r.lineComments = {"#"};
            r.quotes = "\"'";
            r.lineKeys = true;
        }
        {
            Rules &r = add("true false"); // TOML
            r.lineComments = {"#", ";"};
            r.quotes = "\"'";
            r.tripleQuotes = true;
            r.lineKeys = true;
        }
        {
            // With an empty list the longest keyword has length 0, so every word fails the lookup;
            // in markup only tag names become keywords.
            Rules &r = add(""); // markup
            r.blockComment = Rules::BlockComment {"<!--", "-->"};
            r.quotes = "\"'";
            r.markupTags = true;
        }
        {
            Rules &r = add("important inherit initial none auto unset"); // CSS
            r.blockComment = slashStar;
            r.quotes = "\"'";
            r.attributePrefixes = "@";
        }
        // Keeps the entries after it at their index.
        add(""); // Markdown
        {
            Rules &r = add("select from where and or not insert into values update set delete create table "
                           "drop alter add index primary key foreign references join left right inner outer "
                           "on as group by order having limit offset distinct null is in like between case "
                           "when then else end union all exists default unique integer text varchar boolean "
                           "begin commit rollback transaction view trigger returning");
            r.lineComments = {"--"};
            r.blockComment = slashStar;
            r.quotes = "\"'";
            r.caseInsensitiveKeywords = true;
        }
        add(""); // plain text
        // Catches a missing or extra block, but not two blocks in the wrong order.
        Q_ASSERT(table.size() == size_t(CodeLanguage::plain) + 1);
        // Done last, when each entry's fields are complete.
        for (Rules &r : table)
            r.prepare();
        return table;
    }();
    return all[size_t(CodeLanguage::Case(language))];
}

// The state of one scan: the twelve rules, tried in order at each unit.
class SyntaxHighlighter::Scanner {
public:
    // Keeps a pointer to the text and a reference to the rules, copying neither, so both must
    // outlive the scan.
    Scanner(QStringView text, const Rules &rules)
        : m_units(text.utf16())
        , m_count(text.size())
        , m_rules(rules)
    {
    }

    // Handles blanks and line starts itself and leaves the rest to `scanToken`. The tokens are
    // moved out at the end, so a scanner serves for one run.
    QList<SyntaxToken> run()
    {
        const char16_t *units = m_units;
        const qsizetype count = m_count;
        const Rules &rules = m_rules;
        while (m_index < count) {
            const char16_t c = units[m_index];
            // Blanks leave `m_atLineStart` as it is, so an indented key is still the first word of
            // its line.
            if (c == u' ' || c == u'\t') {
                ++m_index;
                continue;
            }
            if (c == u'\n') {
                m_atLineStart = true;
                ++m_index;
                continue;
            }
            // List dashes do not end the line start either: in "- name: x" the word "name" is
            // still read as a key.
            if (rules.lineKeys && c == u'-' && m_atLineStart) {
                ++m_index;
                continue;
            }
            // Units beyond ASCII have no table entry and start nothing; they are stepped over one
            // at a time.
            const uint16_t starts = c < 128 ? rules.starts[c] : 0;
            // When `scanToken` returns true it has already moved the index past what it read, at
            // least one unit, so only a failure needs a step here.
            if (starts == 0 || !scanToken(c, starts))
                ++m_index;
            m_atLineStart = false;
        }
        return std::move(m_tokens);
    }

private:
    // Rules 4 to 11 at the current unit; false when none applies.
    bool scanToken(char16_t c, uint16_t starts)
    {
        const char16_t *units = m_units;
        const qsizetype count = m_count;
        const qsizetype start = m_index;
        const Rules &rules = m_rules;

        // Comes before the tag rule, since "<!--" also begins with "<" and would otherwise be
        // taken as a tag without a name.
        if ((starts & Rules::startsBlockComment)
            && syntaxMarkerAt(units + start, count - start, rules.blockComment->open)) {
            const qsizetype close = syntaxFindMarker(
                units, start + qsizetype(rules.blockComment->open.size()), count, rules.blockComment->close);
            add(SyntaxKind::comment, start, close < 0 ? count : close + qsizetype(rules.blockComment->close.size()));
            return true;
        }
        if (starts & Rules::startsLineComment) {
            for (std::string_view marker : rules.lineComments) {
                if (syntaxMarkerAt(units + start, count - start, marker)) {
                    add(SyntaxKind::comment, start, syntaxLineEnd(units, start, count));
                    return true;
                }
            }
        }
        // Tested before plain strings, which would read the first two quotes as an empty string
        // and the third as the start of another.
        if ((starts & Rules::startsTripleQuote) && start + 2 < count && units[start + 1] == c
            && units[start + 2] == c) {
            qsizetype i = start + 3;
            // Stays at the text's end unless a closing quote is found. A backslash as the last
            // unit pushes `i` past `count`, so `end`, not `i`, must bound the token.
            qsizetype end = count;
            while (i < count) {
                if (units[i] == u'\\') {
                    i += 2;
                } else if (units[i] == c && i + 2 < count && units[i + 1] == c && units[i + 2] == c) {
                    end = i + 3;
                    break;
                } else {
                    ++i;
                }
            }
            add(SyntaxKind::string, start, end);
            return true;
        }
        if (starts & Rules::startsString) {
            // The opening quote alone decides whether a line feed ends the string.
            const bool oneLine = rules.multilineQuotes.find(char(c)) == std::string_view::npos;
            qsizetype i = start + 1;
            qsizetype end = count;
            while (i < count) {
                const char16_t unit = units[i];
                if (unit == u'\\') {
                    // Skips the escaped unit whatever it is, so an escaped quote does not close
                    // the string and an escaped line feed does not end a one-line string.
                    i += 2;
                } else if (unit == c) {
                    end = i + 1;
                    break;
                } else if (unit == u'\n' && oneLine) {
                    // An unclosed string stops before the line feed, which keeps the damage to one
                    // line and lets `run` see the line feed and set the line start.
                    end = i;
                    break;
                } else {
                    ++i;
                }
            }
            add(SyntaxKind::string, start, end);
            return true;
        }
        // Only the name is coloured: "</div>" gives a keyword over units 2 to 5, without the
        // brackets or slash. What follows the name is scanned by the ordinary rules, so quoted
        // attribute values become strings.
        if (starts & Rules::startsTag) {
            qsizetype i = start + 1;
            if (i < count && (units[i] == u'/' || units[i] == u'!' || units[i] == u'?'))
                ++i;
            const qsizetype nameStart = i;
            while (i < count
                && (isSyntaxLetter(units[i]) || isSyntaxDigit(units[i]) || units[i] == u':' || units[i] == u'_'
                    || units[i] == u'$'))
                ++i;
            if (i > nameStart)
                add(SyntaxKind::keyword, nameStart, i);
            // Needed when there is no name, as no token was added to move the index.
            m_index = i;
            return true;
        }
        // A prefix with no identifier right after it falls through to the later rules.
        if ((starts & Rules::startsAttribute) && start + 1 < count && isSyntaxIdentifierStart(units[start + 1])) {
            qsizetype i = start + 2;
            while (i < count && isSyntaxIdentifierUnit(units[i]))
                ++i;
            add(SyntaxKind::attribute, start, i);
            return true;
        }
        if (starts & Rules::startsNumber) {
            qsizetype i = start + 1;
            while (i < count) {
                // Letters are taken too, which covers "0xFF" and suffixes. A point belongs to the
                // number only with a digit behind it: "1.5" is one token, while "1..5" stops after
                // the 1.
                if (isSyntaxIdentifierUnit(units[i]))
                    ++i;
                else if (units[i] == u'.' && i + 1 < count && isSyntaxDigit(units[i + 1]))
                    i += 2;
                else
                    break;
            }
            add(SyntaxKind::number, start, i);
            return true;
        }
        if (starts & Rules::startsWord) {
            qsizetype i = start + 1;
            while (i < count && (isSyntaxIdentifierUnit(units[i]) || (rules.lineKeys && units[i] == u'-')))
                ++i;
            // Set before the word is classified, so that a word which gets no token is still
            // passed over whole.
            m_index = i;
            // Takes the "?" into the word only if the result is a keyword: "defined?" becomes 8
            // units long, while in "empty?" the mark stays outside.
            if (rules.keywords.endsInQuestionMark() && i < count && units[i] == u'?' && isKeyword(start, i + 1 - start))
                ++m_index;
            classifyWord(start, m_atLineStart);
            return true;
        }
        return false;
    }

    // The word from `start` to the current index: a line key, a keyword, a type or nothing.
    void classifyWord(qsizetype start, bool wasLineStart)
    {
        const char16_t *units = m_units;
        const qsizetype end = m_index;
        // Keys are tested before keywords, so YAML's "on:" is a key although "on" is in the list.
        // Spaces may stand before "=" but not before ":".
        if (m_rules.lineKeys && wasLineStart && end < m_count) {
            const char16_t next = units[end];
            if (next == u':' || next == u'=') {
                add(SyntaxKind::type, start, end);
                return;
            }
            if (next == u' ') {
                qsizetype i = end + 1;
                while (i < m_count && units[i] == u' ')
                    ++i;
                if (i < m_count && units[i] == u'=') {
                    add(SyntaxKind::type, start, end);
                    return;
                }
            }
        }
        // Keywords win over the capital-letter rule, so Python's "True" is a keyword and not a
        // type.
        if (isKeyword(start, end - start))
            add(SyntaxKind::keyword, start, end);
        else if (m_rules.capitalizedTypes && units[start] >= u'A' && units[start] <= u'Z')
            add(SyntaxKind::type, start, end);
    }

    bool isKeyword(qsizetype start, qsizetype length) const
    {
        const Keywords &keywords = m_rules.keywords;
        // Also bounds the copy below: a list used with case-insensitive lookup must hold no
        // keyword longer than the 64 units of `lower`.
        if (length > keywords.longest())
            return false;
        if (!m_rules.caseInsensitiveKeywords)
            return keywords.contains(m_units + start, length);
        // Words hold ASCII only, so ASCII lower-casing is the whole rule.
        std::array<char16_t, 64> lower;
        for (qsizetype i = 0; i < length; ++i) {
            const char16_t c = m_units[start + i];
            lower[size_t(i)] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        }
        return keywords.contains(lower.data(), length);
    }

    // Adding a token also moves the scan to its end, which keeps the tokens sorted and apart.
    void add(SyntaxKind kind, qsizetype start, qsizetype end)
    {
        m_tokens.append(SyntaxToken {kind, start, end});
        m_index = end;
    }

    const char16_t *m_units;
    qsizetype m_count;
    const Rules &m_rules;
    qsizetype m_index = 0;
    QList<SyntaxToken> m_tokens;
    // True until something other than blanks or list dashes has been read on the current line; the
    // start of the text counts as a line start.
    bool m_atLineStart = true;
};

// Decides by the first unit after a line's leading spaces: a fence, a quote, a heading, or else
// text searched for inline code. Only the fence state is carried from line to line.
QList<SyntaxToken> SyntaxHighlighter::markdownTokens(QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype count = text.size();
    QList<SyntaxToken> tokens;
    bool inFence = false;
    qsizetype fenceStart = 0;
    // A text that ends in a line feed gets one more turn with an empty last line, which adds
    // nothing.
    for (qsizetype lineStart = 0; lineStart <= count;) {
        const qsizetype lineEnd = syntaxLineEnd(units, lineStart, count);
        qsizetype first = lineStart;
        while (first < lineEnd && units[first] == u' ')
            ++first;
        // Checked before anything else, since this is the only line that can end a fence. The
        // whole block becomes one string, both fence lines included: a fence, a line "x" and a
        // fence give units 0 to 9.
        if (syntaxMarkerAt(units + first, lineEnd - first, "```")) {
            if (inFence)
                tokens.append({SyntaxKind::string, fenceStart, lineEnd});
            else
                fenceStart = lineStart;
            inFence = !inFence;
        } else if (inFence || first == lineEnd) {
        } else if (units[first] == u'>') {
            tokens.append({SyntaxKind::comment, lineStart, lineEnd});
        } else if (units[first] == u'#') {
            tokens.append({SyntaxKind::keyword, lineStart, lineEnd});
        } else {
            for (qsizetype i = first; i < lineEnd; ++i) {
                if (units[i] != u'`')
                    continue;
                // The closing backtick must be on the same line; without one, no token is added.
                qsizetype close = i + 1;
                while (close < lineEnd && units[close] != u'`')
                    ++close;
                if (close < lineEnd) {
                    tokens.append({SyntaxKind::string, i, close + 1});
                    // Resumes after the closing backtick, so it is not taken as the start of the
                    // next span.
                    i = close;
                }
            }
        }
        lineStart = lineEnd + 1;
    }
    // A fence left open colours everything to the end of the text.
    if (inFence)
        tokens.append({SyntaxKind::string, fenceStart, count});
    return tokens;
}

// A text longer than `maxLength` gets no tokens at all rather than a part of them; one of exactly
// that length is still scanned. The scanner is a temporary that ends within its statement, so its
// pointer into `text` stays valid.
QList<SyntaxToken> SyntaxHighlighter::tokens(const QString &text) const
{
    if (text.size() > maxLength)
        return {};
    switch (m_language) {
    case CodeLanguage::markdown:
        return markdownTokens(text);
    case CodeLanguage::plain:
        return {};
    default:
        return Scanner(text, rules(m_language)).run();
    }
}

} // namespace quorvel
