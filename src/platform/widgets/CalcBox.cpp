/*
 * Gives a number box a drop-down calculator. Calculator is a keypad frame holding three pieces of
 * state: the number being typed in m_entry (always with '.' as the point), a running total in
 * m_accumulator, and one pending operation. Operations are evaluated left to right without
 * precedence. Typed keys and clicked buttons both go through press(). CalcBox builds the popup on
 * first use, seeds it from the box, and on OK hands the formatted result to enterText(). Division
 * by zero or overflow puts the calculator into an error state until it is cleared.
 */
#include "platform/widgets/CalcBox.h"

#include "platform/widgets/DisplayFormat.h"
#include "platform/widgets/DropDownIcon.h"

#include <QAction>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace ty3 {

namespace {

// Only digits count, not the sign or the point, so "-123.45" counts five; any digit past the limit
// is ignored.
constexpr int kMaxDigits = 15;

// The text uses the locale's decimal point; callers that store it in m_entry swap that point back
// to '.'.
QString resultText(double value)
{
    // Fifteen significant digits, never an exponent: the box reads it back as typed.
    return display::formatNumber(QStringLiteral("0.###############"), value);
}

// One keypad button: its object name, its caption, the character it sends to press(), and its grid
// cell. Row 0 holds the display.
struct Key {
    const char* name;
    const char* caption;
    char key;
    int row;
    int column;
};

// Fills rows 1 to 4 of a four-column grid; C, OK and Cancel go in row 5.
const Key kKeys[] = {
    {"btn7", "7", '7', 1, 0},      {"btn8", "8", '8', 1, 1},        {"btn9", "9", '9', 1, 2},
    {"btnDivide", "/", '/', 1, 3}, {"btn4", "4", '4', 2, 0},        {"btn5", "5", '5', 2, 1},
    {"btn6", "6", '6', 2, 2},      {"btnMultiply", "*", '*', 2, 3}, {"btn1", "1", '1', 3, 0},
    {"btn2", "2", '2', 3, 1},      {"btn3", "3", '3', 3, 2},        {"btnSubtract", "-", '-', 3, 3},
    {"btn0", "0", '0', 4, 0},      {"btnPoint", ".", '.', 4, 1},    {"btnEquals", "=", '=', 4, 2},
    {"btnAdd", "+", '+', 4, 3},
};

} // namespace

