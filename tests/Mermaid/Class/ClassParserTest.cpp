#include "Mermaid/Class/ClassParser.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Printers.h"
#include "Mermaid/ThrownError.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace mermaid;

namespace {

// A parsed class diagram as one line: "LR; A=Name<<interface>>{m:+x;f:+f()} B; A>B extends/none dashed 1/* 'label'".
// A class shows its name after "=" when it differs from its id, its annotation in
// "<<...>>" and its members then methods, each prefixed "m:" or "f:", in braces; a relation shows
// its kinds, its line style, its cardinalities (start/end, "-" when absent) and its label.
QString classParserTestSummary(const ClassDiagramAST &diagram)
{
    static const char *const kinds[] = {"extends", "composition", "aggregation", "association", "none"};
    QStringList classes;
    for (const QString &id : diagram.classOrder) {
        const ClassDef &def = diagram.classes.value(id);
        QString text = id;
        if (def.name != id)
            text += QLatin1Char('=') + def.name;
        if (def.annotation)
            text += QStringLiteral("<<") + *def.annotation + QStringLiteral(">>");
        QStringList rows;
        for (const ClassMember &member : def.members)
            rows.append((member.isMethod ? QStringLiteral("f:") : QStringLiteral("m:")) + member.text);
        for (const ClassMember &method : def.methods)
            rows.append((method.isMethod ? QStringLiteral("f:") : QStringLiteral("m:")) + method.text);
        if (!rows.isEmpty())
            text += QLatin1Char('{') + rows.join(QLatin1Char(';')) + QLatin1Char('}');
        classes.append(text);
    }
    QStringList relations;
    for (const ClassRelation &relation : diagram.relations) {
        QString text = relation.id1 + QLatin1Char('>') + relation.id2 + QLatin1Char(' ')
            + QLatin1String(kinds[int(relation.startKind)]) + QLatin1Char('/')
            + QLatin1String(kinds[int(relation.endKind)])
            + (relation.lineStyle == ClassLineStyle::solid ? QStringLiteral(" solid") : QStringLiteral(" dashed"));
        if (relation.startCardinality || relation.endCardinality)
            text += QLatin1Char(' ') + relation.startCardinality.value_or(QStringLiteral("-")) + QLatin1Char('/')
                + relation.endCardinality.value_or(QStringLiteral("-"));
        if (relation.label)
            text += QStringLiteral(" '") + *relation.label + QLatin1Char('\'');
        relations.append(text);
    }
    return rawValue(diagram.direction) + QStringLiteral("; ") + classes.join(QLatin1Char(' ')) + QStringLiteral("; ")
        + relations.join(QStringLiteral(", "));
}

QString classParserTestParsed(const QString &body)
{
    const ClassDiagramAST diagram = ClassParser::parse(QStringLiteral("classDiagram\n") + body);
    // Every class in the order list has its entry, once.
    EXPECT_EQ(diagram.classes.size(), diagram.classOrder.size());
    for (const QString &id : diagram.classOrder)
        EXPECT_TRUE(diagram.classes.contains(id)) << id.toStdString();
    return classParserTestSummary(diagram);
}

std::optional<MermaidError> classParserTestError(const QString &source)
{
    return test::thrownError([&] { ClassParser::parse(source); });
}

struct ClassParserTestCase {
    const char *body;
    const char *diagram;
};

void classParserTestRun(const std::vector<ClassParserTestCase> &cases)
{
    for (const ClassParserTestCase &c : cases)
        EXPECT_EQ(classParserTestParsed(QString::fromUtf8(c.body)), QString::fromUtf8(c.diagram)) << c.body;
}

} // namespace

TEST(ClassParserTest, HeadersAndErrors)
{
    EXPECT_EQ(
        classParserTestError(QStringLiteral("")), MermaidError::parse(QStringLiteral("Empty class diagram source"), 0));
    EXPECT_EQ(classParserTestError(QStringLiteral("\n  \n\t\n")),
        MermaidError::parse(QStringLiteral("Empty class diagram source"), 0));
    EXPECT_EQ(classParserTestError(QStringLiteral("graph TD\nclassDiagram")),
        MermaidError::parse(QStringLiteral("Expected `classDiagram` header"), 1));
    EXPECT_EQ(classParserTestError(QStringLiteral("\n\n  classDiagramX\nA --> B")),
        MermaidError::parse(QStringLiteral("Expected `classDiagram` header"), 3));
    EXPECT_EQ(classParserTestError(QStringLiteral("classDiagram-v3")),
        MermaidError::parse(QStringLiteral("Expected `classDiagram` header"), 1));
    for (const char *header : {"classDiagram", "  CLASSDIAGRAM  ", "classDiagram-v2", "classDiagram-v2 whatever"}) {
        EXPECT_EQ(classParserTestError(QString::fromUtf8(header)), std::nullopt) << header;
    }
    // A direction after the header is accepted but not read.
    EXPECT_EQ(
        classParserTestSummary(ClassParser::parse(QStringLiteral("classDiagram LR\nA"))), QStringLiteral("TB; ; "));
}

