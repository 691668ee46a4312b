/*
 * Builds the detail of one database table as a column of widgets: its name and file, a grid of its
 * columns, and, when it has neighbours, their names over a diagram. The constructor builds the
 * parts once from the schema; after that, only their colours and the diagram's width setting are
 * changed here. Colouring takes two steps: builders mark a widget with a role, and a later pass
 * over all children turns the marks into colours of the current palette. Names of other tables
 * come from one helper, whose buttons report a click through the `select` signal.
 */
#include "Quorvel/Database/TableDetail.h"

#include "Quorvel/Diagrams/MermaidPicture.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// How a part is coloured; applied when built and again whenever the palette changes.
const char *const tableDetailColorProperty = "tableDetailColor";
enum class TableDetailColor { secondary, link, key };

// Only records the role. Nothing is coloured until tableDetailApplyColor visits the widget, so a
// part added after the constructor's pass would stay uncoloured until the next palette change.
void tableDetailMark(QWidget *widget, TableDetailColor color)
{
    widget->setProperty(tableDetailColorProperty, static_cast<int>(color));
}

void tableDetailApplyColor(QWidget *widget, const QPalette &palette)
{
    const QVariant mark = widget->property(tableDetailColorProperty);
    // An unset property would read as 0, which is `secondary`, so without this check every
    // unmarked child, such as the card or the buttons of the linked tables, would turn secondary.
    if (!mark.isValid())
        return;
    switch (static_cast<TableDetailColor>(mark.toInt())) {
    case TableDetailColor::secondary:
        setTextColor(widget, secondaryTextColor(palette));
        break;
    case TableDetailColor::link:
        setTextColor(widget, palette.color(QPalette::Link));
        break;
    case TableDetailColor::key:
        // The key is a picture, not text, so a new palette means drawing the symbol again. A
        // widget that is not a label is left as it is.
        if (auto *label = qobject_cast<QLabel *>(widget))
            setSymbolPixmap(label, QStringLiteral("key.fill"), namedColor(NamedColor::orange, palette));
        break;
    }
}

QLabel *tableDetailText(const QString &text, const QFont &font, bool selectable = true)
{
    QLabel *label = plainLabel(text);
    label->setFont(font);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel *tableDetailSecondaryText(const QString &text, const QFont &font, bool selectable = true)
{
    QLabel *label = tableDetailText(text, font, selectable);
    tableDetailMark(label, TableDetailColor::secondary);
    return label;
}

// Takes the font by value, so the caller's font keeps its own weight.
QFont tableDetailWeighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

// The grid's rounded card on the fill behind tables.
class TableDetailCard : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // Reads the palette at each paint, so the card follows a palette change without a colour mark.
    void paintEvent(QPaintEvent *) override { paintCardBackground(this, quaternaryColor(palette()), 8); }
};

} // namespace

TableDetail::TableDetail(
    const DatabaseSchema &schema, const DatabaseSchema::Table &table, bool fitsWidth, QWidget *parent)
    : QWidget(parent)
    , m_table(table)
    , m_neighbors(DatabaseSchema::neighbors(table.name, schema.links()))
{
    setObjectName(QStringLiteral("tableDetail"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(titleBlock());
    layout->addWidget(columnsGrid(schema), 0, Qt::AlignLeft);
    // Without neighbours neither the heading nor the picture is made, which is why setFitsWidth
    // checks for a picture first.
    if (!m_neighbors.isEmpty())
        layout->addWidget(linkedTables(schema, fitsWidth));
    layout->addStretch(1);

    // Must come after the layouts are filled: adding a part to a layout makes it a descendant of
    // this widget, and findChildren searches the whole tree below it.
    for (QWidget *part : findChildren<QWidget *>())
        tableDetailApplyColor(part, palette());
}

void TableDetail::setFitsWidth(bool fits)
{
    if (m_picture)
        m_picture->setFitsWidth(fits);
}

void TableDetail::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        for (QWidget *part : findChildren<QWidget *>())
            tableDetailApplyColor(part, palette());
}

QWidget *TableDetail::titleBlock()
{
    auto *block = new QWidget;
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QLabel *name = tableDetailText(m_table.name, tableDetailWeighted(roleFont(FontRole::title3), QFont::DemiBold));
    name->setObjectName(QStringLiteral("tableDetailName"));
    layout->addWidget(name);
    QLabel *file = tableDetailSecondaryText(m_table.file, roleFont(FontRole::caption));
    file->setObjectName(QStringLiteral("tableDetailFile"));
    layout->addWidget(file);
    return block;
}

QWidget *TableDetail::columnsGrid(const DatabaseSchema &schema)
{
    auto *card = new TableDetailCard;
    card->setObjectName(QStringLiteral("tableDetailColumns"));
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);

    const QFont heading = tableDetailWeighted(roleFont(FontRole::caption), QFont::Medium);
    const QStringList headings {
        QStringLiteral("Column"), QStringLiteral("Type"), QStringLiteral("Required"), QStringLiteral("Points to")};
    for (int column = 0; column < headings.size(); ++column)
        grid->addWidget(tableDetailSecondaryText(headings[column], heading, false), 0, column, Qt::AlignLeft);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setObjectName(QStringLiteral("tableDetailDivider"));
    tableDetailMark(divider, TableDetailColor::secondary);
    // The divider has row 1 to itself and spans as many grid columns as there are headings, so a
    // new heading widens it too.
    grid->addWidget(divider, 1, 0, 1, headings.size());

    const QFont body = roleFont(FontRole::body);
    const QFont semibold = tableDetailWeighted(body, QFont::DemiBold);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font set in points reports a pixel size of -1, which setPixelSize does not accept;
    // QFontInfo then gives the size really used, so types match the text beside them.
    mono.setPixelSize(body.pixelSize() > 0 ? body.pixelSize() : QFontInfo(body).pixelSize());
    const QFont caption2 = roleFont(FontRole::caption2);

    // Rows 0 and 1 hold the headings and the divider, so a table with three columns fills rows 2
    // to 4.
    int row = 2;
    for (const DatabaseSchema::Column &column : m_table.columns) {
        auto *nameCell = new QWidget;
        auto *nameRow = new QHBoxLayout(nameCell);
        nameRow->setContentsMargins(0, 0, 0, 0);
        nameRow->setSpacing(4);
        nameRow->addWidget(tableDetailText(column.name, column.isPrimaryKey ? semibold : body));
        if (column.isPrimaryKey) {
            auto *key = new QLabel;
            key->setTextFormat(Qt::PlainText);
            key->setFont(caption2);
            key->setObjectName(QStringLiteral("tableDetailKey"));
            key->setToolTip(QStringLiteral("Primary key"));
            // The label has no text, so this name is what a screen reader can announce.
            key->setAccessibleName(QStringLiteral("Primary key"));
            tableDetailMark(key, TableDetailColor::key);
            nameRow->addWidget(key);
        }
        nameRow->addStretch(1);
        grid->addWidget(nameCell, row, 0, Qt::AlignLeft);

        grid->addWidget(tableDetailSecondaryText(column.type.isEmpty() ? QStringLiteral("—") : column.type, mono), row,
            1, Qt::AlignLeft);
        grid->addWidget(column.isRequired ? tableDetailText(QStringLiteral("Yes"), body)
                                          : tableDetailSecondaryText(QStringLiteral("No"), body),
            row, 2, Qt::AlignLeft);
        // A column that points nowhere leaves its fourth cell empty. The empty tooltip text asks
        // tableName for the compact link form.
        if (column.references)
            grid->addWidget(tableName(schema, *column.references, QString()), row, 3, Qt::AlignLeft);
        ++row;
    }
    return card;
}

