#pragma once

#include "brimfeed/ImportProfile.h"
#include "brimfeed/ImportRun.h"
#include "platform/fileio/TableReader.h"

#include <QList>
#include <QString>

#include <functional>

/// What a look through a whole file before an import found.
struct TImportCheck {
    int rows = 0; // rows of the file
    QList<TImportFailure> failures;
    /// Why the file cannot be imported at all as the profile says (numbers that the way of
    /// writing them chosen would read as other numbers); empty when it can.
    QString refusal;
};

/// Reads every row of the file and converts it as the import will, writing nothing: the rows
/// whose values cannot be read as the profile says (a date that is no date, a text too long, a
/// row with broken quoting or bytes the character set does not have), each with its cause.
/// `AProgress` is told how far reading has come and may return false to stop early (the result
/// then covers the rows read). Throws ty3::Error as the import would (a map that names a column
/// the file lacks, a file that cannot be read further).
TImportCheck TY3_CheckImport(const QString& ATable, const TImportProfile& AProfile,
                             ty3::fileio::TableReader& AReader,
                             const std::function<bool(double)>& AProgress = {});

/// Reads the number columns of the whole file, as TDecimalMarkCheck looks at them, and adds them
/// to `ACheck`; the rows of a delimited file are read as bytes, and only the cells that hold a
/// decimal mark are looked at. `AProgress` as above; false when it stopped the look.
bool TY3_CheckDecimalMarks(ty3::fileio::TableReader& AReader, TDecimalMarkCheck& ACheck,
                           const std::function<bool(double)>& AProgress = {});

/// The message for the rows a check found: how many, the first of them with their causes.
QString TY3_ImportCheckReport(const TImportCheck& ACheck);
