#pragma once

#include "QuorvelCore/Database/DatabaseSchema.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

namespace quorvel {

class MermaidPicture;

// The detail of one chosen table of the Database page: its name and file, a grid of its
// columns (name, type, whether required, the table each points to), and, when the table
// is linked with others, buttons for the first of those tables and an entity-relationship
// picture centred on it. Every related name the schema defines is a button that emits
// `select` with the name as the column or link writes it. The neighbours and the diagram
// text are worked out once, when the detail is built; the page builds a new detail when its
// schema or chosen table changes. Only reads the schema. GUI thread.
class TableDetail : public QWidget {
    Q_OBJECT
public:
    // At most this many linked tables get a button or a label; the picture shows them all.
    static constexpr int maxLinkedTables = 12;

    TableDetail(
        const DatabaseSchema &schema, const DatabaseSchema::Table &table, bool fitsWidth, QWidget *parent = nullptr);

    const DatabaseSchema::Table &table() const { return m_table; }
    // The tables this one is linked with, either way, in link order.
    const QStringList &neighbors() const { return m_neighbors; }
    // The focused diagram; null when the table has no neighbours.
    MermaidPicture *picture() const { return m_picture; }
    // Hands the page's Fit Width / Actual Size choice to the picture (which redraws nothing).
    void setFitsWidth(bool fits);

signals:
    // A related table's name was clicked, as written in the column or link.
    void select(const QString &name);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *titleBlock();
    QWidget *columnsGrid(const DatabaseSchema &schema);
    QWidget *linkedTables(const DatabaseSchema &schema, bool fitsWidth);
    // A button for a name the schema defines, else the name as secondary text.
    QWidget *tableName(const DatabaseSchema &schema, const QString &name, const QString &undefinedToolTip);

    DatabaseSchema::Table m_table;
    QStringList m_neighbors;
    MermaidPicture *m_picture = nullptr;
    // Whether the schema defines a name, per name asked while building: columns of one table
    // mostly point to a few tables.
    QHash<QString, bool> m_defined;
};

} // namespace quorvel
