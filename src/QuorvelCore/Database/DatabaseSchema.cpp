#include "QuorvelCore/Database/DatabaseSchema.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace quorvel {

namespace {

constexpr qsizetype databaseSchemaCleanLength = 100;
constexpr qsizetype databaseSchemaIdentifierLength = 60;
constexpr qsizetype databaseSchemaTypeLength = 40;
constexpr qsizetype databaseSchemaOverviewEntries = 80;
constexpr qsizetype databaseSchemaFocusAttributes = 40;
// More entries than this lay the overview out left to right.
constexpr qsizetype databaseSchemaTopDownEntries = 6;

// The schema's table names, found exactly (as composed text) and ignoring case, the first
// table of a name winning either way: what table(named:) answers, in constant time.
class DatabaseSchemaNameIndex {
public:
    explicit DatabaseSchemaNameIndex(const QList<DatabaseSchema::Table> &tables)
    {
        m_exact.reserve(tables.size());
        m_folded.reserve(tables.size());
        for (qsizetype i = 0; i < tables.size(); ++i) {
            // The first table of a name wins.
            const QString key = canonicalKey(tables[i].name);
            if (!m_exact.contains(key))
                m_exact.insert(key, i);
            const QString folded = caseFolded(key);
            if (!m_folded.contains(folded))
                m_folded.insert(folded, i);
        }
    }

