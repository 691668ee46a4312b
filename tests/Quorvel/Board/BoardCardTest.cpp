// A Board card's identity and the names the Board gives sections.
#include "Quorvel/Board/BoardCard.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace Qt::StringLiterals;
using Section = QuorvelFile::Section;

namespace {

TEST(BoardCard, IdentityNamesProjectSectionAndLine)
{
    Project project;
    project.id = QUuid::fromString(u"{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"_s);
    BoardCard card {
        project, Section::blocked, QuorvelFile::Item {u"Wait | for review"_s, true, false, 12}, NamedColor::teal};
    EXPECT_EQ(card.id(), u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F|blocked|12"_s);
    // The same task on another line is another card.
    card.item.line = 3;
    EXPECT_EQ(card.id(), u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F|blocked|3"_s);
}

TEST(BoardCard, SectionsInTheBoardsOrderWithTheirTitles)
{
    QStringList titles;
    for (const Section section : BoardCard::sections)
        titles.append(BoardCard::sectionTitle(section));
    EXPECT_EQ(titles, (QStringList {u"Next"_s, u"Now"_s, u"Blocked"_s, u"Done"_s}));
}

} // namespace
