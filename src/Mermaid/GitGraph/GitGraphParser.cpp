/*
 * Reads gitGraph text line by line into a GitGraphAST. parse finds the header, then passes the
 * statement lines in order to one GitGraphParserRun, which replays them like commands. The current
 * branch and the head of each branch decide where a new commit goes and what its parents are, so a
 * line's effect depends on the lines before it. Commits, merges and cherry-picks all end in add,
 * which checks the id and moves the head. An error is thrown at once and no partial diagram is
 * returned.
 */
#include "Mermaid/GitGraph/GitGraphParser.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Core/Scanner.h"
#include "QuorvelShared/Foundation/DecimalText.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <utility>

namespace mermaid {

namespace {

// A character is a string here and may hold several code units, so a quote with a combining mark
// attached does not count as a quote.
bool gitGraphParserIs(const QString &character, char c)
{
    return character.size() == 1 && character.at(0) == QLatin1Char(c);
}

bool gitGraphParserIsBlank(const QString &character)
{
    return gitGraphParserIs(character, ' ') || gitGraphParserIs(character, '\t');
}

// The first word of the trimmed text, ended by a space or tab, and the trimmed rest.
std::pair<QString, QString> gitGraphParserSplitFirstToken(const QString &text)
{
    // Trimming first keeps leading blanks from producing an empty first word. `feature order: 2`
    // splits into `feature` and `order: 2`.
    const QStringList chars = quorvel::graphemes(quorvel::trimmed(text));
    qsizetype end = 0;
    while (end < chars.size() && !gitGraphParserIsBlank(chars.at(end)))
        ++end;
    return {chars.mid(0, end).join(QString()), quorvel::trimmed(chars.mid(end).join(QString()))};
}

// A word of at least two characters between double quotes loses them.
QString gitGraphParserUnquoted(const QString &word)
{
    const QStringList chars = quorvel::graphemes(word);
    // The length test keeps a lone quote from serving as both the opening and the closing one. A
    // bare pair of quotes becomes an empty name.
    if (chars.size() >= 2 && gitGraphParserIs(chars.first(), '"') && gitGraphParserIs(chars.last(), '"'))
        return chars.mid(1, chars.size() - 2).join(QString());
    return word;
}

// `key: value` pairs, keys lower-cased; a value is a run up to the next blank or a quoted string
// with backslash escapes. Anything else is stepped over; a later key replaces an earlier one.
QHash<QString, QString> gitGraphParserOptions(const QString &text)
{
    // For example, `id: "a b" type:HIGHLIGHT` gives id the value `a b` and type the value
    // `HIGHLIGHT`.
    QHash<QString, QString> options;
    Scanner scanner(text);
    const QStringList &chars = scanner.chars;
    while (true) {
        scanner.skipSpaces();
        if (scanner.atEnd())
            break;
        const std::optional<QString> key = scanner.readIdentifier();
        if (!key) {
            // Steps over one character that cannot begin a key; without this the loop would stay
            // in place for ever.
            ++scanner.pos;
            continue;
        }
        scanner.skipSpaces();
        if (scanner.atEnd())
            break;
        // A word without a colon is dropped, but the character after it is not consumed, so in
        // `foo id: a` the key `id` is still found.
        if (!gitGraphParserIs(scanner.peek(), ':'))
            continue;
        ++scanner.pos;
        scanner.skipSpaces();
        QString value;
        // A key with nothing after its colon is still stored, with an empty value.
        if (!scanner.atEnd() && gitGraphParserIs(scanner.peek(), '"')) {
            ++scanner.pos;
            // A string without a closing quote runs to the end of the text.
            while (!scanner.atEnd()) {
                const QString &character = chars.at(scanner.pos++);
                if (gitGraphParserIs(character, '"'))
                    break;
                // The character after a backslash is taken literally, so an escaped quote does not
                // end the string and an escaped n is just n. A backslash at the very end stands
                // for itself.
                if (gitGraphParserIs(character, '\\') && !scanner.atEnd())
                    value += chars.at(scanner.pos++);
                else
                    value += character;
            }
        } else {
            // Only a space or tab ends a bare value, so `id:a,type:b` is a single option with the
            // value `a,type:b`.
            while (!scanner.atEnd() && !gitGraphParserIsBlank(scanner.peek()))
                value += chars.at(scanner.pos++);
        }
        options.insert(key->toLower(), value);
    }
    return options;
}

// Missing and unknown texts both give nothing, which leaves the default to the caller. Merge and
// cherry-pick cannot be chosen this way, since their own statements set them.
std::optional<GitCommitType> gitGraphParserCommitType(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString upper = text->toUpper();
    if (upper == QLatin1String("NORMAL"))
        return GitCommitType::normal;
    if (upper == QLatin1String("REVERSE"))
        return GitCommitType::reverse;
    if (upper == QLatin1String("HIGHLIGHT"))
        return GitCommitType::highlight;
    return std::nullopt;
}

// Keeps an absent key apart from an empty value: only an absent id is replaced by a generated one.
std::optional<QString> gitGraphParserOption(const QHash<QString, QString> &options, QLatin1String key)
{
    const auto found = options.constFind(key);
    return found == options.cend() ? std::nullopt : std::optional<QString>(*found);
}

// The state of one parse: branches, heads, ids and the current branch.
class GitGraphParserRun {
public:
    GitGraphAST diagram;

