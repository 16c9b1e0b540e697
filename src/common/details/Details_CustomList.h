#pragma once

#include "common/DetailsTemplate.h"
#include "common/details/DetailsSupport.h"
#include "common/dialogs/DlgNewCustom.h"

class QAction;
class QMenu;
class QToolBar;

namespace ty3 {
class EditGrid;
}

/// The page of a record's custom fields or hyperlinks: a grid of their descriptions and values,
/// edited in place, with commands to add one (through the New dialog) and remove one (through
/// the Remove dialog), and the navigator's Post, Cancel and Refresh. The page shows the data set
/// it is given; the record it belongs to is the current row of that data set's master.
class TfrmDetails_CustomList : public TfrmDetails {
    Q_OBJECT
public:
    ~TfrmDetails_CustomList() override;

    /// Remove (and Go) while the page's data set has rows; Add while its master has a row.
    void srcItemDataChange();
    /// Opens the New dialog for the master row's record.
    void actNewExecute();
    /// Opens the Remove dialog for the current row.
    void actDeleteExecute();
    /// Reads the page's data set again, staying on the same row.
    void dxBarBDBNavRefreshClick();

    TCustomType CustomType() const { return FCustomType; }
    /// The master row's record ID; invalid when there is none.
    QVariant RecordID() const;

    ty3::EditGrid* dxDBGrid;
    QMenu* popMain;
    QAction* actNew;
    QAction* actDelete;
    QToolBar* dxBarManager1;
    QAction* dxBarButtonNew;
    QAction* dxBarDBNavDelete;
    QAction* dxBarDBNavPost;
    QAction* dxBarDBNavCancel;
    QAction* dxBarBDBNavRefresh;

protected:
    /// The texts that differ between the two pages.
    struct Texts {
        const char* objectName;
        const char* valueField;
        const char* newCaption;
        const char* deleteCaption;
        const char* deleteHint;
        const char* newHint;
    };
    TfrmDetails_CustomList(TCustomType ACustomType, const Texts& ATexts);

    /// Extra enabling of a descendant, run at the end of srcItemDataChange().
    virtual void updateActions(bool AHasRows);

private:
    void watchMaster();

    TCustomType FCustomType;
    ty3::details::MasterWatch FMaster;
};
