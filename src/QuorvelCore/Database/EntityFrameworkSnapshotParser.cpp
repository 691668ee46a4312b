#include "QuorvelCore/Database/EntityFrameworkSnapshotParser.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quorvel {

namespace {

// What the statements of one entity type say, over all of its blocks.
struct EfSnapshotForeignKey {
    std::optional<QString> dependent;
    QString target;
    QStringList columns;
    bool isRequired = false;
};

struct EfSnapshotEntity {
    // In statement order; a property declared again leaves an empty slot and moves last.
    QList<std::optional<DatabaseSchema::Column>> columns;
    // Where each live column's slot is, by its name.
    QHash<QString, qsizetype> columnSlots;
    std::optional<QString> table;
    std::optional<QString> base;
    QList<EfSnapshotForeignKey> foreignKeys;
};

// The property types that are required without an IsRequired() call.
bool efSnapshotIsValueType(QStringView type)
{
    static const QStringList valueTypes {QStringLiteral("int"), QStringLiteral("long"), QStringLiteral("short"),
        QStringLiteral("byte"), QStringLiteral("bool"), QStringLiteral("decimal"), QStringLiteral("double"),
        QStringLiteral("float"), QStringLiteral("char"), QStringLiteral("Guid"), QStringLiteral("DateTime"),
        QStringLiteral("DateTimeOffset"), QStringLiteral("DateOnly"), QStringLiteral("TimeOnly"),
        QStringLiteral("TimeSpan"), QStringLiteral("uint"), QStringLiteral("ulong"), QStringLiteral("ushort"),
        QStringLiteral("sbyte")};
    return valueTypes.contains(type);
}

// Whether a grapheme boundary lies at `i`, for an `i` beside an ASCII character. Two ASCII
// characters always split, except CR LF. Beside an ASCII character only the pairwise rules
// can join (a prepended mark before it, a combining or spacing mark or joiner after it), so
// the code points on either side decide.
bool efSnapshotBoundaryAt(QStringView text, qsizetype i)
{
    if (i <= 0 || i >= text.size())
        return true;
    const char16_t before = text[i - 1].unicode();
    const char16_t after = text[i].unicode();
    if (before < 0x80 && after < 0x80)
        return before != u'\r' || after != u'\n';
    qsizetype start = i - 1;
    if (QChar::isLowSurrogate(before) && start > 0 && text[start - 1].isHighSurrogate())
        --start;
    qsizetype end = i + 1;
    if (QChar::isHighSurrogate(after) && end < text.size() && text[end].isLowSurrogate())
        ++end;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data() + start, end - start);
    finder.setPosition(i - start);
    return finder.isAtBoundary();
}

// Whether the ASCII text `word` stands at `i` as whole characters.
bool efSnapshotMatchesAt(QStringView text, qsizetype i, QStringView word)
{
    return i >= 0 && i + word.size() <= text.size() && text.sliced(i, word.size()) == word
        && efSnapshotBoundaryAt(text, i) && efSnapshotBoundaryAt(text, i + word.size());
}

// The first position from `from` where the ASCII text `word` stands as whole characters, or -1.
qsizetype efSnapshotFind(QStringView text, qsizetype from, QStringView word)
{
    for (qsizetype i = text.indexOf(word, from); i >= 0; i = text.indexOf(word, i + 1)) {
        if (efSnapshotBoundaryAt(text, i) && efSnapshotBoundaryAt(text, i + word.size()))
            return i;
    }
    return -1;
}

bool efSnapshotIsCharacter(QStringView text, qsizetype i, char16_t c)
{
    return text[i].unicode() == c && efSnapshotBoundaryAt(text, i) && efSnapshotBoundaryAt(text, i + 1);
}

// Walks the literal whose opening quote is at `at` and returns the position after its closing
// quote, or the text's end. Collects the content, escapes resolved, when asked to.
qsizetype efSnapshotLiteralEnd(QStringView text, qsizetype at, QString *content)
{
    qsizetype i = at + 1;
    while (i < text.size()) {
        // The run up to the next quote or backslash is content as it stands.
        qsizetype next = i;
        while (next < text.size() && text[next] != u'"' && text[next] != u'\\')
            ++next;
        if (content)
            content->append(text.sliced(i, next - i));
        i = next;
        if (i == text.size())
            break;
        const char16_t c = text[i].unicode();
        if (c == u'"' && efSnapshotIsCharacter(text, i, c))
            return i + 1;
        if (c == u'"' || i + 1 == text.size() || !efSnapshotIsCharacter(text, i, c)) {
            // A quote or backslash joined with a mark, or a backslash that ends the text.
            if (content)
                content->append(text[i]);
            ++i;
            continue;
        }
        // The escaped character alone; marks that extend it are copied as the run goes on.
        const bool pair = text[i + 1].isHighSurrogate() && i + 2 < text.size() && text[i + 2].isLowSurrogate();
        if (content)
            content->append(text.sliced(i + 1, pair ? 2 : 1));
        i += pair ? 3 : 2;
    }
    return text.size();
}

