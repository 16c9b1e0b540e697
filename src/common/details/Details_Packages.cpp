/*
 * Shows a package's ID, description and notes. It sets no save callbacks, so saving writes no
 * journal entry. Its only logic is keeping the ID label in step with the current row.
 */
#include "common/details/Details_Packages.h"

#include "common/details/DetailsSupport.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/FieldBinder.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TfrmDetails_Packages::TfrmDetails_Packages(QWidget* parent)
    : TfrmDetails(parent), lblID(new QLabel), edtDescription(new QLineEdit),
      rchNotes(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("frmDetails_Packages"));
    lblID->setObjectName(QStringLiteral("lblID"));
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    rchNotes->setObjectName(QStringLiteral("rchNotes"));
    lblID->setTextInteractionFlags(Qt::TextSelectableByMouse);

    addItem(QStringLiteral("ID"), lblID);
    addItem(QStringLiteral("Description"), edtDescription);
    addItemAbove(QStringLiteral("Notes"), rchNotes);
    dxLayoutGroup_Root->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    binder->text(edtDescription, QStringLiteral("Description"));
    binder->memo(rchNotes, QStringLiteral("Notes"));
    ty3::details::installQuickTyper(this);
    ty3::details::setTabOrder({edtDescription, rchNotes});

    connect(srcItem, &ty3::DataSource::dataChanged, this, [this] { srcItemDataChange(); });
    connect(srcItem, &ty3::DataSource::reset, this, [this] { srcItemDataChange(); });

    setLayoutKey(QStringLiteral("LayoutPackages"));
    srcItemDataChange();
}

void TfrmDetails_Packages::srcItemDataChange()
{
    const ty3::DataSet* ds = srcItem->dataSet();
    // Every condition must hold before the value is read. A closed data set, no current row, or no
    // ID column leaves the label empty.
    const bool hasRow =
        ds && ds->isOpen() && ds->currentRow() >= 0 && ds->hasField(QStringLiteral("ID"));
    lblID->setText(hasRow ? ty3::details::textOf(ds->value(QStringLiteral("ID"))) : QString());
}
