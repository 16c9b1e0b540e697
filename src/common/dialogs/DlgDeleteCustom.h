#pragma once

#include "api/TY3_API_InventoryObjects.h"

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QToolButton;

namespace ty3 {
class FormStorage;
}

/// Removes a custom field or a hyperlink from a record and, when a generic definition of that
/// description exists for the record's kind, on request from the other records of the kind and
/// from records made later. The record's own field is always removed. Without a generic
/// definition and with the `Options` flag that asks for confirmation off, it removes at once and
/// is never shown. A window of its own; it frees itself when closed, and the field object with it.
class TfrmDlgDeleteCustom : public QDialog {
    Q_OBJECT
public:
    TfrmDlgDeleteCustom();
    ~TfrmDlgDeleteCustom() override;

    /// Takes the field (or link) over, then shows the question or removes it at once. True when
    /// the dialog is shown; otherwise it has already gone about freeing itself.
    bool DeleteCustomField(std::unique_ptr<TCustomField> ACustomField);
    bool DeleteHyperlink(std::unique_ptr<THyperlink> AHyperlink);

    void btnOKClick();
    void btnCancelClick();
    void btnHelpClick();

    bool IsGeneric() const { return FIsGeneric; }
    QString ItemType() const { return FItemType; }

    QLabel* labQuestion;
    QCheckBox* chkDeleteAll;
    QCheckBox* chkDeleteFuture;
    QToolButton* btnOK;
    QToolButton* btnCancel;
    QToolButton* btnHelp;
    ty3::FormStorage* FormStorage1;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    template <typename Twin> bool prepare(typename Twin::Object& AObject);
    template <typename Twin> void remove(const typename Twin::Object& AObject);

    std::unique_ptr<TCustomField> FCustomField;
    std::unique_ptr<THyperlink> FHyperlink;
    QString FItemType;
    bool FIsGeneric = false;
};
