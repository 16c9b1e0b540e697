#pragma once

#include "platform/report/ReportDocument.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace ty3::report {

/// A Code 128 symbol: its dark bars in modules (quiet zones not included), its width in modules
/// and the human-readable text. The code set is chosen automatically and the only check symbol
/// is the one Code 128 itself requires.
struct Code128 {
    struct Bar {
        int start = 0; // first module
        int width = 0; // modules
    };
    QList<Bar> bars;
    int modules = 0;
    QString text;
    /// Why the value has no symbol (characters Code 128 cannot carry); empty when it has one.
    QString error;

    bool isValid() const { return error.isEmpty() && modules > 0; }
};

/// Encodes a value; an empty value gives an empty symbol without an error.
Code128 encodeCode128(const QString& value);

/// How a bar code element is drawn.
struct BarcodeStyle {
    double moduleWidth = 0.254; // mm; narrowed when the symbol would not fit the rectangle
    bool humanReadable = true;
    ReportFont font;       // of the human-readable text
    double textHeight = 0; // mm of one line of that font
    HAlign align = HAlign::Left;
    QColor color = Qt::black;
};

/// The ops that draw the value as a Code 128 symbol in `rect` (millimetres): the bars filling the
/// height left above the human-readable line, placed by the alignment. A value Code 128 cannot
/// carry is drawn as its text alone, so the label still shows what it stands for.
QList<DrawOp> barcodeOps(const QString& value, const QRectF& rect, const BarcodeStyle& style,
                         const QString& elementId = {});

} // namespace ty3::report
