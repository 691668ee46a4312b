/*
 * Serves a folder tree to a view and reads each subfolder only when the view asks for it.
 * setRootChildren supplies the top level; below it, fetchMore starts a read on the worker pool and
 * listed inserts the result as rows. Each item owns its children, while m_byPath holds plain
 * pointers into the same tree for lookup by path. Draft marks are read live from AppState, and
 * m_drafted remembers the last set seen, so that a change repaints just the rows it concerns.
 */
#include "Quorvel/Code/FileTreeModel.h"

#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Async/Async.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

// A name on one line: line breaks in a file name show as the symbol for a newline.
QString fileTreeDisplayName(QString name)
{
    // Characters are replaced one for one, so the length stays the same and "\r\n" shows two
    // symbols.
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f' || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = QChar(0x2424);
    }
    return name;
}

} // namespace

// One row of the tree. Model indexes carry a pointer to the item, so it must stay at one address:
// children are held by unique_ptr, and a growing vector moves the pointers but not the items.
struct FileTreeModel::Item {
    // A folder goes from unread to reading to listed and does not go back; rows that cannot be
    // expanded start as listed.
    enum class Listing { unread, reading, listed };

    ProjectFileNode node;
    Item *parent = nullptr;
    int row = 0;
    Listing listing = Listing::unread;
    // The note row under a folder whose listing failed: its text says why.
    bool isNote = false;
    std::vector<std::unique_ptr<Item>> children;
};

FileTreeModel::FileTreeModel(AppState &state, QObject *parent)
    : QAbstractItemModel(parent), m_state(state), m_root(std::make_unique<Item>())
{
    // The root's rows come from setRootChildren, so it counts as listed from the start and is not
    // fetched.
    m_root->listing = Item::Listing::listed;
    const auto &drafts = m_state.codeDrafts();
    m_drafted = QSet<QString>(drafts.keyBegin(), drafts.keyEnd());
    connect(&m_state, &AppState::codeDraftsChanged, this, &FileTreeModel::draftsChanged);
}

FileTreeModel::~FileTreeModel() = default;

void FileTreeModel::setRootChildren(const QList<ProjectFileNode> &nodes)
{
    beginResetModel();
    // The map goes first, since its pointers would dangle once the children are destroyed. A read
    // still running is matched by path when it ends, and dropped unless a row with that path is
    // waiting for a listing.
    m_byPath.clear();
    m_root->children.clear();
    adopt(m_root.get(), nodes);
    endResetModel();
}

// Appends the nodes as children and enters them in m_byPath. It sends no model signals, so the
// caller must wrap it in a reset or a row insertion.
void FileTreeModel::adopt(Item *parent, const QList<ProjectFileNode> &nodes)
{
    parent->children.reserve(parent->children.size() + size_t(nodes.size()));
    for (const ProjectFileNode &node : nodes) {
        auto child = std::make_unique<Item>();
        child->node = node;
        child->parent = parent;
        // Taken before the push, so it equals the child's position in the vector; indexOf relies
        // on this.
        child->row = int(parent->children.size());
        // A folder that is not a folder row (a file or link) has nothing to read.
        if (node.kind != ProjectFileNode::Kind::folder)
            child->listing = Item::Listing::listed;
        m_byPath.insert(node.path, child.get());
        parent->children.push_back(std::move(child));
    }
}

QModelIndex FileTreeModel::indexOfPath(const QString &path) const
{
    const Item *found = m_byPath.value(path);
    return found ? indexOf(found) : QModelIndex();
}

const ProjectFileNode *FileTreeModel::node(const QModelIndex &index) const
{
    // An invalid index resolves to the root, which stands for no file, so the answer is null.
    const Item *found = item(index);
    return found == m_root.get() ? nullptr : &found->node;
}

bool FileTreeModel::isListed(const QModelIndex &index) const
{
    return item(index)->listing == Item::Listing::listed;
}

// The invalid index stands for the root, which lets the other methods treat the top level like a
// folder.
FileTreeModel::Item *FileTreeModel::item(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Item *>(index.internalPointer()) : m_root.get();
}

QModelIndex FileTreeModel::indexOf(const Item *found) const
{
    if (!found || found == m_root.get())
        return {};
    return createIndex(found->row, 0, const_cast<Item *>(found));
}

QModelIndex FileTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Item *owner = item(parent);
    if (column != 0 || row < 0 || size_t(row) >= owner->children.size())
        return {};
    return createIndex(row, 0, owner->children[size_t(row)].get());
}

QModelIndex FileTreeModel::parent(const QModelIndex &child) const
{
    return child.isValid() ? indexOf(item(child)->parent) : QModelIndex();
}

int FileTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(item(parent)->children.size());
}

int FileTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool FileTreeModel::hasChildren(const QModelIndex &parent) const
{
    const Item *owner = item(parent);
    if (owner == m_root.get())
        return !owner->children.empty();
    if (owner->node.kind != ProjectFileNode::Kind::folder)
        return false;
    // An unread folder offers to expand; once read, only when it holds something.
    return owner->listing != Item::Listing::listed || !owner->children.empty();
}

