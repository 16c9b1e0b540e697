#pragma once

#include "api/Schema.h"
// The editors' own types, complete for whoever reaches the frames' boxes.
#include "platform/widgets/CalcBox.h"
#include "platform/widgets/MoneyBox.h"
#include "platform/widgets/SpinNumberBox.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace ty3 {
class DateBox;
} // namespace ty3

/// One condition on one column, as the search dialog asks for it: an operator picked from a list
/// and one or two values, turned into SQL text on request. The frames know nothing of tables or
/// queries. Every value the user types reaches the text through the dialect's helpers (strings
/// escaped, dates as the engine's literal); numbers are always written with '.'.
class TfrmCriterion : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCriterion(QWidget* parent = nullptr);
    ~TfrmCriterion() override;

    /// The condition on the column expression `AFieldName` (already quoted by the caller); empty
    /// when the selected operator is none the frame knows.
    virtual QString GetCriterion(const QString& AFieldName) const = 0;

    /// Shows or hides the value editors for the selected operator.
    virtual void lstOperatorClick();

    /// The caption of the selected operator, empty for none.
    QString SelectedOperator() const;
    /// Selects the operator with that caption the way a click does; false when there is none.
    bool SelectOperator(const QString& ACaption);
    QStringList Operators() const;

    QListWidget* lstOperator;
    QLabel* labValue1;
    /// The name a message about a value gives the column ("DateDue: '31/2/2024' is not a
    /// date"); the search dialog sets the column it searches.
    QString FieldCaption = QStringLiteral("Value");

protected:
    /// Replaces the operator list and selects the first one.
    void SetOperators(const QStringList& AOperators);
    QHBoxLayout* valueRow;
};

/// The operators of the number and date frames, in the order shown.
QStringList TY3_NumericOperators();

/// A frame for text: equal, not equal, contains.
class TfrmCriterion_Text : public TfrmCriterion {
    Q_OBJECT
public:
    explicit TfrmCriterion_Text(QWidget* parent = nullptr);
    QString GetCriterion(const QString& AFieldName) const override;
    QLineEdit* ebCri1;
};

/// A frame for long text: contains only.
class TfrmCriterion_Memo : public TfrmCriterion {
    Q_OBJECT
public:
    explicit TfrmCriterion_Memo(QWidget* parent = nullptr);
    QString GetCriterion(const QString& AFieldName) const override;
    QLineEdit* ebCri1;
};

/// A frame for a boolean column: equal to True or False.
class TfrmCriterion_Boolean : public TfrmCriterion {
    Q_OBJECT
public:
    explicit TfrmCriterion_Boolean(QWidget* parent = nullptr);
    QString GetCriterion(const QString& AFieldName) const override;
    QRadioButton* radTrue;
    QRadioButton* RadioButton2;
};

/// The common part of the frames with two value editors (numbers and dates): the nine numeric
/// operators, the second editor and "And" shown for "Is between" only.
class TfrmCriterion_Range : public TfrmCriterion {
    Q_OBJECT
public:
    QString GetCriterion(const QString& AFieldName) const override;
    void lstOperatorClick() override;

    QLabel* labCri2;

protected:
    explicit TfrmCriterion_Range(QWidget* parent = nullptr);
    /// Places the two editors; called by the descendant's constructor, which then selects the
    /// first operator.
    void PlaceEditors(QWidget* AEditor1, QWidget* AEditor2);
    /// The SQL literal of the first (0) or second (1) editor's value.
    virtual QString Literal(int AEditor) const = 0;
    /// The value of a number box as the search takes it: text that is no value of its kind, or
    /// an empty box, marks the box and throws ty3::InputError naming the column.
    QVariant NumberValue(ty3::NumberBox* ABox) const;

private:
    QWidget* m_editor1 = nullptr;
    QWidget* m_editor2 = nullptr;
};

/// Whole numbers, in spin boxes without bounds.
class TfrmCriterion_LongInteger : public TfrmCriterion_Range {
    Q_OBJECT
public:
    explicit TfrmCriterion_LongInteger(QWidget* parent = nullptr);
    ty3::SpinNumberBox* ebCri1;
    ty3::SpinNumberBox* ebCri2;

protected:
    QString Literal(int AEditor) const override;
};

/// Numbers, in boxes with a drop-down calculator.
class TfrmCriterion_Single : public TfrmCriterion_Range {
    Q_OBJECT
public:
    explicit TfrmCriterion_Single(QWidget* parent = nullptr);
    ty3::CalcBox* ebCri1;
    ty3::CalcBox* ebCri2;

protected:
    QString Literal(int AEditor) const override;
};

/// Amounts, in money boxes that format while they are edited.
class TfrmCriterion_Currency : public TfrmCriterion_Range {
    Q_OBJECT
public:
    explicit TfrmCriterion_Currency(QWidget* parent = nullptr);
    ty3::MoneyBox* ebCri1;
    ty3::MoneyBox* ebCri2;

protected:
    QString Literal(int AEditor) const override;
};

class TfrmCriterion_DateTime : public TfrmCriterion_Range {
    Q_OBJECT
public:
    explicit TfrmCriterion_DateTime(QWidget* parent = nullptr);
    ty3::DateBox* ebCri1;
    ty3::DateBox* ebCri2;

protected:
    QString Literal(int AEditor) const override;
};

/// Throws ty3::Error with a message for the user when `AText` cannot be searched for (it holds a
/// NUL character).
void TY3_CheckSearchText(const QString& AText);

/// The frame for a column of that logical type: each type gets its own frame or the nearest one
/// its engine can compare (every integer the number frame); nullptr for a type no frame can
/// compare (binary data).
TfrmCriterion* TY3_CreateCriterion(ty3::schema::Type AType, QWidget* AParent = nullptr);