void efSnapshotAddColumn(EfSnapshotEntity &entity, DatabaseSchema::Column column)
{
    const auto slot = entity.columnSlots.constFind(column.name);
    if (slot != entity.columnSlots.cend())
        entity.columns[*slot].reset();
    entity.columnSlots.insert(column.name, entity.columns.size());
    entity.columns.append(std::move(column));
}

// One entity block's body into the entity of its name.
void efSnapshotRead(QStringView body, EfSnapshotEntity &entity)
{
    static constexpr QStringView property = u"b.Property<";
    static constexpr QStringView key = u"b.HasKey(";
    static constexpr QStringView toTable = u"b.ToTable(";
    static constexpr QStringView baseType = u"b.HasBaseType(";
    static constexpr QStringView hasOne = u"b.HasOne(";
    static constexpr QStringView isRequired = u".IsRequired()";

    for (const QString &whole : EntityFrameworkSnapshotParser::statements(body)) {
        const QStringView statement = trimmedBy(QStringView(whole), isTrimSpaceOrLineBreak);
        if (efSnapshotMatchesAt(statement, 0, property)) {
            const qsizetype close = efSnapshotFind(statement, property.size(), u">");
            if (close < 0)
                continue;
            const QStringList literals = EntityFrameworkSnapshotParser::stringLiterals(statement);
            if (literals.isEmpty())
                continue;
            const QStringView type = statement.sliced(property.size(), close - property.size());
            const QStringList names = EntityFrameworkSnapshotParser::call(u"HasColumnName", statement);
            const QStringList columnTypes = EntityFrameworkSnapshotParser::call(u"HasColumnType", statement);
            DatabaseSchema::Column column;
            column.name = names.isEmpty() ? literals.front() : names.front();
            column.type = columnTypes.isEmpty() ? DatabaseSchema::clean(type.toString()) : columnTypes.front();
            column.isRequired = efSnapshotIsValueType(type) || efSnapshotFind(statement, 0, isRequired) >= 0;
            efSnapshotAddColumn(entity, std::move(column));
        } else if (efSnapshotMatchesAt(statement, 0, key)) {
            for (const QString &name : EntityFrameworkSnapshotParser::stringLiterals(statement)) {
                const auto slot = entity.columnSlots.constFind(name);
                if (slot == entity.columnSlots.cend())
                    continue;
                DatabaseSchema::Column &column = *entity.columns[*slot];
                column.isPrimaryKey = true;
                column.isRequired = true;
            }
        } else if (efSnapshotMatchesAt(statement, 0, toTable)) {
            const QStringList literals = EntityFrameworkSnapshotParser::stringLiterals(statement);
            if (!literals.isEmpty())
                entity.table = literals.front();
        } else if (efSnapshotMatchesAt(statement, 0, baseType)) {
            const QStringList literals = EntityFrameworkSnapshotParser::stringLiterals(statement);
            if (!literals.isEmpty())
                entity.base = literals.front();
        } else if (efSnapshotMatchesAt(statement, 0, hasOne)) {
            const QStringList literals = EntityFrameworkSnapshotParser::stringLiterals(statement);
            if (literals.isEmpty())
                continue;
            EfSnapshotForeignKey foreignKey;
            foreignKey.target = literals.front();
            foreignKey.columns = EntityFrameworkSnapshotParser::call(u"HasForeignKey", statement);
            // HasForeignKey("Shop.Profile", "UserId"): the first names the dependent entity.
            if (foreignKey.columns.size() >= 2 && efSnapshotFind(foreignKey.columns.front(), 0, u".") >= 0)
                foreignKey.dependent = foreignKey.columns.takeFirst();
            if (foreignKey.columns.isEmpty())
                continue;
            foreignKey.isRequired = efSnapshotFind(statement, 0, isRequired) >= 0;
            entity.foreignKeys.append(std::move(foreignKey));
        }
    }
}

