/*
 * Builds small schemas in memory, constructs a TableDetail for one of their tables and checks what
 * its child widgets show, finding them by object name or by grid cell. The helpers turn a cell or
 * the linked row into short strings, so that a test can compare them as text: brackets mark a
 * button. In the grid, row 0 holds the headings and row 1 the divider, so column n of a table,
 * counted from 0, sits in row n + 2. Clicks are checked through the select signal, which the tests
 * collect into a list. Each test builds its own schema and widget, so they share no state.
 */
#include "Quorvel/Database/TableDetail.h"

#include "Quorvel/Diagrams/MermaidPicture.h"
#include "Quorvel/Style/Style.h"

#include "support/OneAdvance.h"
#include "support/QStringPrinter.h"
#include "support/WidgetParts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

using Column = DatabaseSchema::Column;
using Table = DatabaseSchema::Table;

Column tableDetailColumn(
    const QString &name, const QString &type, bool key, bool required, std::optional<QString> references = std::nullopt)
{
    return Column {name, type, key, required, std::move(references)};
}

// users; posts pointing to "Users" (another letter case) and to "accounts", which no table
// defines; tags with no links at all.
DatabaseSchema tableDetailBlogSchema()
{
    DatabaseSchema schema;
    schema.name = QStringLiteral("db/schema.sql");
    schema.tables = {
        Table {QStringLiteral("users"),
            {tableDetailColumn("id", "bigint", true, true), tableDetailColumn("email", "", false, false)},
            QStringLiteral("db/schema.sql")},
        Table {QStringLiteral("posts"),
            {tableDetailColumn("id", "int", true, true),
                tableDetailColumn("author_id", "int", false, true, QStringLiteral("Users")),
                tableDetailColumn("account_id", "int", false, false, QStringLiteral("accounts"))},
            QStringLiteral("db/posts.sql")},
        Table {QStringLiteral("tags"), {}, QStringLiteral("db/tags.sql")},
    };
    return schema;
}

// The widget in the grid at a row and column; null when the cell is empty.
QWidget *tableDetailCell(const TableDetail &detail, int row, int column)
{
    // The lookup goes through the grid's own positions rather than the order of children, so a
    // test names the same row and column a user would see. The row includes the two rows above the
    // first table column.
    auto *card = test::widgetPart<QWidget>(detail, "tableDetailColumns");
    auto *grid = qobject_cast<QGridLayout *>(card->layout());
    QLayoutItem *item = grid->itemAtPosition(row, column);
    return item ? item->widget() : nullptr;
}

// Gives the text of a label as it is, puts button text in brackets and joins the labels inside a
// composite cell with spaces. A name label followed by the key icon therefore reads "id key".
QString tableDetailCellText(const TableDetail &detail, int row, int column)
{
    QWidget *cell = tableDetailCell(detail, row, column);
    if (auto *label = qobject_cast<QLabel *>(cell))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(cell))
        return QStringLiteral("[") + button->text() + QStringLiteral("]");
    if (cell) {
        QStringList texts;
        // Icon and text are both QLabels here, and only the icon has a pixmap. The word "key"
        // stands for it because its text would say nothing.
        for (auto *label : cell->findChildren<QLabel *>())
            texts << (label->pixmap().isNull() ? label->text() : QStringLiteral("key"));
        return texts.join(' ');
    }
    // Reached only when the cell holds no widget, which is how a column without a target looks in
    // the last grid column.
    return QString();
}

// The reference colour comes from the parent's palette, because the widget's own palette already
// carries the changed WindowText. The widget must have a parent.
bool tableDetailIsSecondary(const QWidget *widget)
{
    return widget->palette().color(QPalette::WindowText) == secondaryTextColor(widget->parentWidget()->palette());
}

// Reads the linked row from left to right: a defined table gives "[name]", an undefined one "name
// (tooltip)". A detail without that row gives an empty list, and layout items that are neither
// kind, such as spacers, are skipped.
QStringList tableDetailLinkedNames(const TableDetail &detail)
{
    QStringList names;
    auto *row = test::widgetPart<QWidget>(detail, "tableDetailLinkedNames");
    for (int index = 0; row && index < row->layout()->count(); ++index) {
        QWidget *part = row->layout()->itemAt(index)->widget();
        if (auto *button = qobject_cast<QPushButton *>(part))
            names << QStringLiteral("[") + button->text() + QStringLiteral("]");
        else if (auto *label = qobject_cast<QLabel *>(part))
            names << label->text() + QStringLiteral(" (") + label->toolTip() + QStringLiteral(")");
    }
    return names;
}

} // namespace

