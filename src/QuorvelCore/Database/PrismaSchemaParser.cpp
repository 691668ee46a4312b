#include "QuorvelCore/Database/PrismaSchemaParser.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QSet>
#include <QVarLengthArray>

#include <optional>
#include <vector>

namespace quorvel {

namespace {

// A run of characters between spaces: [begin, end) in its line's text.
struct PrismaSchemaWord {
    qsizetype begin = 0;
    qsizetype end = 0;
};

using PrismaSchemaWords = QVarLengthArray<PrismaSchemaWord, 16>;

bool prismaSchemaParserIsAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The key of a model name in the set of names: its composed form, which ASCII already is.
QString prismaSchemaParserNameKey(const QString &name)
{
    return prismaSchemaParserIsAscii(name) ? name : canonicalKey(name);
}

// One line with where its characters (grapheme clusters) begin, so that a sign is found only
// when written as whole characters. A line of ASCII only needs no walk: each unit is a
// character there.
class PrismaSchemaLine {
public:
    explicit PrismaSchemaLine(QStringView raw)
        : m_text(raw)
    {
        if (prismaSchemaParserIsAscii(raw))
            return;
        m_starts.assign(size_t(raw.size()) + 1, false);
        m_starts[0] = true;
        GraphemeWalk walk(raw);
        for (qsizetype end = walk.next(); end >= 0; end = walk.next())
            m_starts[size_t(end)] = true;
    }

    // The line as the reader takes it: cut at its first "//" (comments, documentation, and
    // also a "//" inside a quoted default) and trimmed of spaces and tabs.
    static PrismaSchemaLine prepared(QStringView raw)
    {
        PrismaSchemaLine line(raw);
        const qsizetype comment = line.find(u"//");
        const QStringView kept = trimmedBy(comment < 0 ? raw : raw.left(comment), isSpaceOrTab);
        line.m_offset = kept.data() - raw.data();
        line.m_text = kept;
        return line;
    }

    QStringView text() const { return m_text; }

    // Whether a character begins at `at` (the text's ends included).
    bool isBoundary(qsizetype at) const
    {
        return m_starts.empty() || at <= 0 || at >= m_text.size() || m_starts[size_t(m_offset + at)];
    }

    // Whether the ASCII `sign` is written at `at` as whole characters.
    bool hasAt(qsizetype at, QStringView sign) const
    {
        return at >= 0 && at + sign.size() <= m_text.size() && m_text.mid(at, sign.size()) == sign && isBoundary(at)
            && isBoundary(at + sign.size());
    }

    bool startsWith(QStringView sign) const { return hasAt(0, sign); }
    bool endsWith(QStringView sign) const { return hasAt(m_text.size() - sign.size(), sign); }

    // The first place at or after `from` where `sign` is written as whole characters, or -1.
    qsizetype find(QStringView sign, qsizetype from = 0) const
    {
        for (qsizetype at = m_text.indexOf(sign, from); at >= 0; at = m_text.indexOf(sign, at + 1)) {
            if (hasAt(at, sign))
                return at;
        }
        return -1;
    }

    // Where the character that begins at `at` ends.
    qsizetype characterEnd(qsizetype at) const
    {
        qsizetype end = at + 1;
        while (end < m_text.size() && !isBoundary(end))
            ++end;
        return end;
    }

    // The runs of characters between spaces; several spaces are one separator.
    void words(PrismaSchemaWords &words) const
    {
        words.clear();
        qsizetype begin = 0;
        for (qsizetype at = 0; at <= m_text.size(); ++at) {
            if (at < m_text.size() && !hasAt(at, u" "))
                continue;
            if (at > begin)
                words.append({begin, at});
            begin = at + 1;
        }
    }

    QStringView word(const PrismaSchemaWord &word) const { return m_text.mid(word.begin, word.end - word.begin); }

    bool wordEndsWith(const PrismaSchemaWord &word, QStringView sign) const
    {
        return word.end - sign.size() >= word.begin && hasAt(word.end - sign.size(), sign);
    }

