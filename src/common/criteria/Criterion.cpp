/*
 * Builds the search dialog's per-column condition frames and turns the chosen operator and typed
 * values into SQL text. TfrmCriterion holds the operator list and a value row. Each descendant
 * fills that row with its own editors and implements GetCriterion. The number and date frames
 * share TfrmCriterion_Range, which calls the descendant's Literal for each value it needs; Literal
 * throws when a box holds no usable value. TY3_CreateCriterion picks the frame for a column type.
 * Text values pass TY3_CheckSearchText before any escaping helper sees them.
 */
#include "common/criteria/Criterion.h"

#include "api/TY3_API_Common.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"
#include "platform/widgets/CalcBox.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/EntryMark.h"
#include "platform/widgets/MoneyBox.h"
#include "platform/widgets/NumberBox.h"
#include "platform/widgets/SpinNumberBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Operators are matched by caption, so the list entries and the comparisons in GetCriterion come
// from the same constants below; a caption changed here changes both sides.
QString S(const char* text)
{
    return QString::fromLatin1(text);
}

const char* const kEqual = "Is equal to";
const char* const kNotEqual = "Is not equal to";
const char* const kContains = "Contains";
const char* const kGreater = "Is greater than";
const char* const kGreaterEqual = "Is greater than or equal to";
const char* const kLess = "Is less than";
const char* const kLessEqual = "Is less than or equal to";
const char* const kBetween = "Is between";
const char* const kIsNull = "Is Null";
const char* const kIsNotNull = "Is Not Null";

// Under these two operators the frame needs no value, so the callers hide the value editors.
bool isNullOperator(const QString& op)
{
    return op == S(kIsNull) || op == S(kIsNotNull);
}

// Refuses text holding a NUL, then wraps the dialect-escaped text in single quotes.
QString quoted(const QString& text)
{
    TY3_CheckSearchText(text);
    return QLatin1Char('\'') + TY3_API_Common_SQLString(text) + QLatin1Char('\'');
}

// The contains condition is built by the dialect helper, after the same NUL check as quoted.
QString containsCondition(const QString& field, const QString& text)
{
    TY3_CheckSearchText(text);
    return TY3_API_Common_SQLContains(field, text);
}

// Written in the C locale: a decimal comma would change the meaning of the condition. Fifteen
// digits where they give the same number back, else as many as it takes.
QString numberLiteral(double value)
{
    // For 0.1, fifteen digits give "0.1", which reads back as the same double, so it is kept;
    // seventeen digits would give "0.10000000000000001". QString::number does not use the user's
    // locale.
    const QString text = QString::number(value, 'g', 15);
    return text.toDouble() == value ? text : QString::number(value, 'g', 17);
}

// The exact amount, without the trailing zeros of its four decimals.
QString moneyLiteral(const ty3::Money& value)
{
    // For example "12.5000" loses its zeros to "12.5", and "12.0000" becomes "12." and then "12".
    QString text = value.toString();
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QLineEdit* textEditor(QWidget* owner)
{
    auto* e = new QLineEdit(owner);
    e->setObjectName(S("ebCri1"));
    return e;
}

// The editors are number boxes of one kind or another, so that the search reads typed text as a
// save would: whole numbers, numbers or amounts by the column, text that is no such value kept
// and refused by name.
template <class Box>
Box* numberEditor(QWidget* owner, const char* name, ty3::NumberBox::Kind kind, const char* format)
{
    auto* e = new Box(owner);
    e->setObjectName(S(name));
    e->setKind(kind);
    e->setDisplayFormat(S(format));
    // Starts at zero rather than empty.
    e->setValue(0);
    return e;
}

} // namespace