// Covers the title, the grid, the key icon and the fonts of "users", which has one key column and
// one optional column.
TEST(TableDetail, ShowsEachColumnWithItsKeyTypeRequirementAndTarget)
{
    const DatabaseSchema schema = tableDetailBlogSchema();
    TableDetail users(schema, schema.tables[0], true);
    EXPECT_EQ(test::widgetPart<QLabel>(users, "tableDetailName")->text(), "users");
    EXPECT_EQ(test::widgetPart<QLabel>(users, "tableDetailFile")->text(), "db/schema.sql");
    EXPECT_EQ(test::widgetPart<QLabel>(users, "tableDetailName")->font().weight(), QFont::DemiBold);

    const QStringList expected[] = {
        {"Column", "Type", "Required", "Points to"},
        {"id key", "bigint", "Yes", ""},
        {"email", "—", "No", ""},
    };
    // Skips the divider in grid row 1: expected row 0 is compared with grid row 0, expected row 1
    // with grid row 2 and expected row 2 with grid row 3.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(tableDetailCellText(users, row == 0 ? 0 : row + 1, column), expected[row][column])
                << row << "," << column;

    const auto keys = users.findChildren<QLabel *>(QStringLiteral("tableDetailKey"));
    // Must stop the test on failure, since keys[0] is read right after it.
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0]->toolTip(), "Primary key");
    EXPECT_EQ(keys[0]->accessibleName(), "Primary key");
    const QImage key = keys[0]->pixmap().toImage();
    const QColor orange = namedColor(NamedColor::orange, users.palette());
    bool orangeInk = false;
    // Looks for one nearly opaque pixel close to the theme's orange and stops at the first. The
    // alpha limit leaves out soft edge pixels, and the tolerance of 23 per channel allows for
    // small rendering differences.
    for (int y = 0; y < key.height() && !orangeInk; ++y)
        for (int x = 0; x < key.width() && !orangeInk; ++x) {
            const QColor ink = key.pixelColor(x, y);
            orangeInk = ink.alpha() >= 250 && qAbs(ink.red() - orange.red()) < 24
                && qAbs(ink.green() - orange.green()) < 24 && qAbs(ink.blue() - orange.blue()) < 24;
        }
    EXPECT_TRUE(orangeInk);

    // Rows 2 and 3 are "id" and "email". The key column's name is heavier than the ordinary one,
    // and "No" is toned down while "Yes" is not.
    auto *idName = tableDetailCell(users, 2, 0)->findChild<QLabel *>();
    auto *emailName = tableDetailCell(users, 3, 0)->findChild<QLabel *>();
    EXPECT_EQ(idName->font().weight(), QFont::DemiBold);
    EXPECT_EQ(emailName->font().weight(), QFont::Normal);
    EXPECT_TRUE(tableDetailIsSecondary(tableDetailCell(users, 3, 2)));
    EXPECT_FALSE(tableDetailIsSecondary(tableDetailCell(users, 2, 2)));
    EXPECT_TRUE(test::glyphsShareOneAdvance(qobject_cast<QLabel *>(tableDetailCell(users, 3, 1))->font()));
    EXPECT_TRUE(qobject_cast<QLabel *>(tableDetailCell(users, 2, 0)->findChild<QLabel *>())->textInteractionFlags()
        & Qt::TextSelectableByMouse);
}

// The palette is replaced after construction, so colours worked out once in the constructor and
// never renewed would fail here. Rows 3 and 4 are author_id and account_id.
TEST(TableDetail, FollowsAChangeOfPalette)
{
    const DatabaseSchema schema = tableDetailBlogSchema();
    TableDetail posts(schema, schema.tables[1], true);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
    dark.setColor(QPalette::Link, QColor(0x4a, 0x9e, 0xff));
    posts.setPalette(dark);
    const QColor secondary = secondaryTextColor(posts.palette());
    // Without this difference the checks below could pass with colours left over from the default
    // palette.
    EXPECT_NE(secondary, secondaryTextColor(QPalette()));
    EXPECT_EQ(tableDetailCell(posts, 4, 2)->palette().color(QPalette::WindowText), secondary); // "No"
    EXPECT_EQ(tableDetailCell(posts, 4, 3)->palette().color(QPalette::WindowText), secondary); // "accounts"
    // The target "Users" is a button, so its link colour is read from ButtonText and not from
    // WindowText as for the labels.
    EXPECT_EQ(tableDetailCell(posts, 3, 3)->palette().color(QPalette::ButtonText), QColor(0x4a, 0x9e, 0xff));
    EXPECT_EQ(tableDetailCell(posts, 3, 2)->palette().color(QPalette::WindowText), QColor(Qt::white)); // "Yes"
}

