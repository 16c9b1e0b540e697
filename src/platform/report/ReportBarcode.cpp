/*
 * Turns a string into Code 128 bars through the zint library, then into drawing ops. encodeCode128
 * runs zint and reduces the first row of modules to runs of dark modules. barcodeOps scales those
 * runs into filled rectangles in millimetres and can add a centred text line below them. When the
 * value has no symbol, it draws the value as a single text op instead.
 */
#include "platform/report/ReportBarcode.h"

#include <zint.h>

#include <memory>

namespace ty3::report {

Code128 encodeCode128(const QString& value)
{
    Code128 out;
    if (value.isEmpty())
        return out;
    // ZBarcode_Delete frees the symbol on every return path, including the error ones.
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(),
                                                                    &ZBarcode_Delete);
    if (!symbol) {
        out.error = QStringLiteral("The bar code could not be made (out of memory).");
        return out;
    }
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE; // Latin-1 letters are carried; anything else is refused
    const QByteArray data = value.toUtf8();
    const int rc = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    // zint reports warnings with codes below ZINT_ERROR; those still give a symbol and are not
    // passed on.
    if (rc >= ZINT_ERROR) {
        out.error = QStringLiteral("\"%1\" cannot be printed as a bar code: %2")
                        .arg(value, QString::fromLatin1(symbol->errtxt));
        return out;
    }
    out.modules = symbol->width;
    out.text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    // When zint gives no human-readable text, the value itself is shown.
    if (out.text.isEmpty())
        out.text = value;
    // One row; modules are packed eight to a byte, lowest bit first.
    const unsigned char* row = symbol->encoded_data[0];
    auto dark = [row](int m) { return ((row[m >> 3] >> (m & 7)) & 1) != 0; };
    // Each run of dark modules becomes one bar: module bits 1,1,0,1 give the bars {0, 2} and {3,
    // 1}.
    for (int m = 0; m < out.modules;) {
        if (!dark(m)) {
            ++m;
            continue;
        }
        int end = m;
        while (end < out.modules && dark(end))
            ++end;
        out.bars.append({m, end - m});
        m = end;
    }
    return out;
}

QList<DrawOp> barcodeOps(const QString& value, const QRectF& rect, const BarcodeStyle& style,
                         const QString& elementId)
{
    QList<DrawOp> ops;
    if (value.isEmpty())
        return ops;
    const Code128 code = encodeCode128(value);

    DrawOp text;
    text.kind = DrawOp::Kind::Text;
    text.font = style.font;
    text.color = style.color;
    text.align = style.align;
    text.elementId = elementId;
    if (!code.isValid()) {
        text.rect = rect;
        text.text = value;
        ops.append(text);
        return ops;
    }

    // The bars get what the text line leaves; a symbol wider than the element is narrowed
    // rather than cut, since a cut symbol cannot be read at all.
    const double textHeight = style.humanReadable ? style.textHeight : 0;
    const double barHeight = std::max(rect.height() - textHeight, rect.height() / 2);
    double module = style.moduleWidth > 0 ? style.moduleWidth : 0.254;
    // For example, 90 modules at 0.254 mm need 22.86 mm; in a 20 mm wide rectangle each module
    // becomes 20 / 90 ≈ 0.222 mm.
    if (module * code.modules > rect.width())
        module = rect.width() / code.modules;
    const double width = module * code.modules;
    double left = rect.left();
    if (style.align == HAlign::Center)
        left += (rect.width() - width) / 2;
    else if (style.align == HAlign::Right)
        left += rect.width() - width;

    for (const Code128::Bar& bar : code.bars) {
        DrawOp op;
        op.kind = DrawOp::Kind::Rect;
        op.rect = QRectF(left + bar.start * module, rect.top(), bar.width * module, barHeight);
        op.fill = style.color;
        op.color = style.color;
        op.elementId = elementId;
        ops.append(op);
    }
    if (style.humanReadable) {
        // Centred under the bars, as scanners' users expect to read it.
        text.rect = QRectF(left, rect.top() + barHeight, width, textHeight);
        text.align = HAlign::Center;
        text.text = code.text;
        ops.append(text);
    }
    return ops;
}

} // namespace ty3::report
