/*
 * Checks which symbol and color FileIcon gives for a file name and a link flag. A single table
 * pairs names with expected results, and a loop builds an icon per row and compares both fields.
 * Many names could match more than one rule, so the table pins down the order of the rules as well
 * as their results.
 */
#include "Quorvel/Code/FileIcon.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

TEST(FileIcon, TheFirstMatchingRuleDecides)
{
    // Left empty on purpose: rows that use it expect no named color at all, as with links, lock
    // files, licences and plain text.
    const std::optional<NamedColor> secondary;
    struct Case {
        const char *name;
        bool isLink;
        const char *symbol;
        std::optional<NamedColor> color;
    };
    // "main.swift" as a link expects the arrow while "App.swift" expects the Swift symbol, so the
    // flag alone decides there. "photo.PNG" and "index.HTML" show that the case of a suffix does
    // not matter.
    const Case cases[] = {
        // A link wins over everything its name says.
        {"main.swift", true, "arrow.turn.up.right", secondary},
        {"photo.PNG", false, "photo", NamedColor::purple},
        {"manual.pdf", false, "photo", NamedColor::purple},
        {"archive.tar.gz", false, "archivebox", NamedColor::brown},
        // Lock files and licences come before their languages (Ruby, JSON, Markdown).
        {"Podfile.lock", false, "lock.doc", secondary},
        {"Package.resolved", false, "lock.doc", secondary},
        {"LICENSE.md", false, "checkmark.seal", secondary},
        {"licences.json", false, "checkmark.seal", secondary},
        {"App.swift", false, "swift", NamedColor::orange},
        {"Makefile", false, "terminal", NamedColor::green},
        {".env", false, "terminal", NamedColor::green},
        {"tsconfig.json", false, "curlybraces", NamedColor::yellow},
        {"config.yml", false, "gearshape", NamedColor::gray},
        {"Cargo.toml", false, "gearshape", NamedColor::gray},
        {"index.HTML", false, "chevron.left.forwardslash.chevron.right", NamedColor::teal},
        {"style.scss", false, "paintbrush", NamedColor::pink},
        {"README.md", false, "doc.richtext", NamedColor::blue},
        {"schema.sql", false, "cylinder", NamedColor::indigo},
        {"notes.txt", false, "doc.plaintext", secondary},
        {"NOTES.TXT", false, "doc.plaintext", secondary},
        {"README", false, "doc", secondary},
        {"data.csv", false, "doc", secondary},
        {"main.c", false, "doc.text", NamedColor::cyan},
        {"server.py", false, "doc.text", NamedColor::cyan},
        {"Gemfile", false, "doc.text", NamedColor::cyan},
    };
    for (const Case &c : cases) {
        // Neither comparison below names its row, so the trace is what ties a failure to a file
        // name.
        SCOPED_TRACE(c.name);
        const FileIcon icon(QString::fromUtf8(c.name), c.isLink);
        EXPECT_EQ(icon.symbol, c.symbol);
        EXPECT_EQ(icon.color, c.color);
    }
}

} // namespace