    // The index of the table a name finds, or -1.
    qsizetype find(const QString &name) const
    {
        const QString key = canonicalKey(name);
        if (const auto exact = m_exact.constFind(key); exact != m_exact.constEnd())
            return *exact;
        if (const auto folded = m_folded.constFind(caseFolded(key)); folded != m_folded.constEnd())
            return *folded;
        return -1;
    }

private:
    QHash<QString, qsizetype> m_exact;
    QHash<QString, qsizetype> m_folded;
};

QList<DatabaseSchema::Link> databaseSchemaLinks(
    const QList<DatabaseSchema::Table> &tables, const DatabaseSchemaNameIndex &index)
{
    QList<DatabaseSchema::Link> links;
    // Equal links come from tables of one name: each name has its own small set of the links
    // written so far, which keeps the sets small and the hashing local.
    QHash<QString, QSet<DatabaseSchema::Link>> seenByTable;
    QList<DatabaseSchema::Link> tableLinks;
    // A key of several columns: the position in tableLinks of its link.
    QHash<int, qsizetype> byKey;
    for (const DatabaseSchema::Table &table : tables) {
        tableLinks.clear();
        byKey.clear();
        for (const DatabaseSchema::Column &column : table.columns) {
            if (!column.references)
                continue;
            const qsizetype found = index.find(*column.references);
            const QString &to = found >= 0 ? tables[found].name : *column.references;
            if (column.foreignKey != 0) {
                const auto key = byKey.constFind(column.foreignKey);
                if (key != byKey.constEnd() && tableLinks[*key].to == to) {
                    DatabaseSchema::Link &link = tableLinks[*key];
                    link.column += QStringLiteral(", ") + column.name;
                    link.isRequired = link.isRequired && column.isRequired;
                    continue;
                }
                byKey.insert(column.foreignKey, tableLinks.size());
            }
            tableLinks.append(DatabaseSchema::Link {table.name, column.name, to, column.isRequired});
        }
        if (tableLinks.isEmpty())
            continue;
        QSet<DatabaseSchema::Link> &seen = seenByTable[canonicalKey(table.name)];
        for (DatabaseSchema::Link &link : tableLinks) {
            if (!seen.contains(link)) {
                seen.insert(link);
                links.append(std::move(link));
            }
        }
    }
    return links;
}

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

bool isCleanLineBreak(char32_t first)
{
    return (first >= 0x0A && first <= 0x0D) || first == 0x85 || first == 0x2028 || first == 0x2029;
}

bool databaseSchemaOneLine(const QString &text)
{
    // The diagram text is cut into lines at carriage returns as well as line feeds.
    return !text.contains(u'\n') && !text.contains(u'\r');
}

// Whether the diagram reader would take a line of these characters for a relationship: a
// two-character mark, a run of two or more "-" or ".", and another mark.
bool databaseSchemaHoldsConnector(const QStringList &chars)
{
    static const QSet<QString> left {QStringLiteral("|o"), QStringLiteral("||"), QStringLiteral("}o"),
        QStringLiteral("}|")};
    static const QSet<QString> right {QStringLiteral("o|"), QStringLiteral("||"), QStringLiteral("o{"),
        QStringLiteral("|{")};
    for (qsizetype j = 0; j + 1 < chars.size();) {
        const QString &c = chars[j];
        if ((c == QLatin1String("-") || c == QLatin1String(".")) && chars[j + 1] == c) {
            qsizetype end = j + 1;
            while (end < chars.size() && chars[end] == c)
                ++end;
            if (j >= 2 && end + 1 < chars.size() && left.contains(chars[j - 2] + chars[j - 1])
                && right.contains(chars[end] + chars[end + 1]))
                return true;
            j = end;
        } else {
            ++j;
        }
    }
    return false;
}

// Whether the text, set between two `edge` characters, stays apart from them as the reader
// splits characters: no mark at its start that joins the edge before it, nothing at its end
// that joins the edge after it.
bool databaseSchemaKeepsEdges(const QString &text, QChar edge)
{
    const QStringList chars = graphemes(edge + text + edge);
    return chars.size() >= 2 && chars.first() == QString(edge) && chars.last() == QString(edge);
}

// The entity `id` as written for a name: the identifier alone where it spells the name, else
// with the name as its alias in brackets and quotes, which the reader takes whole.
QString databaseSchemaEntity(const QString &id, const QString &name)
{
    if (id == name || !databaseSchemaOneLine(name) || !databaseSchemaKeepsEdges(name, u'"'))
        return id;
    QString text = id + QStringLiteral("[\"") + name + QStringLiteral("\"]");
    return databaseSchemaHoldsConnector(graphemes(text)) ? id : text;
}

// A column's name or type as one word of an attribute line, read back as the text itself
// with its spaces as no-break spaces; none where the reader would not: an empty text, a line
// break or tab, an odd number of quotes (the reader's quoting would run on), spaces at either
// end (trimmed with the line), a first character that joins the space before it, or a start
// that reads as the end of the block or a comment.
std::optional<QString> databaseSchemaAttributeWord(const QString &text)
{
    if (text.isEmpty() || !databaseSchemaOneLine(text) || text.contains(u'\t') || text.count(u'"') % 2 != 0
        || text.startsWith(u'}') || text.startsWith(QLatin1String("%%")) || trimmed(text) != text
        || !databaseSchemaKeepsEdges(text, u' '))
        return std::nullopt;
    QString word = text;
    word.replace(u' ', QChar(0x00A0));
    return word;
}

// A link's columns as the label of its line: as they stand where the identifier spells them,
// else in quotes.
QString databaseSchemaLabel(const QString &columns)
{
    const QString id = DatabaseSchema::identifier(columns);
    if (id == columns || !databaseSchemaOneLine(columns) || !databaseSchemaKeepsEdges(columns, u'"'))
        return id;
    return u'"' + columns + u'"';
}

// The words of the diagram language that cannot stand as an entity's name.
bool isDiagramKeyword(const QString &lowered)
{
    static const QSet<QString> words {QStringLiteral("direction"), QStringLiteral("acctitle"),
        QStringLiteral("accdescr"), QStringLiteral("title"), QStringLiteral("style"), QStringLiteral("classdef"),
        QStringLiteral("class"), QStringLiteral("erdiagram")};
    return words.contains(lowered);
}

} // namespace

