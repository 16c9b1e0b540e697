/*
 * Edits one network row: its description, a type picked from a fixed list or typed freely, and
 * notes, with a read-only ID label. When a new row is saved and the Options ask for it,
 * srcItemUpdateData queues a "New network" journal entry, and srcItemAfterPost writes it once the
 * row is stored.
 */
#include "common/details/Details_Networks.h"

#include "platform/data/DataSource.h"
#include "platform/widgets/FieldBinder.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TfrmDetails_Networks::TfrmDetails_Networks(QWidget* parent)
    : TfrmDetails(parent), lblID(new QLabel), edtDescription(new QLineEdit), cboType(new QComboBox),
      rchNotes(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("frmDetails_Networks"));
    lblID->setObjectName(QStringLiteral("lblID"));
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    cboType->setObjectName(QStringLiteral("cboType"));
    rchNotes->setObjectName(QStringLiteral("rchNotes"));
    lblID->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cboType->setEditable(true);
    // Text typed into the combo is not added to its list, but it still becomes the field's value.
    cboType->setInsertPolicy(QComboBox::NoInsert);

    addItem(QStringLiteral("ID"), lblID);
    addItem(QStringLiteral("Description"), edtDescription);
    addItem(QStringLiteral("Type"), cboType);
    addItemAbove(QStringLiteral("Notes"), rchNotes);
    dxLayoutGroup_Root->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    binder->text(edtDescription, QStringLiteral("Description"));
    binder->pickList(cboType, QStringLiteral("Type"),
                     {QStringLiteral("TCP/IP"), QStringLiteral("NT"), QStringLiteral("Novell"),
                      QStringLiteral("Other")});
    binder->memo(rchNotes, QStringLiteral("Notes"));
    ty3::details::installQuickTyper(this);
    ty3::details::setTabOrder({edtDescription, cboType, rchNotes});

    // The destructor clears these callbacks, because they capture this page.
    srcItem->onUpdateData = [this](ty3::DataSet& ds) { srcItemUpdateData(ds); };
    srcItem->onAfterPost = [this](ty3::DataSet& ds) { srcItemAfterPost(ds); };
    connect(srcItem, &ty3::DataSource::dataChanged, this, [this] { srcItemDataChange(); });
    connect(srcItem, &ty3::DataSource::reset, this, [this] { srcItemDataChange(); });

    setLayoutKey(QStringLiteral("LayoutNetworks"));
    srcItemDataChange();
}

TfrmDetails_Networks::~TfrmDetails_Networks()
{
    srcItem->onUpdateData = nullptr;
    srcItem->onAfterPost = nullptr;
}

void TfrmDetails_Networks::srcItemUpdateData(ty3::DataSet& ds)
{
    // Clearing first means a save that is attempted again does not queue the entry twice.
    m_journal.clear();
    if (ds.state() == ty3::DataSet::State::Insert &&
        ty3::details::journalWanted(QStringLiteral("Journal_Networks_Create")))
        m_journal.add(QStringLiteral("New network"));
}

void TfrmDetails_Networks::srcItemAfterPost(ty3::DataSet& ds)
{
    // Writes the entry queued before the save, or nothing if none was queued.
    m_journal.write(ds);
}

void TfrmDetails_Networks::srcItemDataChange()
{
    const ty3::DataSet* ds = srcItem->dataSet();
    // Refreshed on data changes and resets, so the label follows the current row.
    lblID->setText(ty3::details::fieldText(ds, QStringLiteral("ID")));
}
