/*
 * Turns the text of SQL scripts into tables with columns, keys and references, working on tokens
 * rather than a full grammar. statements() groups the text into whole characters, then into
 * tokens, and cuts these at ";". apply() cuts such a list again wherever CREATE, ALTER or DROP
 * stands directly before TABLE, and applyOne() hands the pieces to create(), alterTable() or
 * drop(), which read them through a Reader. The results gather in m_tables, with m_foldedNames
 * beside it holding the lookup key of the table at the same position, so a change to one list
 * needs the same change to the other. Statements must be applied in script order, because ALTER
 * and DROP act on the tables that earlier statements left.
 */
#include "QuorvelCore/Database/SQLSchemaParser.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QChar>
#include <QHash>
#include <QStringView>

#include <algorithm>
#include <array>
#include <vector>

namespace quorvel {

namespace {

using SqlSchemaParserToken = SQLSchemaParser::Token;

// Adds 32 to A to Z and returns other units unchanged; letters outside ASCII are left to
// caseFolded().
inline char16_t sqlSchemaParserAsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Equal ignoring case: the one case folding over the composed forms, with a fast path for
// ASCII, where folding is lowering and composition changes nothing.
bool sqlSchemaParserEqualIgnoringCase(QStringView a, QStringView b)
{
    // The part both texts share is compared unit by unit; what is left of the longer one is looked
    // at afterwards.
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        // The combined bits reach 0x80 exactly when at least one of the two units is outside
        // ASCII, so a single test covers both.
        if ((x | y) >= 0x80)
            return caseFolded(canonicalKey(a.toString())) == caseFolded(canonicalKey(b.toString()));
        // Two different ASCII letters stay different whatever marks follow them.
        if (x != y && sqlSchemaParserAsciiLower(x) != sqlSchemaParserAsciiLower(y))
            return false;
    }
    // A leftover unit outside ASCII may be a mark that joins the last shared letter, so the full
    // comparison decides. A leftover that is all ASCII means one text merely begins with the
    // other, and the lengths settle it: "order" and "orders" differ.
    const QStringView longer = a.size() > b.size() ? a : b;
    for (qsizetype i = common; i < longer.size(); ++i) {
        if (longer[i].unicode() >= 0x80)
            return caseFolded(canonicalKey(a.toString())) == caseFolded(canonicalKey(b.toString()));
    }
    return a.size() == b.size();
}

// The key of a name under which names equal ignoring case are equal.
QString sqlSchemaParserFoldedKey(const QString &name)
{
    // Lowered in place while the units are ASCII, so "Orders" gives "orders". The first other unit
    // abandons this half-lowered copy and folds the whole name, as the comparison above does; the
    // two must keep agreeing on which names are equal.
    QString key = name;
    for (QChar &c : key) {
        if (c.unicode() >= 0x80)
            return caseFolded(canonicalKey(name));
        c = QChar(sqlSchemaParserAsciiLower(c.unicode()));
    }
    return key;
}

// The text of an ASCII symbol, shared rather than made for each token.
const QString &sqlSchemaParserAsciiSymbol(char16_t c)
{
    // Built once, at the first call. The index is not checked, so the caller must pass a unit
    // below 0x80.
    static const std::array<QString, 0x80> symbols = [] {
        std::array<QString, 0x80> texts;
        for (char16_t unit = 0; unit < 0x80; ++unit)
            texts[unit] = QString(QChar(unit));
        return texts;
    }();
    return symbols[c];
}

bool sqlSchemaParserIsLetterOrDigit(char32_t c)
{
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    // isNumber() takes in the other Unicode number categories as well as decimal digits, so a sign
    // such as "²" can belong to a word.
    return QChar::isLetter(c) || QChar::isNumber(c);
}

bool sqlSchemaParserIsDigit(char32_t c)
{
    return c < 0x80 ? c >= U'0' && c <= U'9' : QChar::isNumber(c);
}

// The text as characters: the start of each (and the text's end after the last), found
// once, so that every rule below moves and looks ahead by whole characters. While every
// character is one UTF-16 unit, as in most SQL text, the starts are the positions themselves
// and no list is kept.
class SqlSchemaParserCharacters {
public:
    // The text is kept by reference and must outlive this object and the views it gives out.
    explicit SqlSchemaParserCharacters(const QString &text)
        : m_text(text)
    {
        GraphemeWalk walk(text);
        qsizetype last = 0;
        for (qsizetype end; (end = walk.next()) != -1; last = end, ++m_count) {
            // While characters are one unit long, only the count grows; the step of the loop moves
            // `last` and m_count on for this `continue` too.
            if (m_starts.empty() && end == last + 1)
                continue;
            // The first longer character brings the list into being, and the starts passed so far
            // are filled in. For "ab", then "e" with a combining mark, then "c", the ends are 1,
            // 2, 4, 5: at end 4 the count is 2, so 0, 1, 2 are written, then 4 and later 5. The
            // last entry is the end of the text, so the list is one longer than the count.
            if (m_starts.empty()) {
                m_starts.reserve(size_t(text.size()) + 1);
                for (qsizetype k = 0; k <= m_count; ++k)
                    m_starts.push_back(k);
            }
            m_starts.push_back(end);
        }
    }