    // A field's type word without every "?" and then every "[]": its base type.
    QString baseType(const PrismaSchemaWord &type) const
    {
        const QStringView written = word(type);
        if (!written.contains(u'?') && !written.contains(u'['))
            return written.toString();
        QString base;
        // Whether the last character kept, "?" aside, is a "[" that a "]" would pair with.
        bool afterOpening = false;
        for (qsizetype at = type.begin; at < type.end;) {
            const qsizetype end = characterEnd(at);
            if (hasAt(at, u"?")) {
                at = end;
                continue;
            }
            if (afterOpening && hasAt(at, u"]")) {
                base.chop(1);
                afterOpening = false;
            } else {
                base += m_text.mid(at, end - at);
                afterOpening = hasAt(at, u"[");
            }
            at = end;
        }
        return base;
    }

    QStringList listValues(QStringView marker) const;

private:
    QStringView m_text;
    // Where m_text begins in the line the characters were found in.
    qsizetype m_offset = 0;
    // Per unit of that line (and one past it), whether a character begins there; empty for a
    // line of ASCII only.
    std::vector<bool> m_starts;
};

char32_t prismaSchemaParserScalarAt(QStringView text, qsizetype at)
{
    const char16_t unit = text[at].unicode();
    if (QChar::isHighSurrogate(unit) && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text[at + 1].unicode());
    return unit;
}

QStringList PrismaSchemaLine::listValues(QStringView marker) const
{
    const qsizetype found = find(marker);
    if (found < 0)
        return {};
    const qsizetype opening = find(u"[", found + marker.size());
    if (opening < 0)
        return {};
    const qsizetype closing = find(u"]", opening + 1);
    if (closing < 0)
        return {};
    QStringList values;
    for (qsizetype begin = opening + 1; begin <= closing;) {
        qsizetype end = find(u",", begin);
        if (end < 0 || end > closing)
            end = closing;
        qsizetype at = begin;
        while (at < end && isSpaceOrTab(prismaSchemaParserScalarAt(m_text, at)))
            ++at;
        // The leading run of letters, digits and "_", a character judged by its first scalar.
        const qsizetype valueBegin = at;
        while (at < end) {
            const char32_t first = prismaSchemaParserScalarAt(m_text, at);
            if (first != U'_' && !QChar::isLetterOrNumber(first))
                break;
            at = characterEnd(at);
        }
        if (at > valueBegin)
            values.append(m_text.mid(valueBegin, at - valueBegin).toString());
        begin = end + 1;
    }
    return values;
}

QList<PrismaSchemaLine> prismaSchemaParserLines(const QString &text)
{
    QList<PrismaSchemaLine> lines;
    const QStringView all(text);
    qsizetype begin = 0;
    for (qsizetype at = 0; at <= all.size(); ++at) {
        if (at < all.size() && !isLineBreak(all[at].unicode()))
            continue;
        lines.append(PrismaSchemaLine::prepared(all.mid(begin, at - begin)));
        begin = at + 1;
    }
    return lines;
}

struct PrismaSchemaRelation {
    QStringList columns;
    QString target;
    bool isRequired = false;
};

// The model being read: its table, its "@@id" list and its relations.
struct PrismaSchemaModel {
    DatabaseSchema::Table table;
    QStringList keys;
    QList<PrismaSchemaRelation> relations;
};

// The first column of the name ignoring case (and composition), or -1.
qsizetype prismaSchemaParserColumnIndex(const QStringList &foldedColumns, const QString &name)
{
    return foldedColumns.indexOf(caseFolded(canonicalKey(name)));
}

DatabaseSchema::Table prismaSchemaParserClosed(PrismaSchemaModel model)
{
    QList<DatabaseSchema::Column> &columns = model.table.columns;
    if (model.keys.isEmpty() && model.relations.isEmpty())
        return std::move(model.table);
    QStringList folded;
    folded.reserve(columns.size());
    for (const DatabaseSchema::Column &column : columns)
        folded.append(caseFolded(column.name));
    for (const QString &key : std::as_const(model.keys)) {
        const qsizetype index = prismaSchemaParserColumnIndex(folded, key);
        if (index >= 0) {
            columns[index].isPrimaryKey = true;
            columns[index].isRequired = true;
        }
    }
    for (const PrismaSchemaRelation &relation : std::as_const(model.relations)) {
        const int key = relation.columns.size() > 1 ? DatabaseSchema::nextForeignKey(model.table) : 0;
        for (const QString &name : relation.columns) {
            const qsizetype index = prismaSchemaParserColumnIndex(folded, name);
            if (index < 0)
                continue;
            columns[index].references = relation.target;
            columns[index].foreignKey = key;
            if (relation.isRequired)
                columns[index].isRequired = true;
        }
    }
    return std::move(model.table);
}

// One line of an open model: a field adds a column or a relation, "@@id" sets the key.
void prismaSchemaParserReadField(
    PrismaSchemaModel &model, const PrismaSchemaLine &line, PrismaSchemaWords &words, const QSet<QString> &modelNames)
{
    if (line.startsWith(u"@@id")) {
        model.keys = line.listValues(u"@@id");
        return;
    }
    if (line.startsWith(u"@") || line.text().isEmpty())
        return;
    line.words(words);
    if (words.size() < 2)
        return;
    const PrismaSchemaWord &type = words[1];
    const bool isOptional = line.wordEndsWith(type, u"?");
    const QString base = line.baseType(type);
    if (modelNames.contains(prismaSchemaParserNameKey(base))) {
        QStringList columns = line.listValues(u"fields:");
        if (!columns.isEmpty())
            model.relations.append({std::move(columns), DatabaseSchema::clean(base), !isOptional});
        return;
    }
    if (model.table.columns.size() >= DatabaseSchema::maxColumns)
        return;
    bool isPrimaryKey = false;
    for (qsizetype i = 2; i < words.size() && !isPrimaryKey; ++i) {
        isPrimaryKey = line.word(words[i]) == u"@id" || line.hasAt(words[i].begin, u"@id(");
    }
    model.table.columns.append(
        {DatabaseSchema::clean(line.word(words[0]).toString()), DatabaseSchema::clean(line.word(type).toString()),
            isPrimaryKey, !isOptional && !line.wordEndsWith(type, u"[]"), std::nullopt});
}

} // namespace

QList<DatabaseSchema::Table> PrismaSchemaParser::tables(const QString &text, const QString &file)
{
    const QList<PrismaSchemaLine> lines = prismaSchemaParserLines(text);
    PrismaSchemaWords words;

    QSet<QString> modelNames;
    for (const PrismaSchemaLine &line : lines) {
        if (!line.startsWith(u"model "))
            continue;
        line.words(words);
        if (words.size() >= 2)
            modelNames.insert(prismaSchemaParserNameKey(line.word(words[1]).toString()));
    }

    QList<DatabaseSchema::Table> tables;
    std::optional<PrismaSchemaModel> model;
    for (const PrismaSchemaLine &line : lines) {
        if (model) {
            if (line.startsWith(u"}")) {
                tables.append(prismaSchemaParserClosed(std::move(*model)));
                model.reset();
            } else {
                prismaSchemaParserReadField(*model, line, words, modelNames);
            }
            continue;
        }
        if (tables.size() >= DatabaseSchema::maxTables || !line.endsWith(u"{"))
            continue;
        line.words(words);
        if (words.size() >= 2 && line.word(words[0]) == u"model")
            model = PrismaSchemaModel {{DatabaseSchema::clean(line.word(words[1]).toString()), {}, file}, {}, {}};
    }
    return tables;
}

QStringList PrismaSchemaParser::listValues(const QString &line, const QString &marker)
{
    return PrismaSchemaLine(line).listValues(marker);
}

} // namespace quorvel