QString DatabaseSchema::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::sql:
        return QStringLiteral("SQL");
    case Kind::prisma:
        return QStringLiteral("Prisma");
    case Kind::entityFramework:
        return QStringLiteral("Entity Framework");
    }
    return {};
}

std::optional<DatabaseSchema::Kind> DatabaseSchema::kindFromRawValue(const QString &text)
{
    for (const Kind kind : {Kind::sql, Kind::prisma, Kind::entityFramework}) {
        if (text == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

std::optional<DatabaseSchema::Table> DatabaseSchema::table(const QString &named) const
{
    const qsizetype found = DatabaseSchemaNameIndex(tables).find(named);
    return found >= 0 ? std::optional(tables[found]) : std::nullopt;
}

QList<DatabaseSchema::Link> DatabaseSchema::links() const
{
    return databaseSchemaLinks(tables, DatabaseSchemaNameIndex(tables));
}

QStringList DatabaseSchema::neighbors(const QString &of) const
{
    return neighbors(of, links());
}

QStringList DatabaseSchema::neighbors(const QString &of, const QList<Link> &links)
{
    QStringList result;
    QSet<QString> added;
    const auto add = [&](const QString &name) {
        const QString key = canonicalKey(name);
        if (!added.contains(key)) {
            added.insert(key);
            result.append(name);
        }
    };
    for (const Link &link : links) {
        const bool fromIt = canonicallyEqual(link.from, of);
        const bool toIt = canonicallyEqual(link.to, of);
        if (fromIt && !toIt)
            add(link.to);
        else if (toIt && !fromIt)
            add(link.from);
    }
    return result;
}

QString DatabaseSchema::clean(const QString &text)
{
    // Printable ASCII within the length, without a space at either end, is clean as it stands:
    // the common case of every reader, without the walk over characters.
    if (text.size() <= databaseSchemaCleanLength && (text.isEmpty() || (text.front() != u' ' && text.back() != u' '))
        && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; }))
        return text;
    QString kept;
    kept.reserve(text.size());
    const QStringView units(text);
    GraphemeWalk walk(units);
    for (qsizetype start = 0, end = walk.next(); end >= 0; start = end, end = walk.next()) {
        const QStringView character = units.sliced(start, end - start);
        bool dropped = false;
        for (qsizetype i = 0; i < character.size() && !dropped; ++i) {
            char32_t c = character[i].unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < character.size() && character[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(character[i], character[i + 1]);
                ++i;
            }
            const QChar::Category category = QChar::category(c);
            dropped = (i == 0 && isCleanLineBreak(c)) || category == QChar::Other_Control
                || category == QChar::Other_Format;
        }
        if (!dropped)
            kept += character;
    }
    // Composed once what is dropped has gone: a mark after a dropped break joins the letter
    // before it.
    return graphemePrefix(trimmed(canonicalKey(kept)), databaseSchemaCleanLength);
}

int DatabaseSchema::nextForeignKey(const Table &table)
{
    int highest = 0;
    for (const Column &column : table.columns)
        highest = std::max(highest, column.foreignKey);
    return highest + 1;
}

QString DatabaseSchema::identifier(const QString &name)
{
    QString result;
    for (const QString &character : graphemes(name)) {
        if (result.size() == databaseSchemaIdentifierLength)
            break;
        result += character.size() == 1 && isAsciiLetterOrDigit(character[0]) ? character : QStringLiteral("_");
    }
    return result.isEmpty() ? QStringLiteral("_") : result;
}

QString DatabaseSchema::typeText(const QString &type)
{
    QString result;
    for (const QString &character : graphemes(type)) {
        if (result.size() == databaseSchemaTypeLength)
            break;
        if (character.size() != 1)
            continue;
        const QChar c = character[0];
        if (c == u' ')
            result += u'_';
        else if (isAsciiLetterOrDigit(c) || QStringView(u"_(),.").contains(c))
            result += c;
    }
    return result.isEmpty() ? QStringLiteral("any") : result;
}

QString DatabaseSchema::mermaid(const std::optional<QString> &focus) const
{
    const DatabaseSchemaNameIndex index(tables);
    const QList<Link> allLinks = databaseSchemaLinks(tables, index);
    const qsizetype focusIndex = focus ? index.find(*focus) : -1;
    const Table *focused = focusIndex >= 0 ? &tables[focusIndex] : nullptr;

    QStringList entries;
    if (focused) {
        entries.append(focused->name);
        entries += neighbors(focused->name, allLinks);
    } else {
        for (const Table &table : tables)
            entries.append(table.name);
        for (const Link &link : allLinks) {
            if (index.find(link.to) < 0)
                entries.append(link.to);
        }
        if (entries.size() > databaseSchemaOverviewEntries)
            entries.resize(databaseSchemaOverviewEntries);
    }

    // One identifier per distinct name, unique without regard to letter case.
    QHash<QString, QString> identifiers;
    QSet<QString> used;
    for (const QString &entry : std::as_const(entries)) {
        const QString key = canonicalKey(entry);
        if (identifiers.contains(key))
            continue;
        QString base = identifier(entry);
        if (isDiagramKeyword(base.toLower()))
            base += u'_';
        QString chosen = base;
        for (int n = 2; used.contains(chosen.toLower()); ++n)
            chosen = base + u'_' + QString::number(n);
        identifiers.insert(key, chosen);
        used.insert(chosen.toLower());
    }
    const auto identifierOf = [&identifiers](const QString &name) -> std::optional<QString> {
        const auto found = identifiers.constFind(canonicalKey(name));
        return found == identifiers.constEnd() ? std::nullopt : std::optional<QString>(*found);
    };

    QStringList lines {QStringLiteral("erDiagram")};
    if (!focus && entries.size() > databaseSchemaTopDownEntries)
        lines.append(QStringLiteral("    direction LR"));
    for (const QString &entry : std::as_const(entries)) {
        const QString id = *identifierOf(entry);
        if (focused && !focused->columns.isEmpty() && canonicallyEqual(entry, focused->name)) {
            lines.append(QStringLiteral("    ") + databaseSchemaEntity(id, entry) + QStringLiteral(" {"));
            const qsizetype shown = std::min<qsizetype>(focused->columns.size(), databaseSchemaFocusAttributes);
            for (qsizetype i = 0; i < shown; ++i) {
                const Column &column = focused->columns[i];
                QString line = QStringLiteral("        ")
                    + databaseSchemaAttributeWord(column.type).value_or(typeText(column.type)) + u' '
                    + databaseSchemaAttributeWord(column.name).value_or(identifier(column.name));
                QStringList keys;
                if (column.isPrimaryKey)
                    keys.append(QStringLiteral("PK"));
                if (column.references)
                    keys.append(QStringLiteral("FK"));
                if (!keys.isEmpty())
                    line += u' ' + keys.join(u',');
                lines.append(line);
            }
            lines.append(QStringLiteral("    }"));
        } else {
            lines.append(QStringLiteral("    ") + databaseSchemaEntity(id, entry));
        }
    }

    QSet<QString> written;
    for (const Link &link : allLinks) {
        const std::optional<QString> from = identifierOf(link.from);
        const std::optional<QString> to = identifierOf(link.to);
        if (!from || !to)
            continue;
        if (focus && !entries.isEmpty() && !canonicallyEqual(link.from, entries.front())
            && !canonicallyEqual(link.to, entries.front()))
            continue;
        const QString line = QStringLiteral("    ") + *to
            + (link.isRequired ? QStringLiteral(" ||") : QStringLiteral(" |o")) + QStringLiteral("--o{ ") + *from
            + QStringLiteral(" : ") + databaseSchemaLabel(link.column);
        if (!written.contains(line)) {
            written.insert(line);
            lines.append(line);
        }
    }
    return lines.join(u'\n');
}

} // namespace quorvel