TEST(ClassParserTest, DirectionAndIgnoredLines)
{
    classParserTestRun({
        {"direction LR", "LR; ; "},
        {"direction rl\ndirection TD\ndirection sideways", "RL; ; "},
        {"DIRECTION bt", "BT; ; "},
        {"note for A \"hi\"\nnote\"x\"\nnote\nNote : x", "TB; ; "},
        {"style A fill:#f00\nclassDef x fill:#f00\ncssClass \"A\" x\nclick A href \"u\"\nlink A \"u\"\ncallback A "
         "\"f\"",
            "TB; ; "},
        {"}\nA -. B\nA\njust words", "TB; ; "},
        // A namespace body is read as top-level lines.
        {"namespace N {\nclass A\nB <|-- C\n}", "TB; A B C; B>C extends/none solid"},
        // "notes : x" is no note line but a member statement.
        {"notes : x", "TB; notes{m:x}; "},
    });
}

TEST(ClassParserTest, Declarations)
{
    classParserTestRun({
        {"class A\nclass B\nclass A", "TB; A B; "},
        {"class", "TB; ; "},
        {"class A, B,, C", "TB; A B C; "},
        {"class A[x, y]", "TB; A=x, y; "},
        {"class A[\"B\"]\nclass A[\"C\"]", "TB; A=B; "},
        {"class A[\"\"]", "TB; A=; "},
        {"class A[ label ]:::css", "TB; A=label; "},
        {"class A~T~[Label]", "TB; A=Label; "},
        {"class A:::css", "TB; A; "},
        {"class A~T~\nA~U~ <|-- B", "TB; A=A<T> B; A>B extends/none solid"},
        {"class A~List~int~~", "TB; A=A<List>; "},
        {"class A\nclass A~T~", "TB; A=A<T>; "},
        // Without a space before the brace the body opens; a brace pair on one line opens none.
        {"class A{\n+x\n}\nclass B { }", "TB; A{m:+x} B { }; "},
        {"class A {\n+List~int~ items\n+size() int\n~int count\n<<interface>>\n  <<  >>  rest\n} trailing\n+y",
            "TB; A<<>>{m:+List<int> items;m:<int count;f:+size() int}; "},
        // Relations, keywords and declarations inside a body are members; "<<" without ">>" too.
        {"class A {\nB --> C\nclass D\n<<open\n", "TB; A{m:B --> C;m:class D;m:<<open}; "},
        {"class  {\nx\n}", "TB; ; "},
        {"class A, B {\nx\n}", "TB; A, B{m:x}; "},
    });
}

TEST(ClassParserTest, AnnotationsAndMemberStatements)
{
    classParserTestRun({
        {"<<interface>> A\n<<service>> A", "TB; A<<service>>; "},
        {"<<interface>> A~T~:::css", "TB; A<<interface>>; "},
        {"<<interface>>\n<<interface A\n<<i>> :::css", "TB; ; "},
        {"A : +size()\nA: +count\nA : <<interface>>", "TB; A<<interface>>{m:+count;f:+size()}; "},
        {"A :\n : x\nA", "TB; ; "},
        {"A~T~ : x\nA~U~ : y", "TB; A=A<T>{m:x;m:y}; "},
        {"A:::css : x", "TB; A{m:x}; "},
        // The double colon never separates; the member after it keeps its own colons.
        {"A::B : x\nC : a::b : c", "TB; A::B{m:x} C{m:a::b : c}; "},
        // A member statement wins over a relation written after its colon.
        {"A : x --> y", "TB; A{m:x --> y}; "},
        {"\"A:B\" : x", "TB; \"A:B\"{m:x}; "},
    });
}

