/*
 * Checks the text that each kind of error shows, with or without a line number, and that errors
 * are equal just when their kind and line agree too.
 */
#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Printers.h"

#include <gtest/gtest.h>

using namespace mermaid;

TEST(MermaidErrorTest, DescriptionsReadAsTheCallerShowsThem)
{
    const QString message = QStringLiteral("Edge has no destination");
    // A line of 0 or below leaves the number out of the text, where 12 is shown.
    EXPECT_EQ(MermaidError::parse(message, 0).description(), QStringLiteral("Parse error: Edge has no destination"));
    EXPECT_EQ(MermaidError::parse(message, -3).description(), QStringLiteral("Parse error: Edge has no destination"));
    EXPECT_EQ(MermaidError::parse(message, 12).description(),
              QStringLiteral("Parse error (line 12): Edge has no destination"));
    EXPECT_EQ(MermaidError::unsupportedDiagramType(QString()).description(),
              QStringLiteral("Unsupported Mermaid diagram type: "));
    EXPECT_EQ(MermaidError::layout(QStringLiteral("it is too large")).description(),
              QStringLiteral("Layout error: it is too large"));
    EXPECT_STREQ(MermaidError::parse(message, 12).what(), "Parse error (line 12): Edge has no destination");

    EXPECT_EQ(MermaidError::parse(message, 3), MermaidError::parse(message, 3));
    EXPECT_NE(MermaidError::parse(message, 3), MermaidError::parse(message, 4));
    // The message is the same and the parse error has no line to show, so the kind alone must keep
    // these two unequal.
    EXPECT_NE(MermaidError::layout(message), MermaidError::parse(message, 0));
}
