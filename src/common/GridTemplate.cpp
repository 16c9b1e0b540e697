/*
 * Hosts a list grid whose own DataSource relays the data set of a source handed in, with a context
 * pop-up of New, Edit, Delete and Customize. New, Edit and Delete act only once BindItem ties them
 * to outer actions. Customize opens the grid's customizing, and a double-click on a row runs Edit
 * while it is enabled. setGridKey places the grid's settings below the profile's grids key.
 */
#include "common/GridTemplate.h"

#include "common/FormRegistry.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/GridView.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

TfrmGrid::TfrmGrid(QWidget* parent)
    : QWidget(parent), srcGrid(new ty3::DataSource(QStringLiteral("srcGrid"), this)),
      dxDBGrid(new ty3::GridView(srcGrid, this)), mnuItem(new QMenu(this)),
      mnuNew(new QAction(QStringLiteral("New"), this)),
      mnuEdit(new QAction(QStringLiteral("Edit"), this)),
      mnuDelete(new QAction(QStringLiteral("Delete"), this)),
      mnuCustomize(new QAction(QStringLiteral("Customize"), this))
{
    setObjectName(QStringLiteral("frmGrid"));
    dxDBGrid->setObjectName(QStringLiteral("dxDBGrid"));
    mnuItem->setObjectName(QStringLiteral("mnuItem"));
    mnuNew->setObjectName(QStringLiteral("mnuNew"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuDelete->setObjectName(QStringLiteral("mnuDelete"));
    mnuCustomize->setObjectName(QStringLiteral("mnuCustomize"));
    mnuItem->addAction(mnuNew);
    mnuItem->addAction(mnuEdit);
    mnuItem->addAction(mnuDelete);
    mnuItem->addSeparator();
    mnuItem->addAction(mnuCustomize);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dxDBGrid);
    dxDBGrid->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dxDBGrid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The columns reach across the pane; the last one takes what is left.
    dxDBGrid->view()->header()->setStretchLastSection(true);
    dxDBGrid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The pop-up point arrives in viewport coordinates, so it is mapped from the viewport rather
    // than the view.
    connect(dxDBGrid->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        mnuItem->popup(dxDBGrid->view()->viewport()->mapToGlobal(p));
    });
    connect(dxDBGrid, &ty3::GridView::rowDoubleClicked, this,
            ty3::handler([this] { dxDBGridDblClick(); }));
    connect(mnuCustomize, &QAction::triggered, this, ty3::handler([this] { mnuCustomizeClick(); }));
}

TfrmGrid::~TfrmGrid() = default;

void TfrmGrid::SetDataSource(ty3::DataSource* ADataSource)
{
    // The previous source's link goes first, so that source can no longer switch this grid's data
    // set.
    disconnect(m_follow);
    m_outer = ADataSource;
    // A null source shows no data set and leaves nothing connected.
    srcGrid->setDataSet(ADataSource ? ADataSource->boundDataSet() : nullptr);
    if (ADataSource) {
        // With srcGrid as the context object, the link also ends when srcGrid is destroyed.
        m_follow = connect(ADataSource, &ty3::DataSource::dataSetChanged, srcGrid,
                           [this](ty3::DataSet* ds) { srcGrid->setDataSet(ds); });
    }
}

void TfrmGrid::RemoveSorting()
{
    dxDBGrid->removeSorting();
}

void TfrmGrid::setGridKey(const QString& subKey)
{
    // Example: "Machines" gives the profile's grids key followed by "\Machines".
    dxDBGrid->setSettingsKey(ty3::programProfile().gridsKey() + QLatin1Char('\\') + subKey);
}

void TfrmGrid::BindItem(QAction* item, QAction* action)
{
    // Copied once now, then kept in step through the action's changed signal.
    item->setEnabled(action->isEnabled());
    connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    connect(action, &QAction::changed, item,
            [item, action] { item->setEnabled(action->isEnabled()); });
}

void TfrmGrid::dxDBGridDblClick()
{
    // A disabled Edit makes the double-click do nothing.
    if (mnuEdit->isEnabled())
        mnuEdit->trigger();
}

void TfrmGrid::mnuCustomizeClick()
{
    dxDBGrid->customize();
}
