#pragma once

#include "tessaly/grids/ListGrid.h"

class QAction;

// The members of the list grid family, one class each so that the main window can tell which
// grid an area needs. What each shows and does is a row of the table in ListGrids.cpp.

/// The members by name; `ListGridKind` indexes the table.
enum class ListGridKind {
    Networks,
    Machines,
    Parts,
    Software,
    Miscellany,
    Organisations,
    Individuals,
    Tasks,
    Servicing,
    Journal,
    SoftwareInstalls,
};

/// The table row of a member.
const ListGridMember& TY3_ListGridMember(ListGridKind AKind);

class TfrmGrid_Networks final : public TfrmListGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Networks(TdmMain* AModule = nullptr, QWidget* parent = nullptr);
};

class TfrmGrid_Machines final : public TfrmListGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Machines(TdmMain* AModule = nullptr, QWidget* parent = nullptr);
};

/// The parts list also offers "Choose Template...", which makes a part from a template.
class TfrmGrid_Parts final : public TfrmListGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Parts(TdmMain* AModule = nullptr, QWidget* parent = nullptr);

    /// Asks for a part template and opens the part editor on a new part made from it. The
    /// editor is a window of its own: it stays when the list goes (another area).
    void mnuChooseTemplateClick();

    QAction* mnuChooseTemplate;
};

class TfrmGrid_Software final : public TfrmListGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Software(TdmMain* AModule = nullptr, QWidget* parent = nullptr);
};

class TfrmGrid_Miscellany final : public TfrmListGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Miscellany(TdmMain* AModule = nullptr, QWidget* parent = nullptr);
};

class TfrmGrid_Organisations final : public TfrmListGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Organisations(TdmMain* AModule = nullptr, QWidget* parent = nullptr);
};

class TfrmGrid_Individuals final : public TfrmListGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Individuals(TdmMain* AModule = nullptr, QWidget* parent = nullptr);
};

class TfrmGrid_Tasks final : public TfrmListGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Tasks(TdmMain* AModule = nullptr, QWidget* parent = nullptr);
};

class TfrmGrid_Servicing final : public TfrmListGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Servicing(TdmMain* AModule = nullptr, QWidget* parent = nullptr);
};

class TfrmGrid_Journal final : public TfrmListGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Journal(TdmMain* AModule = nullptr, QWidget* parent = nullptr);
};

/// The installations of the software area: sorts the rows it holds, and opens the machine or the
/// software product of the current installation.
class TfrmGrid_Software_Installs final : public TfrmListGrid {
    Q_OBJECT
public:
    explicit TfrmGrid_Software_Installs(TdmMain* AModule = nullptr, QWidget* parent = nullptr);

    /// "Show Machine": the editor of the installation's machine.
    void GotoMachine1Click();
    /// "Show Software": the editor of the installed software product.
    void GotoSoftware1Click();

    QAction* GotoMachine1;
    QAction* GotoSoftware1;

protected:
    /// Show Machine and Show Software also need the editor of what they open.
    void updateItems() override;
};

/// Sets the grid of every area of the main window in the area registry ("Networks", "Machines",
/// "Parts", "Software_Products", "Software_Installations", "Miscellany", "Organizations",
/// "Individuals", "Tasks", "Servicing", "Journal"), keeping the area's pane and explorer. The
/// grids show the lists of `AModule` (the program's dmMain when nullptr).
void TY3_RegisterListGrids(TdmMain* AModule = nullptr);