QWidget *TableDetail::linkedTables(const DatabaseSchema &schema, bool fitsWidth)
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("tableDetailLinked"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(tableDetailText(QStringLiteral("Linked tables"), roleFont(FontRole::headline), false));

    auto *names = new QWidget;
    names->setObjectName(QStringLiteral("tableDetailLinkedNames"));
    auto *row = new QHBoxLayout(names);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Names at most `maxLinkedTables` neighbours, in the order of `m_neighbors`; a shorter list is
    // taken whole.
    for (const QString &name : m_neighbors.mid(0, maxLinkedTables)) {
        QWidget *part = tableName(schema, name, QStringLiteral("Not defined in these files"));
        // Replaces the body font that tableName sets on the label of an undefined table, so labels
        // and buttons in this row look alike.
        part->setFont(roleFont(FontRole::callout));
        row->addWidget(part);
    }
    row->addStretch(1);
    layout->addWidget(names);

    m_picture = new MermaidPicture(schema.mermaid(m_table.name), fitsWidth);
    m_picture->setObjectName(QStringLiteral("tableDetailPicture"));
    layout->addWidget(m_picture);
    return block;
}

// Gives a button for a table the schema defines and a selectable label for one it does not.
// `undefinedToolTip` also picks the button's form: empty means the grid's link, anything else a
// push button.
QWidget *TableDetail::tableName(const DatabaseSchema &schema, const QString &name, const QString &undefinedToolTip)
{
    // Each name is looked up in the schema once and the answer kept, found or not: if three
    // columns point to one table that is also listed as linked, the first call searches and the
    // later ones reuse its result.
    auto known = m_defined.constFind(name);
    if (known == m_defined.constEnd())
        known = m_defined.insert(name, schema.table(name).has_value());
    if (!*known) {
        QLabel *label = tableDetailSecondaryText(name, roleFont(FontRole::body));
        if (!undefinedToolTip.isEmpty())
            label->setToolTip(undefinedToolTip);
        return label;
    }
    QAbstractButton *button;
    if (undefinedToolTip.isEmpty()) {
        // In the grid: a link, as compact as the text beside it.
        auto *link = new QToolButton;
        link->setAutoRaise(true);
        link->setToolButtonStyle(Qt::ToolButtonTextOnly);
        link->setCursor(Qt::PointingHandCursor);
        tableDetailMark(link, TableDetailColor::link);
        button = link;
    } else {
        button = new QPushButton;
    }
    // Buttons read "&" as the mark of a shortcut key, so a name such as "R&D" would otherwise lose
    // that character.
    button->setText(mnemonicSafe(name));
    button->setToolTip(plainToolTip(name));
    // The lambda holds its own copy of the name, since the reference passed in need not outlive
    // this call.
    connect(button, &QAbstractButton::clicked, this, [this, name] { emit select(name); });
    return button;
}

} // namespace quorvel