TfrmCriterion::TfrmCriterion(QWidget* parent) : QWidget(parent)
{
    setObjectName(S("frmCriterion"));
    auto* layout = new QVBoxLayout(this);
    // No margins, so the frame sits flush in the dialog's space for it.
    layout->setContentsMargins(0, 0, 0, 0);
    lstOperator = new QListWidget(this);
    lstOperator->setObjectName(S("lstOperator"));
    layout->addWidget(lstOperator, 1);
    valueRow = new QHBoxLayout;
    labValue1 = new QLabel(S("Value"), this);
    labValue1->setObjectName(S("labValue1"));
    valueRow->addWidget(labValue1);
    layout->addLayout(valueRow);
    // The full list for the base frame; each descendant replaces it in its own constructor.
    SetOperators({S(kEqual), S(kNotEqual), S(kContains), S(kGreater), S(kGreaterEqual), S(kLess),
                  S(kLessEqual), S(kBetween), S(kIsNull), S(kIsNotNull)});
    // Both signals are needed: a click on the row that is already current changes no row, and a
    // row changed by the keyboard is no click. The lambda calls through the virtual, so the range
    // frames' override runs.
    connect(lstOperator, &QListWidget::itemClicked, this, [this] { lstOperatorClick(); });
    connect(lstOperator, &QListWidget::currentRowChanged, this, [this] { lstOperatorClick(); });
}

TfrmCriterion::~TfrmCriterion() = default;

void TfrmCriterion::SetOperators(const QStringList& AOperators)
{
    // Blocked so that clearing and refilling the list does not call lstOperatorClick before the
    // editors exist; the callers update the editors themselves afterwards.
    const QSignalBlocker block(lstOperator);
    lstOperator->clear();
    lstOperator->addItems(AOperators);
    lstOperator->setCurrentRow(0);
}

void TfrmCriterion::lstOperatorClick()
{
    labValue1->setVisible(!isNullOperator(SelectedOperator()));
}

QString TfrmCriterion::SelectedOperator() const
{
    const QListWidgetItem* item = lstOperator->currentItem();
    return item ? item->text() : QString();
}