// Uses "posts", whose three columns cover the three cases: no target, a target that matches a
// table when letter case is ignored, and a target without a table.
TEST(TableDetail, DefinedTargetsAreButtonsThatSelectTheNameAsWrittenAndOthersAreSecondaryText)
{
    const DatabaseSchema schema = tableDetailBlogSchema();
    // The last argument is the initial fit-width setting: with false the picture reports
    // fitsWidth() as false further down.
    TableDetail posts(schema, schema.tables[1], false);
    QStringList selected;
    QObject::connect(&posts, &TableDetail::select, [&](const QString &name) { selected << name; });

    EXPECT_EQ(tableDetailCellText(posts, 3, 3), "[Users]");
    auto *accounts = qobject_cast<QLabel *>(tableDetailCell(posts, 4, 3));
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->text(), "accounts");
    EXPECT_TRUE(tableDetailIsSecondary(accounts));
    // The id column points nowhere, so its cell has no widget at all rather than a blank label.
    EXPECT_EQ(tableDetailCell(posts, 2, 3), nullptr);

    // The links name the found table, so the linked row offers "users" itself.
    EXPECT_EQ(posts.neighbors(), QStringList({"users", "accounts"}));
    EXPECT_EQ(tableDetailLinkedNames(posts), QStringList({"[users]", "accounts (Not defined in these files)"}));

    // The grid button goes first and sends the reference as the column spells it, "Users". The
    // linked row's button then sends the table's own name, "users", so a receiver of select must
    // cope with either letter case.
    qobject_cast<QAbstractButton *>(tableDetailCell(posts, 3, 3))->click();
    test::widgetPart<QWidget>(posts, "tableDetailLinkedNames")->findChild<QPushButton *>()->click();
    EXPECT_EQ(selected, QStringList({"Users", "users"}));

    ASSERT_TRUE(posts.picture());
    EXPECT_EQ(posts.picture()->source(), schema.mermaid(QStringLiteral("posts")));
    EXPECT_FALSE(posts.picture()->fitsWidth());
    // A later change has to reach the picture that already exists, not just one built afterwards.
    posts.setFitsWidth(true);
    EXPECT_TRUE(posts.picture()->fitsWidth());
}

TEST(TableDetail, ATableWithoutLinksOrColumnsShowsTheTitleAndTheGridHeadingOnly)
{
    const DatabaseSchema schema = tableDetailBlogSchema();
    TableDetail tags(schema, schema.tables[2], true);
    // The linked part is not created at all, as opposed to being hidden. The same holds for the
    // picture below.
    EXPECT_EQ(tags.findChild<QWidget *>(QStringLiteral("tableDetailLinked")), nullptr);
    EXPECT_EQ(tags.picture(), nullptr);
    EXPECT_TRUE(tags.findChildren<MermaidPicture *>().isEmpty());
    auto *grid = qobject_cast<QGridLayout *>(test::widgetPart<QWidget>(tags, "tableDetailColumns")->layout());
    EXPECT_EQ(grid->count(), 5); // four headings and the divider
}