bool FileTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const Item *owner = item(parent);
    // False while a read is running too, so the view does not ask for the same folder again.
    return owner != m_root.get() && owner->listing == Item::Listing::unread;
}

void FileTreeModel::fetchMore(const QModelIndex &parent)
{
    Item *owner = item(parent);
    if (owner == m_root.get() || owner->listing != Item::Listing::unread)
        return;
    // Set before the read starts, so that a second call in the meantime returns early.
    owner->listing = Item::Listing::reading;
    // The worker and the completion get the path, not the item, because a reset may destroy the
    // item before the read ends.
    const QString path = owner->node.path;
    auto listing = QtConcurrent::run(&m_state.workers(), [path] { return ProjectFiles::children(path); });
    async::onFinished(listing, this, [this, path](const Expected<QList<ProjectFileNode>, QString> &result) {
        listed(path, result);
    });
}

void FileTreeModel::listed(const QString &path, const Expected<QList<ProjectFileNode>, QString> &result)
{
    // The row may be gone (the root was listed again) or already filled.
    Item *owner = m_byPath.value(path);
    if (!owner || owner->listing != Item::Listing::reading)
        return;
    const QModelIndex folder = indexOf(owner);
    if (!result) {
        beginInsertRows(folder, 0, 0);
        // Changed before endInsertRows announces the row, so that whoever reacts to the signal
        // already finds the folder listed.
        owner->listing = Item::Listing::listed;
        auto note = std::make_unique<Item>();
        // The note has no path and is not put in m_byPath, so indexOfPath cannot find it.
        note->node.name = QStringLiteral("Can’t read this folder: %1").arg(result.error());
        note->node.kind = ProjectFileNode::Kind::file;
        note->parent = owner;
        note->listing = Item::Listing::listed;
        note->isNote = true;
        owner->children.push_back(std::move(note));
        endInsertRows();
        emit folderListed(folder);
        return;
    }
    const QList<ProjectFileNode> &nodes = *result;
    if (!nodes.isEmpty()) {
        // The last row is inclusive: three nodes insert rows 0 to 2. An empty list would give -1,
        // which is not a valid range, so it takes the other branch.
        beginInsertRows(folder, 0, int(nodes.size()) - 1);
        owner->listing = Item::Listing::listed;
        adopt(owner, nodes);
        endInsertRows();
    } else {
        owner->listing = Item::Listing::listed;
        // The expand arrow goes.
        emit dataChanged(folder, folder);
    }
    emit folderListed(folder);
}

QVariant FileTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const ProjectFileNode &node = item(index)->node;
    if (item(index)->isNote) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole: return node.name;
        case problemRole: return true;
        case kindRole: return int(node.kind);
        default: return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole: return fileTreeDisplayName(node.name);
    case Qt::AccessibleTextRole: return node.name;
    case Qt::AccessibleDescriptionRole:
        return data(index, hasDraftRole).toBool() ? QStringLiteral("Edited, not saved") : QVariant();
    case pathRole: return node.path;
    case kindRole: return int(node.kind);
    case hasDraftRole:
        // Read from the drafts themselves, so a folder listed after a file was edited shows the
        // mark at once.
        return node.kind != ProjectFileNode::Kind::folder && m_state.codeDrafts().contains(node.path);
    default: return {};
    }
}

Qt::ItemFlags FileTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (item(index)->isNote)
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Folders can be expanded but not selected; of all rows, only files and links are selectable.
    if (item(index)->node.kind == ProjectFileNode::Kind::folder)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void FileTreeModel::draftsChanged()
{
    const auto &drafts = m_state.codeDrafts();
    // Each key typed assigns a new draft for the same file: nothing to repaint then.
    if (drafts.size() == m_drafted.size()) {
        bool same = true;
        // With equal sizes, finding each current key in the old set proves the two sets equal.
        for (auto key = drafts.keyBegin(); same && key != drafts.keyEnd(); ++key)
            same = m_drafted.contains(*key);
        if (same)
            return;
    }
    QSet<QString> now(drafts.keyBegin(), drafts.keyEnd());
    QSet<QString> changed = now;
    changed.unite(m_drafted);
    // Leaves the paths in exactly one of the two sets: from {a, b} to {b, c} the union is {a, b,
    // c}, and taking away the shared b leaves a and c.
    changed.subtract(now & m_drafted);
    m_drafted = std::move(now);
    for (const QString &path : std::as_const(changed)) {
        const QModelIndex row = indexOfPath(path);
        // A draft may belong to a file whose folder has not been read; it has no row to repaint.
        if (row.isValid())
            emit dataChanged(row, row, {hasDraftRole, Qt::AccessibleDescriptionRole});
    }
}

} // namespace quorvel