    // Creates main before any statement runs, so commits always have a branch to go to. It has no
    // head until its first commit.
    GitGraphParserRun()
    {
        const QString main = QStringLiteral("main");
        diagram.branches.push_back({main, 0});
        m_branchNames.insert(main);
        m_current = main;
    }

    void statement(const QString &line, int number)
    {
        const auto [word, rest] = gitGraphParserSplitFirstToken(line);
        const QString keyword = word.toLower();
        if (keyword == QLatin1String("commit"))
            commit(rest, number);
        else if (keyword == QLatin1String("branch"))
            branch(rest, number);
        else if (keyword == QLatin1String("checkout") || keyword == QLatin1String("switch"))
            checkout(rest, number);
        else if (keyword == QLatin1String("merge"))
            merge(rest, number);
        else if (keyword == QLatin1String("cherry-pick") || keyword == QLatin1String("cherrypick"))
            cherryPick(rest, number);
    }

private:
    // Holds the same names as diagram.branches for quick lookup; both must grow together.
    QSet<QString> m_branchNames;
    // The id of the newest commit reachable as each branch's tip; a branch with no history has no
    // entry.
    QHash<QString, QString> m_heads;
    QSet<QString> m_ids;
    QString m_current;

    // Has to be read before the commit is appended, so that seq equals the commit's index in the
    // list.
    int nextSeq() const { return int(diagram.commits.size()); }

    // An empty list makes the new commit a root without parents.
    QStringList currentHead() const
    {
        const auto head = m_heads.constFind(m_current);
        return head == m_heads.cend() ? QStringList() : QStringList {*head};
    }

    void commit(const QString &rest, int number)
    {
        const QHash<QString, QString> options = gitGraphParserOptions(rest);
        const std::optional<QString> id = gitGraphParserOption(options, QLatin1String("id"));
        GitCommit commit;
        commit.seq = nextSeq();
        // The third commit of a diagram, made on develop, gets the id `2-develop`. Its label stays
        // absent, so the generated id is not drawn, yet a later cherry-pick may name it.
        commit.id = id.value_or(QStringLiteral("%1-%2").arg(commit.seq).arg(m_current));
        commit.label = id;
        commit.branch = m_current;
        commit.parents = currentHead();
        commit.type = gitGraphParserCommitType(gitGraphParserOption(options, QLatin1String("type")))
                          .value_or(GitCommitType::normal);
        commit.tag = gitGraphParserOption(options, QLatin1String("tag"));
        add(std::move(commit), number);
    }