// The text after the last "." of an entity's full name; the whole name when it has none.
QString efSnapshotLastPart(const QString &name)
{
    const QStringView view(name);
    for (qsizetype i = view.lastIndexOf(u'.'); i >= 0; i = i > 0 ? view.lastIndexOf(u'.', i - 1) : -1) {
        if (efSnapshotIsCharacter(view, i, u'.'))
            return name.sliced(i + 1);
    }
    return name;
}

// Maps entities to the tables they are stored in, making the tables as they are needed.
class EfSnapshotTables {
public:
    EfSnapshotTables(const QHash<QString, EfSnapshotEntity> &entities, const QString &file)
        : m_entities(entities)
        , m_file(file)
    {
    }

    QList<DatabaseSchema::Table> &tables() { return m_tables; }

    // The entity at the end of the base-type links, at most 20 of them; a name that is no
    // entity is its own root.
    QString root(const QString &entity) const
    {
        QString current = entity;
        for (int links = 0; links < 20; ++links) {
            const auto found = m_entities.constFind(current);
            if (found == m_entities.cend() || !found->base)
                break;
            current = *found->base;
        }
        return current;
    }

    // The root's table name, else the last part of the root's name: an entity with a base
    // type lands in its root's table even when it names a table of its own.
    QString tableName(const QString &entity) const
    {
        const QString rootName = root(entity);
        const auto found = m_entities.constFind(rootName);
        if (found != m_entities.cend() && found->table)
            return DatabaseSchema::clean(*found->table);
        return DatabaseSchema::clean(efSnapshotLastPart(rootName));
    }

    // The index of the entity's table, made when new while there is room.
    std::optional<qsizetype> tableIndex(const QString &entity)
    {
        const QString name = tableName(entity);
        const auto found = m_indexes.constFind(name);
        if (found != m_indexes.cend())
            return *found;
        if (m_tables.size() >= DatabaseSchema::maxTables)
            return std::nullopt;
        m_indexes.insert(name, m_tables.size());
        m_tables.append(DatabaseSchema::Table {name, {}, m_file});
        return m_tables.size() - 1;
    }

private:
    const QHash<QString, EfSnapshotEntity> &m_entities;
    QString m_file;
    QList<DatabaseSchema::Table> m_tables;
    QHash<QString, qsizetype> m_indexes;
};

void efSnapshotAddColumns(DatabaseSchema::Table &table, const EfSnapshotEntity &entity)
{
    for (const std::optional<DatabaseSchema::Column> &column : entity.columns) {
        if (table.columns.size() >= DatabaseSchema::maxColumns)
            return;
        if (!column)
            continue;
        const bool present = std::any_of(table.columns.cbegin(), table.columns.cend(),
            [&](const DatabaseSchema::Column &other) { return other.name == column->name; });
        if (!present)
            table.columns.append(*column);
    }
}

} // namespace

QList<DatabaseSchema::Table> EntityFrameworkSnapshotParser::tables(const QString &text, const QString &file)
{
    static constexpr QStringView marker = u"modelBuilder.Entity(\"";
    const QStringView view(text);
    QHash<QString, EfSnapshotEntity> entities;
    QStringList order;
    for (qsizetype from = 0;;) {
        const qsizetype at = efSnapshotFind(view, from, marker);
        if (at < 0 || at + marker.size() >= view.size())
            break;
        const StringRead name = readString(view, at + marker.size() - 1);
        const qsizetype open = name.end < view.size() ? efSnapshotFind(view, name.end, u"{") : -1;
        if (open < 0)
            break;
        const qsizetype close = matchingBrace(view, open);
        auto entity = entities.find(*name.literal);
        if (entity == entities.end()) {
            order.append(*name.literal);
            entity = entities.insert(*name.literal, {});
        }
        efSnapshotRead(view.sliced(open + 1, close - open - 1), *entity);
        from = close + 1;
    }

    EfSnapshotTables mapping(entities, file);
    for (const QString &name : order) {
        if (const std::optional<qsizetype> index = mapping.tableIndex(name))
            efSnapshotAddColumns(mapping.tables()[*index], *entities.constFind(name));
    }

    // Column names folded once per table, for the foreign keys' case-insensitive look-up.
    QHash<qsizetype, QStringList> foldedNames;
    for (const QString &name : order) {
        for (const EfSnapshotForeignKey &foreignKey : entities.constFind(name)->foreignKeys) {
            const QString &owner = foreignKey.dependent ? *foreignKey.dependent : name;
            const QString &referenced
                = foreignKey.dependent && *foreignKey.dependent != name ? name : foreignKey.target;
            const std::optional<qsizetype> index = mapping.tableIndex(owner);
            if (!index)
                continue;
            const QString target = mapping.tableName(referenced);
            DatabaseSchema::Table &table = mapping.tables()[*index];
            auto folded = foldedNames.find(*index);
            if (folded == foldedNames.end()) {
                QStringList names;
                for (const DatabaseSchema::Column &column : table.columns)
                    names.append(caseFolded(column.name));
                folded = foldedNames.insert(*index, names);
            }
            const int key = foreignKey.columns.size() > 1 ? DatabaseSchema::nextForeignKey(table) : 0;
            for (const QString &columnName : foreignKey.columns) {
                const qsizetype found = folded->indexOf(caseFolded(columnName));
                if (found < 0)
                    continue;
                table.columns[found].references = target;
                table.columns[found].foreignKey = key;
                if (foreignKey.isRequired)
                    table.columns[found].isRequired = true;
            }
        }
    }

    QList<DatabaseSchema::Table> result;
    for (DatabaseSchema::Table &table : mapping.tables()) {
        if (!table.columns.isEmpty())
            result.append(std::move(table));
    }
    return result;
}

