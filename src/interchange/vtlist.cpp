/*
 * Keeps an ordered list of entries of one list, with no duplicates, each held as its ID in text
 * and a bookmark, and repairs the list's hierarchy as entries are kept. Rows are found either
 * through a prepared statement (lookup_) or through FindFirst on the caller's recordset (list_).
 * The current* accessors read from whichever path is in use, so a successful find must come before
 * them. KeepItem splits the entry's qualified name into prefixes and walks its parents upward.
 * Where an ancestor is missing or misnamed, EnsureParent finds or creates the row in the Classes,
 * Items or Names tables and links the child under it. Ancestors are appended first, top level
 * first, then the entry.
 */
#include "interchange/vtlist.h"

#include "platform/messages.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/shared.h"

#include <optional>

namespace interchange {

namespace {

const QString kParent = QStringLiteral("Parent");
const QString kIndentLevel = QStringLiteral("Indent Level");
const QString kSeenOnImport = QStringLiteral("SeenOnImport");
const QString kID = QStringLiteral("ID");
const QString kPrimaryKey = QStringLiteral("PrimaryKey");
constexpr int kTrue = -1;

// A table-type recordset with its index set, which Seek needs before it can search.
dao::Recordset openTable(const QString& name, const QString& index) {
    dao::Recordset rs = GetRecordSet(name, dao::dbOpenTable);
    rs.setIndex(index);
    return rs;
}

// Flags a row that was found with the same SeenOnImport value that the FindOrAdd methods give new
// rows.
void markSeen(dao::Recordset& rs) {
    rs.Edit();
    rs.setValue(kSeenOnImport, kTrue);
    rs.Update();
}

// The new row of rs, made current after its Update, and its ID.
qint32 addedId(dao::Recordset& rs) {
    // After AddNew and Update the new row is not current; LastModified is its bookmark, so moving
    // there lets its ID be read.
    rs.setBookmark(rs.LastModified());
    return rs.value(kID).toInt();
}

// Seeks the child by primary key; a child not in the table is left untouched, with no error.
void setParent(const QString& table, qint32 childId, qint32 parentId, int childLevel) {
    dao::Recordset rs = openTable(table, kPrimaryKey);
    rs.Seek(QStringLiteral("="), childId);
    if (!rs.NoMatch()) {
        rs.Edit();
        rs.setValue(kParent, parentId);
        rs.setValue(kIndentLevel, childLevel);
        rs.Update();
    }
    rs.Close();
}

} // namespace

void CVTList::RemoveAll() {
    // Both are cleared together so that the positions stored in index_ keep matching members_.
    members_.clear();
    index_.clear();
}

// The key is the ID in decimal. A repeated ID is ignored, so an entry keeps its first position;
// index_ maps the key to that position.
void CVTList::append(dao::Bookmark mark, qint32 id) {
    const QString key = QString::number(id);
    if (index_.contains(key))
        return;
    index_.insert(key, static_cast<int>(members_.size()));
    members_.emplace_back(key, mark);
}

// The ID is used as a number, so no text of the caller's reaches the criteria. Like FindFirst,
// a lookup that finds nothing leaves the row found before current.
bool CVTList::find(qint32 id) {
    // Statement path: binds ?1 to the ID and reads at most one row. The parent is taken only when
    // the statement selects a third column, and is 0 otherwise.
    if (lookup_.isOpen()) {
        lookup_.bindInt(1, id);
        dao::ForwardReader row = lookup_.query();
        const bool found = row.next();
        if (found)
            found_ = {static_cast<qint32>(row.toInt(0)), row.toString(1),
                      row.columnCount() > 2 ? static_cast<qint32>(row.toInt(2)) : 0};
        row.close();
        return found;
    }
    list_.FindFirst(QLatin1Char('[') + idColumn_ + QStringLiteral("] = ") + QString::number(id));
    return !list_.NoMatch();
}

qint32 CVTList::currentId() {
    // Under lookup_, these are the values of the last successful find; otherwise they are read
    // from the current row of list_.
    return lookup_.isOpen() ? found_.id : list_.value(idColumn_).toInt();
}

qint32 CVTList::currentParent() {
    return lookup_.isOpen() ? found_.parent : list_.value(kParent).toInt();
}

dao::Bookmark CVTList::currentBookmark() const {
    // The statement path has no recordset position, so these members get the placeholder bookmark
    // -1.
    return lookup_.isOpen() ? dao::Bookmark(-1) : list_.bookmark();
}

bool CVTList::findKey(const QString& key, qint32* id) {
    // The key is trimmed before parsing: " 42 " gives 42. A key such as "4a" fails to parse, and
    // find is not tried.
    bool ok = false;
    *id = key.trimmed().toInt(&ok);
    return ok && find(*id);
}

void CVTList::DoAddItem(const QString& key, bool withAncestors) {
    // This path always works on list_ and needs it open and holding rows.
    if (!list_.isOpen() || list_.RecordCount() <= 0)
        return;
    qint32 id = 0;
    if (!findKey(key, &id))
        return;
    const dao::Bookmark mark = list_.bookmark();
    if (withAncestors) {
        // A negative stored level is treated as 0, which means no ancestors are added.
        const int level = std::max(0, list_.value(kIndentLevel).toInt());
        qint32 parent = list_.value(kParent).toInt();
        // A missing ancestor ends the walk; the places above it stay empty and are skipped.
        std::vector<std::optional<dao::Bookmark>> ancestors(static_cast<size_t>(level));
        // The vector is filled from the bottom up, so it ends up top level first. At level 2 the
        // parent goes to [1] and the grandparent to [0].
        for (int i = level - 1; i >= 0; --i) {
            if (!find(parent))
                break;
            ancestors[static_cast<size_t>(i)] = list_.bookmark();
            parent = list_.value(kParent).toInt();
        }
        for (const auto& ancestor : ancestors) {
            if (!ancestor)
                continue;
            list_.setBookmark(*ancestor);
            append(*ancestor, list_.value(idColumn_).toInt());
        }
    }
    // The walk moved list_ onto the ancestors, so it returns to the entry before the entry is
    // appended last.
    list_.setBookmark(mark);
    append(mark, list_.value(idColumn_).toInt());
}

// The list name is compared with resource strings: 3000 and 3001 use the "Name" column, 3002 to
// 3005 use "NameStr", and any other list has no name column.
QString CVTList::nameColumn() const {
    if (listName_ == LoadResString(3000) || listName_ == LoadResString(3001))
        return QStringLiteral("Name");
    for (int n = 3002; n <= 3005; ++n)
        if (listName_ == LoadResString(n))
            return QStringLiteral("NameStr");
    return QString();
}

QString CVTList::currentName() {
    const QString column = nameColumn();
    if (column.isEmpty())
        return QString();
    return lookup_.isOpen() ? found_.name : NullToStr(list_.value(column));
}

void CVTList::SplitCurrentName() {
    SplitString(currentName(), prefixes_, QStringLiteral(":"), true);
}

bool CVTList::NameMatches(const QString& text) {
    // On a list without a name column, only an empty level name counts as a match.
    if (nameColumn().isEmpty())
        return text.isEmpty();
    return currentName() == text;
}

bool CVTList::KeepItem(const QString& key, bool AddParents) {
    // A keep with no list to search, or a key that is not found, still answers true; only a
    // KeepError makes it answer false.
    if (!lookup_.isOpen() && (!list_.isOpen() || list_.RecordCount() <= 0))
        return true;
    qint32 id = 0;
    if (!findKey(key, &id))
        return true;
    // prefixes_ must be filled before the walk, because the level, the ancestor names and
    // MakeUniqueName all read it.
    SplitCurrentName();
    const QString entryName = currentName();
    if (AddParents) {
        // The qualified name says how many ancestors the entry has; a stored level that disagrees
        // is what this repairs.
        indentLevel_ = static_cast<int>(prefixes_.size()) - 1;
        // With three prefixes the level is 2, and the walk checks prefixes_[1] and then
        // prefixes_[0], each one level higher.
        const int level = indentLevel_;
        qint32 parent = currentParent();
        qint32 child = currentId();
        std::vector<std::optional<qint32>> ancestors(static_cast<size_t>(level));
        try {
            for (int i = level - 1; i >= 0; --i) {
                // When the stored parent is missing or carries the wrong name, EnsureParent finds
                // or creates the ancestor by name and relinks the child one level below it.
                if (!find(parent) || !NameMatches(prefixes_[i]))
                    parent = EnsureParent(prefixes_[i], child, i + 1);
                // EnsureParent requeries list_, so the parent is found again to make it current
                // before its own parent is read.
                if (!find(parent))
                    break; // not an entry of this list: the levels above stay as they are
                ancestors[static_cast<size_t>(i)] = parent;
                // Climbing one step: this ancestor becomes the child checked at the next level up.
                child = parent;
                parent = currentParent();
            }
        } catch (const KeepError& e) {
            ShowMsg(QStringLiteral("Could not keep ") + entryName + QLatin1Char('.') +
                        QChar(QChar::CarriageReturn) + e.message(),
                    platform::vbCritical);
            return false;
        }
        // Ancestors are appended top level first. Each is found again because later finds moved
        // the current row, and any that can no longer be found is skipped.
        for (const auto& ancestor : ancestors)
            if (ancestor && find(*ancestor))
                append(currentBookmark(), currentId());
    }
    // The walk left an ancestor current, so the entry itself is found again before it is appended.
    if (!find(id))
        return true;
    append(currentBookmark(), currentId());
    return true;
}

qint32 CVTList::EnsureParent(const QString& name, qint32 childId, int childLevel) {
    qint32 id = 0;
    // Only the lists named by resource strings 3000, 3001 and 3002 can gain ancestors; any other
    // list answers 0 and links nothing.
    if (listName_ == LoadResString(3000)) {
        id = FindOrAddClass(name);
        SetClassParent(childId, id, childLevel);
    } else if (listName_ == LoadResString(3001)) {
        id = FindOrAddServiceItem(name);
        SetServiceItemParent(childId, id, childLevel);
    } else if (listName_ == LoadResString(3002)) {
        id = FindOrAddCustJob(name);
        SetCustJobParent(childId, id, childLevel);
    }
    // The requery lets FindFirst on list_ see the rows that were just added or relinked.
    if (list_.isOpen())
        list_.Requery();
    return id;
}

qint32 CVTList::FindOrAddClass(const QString& name) {
    // An empty level name stops the whole keep through KeepError, which KeepItem turns into a
    // message.
    if (name.isEmpty())
        throw KeepError(QStringLiteral("One level of its name is empty."));
    dao::Recordset classes = openTable(QStringLiteral("Classes"), QStringLiteral("Name"));
    classes.Seek(QStringLiteral("="), name);
    qint32 id = 0;
    if (!classes.NoMatch()) {
        id = classes.value(kID).toInt();
        markSeen(classes);
    } else {
        classes.AddNew();
        classes.setValue(QStringLiteral("Name"), name);
        classes.setValue(QStringLiteral("UnQualName"), IndentName(name));
        classes.setValue(kSeenOnImport, kTrue);
        classes.Update();
        id = addedId(classes);
    }
    classes.Close();
    return id;
}

// An existing item is only flagged as seen. A new one gets Type 0 and a Service Item Info row with
// Parent -1 and Indent Level 0, which a later step of KeepItem's walk can relink.
qint32 CVTList::FindOrAddServiceItem(const QString& name) {
    if (name.isEmpty())
        throw KeepError(QStringLiteral("One level of its name is empty."));
    dao::Recordset items = openTable(QStringLiteral("Items"), QStringLiteral("Name"));
    items.Seek(QStringLiteral("="), name);
    if (!items.NoMatch()) {
        const qint32 id = items.value(kID).toInt();
        markSeen(items);
        items.Close();
        return id;
    }
    items.AddNew();
    items.setValue(QStringLiteral("Name"), name);
    items.setValue(QStringLiteral("UnQualName"), IndentName(name));
    items.setValue(QStringLiteral("Type"), 0);
    items.setValue(kSeenOnImport, kTrue);
    items.Update();
    const qint32 id = addedId(items);
    items.Close();

    dao::Recordset info = openTable(QStringLiteral("Service Item Info"), kPrimaryKey);
    info.Seek(QStringLiteral("="), id);
    if (info.NoMatch()) {
        info.AddNew();
        info.setValue(QStringLiteral("Item ID"), id);
        info.setValue(kParent, -1);
        info.setValue(kIndentLevel, 0);
        info.Update();
    }
    info.Close();
    return id;
}

qint32 CVTList::FindOrAddCustJob(const QString& name) {
    if (name.isEmpty())
        throw KeepError(QStringLiteral("One level of its name is empty."));
    dao::Recordset names = openTable(QStringLiteral("Names"), QStringLiteral("NameStr"));
    names.Seek(QStringLiteral("="), name);
    QString newName = name;
    if (!names.NoMatch()) {
        // A Names row of Type 0 is reused. Any other Type means the name is held by a different
        // list, so the new customer needs another name.
        if (names.value(QStringLiteral("Type")).toInt() == 0) {
            const qint32 id = names.value(kID).toInt();
            markSeen(names);
            names.Close();
            return id;
        }
        // Names are unique across the lists: the customer takes a free name of the same length.
        newName = MakeUniqueName(names, name);
        if (newName.isEmpty()) {
            names.Close();
            throw KeepError(QStringLiteral("The name ") + name +
                            QStringLiteral(" belongs to another list, and no free name of the same length "
                                           "could be found for the customer."));
        }
    }
    names.AddNew();
    names.setValue(QStringLiteral("NameStr"), newName);
    names.setValue(QStringLiteral("UnQualName"), IndentName(newName));
    names.setValue(QStringLiteral("Type"), 0);
    names.setValue(kSeenOnImport, kTrue);
    names.Update();
    const qint32 id = addedId(names);

    // The new name gets a Customer Info row, a Job Info row keyed by that row's ID, and a Contact
    // Info row keyed by the name ID. Each row is added only when its Seek finds none.
    dao::Recordset customer = openTable(QStringLiteral("Customer Info"), kPrimaryKey);
    customer.Seek(QStringLiteral("="), id);
    if (customer.NoMatch()) {
        customer.AddNew();
        customer.setValue(QStringLiteral("Name ID"), id);
        customer.setValue(kParent, -1);
        customer.setValue(kIndentLevel, 0);
        customer.Update();
        // The added row is made current so that value(kID) below reads it; a row found by Seek is
        // already current.
        customer.setBookmark(customer.LastModified());
    }
    const qint32 customerId = customer.value(kID).toInt();

    dao::Recordset job = openTable(QStringLiteral("Job Info"), kPrimaryKey);
    job.Seek(QStringLiteral("="), customerId);
    if (job.NoMatch()) {
        job.AddNew();
        job.setValue(QStringLiteral("Cust ID"), customerId);
        job.Update();
    }
    dao::Recordset contact = openTable(QStringLiteral("Contact Info"), kPrimaryKey);
    contact.Seek(QStringLiteral("="), id);
    if (contact.NoMatch()) {
        contact.AddNew();
        contact.setValue(QStringLiteral("Ref ID"), id);
        contact.Update();
    }
    contact.Close();
    job.Close();
    customer.Close();
    names.Close();
    return id;
}

// The original name itself is never tested. The last place goes through A to Z first, then the
// place to its left. For "Smith": "SmitA" up to "SmitZ", then "SmiAZ", "SmiBZ" and so on, with
// places to the right keeping Z. The first character never changes.
QString CVTList::MakeUniqueName(dao::Recordset& names, const QString& name) {
    if (name.isEmpty())
        return QString();
    const qsizetype n = name.size();
    qsizetype p = n;
    int k = 0;
    QString candidate = name;
    for (;;) {
        if (k > 25) {
            // Every letter at this place is taken: move one place to the left (short names stop).
            if (n < 3 || p <= 1)
                return QString();
            --p;
            k = 0;
        } else {
            candidate[p - 1] = QChar(u'A' + k);
            ++k;
        }
        names.Seek(QStringLiteral("="), candidate);
        if (names.NoMatch())
            break;
    }
    // The kept entry and the levels between carry the old name at their front.
    for (int j = 0; j <= indentLevel_ && j < prefixes_.size(); ++j) {
        const QString& prefix = prefixes_[j];
        if (candidate.size() >= prefix.size())
            continue;
        names.Seek(QStringLiteral("="), prefix);
        if (names.NoMatch())
            continue;
        names.Edit();
        names.setValue(QStringLiteral("NameStr"), candidate + prefix.right(prefix.size() - candidate.size()));
        names.Update();
    }
    return candidate;
}

void CVTList::SetClassParent(qint32 childId, qint32 parentId, int childLevel) {
    setParent(QStringLiteral("Classes"), childId, parentId, childLevel);
}

void CVTList::SetCustJobParent(qint32 childId, qint32 parentId, int childLevel) {
    setParent(QStringLiteral("Customer Info"), childId, parentId, childLevel);
}

void CVTList::SetServiceItemParent(qint32 childId, qint32 parentId, int childLevel) {
    setParent(QStringLiteral("Service Item Info"), childId, parentId, childLevel);
}

} // namespace interchange
