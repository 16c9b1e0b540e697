/*
 * Previews a package's installations: a grid on the left of a splitter and, on the right, the
 * installation page created by name through the page registry. SetDataSource gives the same data
 * set to this page and to the inner page, so the inner page follows the grid's current row.
 */
#include "common/details/Details_Container_Software_Preview.h"

#include "common/FormRegistry.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/GridView.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

TfrmDetails_Container_Software_Preview::TfrmDetails_Container_Software_Preview(QWidget* parent)
    : TfrmDetails(parent), splitPreview(new QSplitter(Qt::Horizontal, this)),
      dxDBGrid(new ty3::GridView(srcItem, splitPreview)), panDetails(new QWidget(splitPreview))
{
    setObjectName(QStringLiteral("frmDetails_Container_Software_Preview"));
    splitPreview->setObjectName(QStringLiteral("splitPreview"));
    dxDBGrid->setObjectName(QStringLiteral("dxDBGrid"));
    panDetails->setObjectName(QStringLiteral("panDetails"));

    // This page shows a list and a page, not a layout of editors of its own.
    dxLayout->hide();
    layout()->addWidget(splitPreview);

    dxDBGrid->setSettingsKey(QString::fromLatin1(ty3::kProductKey) +
                             QStringLiteral("\\Grids\\InstalledSoftware"));
    ty3::GridColumn description;
    description.field = QStringLiteral("Description");
    ty3::GridColumn installed;
    installed.field = QStringLiteral("DateInstalled");
    // The DateInstalled column is present but hidden.
    installed.visible = false;
    dxDBGrid->setColumns({description, installed});
    dxDBGrid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    dxDBGrid->view()->header()->setStretchLastSection(true);
    splitPreview->addWidget(dxDBGrid);
    splitPreview->addWidget(panDetails);
    // Index 1 is panDetails, so when the splitter is widened, the extra width goes to the detail
    // side.
    splitPreview->setStretchFactor(1, 1);

    auto* box = new QVBoxLayout(panDetails);
    box->setContentsMargins(0, 0, 0, 0);
    // FDetails is a QPointer, so it reads as null when no page is registered under this name and
    // also after the page is deleted.
    FDetails = ty3::createPage(QStringLiteral("TfrmDetails_SoftwareInstalls"));
    if (FDetails) {
        FDetails->setParent(panDetails);
        box->addWidget(FDetails);
        FDetails->show();
    } else {
        // Nothing to show beside the list: the list takes the width.
        panDetails->hide();
    }
}

TfrmDetails_Container_Software_Preview::~TfrmDetails_Container_Software_Preview() = default;

void TfrmDetails_Container_Software_Preview::SetDataSource(ty3::DataSet* ADataset)
{
    TfrmDetails::SetDataSource(ADataset);
    // The check covers both the case where no page was registered and the case where the inner
    // page has since been freed.
    if (FDetails)
        FDetails->SetDataSource(ADataset);
}