    void branch(const QString &rest, int number)
    {
        const auto [word, optionText] = gitGraphParserSplitFirstToken(rest);
        const QString name = gitGraphParserUnquoted(word);
        // A branch statement without a name is ignored, which also keeps the empty name out of the
        // known branches.
        if (name.isEmpty())
            return;
        if (m_branchNames.contains(name))
            throw MermaidError::parse(QStringLiteral("Branch `%1` already exists").arg(name), number);
        // NaN is no order at all: it would leave the lanes without a strict order to sort by.
        const std::optional<QString> orderText
            = gitGraphParserOption(gitGraphParserOptions(optionText), QLatin1String("order"));
        // A text that yields no number counts as no order and is not an error.
        std::optional<double> order = orderText ? quorvel::floatingNumber(*orderText) : std::nullopt;
        if (order && std::isnan(*order))
            order.reset();
        // The count is taken before the new entry is added, so the first branch after main gets
        // 0.001 and the next 0.002. Any explicit order of 1 or more sorts behind such defaults
        // until a thousand branches are reached.
        diagram.branches.push_back({name, order.value_or(double(diagram.branches.size()) / 1000)});
        m_branchNames.insert(name);
        // The new branch starts at the current head, so its first commit has the fork point as
        // parent. Forking from a branch without commits leaves the new one without a head too.
        const auto head = m_heads.constFind(m_current);
        if (head != m_heads.cend())
            m_heads.insert(name, *head);
        // Creating a branch also switches to it; no checkout is needed.
        m_current = name;
    }

    void checkout(const QString &rest, int number)
    {
        const QString name = gitGraphParserUnquoted(gitGraphParserSplitFirstToken(rest).first);
        // An empty name is never registered, so a checkout without a name ends here as well.
        if (!m_branchNames.contains(name))
            throw MermaidError::parse(QStringLiteral("Cannot checkout unknown branch `%1`").arg(name), number);
        m_current = name;
    }

    void merge(const QString &rest, int number)
    {
        const auto [word, optionText] = gitGraphParserSplitFirstToken(rest);
        const QString name = gitGraphParserUnquoted(word);
        if (!m_branchNames.contains(name))
            throw MermaidError::parse(QStringLiteral("Cannot merge unknown branch `%1`").arg(name), number);
        if (name == m_current)
            throw MermaidError::parse(QStringLiteral("Cannot merge branch `%1` into itself").arg(name), number);
        const QHash<QString, QString> options = gitGraphParserOptions(optionText);
        const std::optional<QString> id = gitGraphParserOption(options, QLatin1String("id"));
        GitCommit commit;
        commit.seq = nextSeq();
        // A merge of develop as the fifth commit gets the id `4-merge-develop` unless the
        // statement gives its own.
        commit.id = id.value_or(QStringLiteral("%1-merge-%2").arg(commit.seq).arg(name));
        commit.label = id;
        commit.branch = m_current;
        commit.parents = currentHead();
        // A merged branch without commits adds no parent, but the merge commit is still made. The
        // merged branch keeps its own head; only the current branch moves on.
        const auto mergedHead = m_heads.constFind(name);
        if (mergedHead != m_heads.cend())
            commit.parents.append(*mergedHead);
        commit.type = GitCommitType::merge;
        commit.tag = gitGraphParserOption(options, QLatin1String("tag"));
        add(std::move(commit), number);
    }

    void cherryPick(const QString &rest, int number)
    {
        const QHash<QString, QString> options = gitGraphParserOptions(rest);
        const std::optional<QString> picked = gitGraphParserOption(options, QLatin1String("id"));
        // Here `id:` names the commit to copy, not the new one. Requiring a known id ensures that
        // the parent added below exists in the diagram.
        if (!picked || !m_ids.contains(*picked))
            throw MermaidError::parse(QStringLiteral("cherry-pick needs `id:` of an existing commit"), number);
        GitCommit commit;
        commit.seq = nextSeq();
        // Picking `a` as the sixth commit gives `5-cherry-a`. The sequence number lets the same
        // commit be picked more than once.
        commit.id = QStringLiteral("%1-cherry-%2").arg(commit.seq).arg(*picked);
        commit.label = picked;
        commit.branch = m_current;
        commit.parents = currentHead();
        commit.parents.append(*picked);
        commit.type = GitCommitType::cherryPick;
        commit.tag = gitGraphParserOption(options, QLatin1String("tag"));
        add(std::move(commit), number);
    }