Calculator::Calculator(QWidget* parent)
    : QFrame(parent), edtDisplay(new QLineEdit(this)),
      btnOK(new QPushButton(QStringLiteral("OK"), this)),
      btnCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("calculator"));
    setFrameShape(QFrame::StyledPanel);
    // The frame itself takes the keyboard focus, so keys reach keyPressEvent. The display and
    // every button are NoFocus, so a click never takes the focus away.
    setFocusPolicy(Qt::StrongFocus);
    edtDisplay->setObjectName(QStringLiteral("edtDisplay"));
    edtDisplay->setReadOnly(true);
    edtDisplay->setFocusPolicy(Qt::NoFocus);
    edtDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    grid->addWidget(edtDisplay, 0, 0, 1, 4);
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        // A small calculator: keys of one size, whatever the style's button width.
        b->setFixedWidth(40);
        return b;
    };
    for (const Key& k : kKeys) {
        // The decimal point as the locale writes it.
        const QString caption =
            k.key == '.' ? QLocale().decimalPoint() : QString::fromLatin1(k.caption);
        QPushButton* b = button(k.name, caption);
        const QChar key = QLatin1Char(k.key);
        // Each button sends the same character a typed key would, so clicks and keys behave alike.
        connect(b, &QPushButton::clicked, this, [this, key] { press(key); });
        grid->addWidget(b, k.row, k.column);
    }
    QPushButton* clearButton = button("btnClear", QStringLiteral("C"));
    connect(clearButton, &QPushButton::clicked, this, [this] { press(QLatin1Char('C')); });
    grid->addWidget(clearButton, 5, 0);
    // Ignored width lets the grid columns size OK and Cancel instead of their text.
    for (QPushButton* b : {btnOK, btnCancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setMinimumWidth(40);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    grid->addWidget(btnOK, 5, 1);
    grid->addWidget(btnCancel, 5, 2, 1, 2);
    connect(btnOK, &QPushButton::clicked, this, [this] { accept(); });
    // Cancel only emits a signal; hiding the popup is left to the listener, as CalcBox does.
    connect(btnCancel, &QPushButton::clicked, this, &Calculator::rejected);
    showEntry();
}

Calculator::~Calculator() = default;

// Starts afresh with the value as the typed number; zero, infinities and NaN leave the "0" set by
// clear(). For 12.5 in a locale using ',', the pattern gives "12,5" and the entry keeps "12.5".
void Calculator::setValue(double value)
{
    clear();
    if (std::isfinite(value) && value != 0) {
        m_entry = display::formatNumber(QStringLiteral("0.###############"), value);
        m_entry.replace(QLocale().decimalPoint(), QStringLiteral("."));
    }
    showEntry();
}

QString Calculator::displayText() const
{
    return edtDisplay->text();
}

double Calculator::entryValue() const
{
    return m_entry.toDouble();
}

void Calculator::showEntry()
{
    // The entry is kept, but the display shows Error until C clears it.
    if (m_error) {
        edtDisplay->setText(tr("Error"));
        return;
    }
    QString shown = m_entry;
    shown.replace(QLatin1Char('.'), QLocale().decimalPoint());
    edtDisplay->setText(shown);
}

void Calculator::press(QChar key)
{
    // A character outside Latin-1 becomes 0 and matches no branch, so the call only redisplays.
    const char c = key.toLatin1();
    if ((c >= '0' && c <= '9') || c == '.') {
        digit(key);
    } else if (c == '+' || c == '-' || c == '*' || c == '/') {
        operation(key);
    } else if (c == '=') {
        equals();
    } else if (c == 'C' || c == 'c') {
        clear();
    } else if (c == '<') {
        // Backspace does nothing on a computed result or in the error state, so a result cannot be
        // edited digit by digit.
        if (m_error || m_startNew)
            return;
        m_entry.chop(1);
        // For example, "-7" loses the 7 and becomes "0" rather than a bare sign.
        if (m_entry.isEmpty() || m_entry == QLatin1String("-"))
            m_entry = QStringLiteral("0");
    }
    showEntry();
}

void Calculator::digit(QChar c)
{
    if (m_error)
        return;
    // The first digit after an operation, =, or C replaces the shown number.
    if (m_startNew) {
        m_entry = QStringLiteral("0");
        m_startNew = false;
    }
    if (c == QLatin1Char('.')) {
        // A second point is ignored. After a result the entry was just reset to "0", so '.' gives
        // "0.".
        if (!m_entry.contains(QLatin1Char('.')))
            m_entry += c;
        return;
    }
    qsizetype digits = 0;
    for (const QChar d : std::as_const(m_entry))
        digits += d.isDigit() ? 1 : 0;
    if (digits >= kMaxDigits)
        return;
    // A lone zero is replaced, so 0 then 7 gives "7", not "07"; "0." does not match and keeps its
    // zero.
    if (m_entry == QLatin1String("0"))
        m_entry = c;
    else
        m_entry += c;
}

void Calculator::operation(QChar op)
{
    if (m_error)
        return;
    // A second operation in a row only replaces the first.
    if (!m_pending.isNull() && !m_startNew)
        equals();
    // The equals() above may have divided by zero; the error then stops the new operation.
    if (m_error)
        return;
    // The shown number becomes the left operand. After 2+3*, equals() has just put 5 in the entry,
    // so 5 is kept.
    m_accumulator = entryValue();
    m_pending = op;
    m_startNew = true;
}

// Returns nullopt for division by zero or a non-finite result, such as 1e308*10. An unknown
// operator returns a unchanged.
std::optional<double> Calculator::apply(double a, QChar op, double b)
{
    double value = a;
    switch (op.toLatin1()) {
    case '+':
        value = a + b;
        break;
    case '-':
        value = a - b;
        break;
    case '*':
        value = a * b;
        break;
    case '/':
        if (b == 0)
            return std::nullopt;
        value = a / b;
        break;
    default:
        break;
    }
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

void Calculator::equals()
{
    if (m_error || m_pending.isNull())
        return;
    const auto value = apply(m_accumulator, m_pending, entryValue());
    // The pending operation is dropped even on failure, so pressing = again repeats nothing.
    m_pending = QChar();
    m_startNew = true;
    if (!value) {
        m_error = true;
        return;
    }
    m_accumulator = *value;
    m_entry = resultText(*value);
    m_entry.replace(QLocale().decimalPoint(), QStringLiteral("."));
}

// This is the only place m_error becomes false; it is reached by C, Delete and setValue().
void Calculator::clear()
{
    m_entry = QStringLiteral("0");
    m_accumulator = 0;
    m_pending = QChar();
    m_startNew = true;
    m_error = false;
}

// Gives, without changing state, what = would give now: the entry when nothing is pending or no
// second number was typed yet (2+ gives 2), otherwise the pending result (2+3 gives 5), or nullopt
// on error.
std::optional<double> Calculator::result() const
{
    if (m_error)
        return std::nullopt;
    if (m_pending.isNull() || m_startNew)
        return entryValue();
    return apply(m_accumulator, m_pending, entryValue());
}

// Finishes any pending operation first. On error the display shows Error and nothing is emitted,
// so the popup stays open.
void Calculator::accept()
{
    equals();
    showEntry();
    if (m_error)
        return;
    // The result is sent in the locale's form, for the box to read as typed text.
    emit accepted(resultText(entryValue()));
}

void Calculator::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return;
    case Qt::Key_Escape:
        emit rejected();
        return;
    // Backspace and Delete map to the '<' and 'C' keys of press().
    case Qt::Key_Backspace:
        press(QLatin1Char('<'));
        return;
    case Qt::Key_Delete:
        press(QLatin1Char('C'));
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (text.size() == 1) {
        QChar c = text.at(0);
        // The locale's decimal point, and a '.' or ',' typed for it.
        if (c == QLocale().decimalPoint() || c == QLatin1Char(',') || c == QLatin1Char('.'))
            c = QLatin1Char('.');
        if (QStringLiteral("0123456789.+-*/=Cc").contains(c)) {
            press(c);
            return;
        }
    }
    // Any other key, such as a letter or an arrow, goes to QFrame's own handling.
    QFrame::keyPressEvent(event);
}

// --- The box ---------------------------------------------------------------------------------

CalcBox::CalcBox(QWidget* parent) : NumberBox(parent)
{
    // The trailing action draws the drop-down icon inside the line edit; triggering it opens the
    // calculator, just as F4 or Alt+Down do.
    QAction* drop = addAction(dropDownIcon(this), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("actCalculator"));
    drop->setToolTip(tr("Calculator"));
    connect(drop, &QAction::triggered, this, &CalcBox::showCalculator);
}

CalcBox::~CalcBox()
{
    delete m_popup;
}

Calculator* CalcBox::calculator()
{
    if (!m_popup) {
        // Built once and kept for later opens; as a Qt::Popup, it closes on a click outside it.
        m_popup = new QWidget(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("calculatorPopup"));
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(0, 0, 0, 0);
        m_calculator = new Calculator(m_popup);
        layout->addWidget(m_calculator);
        // On OK the box takes the focus back first, then enterText() receives the result text.
        connect(m_calculator, &Calculator::accepted, this, [this](const QString& result) {
            hideCalculator();
            setFocus();
            enterText(result);
        });
        connect(m_calculator, &Calculator::rejected, this, [this] {
            hideCalculator();
            setFocus();
        });
    }
    return m_calculator;
}

void CalcBox::showCalculator()
{
    // A read-only or disabled box opens no calculator, whether the request comes from the action
    // or from the keys.
    if (isReadOnly() || !isEnabled())
        return;
    Calculator* calc = calculator();
    // From the number in the box: what is typed there when it reads as one, else the value held.
    double start = 0;
    if (const auto typed = display::parseNumber(text()))
        start = *typed;
    else if (value().isValid() && !value().isNull())
        start = value().metaType() == QMetaType::fromType<Money>()
                    ? value().value<Money>().toDouble()
                    : value().toDouble();
    calc->setValue(start);
    m_popup->adjustSize();
    // Placed in global coordinates just below the box's left edge, since the popup is a top-level
    // window.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    // The focus moves to the calculator frame so typed keys reach it.
    calc->setFocus();
}

void CalcBox::hideCalculator()
{
    if (m_popup)
        m_popup->hide();
}

bool CalcBox::isCalculatorVisible() const
{
    return m_popup && m_popup->isVisible();
}

void CalcBox::keyPressEvent(QKeyEvent* event)
{
    // F4 or Alt+Down opens the calculator; every other key goes to NumberBox.
    if (event->key() == Qt::Key_F4 ||
        (event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier))) {
        showCalculator();
        return;
    }
    NumberBox::keyPressEvent(event);
}

} // namespace ty3