TEST(ClassParserTest, Connectors)
{
    classParserTestRun({
        {"A <|-- B", "TB; A B; A>B extends/none solid"},
        {"A --|> B", "TB; A B; A>B none/extends solid"},
        {"A *-- B\nA --* B", "TB; A B; A>B composition/none solid, A>B none/composition solid"},
        {"A o-- B\nA --o B", "TB; A B; A>B aggregation/none solid, A>B none/aggregation solid"},
        {"A <-- B\nA --> B", "TB; A B; A>B association/none solid, A>B none/association solid"},
        {"A -- B\nA .. B", "TB; A B; A>B none/none solid, A>B none/none dashed"},
        {"A ..> B\nA ..|> B\nA <|.. B",
            "TB; A B; A>B none/association dashed, A>B none/extends dashed, A>B extends/none dashed"},
        {"A <|--|> B\nA *--o B", "TB; A B; A>B extends/extends solid, A>B composition/aggregation solid"},
        {"A--B\nA----->B", "TB; A B; A>B none/none solid, A>B none/association solid"},
        // "o" is a marker only beside white space; inside a word it belongs to the class.
        {"Ao--B\nA--oB\nA\to--B",
            "TB; Ao B A oB; Ao>B none/none solid, A>oB none/none solid, A>B aggregation/none solid"},
        {"A:::css --> B:::x", "TB; A B; A>B none/association solid"},
        {"A~T~ --> B~U~", "TB; A B; A>B none/association solid"},
        {"my-class --> B", "TB; my-class B; my-class>B none/association solid"},
    });
}

TEST(ClassParserTest, CardinalitiesAndLabels)
{
    classParserTestRun({
        {"A \"1\" --> \"*\" B : label", "TB; A B; A>B none/association solid 1/* 'label'"},
        {"A \"0..1\" o-- B", "TB; A B; A>B aggregation/none solid 0..1/-"},
        {"A --> \"many\" B\nA \"1..*\" -- \"0..1\" B",
            "TB; A B; A>B none/association solid -/many, A>B none/none solid 1..*/0..1"},
        // Dots and dashes inside quotes form no line.
        {"A \"--\" B", "TB; ; "},
        // A quote that is never closed hides no connector.
        {"A \"1 --> B", "TB; A B; A>B none/association solid"},
        {"A \"0..1 .. B", "TB; A 1; A>1 none/none dashed"},
        {"A --> B :\nA --> B : \"quoted\" words",
            "TB; A B; A>B none/association solid, A>B none/association solid '\"quoted\" words'"},
        {"A \"one two\" --> \"three four\" B : x : y",
            "TB; A B; A>B none/association solid one two/three four 'x : y'"},
        {"A --> B extra words", "TB; A B; A>B none/association solid"},
        // A relation that fails any step leaves no class behind.
        {"A --> \"1\"\n--> B\nA -->\n:::css --> B\nA --> :::x", "TB; ; "},
        // A quoted piece in a class's place is the class.
        {"\"1\" --> B", "TB; \"1\" B; \"1\">B none/association solid"},
        // A colon beside the connector makes no member statement.
        {"A-->B : label", "TB; A B; A>B none/association solid 'label'"},
    });
}

TEST(ClassParserTest, CharactersAreUserPerceived)
{
    classParserTestRun({
        {"Café --> 日本 : 😀", "TB; Café 日本; Café>日本 none/association solid '😀'"},
        // A combining mark makes a character that is no marker, bracket or colon.
        {"A <\u0301-- B", "TB; A B; A>B none/none solid"},
        {"class A[\u0301x]", "TB; A[\u0301x]; "},
        {"A :\u0301 x", "TB; ; "},
        // A line break other than a line feed is kept inside the line.
        {"A : x\ry", "TB; A{m:x\ry}; "},
    });
}

TEST(ClassParserTest, RenderGenericsAlternatesBrackets)
{
    EXPECT_EQ(ClassParser::renderGenerics(QStringLiteral("List~List~int~~")), QStringLiteral("List<List>int<>"));
    EXPECT_EQ(ClassParser::renderGenerics(QStringLiteral("~int count")), QStringLiteral("<int count"));
    EXPECT_EQ(ClassParser::renderGenerics(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(ClassParserTest, LongAndHostileLinesParse)
{
    QString source = QStringLiteral("classDiagram\n");
    source += QString(20000, QLatin1Char('-'));
    source += QStringLiteral("\nA") + QString(5000, QLatin1Char('"')) + QStringLiteral(" --> B :");
    source += QStringLiteral("\nclass X {\n") + QString(5000, QLatin1Char('~'));
    const ClassDiagramAST diagram = ClassParser::parse(source);
    EXPECT_EQ(diagram.classOrder.size(), 1 + 1 + 1);
    ASSERT_EQ(diagram.classes.value(QStringLiteral("X")).members.size(), 1u);
    EXPECT_EQ(diagram.classes.value(QStringLiteral("X")).members.front().text.size(), 5000);
}
