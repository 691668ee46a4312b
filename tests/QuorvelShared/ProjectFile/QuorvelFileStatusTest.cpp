/*
 * Checks how the project status is written into the front matter of a project file, and the
 * wording of the setup prompt. Setting a status returns the whole new text, or nothing if the
 * change cannot be made on a line of its own. The table compares exact texts and then parses each
 * result, so writer and reader must agree on which line counts. The later tests cover texts where
 * that line is hard to tell.
 */
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// An existing status value is replaced in place. Otherwise a status line goes after the quorvel
// line, or else to the top of the front matter. Text without a closed front matter gets a new
// block above it, as with "---\nstatus: x\n", where the second "---" is lacking. A status line
// below the front matter is plain text and stays.
TEST(QuorvelFileStatusTest, SettingStatusRewritesInsertsOrPrepends)
{
    struct Case {
        const char *before;
        ProjectStatus status;
        // Exact text, since the edit must keep the spelling and indentation of the key, the
        // spacing, a trailing comment and the line endings. Quotes around the old value go, and a
        // space is added after a colon that had none.
        const char *after;
    };
    const Case cases[] = {
        {"", ProjectStatus::idea, "---\nquorvel: 1\nstatus: idea\n---\n\n"},
        {"# Title\r\nText\r\n", ProjectStatus::active,
         "---\r\nquorvel: 1\r\nstatus: active\r\n---\r\n\r\n# Title\r\nText\r\n"},
        {"---\nstatus: active\n---\n", ProjectStatus::paused, "---\nstatus: paused\n---\n"},
        {"---\nStatus:active\n---\n", ProjectStatus::paused, "---\nStatus: paused\n---\n"},
        {"---\r\n  status:   active   # keep\r\n---\r\n", ProjectStatus::paused,
         "---\r\n  status:   paused   # keep\r\n---\r\n"},
        {"---\nstatus: \"shipped\"\t\n---\n", ProjectStatus::idea, "---\nstatus: idea\t\n---\n"},
        {"---\nname: A\nquorvel: 1\nversion: 1\n---\n", ProjectStatus::active,
         "---\nname: A\nquorvel: 1\nstatus: active\nversion: 1\n---\n"},
        {"---\nname: A\n---\n", ProjectStatus::active, "---\nstatus: active\nname: A\n---\n"},
        {"---\n---\n", ProjectStatus::shipped, "---\nstatus: shipped\n---\n"},
        {"---\nstatus: x\n", ProjectStatus::idea,
         "---\nquorvel: 1\nstatus: idea\n---\n\n---\nstatus: x\n"},
        {"---\nname: A\n---\nstatus: active\n", ProjectStatus::paused,
         "---\nstatus: paused\nname: A\n---\nstatus: active\n"},
        {"---\nstatus: active\n---\n", ProjectStatus::active, "---\nstatus: active\n---\n"},
        {"---\nstatus:active\n---\n", ProjectStatus::active, "---\nstatus: active\n---\n"},
    };
    for (const Case &c : cases) {
        const std::optional<QString> after = QuorvelFile::settingStatus(c.status, QString::fromUtf8(c.before));
        // Setting the status already there still returns a text, so a missing value is a failure
        // in each row.
        ASSERT_TRUE(after) << c.before;
        EXPECT_EQ(*after, QString::fromUtf8(c.after)) << c.before;
        EXPECT_EQ(QuorvelFile::parse(*after).status, c.status) << c.before;
    }
}

TEST(QuorvelFileStatusTest, TheLineTheReaderHonoursIsRewritten)
{
    // The reader keeps the last status line, so that is the one that must change.
    const QString text = u"---\nstatus: active\nname: A\nSTATUS: idea\n---\n"_qs;
    const std::optional<QString> after = QuorvelFile::settingStatus(ProjectStatus::shipped, text);
    // Only the last status line changes; the first keeps its old value, which the reader
    // overrides.
    EXPECT_EQ(after, u"---\nstatus: active\nname: A\nSTATUS: shipped\n---\n");
}

TEST(QuorvelFileStatusTest, TheFrontMatterIsTheOneTheReaderFinds)
{
    // A line separator before the first "---" is a line of its own for the reader, so the
    // text has no front matter: a new block goes on top.
    const QString separated = u"\u2028---\nstatus: paused\n---\n"_qs;
    const std::optional<QString> prepended = QuorvelFile::settingStatus(ProjectStatus::active, separated);
    ASSERT_TRUE(prepended);
    // The old text must survive whole below the new block, including the lines that look like
    // front matter.
    EXPECT_TRUE(prepended->endsWith(separated));
    EXPECT_EQ(QuorvelFile::parse(*prepended).status, ProjectStatus::active);

    // A status line that a carriage return puts on the line of another key cannot be
    // rewritten alone, and a status inserted above it would be overruled by it.
    EXPECT_EQ(QuorvelFile::settingStatus(ProjectStatus::active, u"---\nname: A\rstatus: idea\n---\n"_qs),
              std::nullopt);
    // One after a blank carriage-return line is rewritten.
    EXPECT_EQ(QuorvelFile::settingStatus(ProjectStatus::active, u"---\n\rstatus: idea\n---\n"_qs),
              u"---\n\rstatus: active\n---\n");
}

// Two variants are compared, one for a shared repository and one whose files stay on this
// computer. Leaving out the argument gives the shared one.
TEST(QuorvelFileStatusTest, SetupPromptVariants)
{
    const QString shared = QuorvelFile::setupPrompt(false);
    EXPECT_EQ(QuorvelFile::setupPrompt(), shared);
    EXPECT_TRUE(shared.startsWith(
        u"Set up QUORVEL.md, the status file the Quorvel app reads for this project. Create "
        u"QUORVEL.md in the project root. Start with a front matter block between two --- lines "
        u"with these keys: quorvel: 1; name:"));
    // Quoted across the end of one sentence and the start of the next, so nothing can slip in
    // between. The local variant has its extra sentences at exactly this point.
    EXPECT_TRUE(shared.contains(
        u"Do not invent work. Then add a short section to CLAUDE.md (create it if it is missing) "
        u"that tells Claude to keep QUORVEL.md up to date: move a task to Now when starting it, "
        u"check it off and move it to Done when finished, add it to Blocked when stuck, and "
        u"update version when a release ships."));
    EXPECT_TRUE(shared.endsWith(u"when a release ships."));

    const QString local = QuorvelFile::setupPrompt(true);
    // Here the section goes to CLAUDE.local.md instead, and CLAUDE.md is named as a file to leave
    // alone.
    EXPECT_TRUE(local.contains(
        u"Do not invent work. This repository belongs to someone else, such as a client, so these "
        u"files stay only on this computer: Git already ignores QUORVEL.md and CLAUDE.local.md "
        u"here. Do not change CLAUDE.md, .gitignore, or any other file in the repository. Then add "
        u"a short section to CLAUDE.local.md (create it"));
    EXPECT_FALSE(local.contains(u"Mac"));

    // Both variants stay on one line without single quotes, so they can be put between single
    // quotes. The check for double spaces catches string pieces joined with a space on each side.
    for (const QString &prompt : {shared, local}) {
        EXPECT_FALSE(prompt.contains(u'\''));
        EXPECT_FALSE(prompt.contains(u'\n'));
        EXPECT_FALSE(prompt.contains(u"  "));
    }
}

} // namespace