    qsizetype count() const { return m_count; }

    // Where character k starts; the text's end for k == count().
    qsizetype start(qsizetype k) const { return m_starts.empty() ? k : m_starts[size_t(k)]; }

    // Whether character k is exactly c (c alone, with no mark joined to it).
    bool is(qsizetype k, char16_t c) const
    {
        if (k >= m_count)
            return false;
        if (m_starts.empty())
            return m_text[k] == c;
        // Entry k + 1 exists even for the last character, because the list ends with the text's
        // end.
        return m_starts[size_t(k) + 1] - m_starts[size_t(k)] == 1 && m_text[m_starts[size_t(k)]] == c;
    }

    // The one UTF-16 unit of character k when it is a single unit, else 0 (also past the end).
    char16_t single(qsizetype k) const
    {
        // The 0 for a character of several units sends it past the cases of the switch in
        // statements(), so a quote with a mark joined to it opens no string.
        if (k >= m_count)
            return 0;
        if (m_starts.empty())
            return m_text[k].unicode();
        return m_starts[size_t(k) + 1] - m_starts[size_t(k)] == 1 ? m_text[m_starts[size_t(k)]].unicode() : 0;
    }

    // The first scalar of character k.
    char32_t first(qsizetype k) const
    {
        // Reads a unit without a bounds test, so k must be below count().
        const qsizetype at = start(k);
        const char16_t unit = m_text[at].unicode();
        // The second unit is read only if it belongs to the same character. A high surrogate
        // standing alone is returned as it is.
        if (QChar::isHighSurrogate(unit) && start(k + 1) > at + 1 && m_text[at + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(unit, m_text[at + 1].unicode());
        return unit;
    }

    // Characters [from, to) of the text.
    QStringView view(qsizetype from, qsizetype to) const
    {
        return QStringView(m_text).mid(start(from), start(to) - start(from));
    }

    // Characters [from, to) as text.
    QString text(qsizetype from, qsizetype to) const { return m_text.mid(start(from), start(to) - start(from)); }

    // The first character at or after `from` that is exactly c, or the end. A doubled c
    // inside is passed over, except for "]".
    qsizetype closing(qsizetype from, char16_t c) const
    {
        // For 'it''s' the search begins at character 1, finds the doubled quote at 3 and 4, steps
        // over both and returns 6. The result is the position of the closing character itself, so
        // callers go on at the one after it.
        for (qsizetype k = from; k < m_count; ++k) {
            if (!is(k, c))
                continue;
            if (c != u']' && is(k + 1, c)) {
                ++k;
                continue;
            }
            return k;
        }
        return m_count;
    }

    // The character after the next occurrence of characters [tagFrom, tagTo) at or after
    // `from`, or the end when there is none.
    qsizetype afterTag(qsizetype tagFrom, qsizetype tagTo, qsizetype from) const
    {
        const QStringView tag = QStringView(m_text).mid(start(tagFrom), start(tagTo) - start(tagFrom));
        const qsizetype tagCount = tagTo - tagFrom;
        // The search runs over units, while the arguments and the result count characters; in a
        // text without a list of starts the two are the same number.
        qsizetype unit = start(std::min(from, m_count));
        while ((unit = QStringView(m_text).indexOf(tag, unit)) != -1) {
            if (m_starts.empty())
                return unit + tagCount;
            // Only an occurrence made of whole characters counts.
            const auto found = std::lower_bound(m_starts.begin(), m_starts.end(), unit);
            const qsizetype k = found - m_starts.begin();
            if (*found == unit && k + tagCount <= m_count && start(k + tagCount) == unit + tag.size())
                return k + tagCount;
            // This occurrence begins or ends inside a character, so the search resumes one unit
            // further on, which also finds an occurrence overlapping this one.
            ++unit;
        }
        return m_count;
    }

private:
    const QString &m_text;
    // Empty while every character is one unit.
    std::vector<qsizetype> m_starts;
    qsizetype m_count = 0;
};

// The words of one text, each made once and shared by every token that spells it the same
// way: a schema repeats its keywords, types and column names over and over.
class SqlSchemaParserWords {
public:
    QString text(QStringView word)
    {
        const auto found = m_words.constFind(word);
        if (found != m_words.constEnd())
            return *found;
        const QString made = word.toString();
        m_words.insert(word, made);
        return made;
    }

private:
    // Keyed by views into the text, which outlives this.
    QHash<QStringView, QString> m_words;
};

// The words that end a column's type.
bool sqlSchemaParserEndsType(const SqlSchemaParserToken &token)
{
    // In "price DECIMAL(10,2) NOT NULL" the type stops before NOT. Any new word that can follow a
    // type in a column definition belongs in this list, or it becomes part of the type.
    static const QLatin1String words[] = {QLatin1String("CONSTRAINT"), QLatin1String("PRIMARY"), QLatin1String("NOT"),
        QLatin1String("NULL"), QLatin1String("DEFAULT"), QLatin1String("REFERENCES"), QLatin1String("UNIQUE"),
        QLatin1String("CHECK"), QLatin1String("GENERATED"), QLatin1String("COLLATE"), QLatin1String("AUTOINCREMENT"),
        QLatin1String("AUTO_INCREMENT"), QLatin1String("IDENTITY"), QLatin1String("ON"), QLatin1String("COMMENT"),
        QLatin1String("AS")};
    // A quoted name spelled like one of these words does not end the type.
    if (token.kind != SqlSchemaParserToken::Kind::word)
        return false;
    return std::any_of(std::begin(words), std::end(words), [&](QLatin1String word) { return token.isKeyword(word); });
}

// The first column of the table of this name ignoring case, or null.
DatabaseSchema::Column *sqlSchemaParserColumn(DatabaseSchema::Table &table, const QString &name)
{
    // The pointer leads into table.columns and holds until that list next changes, so callers use
    // it at once.
    for (DatabaseSchema::Column &column : table.columns) {
        if (sqlSchemaParserEqualIgnoringCase(column.name, name))
            return &column;
    }
    return nullptr;
}

// The element ignored as an index, check or other table constraint that names no key.
bool sqlSchemaParserIgnoredElement(
    const SqlSchemaParserToken *first, const SqlSchemaParserToken *second, const SqlSchemaParserToken *third)
{
    // The parenthesis tells a constraint from a column of the same name: "CHECK (a > 0)" is
    // ignored, "check INTEGER" remains a column. `second` is null for an element of one token.
    const bool secondOpens = second && second->isSymbol(u'(');
    for (const char *word : {"CHECK", "EXCLUDE", "FULLTEXT", "SPATIAL", "LIKE", "PERIOD"}) {
        if (first->isKeyword(QLatin1String(word)) && secondOpens)
            return true;
    }
    // EXCLUDE may have a USING clause before its parenthesis, so here the word alone decides.
    if (first->isKeyword(QLatin1String("EXCLUDE")))
        return true;
    // MySQL and MariaDB write their full-text and spatial indexes as "FULLTEXT KEY name
    // (...)", like "UNIQUE KEY": an index, not a column named FULLTEXT.
    const bool secondIndexes
        = second && (second->isKeyword(QLatin1String("KEY")) || second->isKeyword(QLatin1String("INDEX")));
    // "UNIQUE (a)", "UNIQUE KEY k (a)" and "FULLTEXT INDEX i (a)" end here.
    if ((first->isKeyword(QLatin1String("UNIQUE")) && (secondOpens || secondIndexes))
        || ((first->isKeyword(QLatin1String("FULLTEXT")) || first->isKeyword(QLatin1String("SPATIAL")))
            && secondIndexes))
        return true;
    // An index may be unnamed, "KEY (a)", or named, "KEY k (a)", so the parenthesis is looked for
    // in second and third place. "key TEXT" has none there and stays a column.
    if (first->isKeyword(QLatin1String("KEY")) || first->isKeyword(QLatin1String("INDEX")))
        return secondOpens || (third && third->isSymbol(u'('));
    return false;
}

} // namespace

// Matches unquoted words only, which lets a quoted name be spelled like a keyword without being
// read as one.
bool SQLSchemaParser::Token::isKeyword(QLatin1String keyword) const
{
    // Composition and folding keep the length of whatever can end as ASCII (only singletons
    // such as the Kelvin sign become ASCII letters), so a word of another length is no keyword.
    if (kind != Kind::word || text.size() != keyword.size())
        return false;
    // ASCII letters are compared one by one, and the first other unit hands the whole word to
    // folding. "KEY" written with the Kelvin sign has three units like the keyword, passes the
    // length test and matches that way.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return caseFolded(canonicalKey(text)).compare(keyword, Qt::CaseInsensitive) == 0;
        if (sqlSchemaParserAsciiLower(c) != sqlSchemaParserAsciiLower(char16_t(keyword[i].unicode())))
            return false;
    }
    return true;
}

// One round of the loop handles one comment, string, name, word, symbol or space. In the switch,
// `continue` means the round is complete, while `break` passes the character on to the word and
// symbol rules below. `mistake` may be null; if it already holds a value, that value stays.
QList<SQLSchemaParser::Statement> SQLSchemaParser::statements(const QString &text, std::optional<Mistake> *mistake)
{
    const SqlSchemaParserCharacters characters(text);
    SqlSchemaParserWords words;
    const qsizetype count = characters.count();
    QList<Statement> result;
    Statement current;

    // The line of character i, counted onwards from the last one asked about: a line feed, or
    // a carriage return without one after it, ends a line.
    int line = 1;
    // Positions must be asked for in rising order, since the count does not go back. In return the
    // text is counted through once in all, however many tokens it has.
    qsizetype counted = 0;
    const auto lineOf = [&](qsizetype k) {
        const qsizetype unit = characters.start(k);
        for (; counted < unit; ++counted) {
            const QChar u = text[counted];
            if (u == u'\n' || (u == u'\r' && (counted + 1 >= text.size() || text[counted + 1] != u'\n')))
                ++line;
        }
        return line;
    };
    // Tokens from `unlined` on in `current` start on `tokenLine`.
    qsizetype unlined = 0;
    // A round may append no token, one or two, so their line is filled in at the start of the next
    // round. It is the line where the round began: a string running over several lines bears the
    // line of its opening quote.
    int tokenLine = 1;
    const auto placeTokens = [&] {
        for (qsizetype k = unlined; k < current.size(); ++k)
            current[k].line = tokenLine;
    };
    // Keeps the first mistake and ignores later ones. It is called with the start of the current
    // round, whose line was asked for last, so the count is still right.
    const auto leftOpen = [&](qsizetype at, const QString &message) {
        if (mistake && !*mistake)
            *mistake = Mistake {lineOf(at), message};
    };

    qsizetype i = 0;
    while (i < count) {
        placeTokens();
        unlined = current.size();
        tokenLine = lineOf(i);
        const char16_t c = characters.single(i);
        switch (c) {
        case u'-':
            if (characters.is(i + 1, u'-')) {
                // Stops before the line break, which the next round passes as a space. A "--"
                // inside a string does not get here, because the string was consumed whole in one
                // round.
                i += 2;
                while (i < count && !isLineBreak(characters.first(i)))
                    ++i;
                continue;
            }
            break;
        case u'/':
            if (characters.is(i + 1, u'*')) {
                qsizetype k = i + 2;
                while (k < count && !(characters.is(k, u'*') && characters.is(k + 1, u'/')))
                    ++k;
                if (k >= count)
                    leftOpen(i, QStringLiteral("a comment that opens with /* is never closed"));
                // For an unclosed comment k is already at the end, so k + 2 would lie beyond it.
                i = std::min(k + 2, count);
                continue;
            }
            break;
        case u'\'': {
            // The content is dropped and just the place of the string is kept, so a ";", a comma
            // or a keyword inside it cannot cut a statement or be read as part of one.
            current.append(Token {Token::Kind::string, QString()});
            const qsizetype end = characters.closing(i + 1, u'\'');
            if (end >= count)
                leftOpen(i, QStringLiteral("a string in single quotes is never closed"));
            i = end + 1;
            continue;
        }
        case u'"':
        case u'`':
        case u'[': {
            const qsizetype end = characters.closing(i + 1, c == u'[' ? u']' : c);
            // Only a square bracket can be an array bound. It counts as one until a character that
            // is neither digit nor space is found, so "[]" is a bound and "[order id]" is a name.
            bool bound = c == u'[';
            for (qsizetype k = i + 1; bound && k < end; ++k)
                bound = sqlSchemaParserIsDigit(characters.first(k)) || QChar::isSpace(characters.first(k));
            if (bound) {
                // An array bound: "int[]", "int[10]", "int [ ]".
                current.append(Token {Token::Kind::symbol, QStringLiteral("[")});
                // The size is not kept: "int[10]" and "int[]" give the same tokens and so the same
                // type.
                current.append(Token {Token::Kind::symbol, QStringLiteral("]")});
            } else {
                current.append(Token {Token::Kind::quoted, DatabaseSchema::clean(characters.text(i + 1, end))});
                if (end >= count)
                    leftOpen(i, c == u'[' ? QStringLiteral("a name in square brackets is never closed")
                                          : QStringLiteral("a name in quotes is never closed"));
            }
            i = end + 1;
            continue;
        }
        case u'$': {
            // A tag is "$", then letters, digits or "_" if any, then "$". In "$1" no second "$"
            // follows, so "$" becomes a symbol and "1" a word.
            qsizetype k = i + 1;
            while (k < count && (sqlSchemaParserIsLetterOrDigit(characters.first(k)) || characters.is(k, u'_')))
                ++k;
            if (characters.is(k, u'$')) {
                current.append(Token {Token::Kind::string, QString()});
                // afterTag() returns the end both for no closing tag and for one that stands last,
                // hence the test below. "$a$x$a$" has 7 characters: its last three, from 4, equal
                // the tag and start after k = 2, so it is closed. In "$a$" alone the last three
                // start at 0, which is the opening tag itself, so the string is open.
                const qsizetype after = characters.afterTag(i, k + 1, k + 1);
                // The end of the text counts as the tag's close only where the tag ends it.
                if (after >= count && !(characters.view(i, k + 1) == characters.view(count - (k + 1 - i), count)
                        && count - (k + 1 - i) > k))
                    leftOpen(i, QStringLiteral("a string that opens with ") + characters.text(i, k + 1)
                            + QStringLiteral(" is never closed"));
                i = after;
                continue;
            }
            break;
        }
        case u';':
            // Empty statements, as between the two signs of ";;", give nothing. The tokens before
            // this ";" got their lines at the top of this round, so the stored copy has them.
            if (!current.isEmpty()) {
                result.append(current);
                current.clear(); // a fresh list of the same capacity
                unlined = 0;
            }
            ++i;
            continue;
        default:
            break;
        }
        const char32_t first = c != 0 ? c : characters.first(i);
        // A word may begin with a digit, so the "10" of "DECIMAL(10,2)" is a word as well. "$" may
        // stand inside a word but not begin it.
        if (c == u'_' || (c != u'$' && sqlSchemaParserIsLetterOrDigit(first))) {
            qsizetype k = i + 1;
            while (k < count) {
                // The 0 marks a character of several units, which is judged by its first scalar: a
                // letter with a combining mark stays in the word, while "_" with a mark ends it.
                const char16_t unit = characters.single(k);
                if (unit != 0 && unit < 0x80 ? !(sqlSchemaParserIsLetterOrDigit(unit) || unit == u'_' || unit == u'$')
                                             : !sqlSchemaParserIsLetterOrDigit(unit != 0 ? unit : characters.first(k)))
                    break;
                ++k;
            }
            current.append(Token {Token::Kind::word, words.text(characters.view(i, k))});
            i = k;
            continue;
        }
        // A space gives no token but has already ended the word before it. Whatever else arrives
        // here becomes a symbol of one character.
        if (!QChar::isSpace(first))
            current.append(Token {
                Token::Kind::symbol, c != 0 && c < 0x80 ? sqlSchemaParserAsciiSymbol(c) : characters.text(i, i + 1)});
        ++i;
    }
    // The last round has no next one to place its tokens, and the last statement needs no ";".
    placeTokens();
    if (!current.isEmpty())
        result.append(std::move(current));
    return result;
}

// Cuts at the commas outside parentheses and keeps the parentheses in the parts: "id INT, price
// DECIMAL(10,2)" gives two parts, not three.
QList<QList<SQLSchemaParser::Token>> SQLSchemaParser::split(const QList<Token> &tokens)
{
    QList<QList<Token>> parts;
    QList<Token> part;
    int depth = 0;
    for (const Token &token : tokens) {
        if (token.isSymbol(u'('))
            ++depth;
        else if (token.isSymbol(u')'))
            --depth;
        else if (depth == 0 && token.isSymbol(u',')) {
            // Empty parts are dropped, so a part has at least one token; nameList() relies on this
            // when it takes the front.
            if (!part.isEmpty())
                parts.append(std::exchange(part, QList<Token>()));
            continue;
        }
        part.append(token);
    }
    if (!part.isEmpty())
        parts.append(std::move(part));
    return parts;
}

// Builds readable text from tokens that no longer know their spacing: a name gets a space before
// it unless it follows an opening bracket, a space or ".", and a symbol gets none. DECIMAL ( 10 ,
// 2 ) becomes "DECIMAL(10, 2)", and a word after ")" is set apart again.
QString SQLSchemaParser::text(const QList<Token> &tokens)
{
    QString result;
    for (const Token &token : tokens) {
        switch (token.kind) {
        case Token::Kind::word:
        case Token::Kind::quoted:
            // After "." too, so that a qualified type ("public.order_state") reads as written.
            if (!result.isEmpty() && !result.endsWith(u'(') && !result.endsWith(u'[') && !result.endsWith(u' ')
                && !result.endsWith(u'.'))
                result += u' ';
            result += token.text;
            break;
        case Token::Kind::symbol:
            result += token.isSymbol(u',') ? QStringLiteral(", ") : token.text;
            break;
        case Token::Kind::string:
            // The content was dropped when the token was made, so ENUM('a','b') reads "ENUM('',
            // '')".
            result += QStringLiteral("''");
            break;
        }
    }
    return result;
}

SQLSchemaParser::Reader::Reader(QList<Token> tokens, qsizetype position)
    : m_tokens(std::move(tokens))
    , m_position(position)
{
}

// Null outside the list, so callers can look ahead freely. The pointer stays good after advance(),
// which moves the position and leaves the tokens alone.
const SQLSchemaParser::Token *SQLSchemaParser::Reader::token(qsizetype ahead) const
{
    const qsizetype at = m_position + ahead;
    return at >= 0 && at < m_tokens.size() ? &m_tokens[at] : nullptr;
}

void SQLSchemaParser::Reader::advance(qsizetype count)
{
    // Held at the end of the list, so passing two tokens when one is left is allowed: a lone
    // CONSTRAINT leaves the reader at its end.
    m_position = std::min(m_position + count, m_tokens.size());
}

bool SQLSchemaParser::Reader::peek(QLatin1String keyword) const
{
    const Token *current = token();
    return current && current->isKeyword(keyword);
}

// All or nothing: the position moves after the last keyword has matched. In "CREATE TABLE if (id
// INT)" the IF matches but NOT does not, so "if" is still there to be read as the name.
bool SQLSchemaParser::Reader::skip(std::initializer_list<QLatin1String> keywords)
{
    qsizetype ahead = 0;
    for (const QLatin1String keyword : keywords) {
        const Token *next = token(ahead++);
        if (!next || !next->isKeyword(keyword))
            return false;
    }
    advance(ahead);
    return true;
}

std::optional<QString> SQLSchemaParser::Reader::qualifiedName()
{
    const Token *current = token();
    if (!current)
        return std::nullopt;
    // The token is passed even if it turns out not to be a name, so a failed call moves the reader
    // too, unless it was at its end.
    advance();
    if (!current->isName())
        return std::nullopt;
    QStringList parts {current->text};
    // A "." is taken only together with a name after it; otherwise it stays for the caller.
    while (token() && token()->isSymbol(u'.') && token(1) && token(1)->isName()) {
        parts.append(token(1)->text);
        advance(2);
    }
    // Makes "public.orders" and "orders" the same table for index(). The token is built as a word
    // so that a quoted schema name matches too. A name of one part is kept even if it is "public",
    // and just the front part is looked at, so "shop.dbo.orders" stays whole.
    if (parts.size() >= 2) {
        const Token first {Token::Kind::word, parts.front()};
        if (first.isKeyword(QLatin1String("public")) || first.isKeyword(QLatin1String("dbo"))
            || first.isKeyword(QLatin1String("main")))
            parts.removeFirst();
    }
    return DatabaseSchema::clean(parts.join(u'.'));
}

// Returns the tokens between the parentheses and leaves the reader after the closing one.
// `afterOpening` says that the caller has already passed the "(". If it never closes, the result
// is everything up to the end, and the reader stands there.
QList<SQLSchemaParser::Token> SQLSchemaParser::Reader::untilClosingParenthesis(bool afterOpening)
{
    if (!afterOpening && token() && token()->isSymbol(u'('))
        advance();
    const qsizetype start = m_position;
    int depth = 1;
    for (; m_position < m_tokens.size(); ++m_position) {
        const Token &current = m_tokens[m_position];
        if (current.isSymbol(u'('))
            ++depth;
        else if (current.isSymbol(u')') && --depth == 0) {
            ++m_position;
            // The position is already past ")", so one is taken off: for ( a ) with start 1 it is
            // 3, and 3 - 1 - 1 gives the one token inside.
            return m_tokens.mid(start, m_position - 1 - start);
        }
    }
    return m_tokens.mid(start);
}

// Takes the first token of each part, so "(a, b(10), c DESC)" gives a, b, c. Without a "(" the
// list is empty and the reader does not move; otherwise it ends after the ")", where REFERENCES is
// looked for.
QStringList SQLSchemaParser::Reader::nameList()
{
    if (!token() || !token()->isSymbol(u'('))
        return {};
    advance();
    QStringList names;
    for (const QList<Token> &part : split(untilClosingParenthesis(true))) {
        if (part.front().isName())
            names.append(part.front().text);
    }
    return names;
}

QList<SQLSchemaParser::Token> SQLSchemaParser::Reader::rest() const
{
    return m_tokens.mid(m_position);
}

std::optional<SQLSchemaParser::Mistake> SQLSchemaParser::apply(const Statement &statement, const QString &file)
{
    // A statement ends where the next one begins, ";" or not: no CREATE, ALTER or DROP TABLE
    // holds another, and a body left open must not swallow the tables after it.
    std::optional<Mistake> first;
    qsizetype start = 0;
    // Starts at 1, since the head at 0 belongs to the first piece, and runs to size() so that the
    // end closes the last one. With "CREATE TABLE a (x INT CREATE TABLE b (y INT)" the second
    // CREATE is token 6: tokens 0 to 5 are applied, then 6 to 12, and b is read although a stays
    // open.
    for (qsizetype k = 1; k <= statement.size(); ++k) {
        const bool head = k == statement.size()
            || ((statement[k].isKeyword(QLatin1String("CREATE")) || statement[k].isKeyword(QLatin1String("ALTER"))
                    || statement[k].isKeyword(QLatin1String("DROP")))
                && k + 1 < statement.size() && statement[k + 1].isKeyword(QLatin1String("TABLE")));
        if (!head)
            continue;
        std::optional<Mistake> mistake
            = applyOne(start == 0 && k == statement.size() ? statement : statement.mid(start, k - start), file);
        // Just the first mistake is reported, but the pieces after it are still applied.
        if (!first)
            first = std::move(mistake);
        start = k;
    }
    return first;
}

// The first word decides, and a statement that begins otherwise changes nothing. Only create() can
// report a mistake.
std::optional<SQLSchemaParser::Mistake> SQLSchemaParser::applyOne(const Statement &statement, const QString &file)
{
    Reader reader(statement);
    if (reader.peek(QLatin1String("CREATE")))
        return create(reader, file);
    if (reader.peek(QLatin1String("ALTER")))
        alterTable(reader);
    else if (reader.peek(QLatin1String("DROP")))
        drop(reader);
    return std::nullopt;
}

std::optional<SQLSchemaParser::Mistake> SQLSchemaParser::create(Reader &reader, const QString &file)
{
    // The reader must stand on CREATE, as applyOne() has checked. Its line is kept for the
    // mistakes found further on.
    const int line = reader.token()->line;
    reader.advance();
    reader.skip({QLatin1String("OR"), QLatin1String("REPLACE")});
    // Takes these words in any order and number. CREATE INDEX, CREATE VIEW and the like then fail
    // at TABLE, which is no mistake.
    while (reader.skip({QLatin1String("GLOBAL")}) || reader.skip({QLatin1String("LOCAL")})
        || reader.skip({QLatin1String("TEMP")}) || reader.skip({QLatin1String("TEMPORARY")})
        || reader.skip({QLatin1String("UNLOGGED")})) { }
    if (!reader.skip({QLatin1String("TABLE")}))
        return std::nullopt;
    reader.skip({QLatin1String("IF"), QLatin1String("NOT"), QLatin1String("EXISTS")});
    const std::optional<QString> name = reader.qualifiedName();
    if (!name)
        return Mistake {line, QStringLiteral("CREATE TABLE has no table name")};
    // A table made from a query, "CREATE TABLE a AS SELECT ...", lists no columns here and is
    // passed over without a mistake.
    if (!reader.token() || !reader.token()->isSymbol(u'('))
        return std::nullopt;
    reader.advance();
    DatabaseSchema::Table table {*name, {}, file};
    const qsizetype opened = reader.position();
    const QList<Token> body = reader.untilClosingParenthesis(true);
    // The ")" that closes the body was passed only when the position moved beyond the body.
    std::optional<Mistake> mistake;
    // For "(id INT)" the body has two tokens: the reader is three past `opened` when the
    // parenthesis closes and two when it does not. The table is kept in both cases, with the
    // columns read so far.
    if (reader.position() == opened + body.size())
        mistake = Mistake {line, QStringLiteral("the table ") + *name + QStringLiteral(" has no closing parenthesis")};
    for (const QList<Token> &element : split(body))
        addElement(element, table);
    // A table created again replaces the earlier one and moves to the end of the list. Removing
    // before the limit is tested lets a full list still take the replacement.
    if (const std::optional<qsizetype> existing = index(*name)) {
        m_tables.removeAt(*existing);
        m_foldedNames.removeAt(*existing);
    }
    if (m_tables.size() < DatabaseSchema::maxTables) {
        // The key must be made before the table is moved into its list.
        m_foldedNames.append(sqlSchemaParserFoldedKey(table.name));
        m_tables.append(std::move(table));
    }
    return mistake;
}

void SQLSchemaParser::alterTable(Reader &reader)
{
    reader.advance();
    if (!reader.skip({QLatin1String("TABLE")}))
        return;
    reader.skip({QLatin1String("IF"), QLatin1String("EXISTS")});
    reader.skip({QLatin1String("ONLY")});
    const std::optional<QString> name = reader.qualifiedName();
    const std::optional<qsizetype> found = name ? index(*name) : std::nullopt;
    if (!found)
        return;
    // Refers into m_tables, so nothing called in the loop may add or remove tables; alter()
    // changes just the table it is given.
    DatabaseSchema::Table &table = m_tables[*found];
    // The actions are separated by commas outside parentheses, so "ADD a INT, ADD b DECIMAL(10,2)"
    // is two of them.
    for (const QList<Token> &action : split(reader.rest()))
        alter(table, action);
    m_foldedNames[*found] = sqlSchemaParserFoldedKey(table.name); // RENAME TO
}

void SQLSchemaParser::drop(Reader &reader)
{
    reader.advance();
    if (!reader.skip({QLatin1String("TABLE")}))
        return;
    reader.skip({QLatin1String("IF"), QLatin1String("EXISTS")});
    // For "DROP TABLE a, b CASCADE" the comma after a leads to another round, and CASCADE after b
    // ends the loop. A name that is not in the list is passed over.
    for (;;) {
        const std::optional<QString> name = reader.qualifiedName();
        if (const std::optional<qsizetype> found = name ? index(*name) : std::nullopt) {
            m_tables.removeAt(*found);
            m_foldedNames.removeAt(*found);
        }
        if (!reader.token() || !reader.token()->isSymbol(u','))
            return;
        reader.advance();
    }
}

// Reads one element of a CREATE TABLE body or the rest of an ADD action, so "ADD CONSTRAINT k
// FOREIGN KEY ..." takes the same path as a key inside the body. Keys are tried first, then
// ignored constraints, and what remains is a column.
void SQLSchemaParser::addElement(const QList<Token> &element, DatabaseSchema::Table &table)
{
    Reader reader(element);
    if (reader.peek(QLatin1String("CONSTRAINT")))
        reader.advance(2); // the constraint's name, whatever it is
    const Token *first = reader.token();
    if (!first)
        return;
    const Token *second = reader.token(1);
    if (second && first->isKeyword(QLatin1String("PRIMARY")) && second->isKeyword(QLatin1String("KEY"))) {
        reader.advance(2);
        // Marks columns already in the table; a name without a column is passed over. Being in the
        // primary key makes a column required even without NOT NULL.
        for (const QString &name : reader.nameList()) {
            if (DatabaseSchema::Column *column = sqlSchemaParserColumn(table, name)) {
                column->isPrimaryKey = true;
                column->isRequired = true;
            }
        }
        return;
    }
    if (second && first->isKeyword(QLatin1String("FOREIGN")) && second->isKeyword(QLatin1String("KEY"))) {
        reader.advance(2);
        const QStringList names = reader.nameList();
        if (!reader.skip({QLatin1String("REFERENCES")}))
            return;
        const std::optional<QString> target = reader.qualifiedName();
        if (!target)
            return;
        // Asked for once before the loop, so that the columns of one key share a number: "FOREIGN
        // KEY (a, b)" gives a and b the same one. A key of a single column needs no grouping and
        // gets 0.
        const int key = names.size() > 1 ? DatabaseSchema::nextForeignKey(table) : 0;
        for (const QString &name : names) {
            if (DatabaseSchema::Column *column = sqlSchemaParserColumn(table, name)) {
                column->references = *target;
                column->foreignKey = key;
            }
        }
        return;
    }
    if (sqlSchemaParserIgnoredElement(first, second, reader.token(2)))
        return;
    // The limit is tested after the keys, so a full table can still have its keys set.
    if (!first->isName() || table.columns.size() >= DatabaseSchema::maxColumns)
        return;

    DatabaseSchema::Column column;
    column.name = DatabaseSchema::clean(first->text);
    reader.advance();
    // The type: up to a word that ends it, a parenthesised group taken whole.
    QList<Token> type;
    // Inside parentheses no word ends the type. "id PRIMARY KEY" stops at once and leaves the
    // token list empty.
    int depth = 0;
    while (const Token *token = reader.token()) {
        if (depth == 0 && sqlSchemaParserEndsType(*token))
            break;
        if (token->isSymbol(u'('))
            ++depth;
        else if (token->isSymbol(u')') && depth > 0)
            --depth;
        type.append(*token);
        reader.advance();
    }
    column.type = DatabaseSchema::clean(text(type));
    // Looks for the constraints that matter and passes other tokens one at a time, so a round
    // moves the reader forward in any case. The NULL of "ON DELETE SET NULL" has no NOT before it
    // and does not make the column required.
    while (const Token *token = reader.token()) {
        if (reader.skip({QLatin1String("PRIMARY"), QLatin1String("KEY")})) {
            column.isPrimaryKey = true;
            column.isRequired = true;
        } else if (reader.skip({QLatin1String("NOT"), QLatin1String("NULL")})) {
            column.isRequired = true;
        } else if (reader.skip({QLatin1String("REFERENCES")})) {
            if (std::optional<QString> target = reader.qualifiedName())
                column.references = std::move(target);
        } else if (token->isSymbol(u'(')) {
            // Jumps the whole group, so that the words inside "CHECK (a IS NOT NULL)" are not
            // taken for constraints of this column. The column list after a REFERENCES target is
            // passed here too.
            reader.untilClosingParenthesis(false);
        } else {
            reader.advance();
        }
    }
    // A later definition of the same name replaces the earlier one and takes the last place. The
    // name is compared here, before the column is moved away.
    table.columns.removeIf(
        [&](const DatabaseSchema::Column &other) { return sqlSchemaParserEqualIgnoringCase(other.name, column.name); });
    table.columns.append(std::move(column));
}

void SQLSchemaParser::alter(DatabaseSchema::Table &table, const QList<Token> &action)
{
    Reader reader(action);
    if (reader.skip({QLatin1String("ADD")})) {
        // COLUMN is optional, and what follows is read like an element of a table body.
        reader.skip({QLatin1String("COLUMN")});
        reader.skip({QLatin1String("IF"), QLatin1String("NOT"), QLatin1String("EXISTS")});
        addElement(reader.rest(), table);
    } else if (reader.skip({QLatin1String("DROP")})) {
        // Leaves before the constraint's name could be taken for a column to remove; the keys
        // already recorded stay.
        if (reader.peek(QLatin1String("CONSTRAINT")))
            return;
        reader.skip({QLatin1String("COLUMN")});
        reader.skip({QLatin1String("IF"), QLatin1String("EXISTS")});
        if (const Token *name = reader.token(); name && name->isName()) {
            table.columns.removeIf([&](const DatabaseSchema::Column &column) {
                return sqlSchemaParserEqualIgnoringCase(column.name, name->text);
            });
        }
    } else if (reader.skip({QLatin1String("RENAME")})) {
        // Only the table's name changes here; alterTable() makes the lookup key anew once the
        // actions are done.
        if (reader.skip({QLatin1String("TO")})) {
            if (std::optional<QString> name = reader.qualifiedName())
                table.name = std::move(*name);
            return;
        }
        reader.skip({QLatin1String("COLUMN")});
        // After the optional COLUMN the old name, TO and the new name stand at 0, 1 and 2. If
        // token 2 exists, so does token 1, which is why it is used below without a null test.
        const Token *from = reader.token();
        const Token *to = reader.token(2);
        if (from && from->isName() && to && to->isName() && reader.token(1)->isKeyword(QLatin1String("TO"))) {
            if (DatabaseSchema::Column *column = sqlSchemaParserColumn(table, from->text))
                column->name = DatabaseSchema::clean(to->text);
        }
    }
}

// The position fits both m_tables and m_foldedNames and holds until a table is removed. Both sides
// are folded, so "Orders" finds "orders".
std::optional<qsizetype> SQLSchemaParser::index(const QString &of) const
{
    const qsizetype found = m_foldedNames.indexOf(sqlSchemaParserFoldedKey(of));
    return found >= 0 ? std::optional<qsizetype>(found) : std::nullopt;
}

} // namespace quorvel
