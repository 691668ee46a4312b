#pragma once

#include "QuorvelCore/Database/DatabaseSchema.h"

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

// Reads the tables of SQL data-definition text (schema dumps and migration files in the
// identifier quoting of the common dialects): the text is cut into tokens and statements,
// and the CREATE, ALTER and DROP TABLE statements among them build a list of tables with
// their columns, primary keys, not-null columns and foreign keys. Everything else is passed
// over; nothing here fails or reports anything, and unterminated comments, strings, quoted
// identifiers and unbalanced parentheses run to the end of the text or statement.
//
// Counting and scanning is by user-perceived character (grapheme cluster); a character's
// class (letter, digit, white space) is that of its first scalar. Keywords are compared
// ignoring letter case, and only against unquoted words.
//
// One reader takes the statements of several files in order, so that a table created in
// one migration and altered in a later one ends up altered. It holds at most
// DatabaseSchema::maxTables tables of at most DatabaseSchema::maxColumns columns.
class SQLSchemaParser {
public:
    struct Token {
        enum class Kind {
            // Letters, digits, "_" and "$", started by a letter, digit or "_"; as written.
            word,
            // An identifier in double quotes, backticks or square brackets: its content,
            // cleaned up as every stored name is.
            quoted,
            // Any other character that is not white space, one character.
            symbol,
            // A literal in single quotes or a dollar-quoted body; its text is empty.
            string,
        };

        Kind kind = Kind::symbol;
        QString text;
        // The line of the text it starts on, from 1; not part of the token's value.
        int line = 0;

        // A word or a quoted identifier: something that can name a table or column.
        bool isName() const { return kind == Kind::word || kind == Kind::quoted; }
        bool isSymbol(char16_t c) const { return kind == Kind::symbol && text.size() == 1 && text[0] == c; }
        // An unquoted word equal to the keyword ignoring case.
        bool isKeyword(QLatin1String keyword) const;

        friend bool operator==(const Token &a, const Token &b) { return a.kind == b.kind && a.text == b.text; }
    };

    // A mistake in a file's text that the reader worked around: the line it starts on (from
    // 1) and what is wrong, as a sentence without its full stop.
    struct Mistake {
        int line = 0;
        QString message;

        friend bool operator==(const Mistake &, const Mistake &) = default;
    };

    // The tokens between two semicolons; never empty.
    using Statement = QList<Token>;

    // The statements of a file's text, in order. Comments are dropped; a ";" inside a
    // comment, string, quoted identifier or dollar-quoted body ends nothing.
    // A comment, string or quoted identifier left open runs to the end of the text; the first
    // of them is `mistake`, when given.
    static QList<Statement> statements(const QString &text, std::optional<Mistake> *mistake = nullptr);

    // The parts between the commas outside any parentheses; empty parts dropped.
    static QList<QList<Token>> split(const QList<Token> &tokens);

    // Tokens written back as compact text, as a column type is shown: "varchar ( 255 )"
    // gives "varchar(255)", "numeric(10,2)" gives "numeric(10, 2)", a string gives "''".
    static QString text(const QList<Token> &tokens);

    // A forward-only position in one statement's tokens.
    class Reader {
    public:
        explicit Reader(QList<Token> tokens, qsizetype position = 0);

        bool atEnd() const { return m_position >= m_tokens.size(); }
        qsizetype position() const { return m_position; }
        // The token `ahead` places after the current one, or none past the end.
        const Token *token(qsizetype ahead = 0) const;
        void advance(qsizetype count = 1);

        // Whether the current token is the keyword; the position does not move.
        bool peek(QLatin1String keyword) const;
        // Whether the next tokens are these keywords in order; moves past them when they are.
        bool skip(std::initializer_list<QLatin1String> keywords);

        // Takes the current token, whatever it is, then "." and name pairs after it: the
        // parts joined with "." and cleaned up, a first part "public", "dbo" or "main"
        // dropped when more follow. None when the current token is no name.
        std::optional<QString> qualifiedName();
        // After a "(": the tokens up to its matching ")", moving past it; all the rest when
        // it is missing. Without `afterOpening`, a "(" at the position is passed first.
        QList<Token> untilClosingParenthesis(bool afterOpening);
        // "(a, b DESC, …)": the text of each part's first token when it is a name, moving
        // past the ")". Empty, without moving, when no "(" is at the position.
        QStringList nameList();
        // The tokens from the position to the end.
        QList<Token> rest() const;

    private:
        QList<Token> m_tokens;
        qsizetype m_position = 0;
    };

    // Applies one statement of the file `file` (its path relative to the scanned folder):
    // CREATE TABLE adds or replaces a table, ALTER TABLE changes one, DROP TABLE removes
    // tables; any other statement changes nothing. A statement ends where a CREATE, ALTER or
    // DROP TABLE begins, whether or not a ";" came first: what follows is applied as a
    // statement of its own. Returns the first mistake met: a table whose body is not closed,
    // a CREATE TABLE without a name.
    std::optional<Mistake> apply(const Statement &statement, const QString &file);

    // Adds one comma-separated element of a table body (a column, or a primary or foreign
    // key over the columns defined before it) to the table.
    static void addElement(const QList<Token> &element, DatabaseSchema::Table &table);

    // One comma-separated action of ALTER TABLE: ADD, DROP and RENAME of columns, keys and
    // the table's name; any other action changes nothing.
    static void alter(DatabaseSchema::Table &table, const QList<Token> &action);

    // The position of the first table of this name ignoring case.
    std::optional<qsizetype> index(const QString &of) const;

    // In the order they were created (a redefinition moves a table to the end).
    const QList<DatabaseSchema::Table> &tables() const { return m_tables; }

private:
    std::optional<Mistake> applyOne(const Statement &statement, const QString &file);
    std::optional<Mistake> create(Reader &reader, const QString &file);
    void alterTable(Reader &reader);
    void drop(Reader &reader);

    QList<DatabaseSchema::Table> m_tables;
    // Each table's name as compared ignoring case, in the same order.
    QStringList m_foldedNames;
};

} // namespace quorvel
