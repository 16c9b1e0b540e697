#pragma once

#include <QSpinBox>
#include <QVariant>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QGroupBox;

namespace ty3 {
class DataSet;
class DataSource;
class DateBox;
class FormStorage;
class ListTreeRows;
class TreeCombo;
} // namespace ty3

/// The amount box of the stock dialogs: whole numbers from 0; its arrows stop at the dialog's
/// maximum, while typing may go past it (the dialog then refuses the amount and says why).
class TStockSpinBox : public QSpinBox {
public:
    explicit TStockSpinBox(QWidget* parent = nullptr);
    /// The most the arrows reach; a larger value in the box is lowered to it.
    void setLimit(int limit);
    int limit() const { return m_limit; }

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_limit = 0;
};

/// The base of the stock dialogs (restock, loan, return, write off): a small window of its own,
/// made for one action on one miscellany category, that shows the category's current figures
/// (Total, Available, In Use, kept up to date through the refresh bus) and asks how many. It frees
/// itself when closed; Cancel only closes.
///
/// OK hides the dialog and makes the change; when the change fails the dialog comes back with
/// its entries and the reason (an amount larger than what exists is refused with how many are
/// available and in use).
class TfrmDlgMiscAction : public QWidget {
    Q_OBJECT
public:
    ~TfrmDlgMiscAction() override;

    /// Opens the dialog on the category and, for a return, on one of its loans; shows it and
    /// returns at once. Each dialog then names its word and the category in its caption.
    virtual void DoAction(const QVariant& AMiscID, const QVariant& AUsesID);

    /// Raises a typed value below the box's minimum to it.
    virtual void spnHowManyChange();
    virtual void btnCancelClick();
    void btnOKClick();
    void btnHelpClick();
    /// The figures of the category as `qryCurrent` now shows it, and the dialog's maximum.
    void srcCurrentDataChange();

    /// The most the dialog accepts.
    int Maximum() const { return FMaximum; }

    QVariant MiscID;
    QVariant UsesID;

    ty3::DataSet* qryCurrent;
    ty3::DataSource* srcCurrent;
    QGroupBox* grpCurrent;
    QLineEdit* labTotal;
    QLineEdit* labAvailable;
    QLineEdit* labUsing;
    QGroupBox* grpHowMany;
    QLabel* labHowMany;
    TStockSpinBox* spnHowMany;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    ty3::FormStorage* FormPlacement;

protected:
    /// What differs between the dialogs.
    struct Texts {
        const char* objectName;
        const char* caption;   // the window's caption, and its word before the description
        const char* spinLabel; // "Loan how many?"
        const char* verb;      // "loan", in the shortage message
        const char* section;   // placement section
        int helpTopic;
    };
    explicit TfrmDlgMiscAction(const Texts& ATexts);

    /// Fixes the window's height and minimum width at its size now and places it.
    void FormCreate();

    /// The most the dialog accepts, worked out after the figures are read.
    virtual int WorkOutMaximum(qlonglong ATotal, qlonglong AAvailable) = 0;
    /// Whether an amount above the maximum is refused with the shortage message.
    virtual bool Limited() const { return true; }
    /// Why `AAmount` is more than there is, from the figures shown.
    virtual QString ShortageText(int AAmount) const;
    /// Checks made before the dialog hides; false keeps it open (the dialog has said why).
    virtual bool CanStore() { return true; }
    /// Makes the change of `AAmount`; throws on failure.
    virtual void Store(int AAmount) = 0;

    /// The dialog's word and the category's description: "Loan Cables".
    QString CaptionFor() const;
    QWidget* extraRows() const { return m_extra; }
    void closeEvent(QCloseEvent* event) override;
    /// Enter is OK, Escape is Cancel.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setMaximum(int maximum);

    const char* m_caption;
    const char* m_verb;
    int m_helpTopic;
    int FMaximum = 0;
    QWidget* m_extra;
};

/// Adds to the total.
class TfrmDlgMiscAction_Restock : public TfrmDlgMiscAction {
    Q_OBJECT
public:
    TfrmDlgMiscAction_Restock();
    void DoAction(const QVariant& AMiscID, const QVariant& AUsesID) override;

protected:
    int WorkOutMaximum(qlonglong ATotal, qlonglong AAvailable) override;
    /// A total past the largest number the database keeps is refused with its own reason.
    bool Limited() const override { return false; }
    void Store(int AAmount) override;
};

/// Lends some of what is available to an individual, until a date or open-ended.
class TfrmDlgMiscActionLoan : public TfrmDlgMiscAction {
    Q_OBJECT
public:
    TfrmDlgMiscActionLoan();
    ~TfrmDlgMiscActionLoan() override;
    void DoAction(const QVariant& AMiscID, const QVariant& AUsesID) override;

    /// Whether the key is an individual (not an organisation) of the "Loan to" list.
    bool IsIndividual(const QVariant& AKey) const;

    ty3::TreeCombo* ltvLoanTo;
    ty3::DateBox* ebDueBack;

protected:
    int WorkOutMaximum(qlonglong ATotal, qlonglong AAvailable) override;
    bool CanStore() override;
    void Store(int AAmount) override;

private:
    std::unique_ptr<ty3::ListTreeRows> m_contacts;
};

/// Takes back part or all of one loan.
class TfrmDlgMiscActionReturn : public TfrmDlgMiscAction {
    Q_OBJECT
public:
    TfrmDlgMiscActionReturn();
    void DoAction(const QVariant& AMiscID, const QVariant& AUsesID) override;
    /// The whole loan.
    void btnAllClick();

    QPushButton* btnAll;

protected:
    int WorkOutMaximum(qlonglong ATotal, qlonglong AAvailable) override;
    QString ShortageText(int AAmount) const override;
    void Store(int AAmount) override;
};

/// Takes some of what is available off the total.
class TfrmDlgMiscActionWriteOff : public TfrmDlgMiscAction {
    Q_OBJECT
public:
    TfrmDlgMiscActionWriteOff();
    void DoAction(const QVariant& AMiscID, const QVariant& AUsesID) override;

protected:
    int WorkOutMaximum(qlonglong ATotal, qlonglong AAvailable) override;
    void Store(int AAmount) override;
};
