#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace ty3 {
class FormStorage;
}

/// What a custom-field dialog works on: a custom field or a hyperlink.
enum TCustomType { ctNewField, ctNewLink };

/// Adds a custom field or a hyperlink to a record, and on request to every other record of its
/// kind now (the live records) and later (a generic definition, which the templates receive too).
/// The record itself always receives it. A window of its own, shown without waiting; it frees
/// itself when closed. Both check boxes and the placement are kept between openings.
class TfrmDlgNewCustom : public QDialog {
    Q_OBJECT
public:
    TfrmDlgNewCustom();
    ~TfrmDlgNewCustom() override;

    /// Prepare for a custom field, resp. a hyperlink, of the record and show the dialog.
    void NewCustomField(const QVariant& AItemID);
    void NewHyperlink(const QVariant& AItemID);

    /// Writes what the dialog describes and closes it; stays open (having told the user) when a
    /// generic definition of that description exists or the record's kind cannot be found.
    void btnCreateClick();
    void btnCancelClick();
    void btnHelpClick();

    /// The item-type word of a record ("MACHINE"), from the lookup module's list of every record
    /// (read again once when the record is not in it); empty when it cannot be found.
    static QString LookupItemType(const QVariant& AItemID);

    TCustomType CustomType() const { return FCustomType; }
    QVariant ItemID() const { return FItemID; }
    QString ItemType() const { return FItemType; }

    QLabel* labDescription;
    QLineEdit* ebDescription;
    QCheckBox* chkAddAll;
    QCheckBox* chkAddFuture;
    QToolButton* btnCreate;
    QToolButton* btnCancel;
    QToolButton* btnHelp;
    ty3::FormStorage* FormStorage1;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepare(TCustomType AType, const QVariant& AItemID);
    template <typename Twin> bool create();

    TCustomType FCustomType = ctNewField;
    QVariant FItemID;
    QString FItemType;
};
