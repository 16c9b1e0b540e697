#pragma once

#include "api/Schema.h"

#include <QList>
#include <QString>
#include <QStringList>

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