// The names contain markup and an ampersand, which Qt would treat specially in rich text and in
// button captions. The first table also points to itself, and "other" points back to it.
TEST(TableDetail, NamesFromTheSchemaAreShownAsPlainText)
{
    const QString name = QStringLiteral("<b>R&D</b>");
    DatabaseSchema schema;
    schema.tables = {
        Table {name, {tableDetailColumn("<i>x</i>", "<u>t</u>", true, true, name)}, QStringLiteral("<a>&amp;.sql")},
        Table {QStringLiteral("other"), {tableDetailColumn("ref", "", false, false, name)}, QString()},
    };
    TableDetail detail(schema, schema.tables[0], true);
    QStringList selected;
    QObject::connect(&detail, &TableDetail::select, [&](const QString &chosen) { selected << chosen; });

    // A QLabel left at its default format guesses whether its text is rich text, and a name such
    // as "<b>R&D</b>" would then lose its tags. Each label therefore has to be set to plain text.
    for (QLabel *label : detail.findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    EXPECT_EQ(test::widgetPart<QLabel>(detail, "tableDetailName")->text(), name);
    EXPECT_EQ(test::widgetPart<QLabel>(detail, "tableDetailFile")->text(), "<a>&amp;.sql");
    EXPECT_EQ(tableDetailCellText(detail, 2, 0), "<i>x</i> key");
    EXPECT_EQ(tableDetailCellText(detail, 2, 1), "<u>t</u>");
    // A single & in a button caption marks the next character as a shortcut, so the caption
    // doubles it. The click below must still send the name with one &.
    EXPECT_EQ(tableDetailCellText(detail, 2, 3), "[<b>R&&D</b>]");
    // The link of the table to itself is left out of this row, while a table that points here is
    // listed even though this one doesn't point back.
    EXPECT_EQ(tableDetailLinkedNames(detail), QStringList({"[other]"}));
    qobject_cast<QAbstractButton *>(tableDetailCell(detail, 2, 3))->click();
    EXPECT_EQ(selected, QStringList({name}));
}

TEST(TableDetail, OffersTheFirstTwelveLinkedTablesAndDrawsThemAll)
{
    DatabaseSchema schema;
    Table hub {QStringLiteral("hub"), {}, QString()};
    for (int index = 1; index <= 15; ++index) {
        const QString target = QStringLiteral("t%1").arg(index);
        hub.columns << tableDetailColumn(target + "_id", "int", false, true, target);
        // Only odd numbers get a table, so t1, t3 and so on up to t15 are defined and the even
        // targets are not.
        if (index % 2)
            schema.tables << Table {target, {}, QString()};
    }
    // The hub has to be first, as the detail below is built from schema.tables[0].
    schema.tables.prepend(hub);
    TableDetail detail(schema, schema.tables[0], true);

    const QStringList shown = tableDetailLinkedNames(detail);
    // Fifteen links exceed the limit. The row keeps the order of the columns and counts undefined
    // targets too, so the last entry is t12, a label.
    ASSERT_EQ(shown.size(), TableDetail::maxLinkedTables);
    EXPECT_EQ(shown.first(), "[t1]");
    EXPECT_EQ(shown[1], "t2 (Not defined in these files)");
    EXPECT_EQ(shown.last(), "t12 (Not defined in these files)");
    // The limit applies to the row of names alone: neighbors() and the picture keep all 15.
    EXPECT_EQ(detail.neighbors().size(), 15);
    ASSERT_TRUE(detail.picture());
    // Compares whole lines of the source, indent included, so a line for t10 can't pass for the
    // one of t1.
    for (int index = 1; index <= 15; ++index)
        EXPECT_TRUE(detail.picture()->source().split(QChar(u'\n')).contains(QStringLiteral("    t%1").arg(index)))
            << index;
}

TEST(TableDetail, ShowsEveryColumnOfAWideTable)
{
    DatabaseSchema schema;
    Table wide {QStringLiteral("wide"), {}, QStringLiteral("wide.sql")};
    // Column 0 is the key, odd columns are required, and each 50th column, starting with 0, points
    // back to the table itself.
    for (int index = 0; index < DatabaseSchema::maxColumns; ++index)
        wide.columns << tableDetailColumn(QStringLiteral("c%1").arg(index), "text", index == 0, index % 2,
            index % 50 ? std::nullopt : std::optional<QString>("wide"));
    schema.tables = {wide};
    TableDetail detail(schema, schema.tables[0], true);
    auto *grid = qobject_cast<QGridLayout *>(test::widgetPart<QWidget>(detail, "tableDetailColumns")->layout());
    // One row for each column plus the heading and the divider.
    EXPECT_EQ(grid->rowCount(), DatabaseSchema::maxColumns + 2);
    EXPECT_EQ(tableDetailCellText(detail, 2 + 199, 0), "c199");
    // 150 is a multiple of 50, so this column has a target. A link to the table itself is still a
    // button in the grid.
    EXPECT_EQ(tableDetailCellText(detail, 2 + 150, 3), "[wide]");
    // Links only to itself: no neighbours, no picture.
    EXPECT_EQ(detail.picture(), nullptr);
    detail.resize(detail.sizeHint());
    // Asks for more than 10 pixels a row over 200 rows, so the rows can't be squeezed together to
    // fit.
    EXPECT_GT(detail.sizeHint().height(), 200 * 10);
}
