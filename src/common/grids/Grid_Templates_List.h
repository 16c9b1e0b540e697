#pragma once

#include "common/GridTemplate.h"

#include <QList>
#include <QString>

#include <functional>

class TdmTemplates;

/// What one template list shows; the three lists are one class read from a table of these.
struct TemplatesListMember {
    QString objectName;
    QString gridKey;                        // the layout's sub-key below "\Grids"
    ty3::DataSource* TdmTemplates::*source; // the list shown
    QList<ListGridColumn> visible;
    QList<ListGridColumn> hidden;
    bool editItemsHidden; // New, Edit, Delete and their separator hidden, not only disabled
};

/// A list of the template chooser: the templates of one kind, read-only. New, Edit and Delete do
/// nothing here; a double click runs the action the host gives (the chooser's Use).
class TfrmTemplatesListGrid : public TfrmGrid {
    Q_OBJECT
public:
    /// A list bound to the member's data source of `AModule` (the open chooser's dmTemplates when
    /// nullptr; unbound when there is none).
    TfrmTemplatesListGrid(const TemplatesListMember& AMember, TdmTemplates* AModule,
                          QWidget* parent = nullptr);
    /// FormDestroy: the action is dropped.
    ~TfrmTemplatesListGrid() override;

    const TemplatesListMember& member() const { return FMember; }

    /// Run on a double click on a template; empty for nothing.
    void setDoubleClickAction(std::function<void()> AAction);
    const std::function<void()>& DoubleClickAction() const { return FDoubleClickAction; }

    void dxDBGridDblClick() override;

private:
    const TemplatesListMember& FMember;
    std::function<void()> FDoubleClickAction;
};

class TfrmGrid_Machines_Templates_List final : public TfrmTemplatesListGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Machines_Templates_List(TdmTemplates* AModule = nullptr,
                                              QWidget* parent = nullptr);
};

class TfrmGrid_Parts_Templates_List final : public TfrmTemplatesListGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Parts_Templates_List(TdmTemplates* AModule = nullptr,
                                           QWidget* parent = nullptr);
};

class TfrmGrid_Packages_Templates_List final : public TfrmTemplatesListGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Packages_Templates_List(TdmTemplates* AModule = nullptr,
                                              QWidget* parent = nullptr);
};
