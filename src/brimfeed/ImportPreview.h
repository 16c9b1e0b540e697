#pragma once

#include "brimfeed/ImportProfile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// What the wizard's preview shows besides the file's own text: how the numbers and dates of the
// first rows will be stored, and the date order the file's date columns fit.

/// A cell as the preview shows it.
struct TPreviewCell {
    QString text;    // the file's text, followed by what it is stored as when that differs
    QString refusal; // why a cell that looks like a date or a number would be refused
};

/// A cell of the file column `ACaption` as the import stores it should it go into a date or
/// number column: "3/14/2021 → 2021-03-14", "1,234.50 → 1234.5"; any other text as it stands.
TPreviewCell TY3_PreviewCell(const QString& AText, const QString& ACaption,
                             const TImportFormats& AFormats);

/// Looks at every cell of the rows it is given for the date order of the file's date columns
/// (columns whose every value is a date in some order).
class TDateOrderSampler {
public:
    explicit TDateOrderSampler(const TImportFormats& AFormats) : m_formats(AFormats) {}

    void add(const QStringList& ACells);

    struct Proposal {
        TImportFormats::DateOrder order;
        /// Why: the value that rules the other order out, or that no order fits every value.
        /// Empty when the file has no date column or its dates fit every order.
        QString reason;
    };
    /// The order that all values of every date column fit: `ACurrent` when it does, else the
    /// first that does (day first, month first, year first); when none does, the one the most
    /// values fit.
    Proposal propose(TImportFormats::DateOrder ACurrent, const QStringList& ACaptions) const;

private:
    struct Column {
        bool dates = true; // every value so far is a date in some order
        bool any = false;  // and there is one
        std::uint8_t fitAll = 7;
        int fits[3] = {0, 0, 0};
        QString refuting[3]; // the first value that is no date in each order
    };
    TImportFormats m_formats;
    std::vector<Column> m_columns;
};
