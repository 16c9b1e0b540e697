#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ty3::transfer {

/// How one table is copied: the columns read from the source and written to the target of the
/// same name, in order, and those among them that hold record IDs and go through the ID map.
struct CopyList {
    QString table;
    QStringList columns;
    QStringList translated;
    /// Generic field and link definitions: a row the target already holds is not added again.
    bool skipExisting = false;
    /// Options: the source's first row overwrites the target's one row.
    bool singleRow = false;

    bool isTranslated(const QString& column) const
    {
        return translated.contains(column, Qt::CaseInsensitive);
    }
};

/// The 21 tables copied after Items, in the order of the run.
const QList<CopyList>& copyLists();
/// The copy list of a table; nullptr for Items and for tables that are not copied.
const CopyList* findCopyList(const QString& table);

/// The twenty tables that Replace empties before the copy (not Alarms, not Options).
const QStringList& emptiedTables();

/// The 22 tables of the run in order, Items first: the tables that must exist in both databases.
QStringList runTables();

} // namespace ty3::transfer