QStringList EntityFrameworkSnapshotParser::statements(QStringView body)
{
    QStringList result;
    qsizetype start = 0;
    int depth = 0;
    for (qsizetype i = 0; i < body.size();) {
        const char16_t c = body[i].unicode();
        const bool punctuation = c == u'"' || c == u'{' || c == u'(' || c == u'}' || c == u')' || c == u';';
        if (!punctuation || !efSnapshotIsCharacter(body, i, c)) {
            ++i;
            continue;
        }
        if (c == u'"') {
            i = efSnapshotLiteralEnd(body, i, nullptr);
            continue;
        }
        if (c == u'{' || c == u'(')
            ++depth;
        else if (c == u'}' || c == u')')
            --depth;
        else if (depth == 0) {
            result.append(body.sliced(start, i - start).toString());
            start = i + 1;
        }
        ++i;
    }
    return result;
}

QStringList EntityFrameworkSnapshotParser::stringLiterals(QStringView statement)
{
    QStringList result;
    for (qsizetype i = 0; i < statement.size();) {
        if (statement[i] == u'"' && efSnapshotIsCharacter(statement, i, u'"')) {
            const StringRead read = readString(statement, i);
            result.append(*read.literal);
            i = read.end;
        } else {
            ++i;
        }
    }
    return result;
}

QStringList EntityFrameworkSnapshotParser::call(QStringView name, QStringView statement)
{
    const QString opening = u'.' + name.toString() + u'(';
    const qsizetype at = efSnapshotFind(statement, 0, opening);
    if (at < 0)
        return {};
    QStringList result;
    for (qsizetype i = at + opening.size(); i < statement.size();) {
        const char16_t c = statement[i].unicode();
        if ((c == u')' || c == u'"') && efSnapshotIsCharacter(statement, i, c)) {
            if (c == u')')
                break;
            const StringRead read = readString(statement, i);
            result.append(*read.literal);
            i = read.end;
        } else {
            ++i;
        }
    }
    return result;
}

EntityFrameworkSnapshotParser::StringRead EntityFrameworkSnapshotParser::readString(QStringView text, qsizetype at)
{
    if (at < 0 || at >= text.size() || !efSnapshotIsCharacter(text, at, u'"'))
        return {std::nullopt, at};
    QString content;
    const qsizetype end = efSnapshotLiteralEnd(text, at, &content);
    return {DatabaseSchema::clean(content), end};
}

qsizetype EntityFrameworkSnapshotParser::matchingBrace(QStringView text, qsizetype from)
{
    int depth = 0;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < text.size();) {
        const char16_t c = text[i].unicode();
        if ((c != u'"' && c != u'{' && c != u'}') || !efSnapshotIsCharacter(text, i, c)) {
            ++i;
            continue;
        }
        if (c == u'"') {
            i = efSnapshotLiteralEnd(text, i, nullptr);
            continue;
        }
        depth += c == u'{' ? 1 : -1;
        if (depth == 0)
            return i;
        ++i;
    }
    return text.size();
}

} // namespace quorvel