    void add(GitCommit commit, int number)
    {
        // Checked before anything changes. A generated id can clash too: after a first commit with
        // the id `1-main`, a plain second commit on main would get the same one.
        if (m_ids.contains(commit.id))
            throw MermaidError::parse(QStringLiteral("Duplicate commit id `%1`").arg(commit.id), number);
        // Both tables take their copy of the id before the commit is moved into the list.
        m_ids.insert(commit.id);
        m_heads.insert(m_current, commit.id);
        diagram.commits.push_back(std::move(commit));
    }
};

// The direction of a header line, or nothing when the line is no gitGraph header.
std::optional<GitGraphDirection> gitGraphParserHeader(const QString &line)
{
    // Dropping one trailing colon lets `gitGraph:` and `gitGraph TB:` be read like the forms
    // without it.
    QStringList chars = quorvel::graphemes(line);
    if (!chars.isEmpty() && gitGraphParserIs(chars.last(), ':'))
        chars.removeLast();
    QStringList pieces;
    QString piece;
    for (const QString &character : std::as_const(chars)) {
        if (gitGraphParserIs(character, ' ')) {
            // Taking the piece also empties it for the next word, and the test keeps repeated
            // spaces from adding empty pieces.
            if (!piece.isEmpty())
                pieces.append(std::exchange(piece, QString()));
        } else {
            piece += character;
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    if (pieces.isEmpty() || pieces.first().toLower() != QLatin1String("gitgraph"))
        return std::nullopt;
    if (pieces.size() < 2)
        return GitGraphDirection::LR;
    // Upper-casing allows `tb`, since the conversion accepts upper case only. An unknown direction
    // falls back to left to right, and further words are ignored.
    return gitGraphDirectionFromRawValue(pieces.at(1).toUpper()).value_or(GitGraphDirection::LR);
}

} // namespace

GitGraphAST GitGraphParser::parse(const QString &source)
{
    const QStringList rawLines = quorvel::splitAtLineFeeds(source);
    qsizetype index = 0;
    QString header;
    for (; index < rawLines.size(); ++index) {
        header = quorvel::trimmed(rawLines.at(index));
        if (!header.isEmpty())
            break;
    }
    // The source has no line with text, so there is no line to report and the number is 0.
    if (index == rawLines.size())
        throw MermaidError::parse(QStringLiteral("Empty gitGraph source"), 0);
    const std::optional<GitGraphDirection> direction = gitGraphParserHeader(header);
    if (!direction)
        throw MermaidError::parse(QStringLiteral("Expected `gitGraph` header"), int(index + 1));

    GitGraphParserRun run;
    run.diagram.direction = *direction;
    bool inOptions = false;
    // Starts one past the header line; index + 1 is then the 1-based number used in errors.
    for (++index; index < rawLines.size(); ++index) {
        const QString line = quorvel::trimmed(rawLines.at(index));
        if (line.isEmpty())
            continue;
        const QString lower = line.toLower();
        // Tested before everything else, so a `commit` inside the block makes no commit. A block
        // that is not closed swallows the rest of the source.
        if (inOptions) {
            if (lower == QLatin1String("end"))
                inOptions = false;
            continue;
        }
        if (lower == QLatin1String("options")) {
            inOptions = true;
            continue;
        }
        // Compares the start of the line, because a colon may follow the keyword directly, as in
        // `accTitle: x`.
        if (lower.startsWith(QLatin1String("acctitle")) || lower.startsWith(QLatin1String("accdescr")))
            continue;
        run.statement(line, int(index + 1));
    }
    // A member of a local object is not moved on return by itself, so without the explicit move
    // the whole diagram would be copied.
    return std::move(run.diagram);
}

} // namespace mermaid
