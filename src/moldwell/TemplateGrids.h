#pragma once

#include "common/GridTemplate.h"

#include <QList>

namespace ty3 {
class DataSource;
}

namespace moldwell {

class TdmMain;

/// A list of the template editor's main window: the templates of one kind, with New, Edit,
/// Delete and Customize in its pop-up. New and Edit run the data module's actions; Delete
/// archives the current template (the archive routine asks and tells by itself).
class TfrmTemplateGrid : public TfrmGrid {
    Q_OBJECT
public:
    using ArchiveRoutine = bool (*)(int AID, bool AConfirm);

    TfrmTemplateGrid(const QString& AGridKey, ty3::DataSource* ASource, QAction* ANew,
                     QAction* AEdit, ArchiveRoutine AArchive, const QList<ListGridColumn>& AVisible,
                     const QList<ListGridColumn>& AHidden, QWidget* parent = nullptr);

    /// Archives the current template.
    void mnuDeleteClick();

private:
    void updateItems();

    ArchiveRoutine FArchive;
};

/// The machine templates.
class TfrmGrid_Machines final : public TfrmTemplateGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Machines(TdmMain* AModule, QWidget* parent = nullptr);
};

/// The part templates.
class TfrmGrid_Parts final : public TfrmTemplateGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Parts(TdmMain* AModule, QWidget* parent = nullptr);
};

/// The software packages: their names only, never grouped.
class TfrmGrid_Packages final : public TfrmTemplateGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Packages(TdmMain* AModule, QWidget* parent = nullptr);
};

} // namespace moldwell
