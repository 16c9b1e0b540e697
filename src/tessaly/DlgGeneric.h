#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ty3 {
class FormStorage;
}

/// What a generic definition is: a custom field or a hyperlink that every record of an item type
/// receives.
enum TGenericType { gtField = 0, gtLink = 1 };

/// Defines a generic custom field or hyperlink for an item type: records made from then on
/// receive it, the templates of the type too and, on request, every live record of the type now.
/// Shown modally; the field manager refreshes its list when it returns.
class TfrmDlgNewGeneric : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDlgNewGeneric(QWidget* AOwner = nullptr);
    ~TfrmDlgNewGeneric() override;

    /// Set the kind, the caption and the item type, and show the dialog modally.
    void NewGenericField(const QString& AItemType);
    void NewGenericLink(const QString& AItemType);
    /// The same without showing it (the caller shows it).
    void Prepare(TGenericType AType, const QString& AItemType);

    /// Writes the definition and closes; stays open (having told the user) when the description
    /// is blank or a definition of it exists for the type.
    void btnCreateClick();
    void btnCancelClick();
    void btnHelpClick();

    TGenericType GenericType() const { return FGenericType; }
    QString ItemType() const { return FItemType; }

    QLabel* labDescription;
    QLineEdit* ebDescription;
    QCheckBox* chkAddAll;
    QPushButton* btnCreate;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    ty3::FormStorage* FormStorage1;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TGenericType FGenericType = gtField;
    QString FItemType;
};

/// Removes a generic custom field or hyperlink of an item type, so that records made from then on
/// no longer receive it: from the templates of the type always and, on request, from every record
/// of the type. Shown modally.
class TfrmDlgDeleteGeneric : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDlgDeleteGeneric(QWidget* AOwner = nullptr);
    ~TfrmDlgDeleteGeneric() override;

    /// Set the kind, the caption and the question, keep the description and item type, and show
    /// the dialog modally.
    void DeleteGenericField(const QString& ADescription, const QString& AItemType);
    void DeleteGenericLink(const QString& ADescription, const QString& AItemType);
    /// The same without showing it.
    void Prepare(TGenericType AType, const QString& ADescription, const QString& AItemType);

    void btnOKClick();
    void btnCancelClick();
    void btnHelpClick();

    TGenericType GenericType() const { return FGenericType; }
    QString GenericDescription() const { return FGenericDescription; }
    QString ItemType() const { return FItemType; }

    QLabel* labQuestion;
    QCheckBox* chkDeleteAll;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    ty3::FormStorage* FormStorage1;

private:
    TGenericType FGenericType = gtField;
    QString FGenericDescription;
    QString FItemType;
};