bool TfrmCriterion::SelectOperator(const QString& ACaption)
{
    // Matches the whole caption, case included.
    const auto found = lstOperator->findItems(ACaption, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    lstOperator->setCurrentItem(found.first());
    // Called explicitly because selecting the row that is already current emits no signal.
    lstOperatorClick();
    return true;
}

QStringList TfrmCriterion::Operators() const
{
    QStringList list;
    for (int i = 0; i < lstOperator->count(); ++i)
        list << lstOperator->item(i)->text();
    return list;
}

QStringList TY3_NumericOperators()
{
    return {S(kEqual),     S(kNotEqual), S(kGreater), S(kGreaterEqual), S(kLess),
            S(kLessEqual), S(kBetween),  S(kIsNull),  S(kIsNotNull)};
}

// Text ----------------------------------------------------------------------------------------

TfrmCriterion_Text::TfrmCriterion_Text(QWidget* parent) : TfrmCriterion(parent)
{
    // The operators are set with signals blocked, so the visibility is set explicitly once the
    // editor exists.
    SetOperators({S(kEqual), S(kNotEqual), S(kContains)});
    ebCri1 = textEditor(this);
    valueRow->addWidget(ebCri1, 1);
    TfrmCriterion::lstOperatorClick();
}

QString TfrmCriterion_Text::GetCriterion(const QString& AFieldName) const
{
    const QString op = SelectedOperator();
    if (op == S(kEqual))
        return AFieldName + S(" = ") + quoted(ebCri1->text());
    if (op == S(kNotEqual))
        return AFieldName + S(" <> ") + quoted(ebCri1->text());
    if (op == S(kContains))
        return containsCondition(AFieldName, ebCri1->text());
    // Reached only for a caption outside these three, which SetOperators never adds here.
    return {};
}

// Memo ----------------------------------------------------------------------------------------

TfrmCriterion_Memo::TfrmCriterion_Memo(QWidget* parent) : TfrmCriterion(parent)
{
    SetOperators({S(kContains)});
    ebCri1 = textEditor(this);
    valueRow->addWidget(ebCri1, 1);
    TfrmCriterion::lstOperatorClick();
}

QString TfrmCriterion_Memo::GetCriterion(const QString& AFieldName) const
{
    // No operator test: Contains is the only entry in the list.
    return containsCondition(AFieldName, ebCri1->text());
}

// Boolean -------------------------------------------------------------------------------------

TfrmCriterion_Boolean::TfrmCriterion_Boolean(QWidget* parent) : TfrmCriterion(parent)
{
    SetOperators({S(kEqual)});
    // Both buttons share this frame as parent, so Qt makes them exclusive; True starts checked, so
    // a value is always chosen.
    radTrue = new QRadioButton(S("True"), this);
    radTrue->setObjectName(S("radTrue"));
    radTrue->setChecked(true);
    RadioButton2 = new QRadioButton(S("False"), this);
    RadioButton2->setObjectName(S("RadioButton2"));
    valueRow->addWidget(radTrue);
    valueRow->addWidget(RadioButton2);
    valueRow->addStretch(1);
}

QString TfrmCriterion_Boolean::GetCriterion(const QString& AFieldName) const
{
    return AFieldName + S(" = ") + (radTrue->isChecked() ? SQL_TRUE() : SQL_FALSE());
}

// Numbers and dates ---------------------------------------------------------------------------

TfrmCriterion_Range::TfrmCriterion_Range(QWidget* parent) : TfrmCriterion(parent)
{
    // The label exists from here, but it enters the layout only in PlaceEditors.
    SetOperators(TY3_NumericOperators());
    labCri2 = new QLabel(S("And"), this);
    labCri2->setObjectName(S("labCri2"));
    labCri2->hide();
}

void TfrmCriterion_Range::PlaceEditors(QWidget* AEditor1, QWidget* AEditor2)
{
    m_editor1 = AEditor1;
    m_editor2 = AEditor2;
    // "And" sits between the two editors; lstOperatorClick then hides it and the second editor
    // unless the first operator is "Is between".
    valueRow->addWidget(AEditor1, 1);
    valueRow->addWidget(labCri2);
    valueRow->addWidget(AEditor2, 1);
    lstOperatorClick();
}

void TfrmCriterion_Range::lstOperatorClick()
{
    TfrmCriterion::lstOperatorClick();
    // Guards calls made before PlaceEditors, when there are no editors to show or hide.
    if (!m_editor1)
        return;
    const QString op = SelectedOperator();
    const bool between = op == S(kBetween);
    // For "Is between" the first editor, "And" and the second editor all show; for "Is Null" and
    // "Is Not Null" none of them does.
    labCri2->setVisible(between);
    m_editor2->setVisible(between);
    m_editor1->setVisible(!isNullOperator(op));
}

QString TfrmCriterion_Range::GetCriterion(const QString& AFieldName) const
{
    const QString op = SelectedOperator();
    const QString& f = AFieldName;
    // Literal may throw ty3::InputError, so a caller must be ready for it on every operator but
    // the two null tests, which read no box. For the column Cost, "Is between" with 5 and 10 gives
    // "Cost Between 5 And 10".
    if (op == S(kEqual))
        return f + S(" = ") + Literal(0);
    if (op == S(kNotEqual))
        return f + S(" <> ") + Literal(0) + S(" or ") + f + S(" Is NULL");
    if (op == S(kGreater))
        return f + S(" > ") + Literal(0);
    if (op == S(kGreaterEqual))
        return f + S(" >= ") + Literal(0);
    if (op == S(kLess))
        return f + S(" < ") + Literal(0);
    if (op == S(kLessEqual))
        return f + S(" <= ") + Literal(0);
    if (op == S(kBetween))
        return f + S(" Between ") + Literal(0) + S(" And ") + Literal(1);
    if (op == S(kIsNull))
        return f + S(" Is Null");
    if (op == S(kIsNotNull))
        return f + S(" Is Not Null");
    return {};
}

QVariant TfrmCriterion_Range::NumberValue(ty3::NumberBox* ABox) const
{
    // Also raises the error for typed text that is no value of the box's kind, as the header
    // states.
    const QVariant value = ABox->checkedValue(FieldCaption);
    if (value.isNull()) {
        // An emptied box is no value: never the one it showed before.
        ty3::markEntry(ABox, S("Enter a number"));
        // With the default caption this reads "Value: enter a number."; the search dialog sets
        // FieldCaption to the column it searches.
        throw ty3::InputError(S("%1: enter a number.").arg(FieldCaption));
    }
    return value;
}

TfrmCriterion_LongInteger::TfrmCriterion_LongInteger(QWidget* parent) : TfrmCriterion_Range(parent)
{
    using Kind = ty3::NumberBox::Kind;
    ebCri1 = numberEditor<ty3::SpinNumberBox>(this, "ebCri1", Kind::WholeNumber, "0");
    ebCri2 = numberEditor<ty3::SpinNumberBox>(this, "ebCri2", Kind::WholeNumber, "0");
    PlaceEditors(ebCri1, ebCri2);
}

QString TfrmCriterion_LongInteger::Literal(int AEditor) const
{
    // A plain whole number with no grouping separators.
    return QString::number(NumberValue(AEditor == 0 ? ebCri1 : ebCri2).toInt());
}

TfrmCriterion_Single::TfrmCriterion_Single(QWidget* parent) : TfrmCriterion_Range(parent)
{
    using Kind = ty3::NumberBox::Kind;
    ebCri1 = numberEditor<ty3::CalcBox>(this, "ebCri1", Kind::Number, "0.###############");
    ebCri2 = numberEditor<ty3::CalcBox>(this, "ebCri2", Kind::Number, "0.###############");
    PlaceEditors(ebCri1, ebCri2);
}

QString TfrmCriterion_Single::Literal(int AEditor) const
{
    // Written in the C locale through numberLiteral.
    return numberLiteral(NumberValue(AEditor == 0 ? ebCri1 : ebCri2).toDouble());
}

TfrmCriterion_Currency::TfrmCriterion_Currency(QWidget* parent) : TfrmCriterion_Range(parent)
{
    using Kind = ty3::NumberBox::Kind;
    // Grouped by thousands, the cents always shown and ten-thousandths when there are any.
    ebCri1 = numberEditor<ty3::MoneyBox>(this, "ebCri1", Kind::Money, ",0.00##");
    ebCri2 = numberEditor<ty3::MoneyBox>(this, "ebCri2", Kind::Money, ",0.00##");
    PlaceEditors(ebCri1, ebCri2);
}

QString TfrmCriterion_Currency::Literal(int AEditor) const
{
    // Trailing zeros dropped, so an amount of 12.50 is written as 12.5.
    return moneyLiteral(NumberValue(AEditor == 0 ? ebCri1 : ebCri2).value<ty3::Money>());
}

TfrmCriterion_DateTime::TfrmCriterion_DateTime(QWidget* parent) : TfrmCriterion_Range(parent)
{
    const auto make = [this](const char* name) {
        auto* e = new ty3::DateBox(this);
        e->setObjectName(S(name));
        // A new frame starts on today's date.
        e->setDate(QDate::currentDate());
        return e;
    };
    ebCri1 = make("ebCri1");
    ebCri2 = make("ebCri2");
    PlaceEditors(ebCri1, ebCri2);
}

QString TfrmCriterion_DateTime::Literal(int AEditor) const
{
    const ty3::DateBox* box = AEditor == 0 ? ebCri1 : ebCri2;
    // An empty date throws, naming the column and the box's format in lower case.
    const QDate date = box->checkedDate(FieldCaption);
    if (date.isNull())
        throw ty3::InputError(
            S("%1: enter a date (%2).").arg(FieldCaption, box->format().toLower()));
    // The date at midnight, turned into the engine's literal by the data helper.
    return TY3_API_Data_SQLDate(QDateTime(date, QTime(0, 0)));
}

void TY3_CheckSearchText(const QString& AText)
{
    // Neither engine takes a NUL inside the text of a statement.
    if (AText.contains(QChar(0)))
        throw ty3::Error(S("The search text holds a NUL character (code 0), which cannot be "
                           "searched for. Remove it and search again."));
}

TfrmCriterion* TY3_CreateCriterion(ty3::schema::Type AType, QWidget* AParent)
{
    using ty3::schema::Type;
    // The frame is created with AParent as its Qt parent; the caller must check for nullptr before
    // use.
    switch (AType) {
    case Type::Text:
        return new TfrmCriterion_Text(AParent);
    case Type::Memo:
        return new TfrmCriterion_Memo(AParent);
    case Type::Integer:
    case Type::SmallInteger:
    case Type::AutoNumber:
        return new TfrmCriterion_LongInteger(AParent);
    case Type::Boolean:
        return new TfrmCriterion_Boolean(AParent);
    case Type::Double:
        return new TfrmCriterion_Single(AParent);
    case Type::Currency:
        return new TfrmCriterion_Currency(AParent);
    case Type::DateTime:
        return new TfrmCriterion_DateTime(AParent);
    // Binary columns get no frame.
    case Type::Blob:
        break;
    }
    return nullptr;
}
