#pragma once

#include "api/Schema.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <string>
#include <vector>

// The import table (`mdImport`): the columns of the chosen table that a file may fill. The file
// gives references as names, which the record builders turn into IDs.

/// One column of the import table.
struct TImportField {
    QString name;   // as the file's column is mapped onto it ("Location" for LocationID)
    QString column; // the table's own column
    ty3::schema::Type type = ty3::schema::Type::Text;
    int width = 0; // characters, for texts
};

/// The tables a file can be imported into, in the order the window offers them.
const QStringList& TY3_ImportTables();

/// True for the columns a file never fills: ID, Archive, ArchiveDate, System, Template and
/// AttachmentID.
bool IsSkippedField(const QString& AName);

/// The import column of a table column: its own name, type and width, except that a reference
/// to another record becomes a text of 255 under the name of what it refers to.
TImportField AddImportField(const ty3::schema::Column& ASource);

/// Every import column of a table, in the table's order. Empty for a table that is not offered.
QList<TImportField> importFields(const QString& ATable);

/// Where each column of an import table stands in its rows.
class TImportLayout {
public:
    explicit TImportLayout(const QList<TImportField>& AFields);

    /// The position of the column of that name (without regard to case); -1 when there is none.
    /// The record builders ask for the same few names, given as literals, for every row, so each
    /// answer is remembered by the name's address (and checked against the name itself).
    int indexOf(const char* AName) const;

private:
    struct Known {
        const char* address;
        std::string name;
        int index;
    };
    QStringList m_names;
    mutable std::vector<Known> m_known;
    mutable std::size_t m_next = 0; // where the next question is looked for first
};

/// A row of the import table: one value per import column, in the layout's order; an invalid
/// value where the file gives nothing.
struct TImportRow {
    const TImportLayout* layout = nullptr;
    QList<QVariant> values;

    /// The value of the column of that name; an invalid value when there is no such column.
    const QVariant& value(const char* AName) const;
};
