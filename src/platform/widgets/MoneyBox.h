#pragma once

#include "platform/widgets/NumberBox.h"

#include <optional>

namespace ty3 {

/// A box for an amount that formats while it is edited: the amount keeps its display format
/// when the box takes the focus and gets it back on Enter, and the thousands of the whole part
/// are grouped as the digits are typed ("1234" shows "1,234"), the cursor staying behind the
/// digit typed. Only separators the box put there itself are moved: a separator the user types
/// stays where it was typed, and text that is no amount is read and refused as any number box
/// reads it ("12,34" is not 1234).
class MoneyBox : public NumberBox {
    Q_OBJECT

public:
    explicit MoneyBox(QWidget* parent = nullptr);
    ~MoneyBox() override;

    /// A plain amount as typed ("-1234.5", "1,2345", the locale's separators) with its whole part
    /// grouped by thousands and everything else as it stands ("-1,234.5", "12,345"); nullopt for
    /// text that is not only a sign, digits, separators and one decimal point.
    static std::optional<QString> groupedAsTyped(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void regroup(const QString& text);

    std::optional<QString> m_before; // the text before the key being handled
    bool m_regrouping = false;
};

} // namespace ty3
