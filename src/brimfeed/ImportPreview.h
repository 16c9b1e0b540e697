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

/// Looks at every cell of the rows it is given for the date order and the date separator of the
/// file's date columns (columns whose every value is a date in some order).
class TDateOrderSampler {
public:
    explicit TDateOrderSampler(const TImportFormats& AFormats);

    void add(const QStringList& ACells);

    struct Proposal {
        TImportFormats::DateOrder order;
        QChar separator;
        /// Why the order: the value that rules the other order out, or that no order fits every
        /// value. Empty when the file has no date column or its dates fit every order.
        QString reason;
        /// Why the separator, where it is another than the one chosen.
        QString separatorReason;
    };
    /// The separator that makes the most values of the file dates (`ASeparator`, the one
    /// chosen, where no other makes more; kept as it is when `AKeepSeparator`), and the order
    /// that all values of every date column fit with it: `ACurrent` when it does, else the first
    /// that does (day first, month first, year first); when none does, the one the most values
    /// fit.
    Proposal propose(TImportFormats::DateOrder ACurrent, QChar ASeparator,
                     const QStringList& ACaptions, bool AKeepSeparator = false) const;
    /// The same with the separator of the formats given, kept.
    Proposal propose(TImportFormats::DateOrder ACurrent, const QStringList& ACaptions) const
    {
        return propose(ACurrent, m_formats.dateSeparator, ACaptions, true);
    }

private:
    struct Column {
        bool dates = true; // every value so far is a date in some order
        bool any = false;  // and there is one
        int values = 0;    // dates in some order
        std::uint8_t fitAll = 7;
        int fits[3] = {0, 0, 0};
        QString refuting[3]; // the first value that is no date in each order
        QString first;       // the first value
        QString ended;       // the value that is no date in any order, when there is one
    };
    struct Sample {
        TImportFormats formats;
        std::vector<Column> columns;
    };
    const Sample* sampleOf(QChar ASeparator) const;
    Proposal proposeOrder(const Sample& ASample, TImportFormats::DateOrder ACurrent,
                          const QStringList& ACaptions) const;

    TImportFormats m_formats;
    std::vector<Sample> m_samples; // the separator of the formats first, then the others offered
};

/// Looks at every cell of the rows it is given for the way the file's number columns write
/// numbers (columns whose every value is a number written one way or the other): "1,234.56" or
/// "1.234,56".
class TDecimalMarkSampler {
public:
    void add(const QStringList& ACells);

    struct Proposal {
        QChar decimal; // '.' or ','
        /// Why: the value that rules the other way out, or that no way fits every value. Empty
        /// when the file's numbers fit both.
        QString reason;
    };
    /// The way that all values of every number column fit: `ACurrent` when it does, else the
    /// other; when neither does, the one the most values fit.
    Proposal propose(QChar ACurrent, const QStringList& ACaptions) const;

private:
    struct Column {
        bool numbers = true; // every value so far is a number one way or the other
        bool any = false;
        std::uint8_t fitAll = 3;
        int fits[2] = {0, 0}; // decimal point, decimal comma
        QString refuting[2];  // the first value that is no number each way
    };
    std::vector<Column> m_columns;
};
