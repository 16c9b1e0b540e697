/*
 * Builds the page for one task and keeps its shown names and its assigner in step with the row.
 * The constructor fills the priority box from Priorities and lays out the fields with a
 * fixed-height completion group. It binds each field to srcItem through binder (the priority
 * through PriorityLink) and hooks srcItem's post callbacks. srcItemUpdateData queues "New task"
 * for a new row and sets AssignedByID when the assignee changes; srcItemAfterPost writes the
 * queued entry. srcItemDataChange refreshes the ID, service-entry and related-record labels.
 * ItemIDOf gives RecordLinks the ID behind each link label so Locate and Open can reach that
 * record.
 */
#include "common/details/Details_Tasks.h"

#include "api/Data_Lookup.h"
#include "common/details/DetailsSupport.h"
#include "common/details/RecordLinks.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/CalcBox.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LookupCombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

using ty3::details::differs;
using ty3::details::hasRow;
using ty3::details::journalWanted;
using ty3::details::named;
using ty3::details::textOf;

namespace {

// Used both as the assignee box's empty-list hint and as its tooltip.
const QString kAssignedToHint = QStringLiteral(
    "Tasks can only be assigned to Technicians. You currently do not have any technicians "
    "defined in your Tessaly database."
    "\n\n"
    "You can create an Individual by pressing Ctrl+Alt+I. To specify that an Individual is a "
    "technician, check the technician check box for that Individual.");

const QString kAssignedToID = QStringLiteral("AssignedToID");
const QString kAssignedByID = QStringLiteral("AssignedByID");
const QString kItemID = QStringLiteral("ItemID");
const QString kServiceID = QStringLiteral("ServiceID");

/// The picture of a priority: a dot, red for the most urgent through to grey for the least.
QIcon priorityIcon(int code)
{
    // Indexed directly by code, so code must lie in 0 to 4, one colour per entry of Priorities.
    // darker(130) gives each dot a rim darker than its fill.
    static const QColor colours[] = {QColor(200, 30, 30), QColor(235, 130, 20), QColor(40, 150, 60),
                                     QColor(40, 90, 200), QColor(140, 140, 140)};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colours[code].darker(130));
    p.setBrush(colours[code]);
    // The circle spans 2.5 to 13.5 on each axis, which keeps its antialiased edge inside the 16 by
    // 16 image.
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pixmap);
}

/// The priority box on the `Priority` field: each entry stands for its code.
class PriorityLink final : public ty3::FieldLink {
public:
    PriorityLink(ty3::DataSource* source, QComboBox* combo)
        : FieldLink(source, QStringLiteral("Priority"), combo), m_combo(combo)
    {
        // activated fires only on a user's choice, not on setCurrentIndex. The picked entry's
        // data, its code string, is written to the field, and show() never writes back.
        connect(combo, &QComboBox::activated, this,
                [this](int index) { write(m_combo->itemData(index)); });
    }

protected:
    void show(const QVariant& value) override
    {
        // The stored code is trimmed before matching, so "2 " still selects Normal. An empty
        // value, and a code not in the list (findData gives -1), both leave no entry selected.
        const QString code = textOf(value).trimmed();
        // Signals stay blocked while a row is shown, so listeners to the combo do not take it for
        // a user change.
        const QSignalBlocker block(m_combo);
        m_combo->setCurrentIndex(code.isEmpty() ? -1 : m_combo->findData(code));
    }
    void setWritable(bool writable) override { m_combo->setEnabled(writable); }

private:
    QComboBox* m_combo;
};

} // namespace

QList<QPair<QString, QString>> TfrmDetails_Tasks::Priorities()
{
    // Each code is its position in this list, as text, from "0" Urgent to "4" Lowest; priorityIcon
    // and the constructor rely on this order.
    return {{QStringLiteral("0"), QStringLiteral("Urgent")},
            {QStringLiteral("1"), QStringLiteral("High")},
            {QStringLiteral("2"), QStringLiteral("Normal")},
            {QStringLiteral("3"), QStringLiteral("Low")},
            {QStringLiteral("4"), QStringLiteral("Lowest")}};
}

TfrmDetails_Tasks::TfrmDetails_Tasks(QWidget* parent)
    : TfrmDetails(parent), lblID(named(new QLabel, "lblID")), labServiceEntry(nullptr),
      labItem(nullptr), ebDescription(named(new QLineEdit, "ebDescription")),
      cboPriority(named(new QComboBox, "cboPriority")),
      cboAssignedTo(named(new ty3::LookupCombo, "cboAssignedTo")),
      dteActivationDate(named(new ty3::DateBox, "dteActivationDate")),
      dteDateDue(named(new ty3::DateBox, "dteDateDue")),
      calEstimatedHours(named(new ty3::CalcBox, "calEstimatedHours")),
      calEstimatedCost(named(new ty3::CalcBox, "calEstimatedCost")),
      grpCompletion(named(new QGroupBox(QStringLiteral("Task Completion")), "grpCompletion")),
      chkClosed(named(new QCheckBox, "chkClosed")),
      dteDateClosed(named(new ty3::DateBox, "dteDateClosed")),
      rchNotes(named(new QPlainTextEdit, "rchNotes")),
      links(new ty3::details::RecordLinks(
          this, [this](const ty3::details::ItemLinkLabel* l) { return ItemIDOf(l); }))
{
    setObjectName(QStringLiteral("frmDetails_Tasks"));
    lblID->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labServiceEntry = links->addLabel(QStringLiteral("labServiceEntry"));
    labItem = links->addLabel(QStringLiteral("labItem"));

    // code counts up with each entry, so entry i gets icon i. The index is then set to -1, so no
    // priority shows until a row does.
    int code = 0;
    for (const auto& [value, text] : Priorities())
        cboPriority->addItem(priorityIcon(code++), text, value);
    cboPriority->setCurrentIndex(-1);

    for (ty3::CalcBox* box : {calEstimatedHours, calEstimatedCost})
        box->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    calEstimatedHours->setDisplayFormat(QStringLiteral("0.##"));
    calEstimatedCost->setDisplayFormat(QStringLiteral(",$0.00"));

    // A short pane squeezes the notes, never the rows of the group.
    grpCompletion->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The group has its own form layout for Closed and Close Date; the whole group is then added
    // to the root as one full-width row.
    auto* completion = new QFormLayout(grpCompletion);
    completion->addRow(QStringLiteral("Closed"), chkClosed);
    completion->addRow(QStringLiteral("Close Date"), dteDateClosed);

    addItem(QStringLiteral("ID"), lblID);
    addItem(QStringLiteral("Service Entry"), labServiceEntry);
    addItem(QStringLiteral("Relates To"), labItem);
    addItem(QStringLiteral("Description"), ebDescription);
    addItem(QStringLiteral("Priority"), cboPriority);
    addItem(QStringLiteral("Assigned To"), cboAssignedTo);
    addItem(QStringLiteral("Start Date"), dteActivationDate);
    addItem(QStringLiteral("Due Date"), dteDateDue);
    addItem(QStringLiteral("Estimated Hours"), calEstimatedHours);
    addItem(QStringLiteral("Estimated Cost"), calEstimatedCost);
    dxLayoutGroup_Root->addRow(grpCompletion);
    addItemAbove(QStringLiteral("Details"), rchNotes);
    dxLayoutGroup_Root->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    binder->text(ebDescription, QStringLiteral("Description"));
    (new PriorityLink(srcItem, cboPriority))->refresh();
    // Assignees come from dmLookup's technicians. Without dmLookup the box is bound to a nullptr
    // source.
    binder->lookup(cboAssignedTo, kAssignedToID, dmLookup ? dmLookup->srcTechnicians : nullptr,
                   QStringLiteral("Description"), kAssignedToHint);
    binder->date(dteActivationDate, QStringLiteral("ActivationDate"));
    binder->date(dteDateDue, QStringLiteral("DateDue"));
    binder->number(calEstimatedHours, QStringLiteral("EstimatedHours"));
    binder->number(calEstimatedCost, QStringLiteral("EstimatedCost"));
    binder->check(chkClosed, QStringLiteral("Closed"));
    binder->date(dteDateClosed, QStringLiteral("DateClosed"));
    binder->memo(rchNotes, QStringLiteral("Notes"));
    cboAssignedTo->setToolTip(kAssignedToHint);
    ty3::details::installEmptyListHelp(cboAssignedTo);
    ty3::details::scrollWhenShort(this);
    ty3::details::installQuickTyper(this);
    ty3::details::setTabOrder({ebDescription, cboPriority, cboAssignedTo, dteActivationDate,
                               dteDateDue, calEstimatedHours, calEstimatedCost, chkClosed,
                               dteDateClosed, rchNotes});

    // The destructor clears both hooks again, because both lambdas call into this page.
    srcItem->onUpdateData = [this](ty3::DataSet& ds) { srcItemUpdateData(ds); };
    srcItem->onAfterPost = [this](ty3::DataSet& ds) { srcItemAfterPost(ds); };
    const auto show = [this] { srcItemDataChange(); };
    ty3::details::followRow(this, srcItem, show);
    // The name of the task's record follows the list of every record.
    if (dmLookup) {
        // Once the list of records is reset or opened, the related record's name is looked up
        // again, so a name left blank before the list was read now fills in.
        connect(dmLookup->srcItems, &ty3::DataSource::reset, this, show);
        connect(dmLookup->srcItems, &ty3::DataSource::opened, this, show);
    }

    setLayoutKey(QStringLiteral("LayoutTasks"));
    srcItemDataChange();
}

TfrmDetails_Tasks::~TfrmDetails_Tasks()
{
    srcItem->onUpdateData = nullptr;
    srcItem->onAfterPost = nullptr;
}

void TfrmDetails_Tasks::srcItemUpdateData(ty3::DataSet& ds)
{
    // The queue is cleared first, so an entry left by an earlier post that failed after this step
    // is not written twice.
    m_journal.clear();
    if (!ds.isEditing())
        return;
    // Only a new row queues "New task", and only when the Options ask for it.
    if (ds.state() == ty3::DataSet::State::Insert &&
        journalWanted(QStringLiteral("Journal_Tasks_Create")))
        m_journal.add(QStringLiteral("New task"));
    // Whoever assigns or re-assigns the task becomes its assigner; the assignee it had when
    // editing began is the row's old value (none for a new row).
    if (ds.hasField(kAssignedToID) && ds.hasField(kAssignedByID) &&
        differs(ds.value(kAssignedToID), ds.oldValue(kAssignedToID))) {
        // Both fields must exist for this step. Example: a row opened with AssignedToID 5 and
        // saved with 7 differs, so AssignedByID becomes the current user; saved with 5 again,
        // nothing changes. The assigner is set only when it differs from the user already.
        const QVariant user = ty3::details::currentUserID();
        if (differs(ds.value(kAssignedByID), user))
            ds.setValue(kAssignedByID, user);
    }
}

void TfrmDetails_Tasks::srcItemAfterPost(ty3::DataSet& ds)
{
    // Writes the queued "New task" entry, if any, against the row just posted.
    m_journal.write(ds);
}

void TfrmDetails_Tasks::srcItemDataChange()
{
    const ty3::DataSet* ds = srcItem->dataSet();
    const bool row = hasRow(ds);
    // The ID and the service entry's shown text are read straight from the row; the related
    // record's name needs a lookup by ItemID.
    lblID->setText(ty3::details::fieldText(ds, QStringLiteral("ID")));
    labServiceEntry->setText(ty3::details::fieldText(ds, QStringLiteral("ServiceLog")));
    // Archived records too: the list of every record holds them. It is read on first use; a
    // list that cannot be read leaves the name blank, as the list's own lookups do.
    QString item;
    // Without a row, an ItemID field, a non-null ItemID or dmLookup, the label is blanked.
    if (row && ds->hasField(kItemID) && !ds->isNull(kItemID) && dmLookup) {
        try {
            if (dmLookup->qryItems->openForUse())
                item = textOf(dmLookup->qryItems->lookup(QStringLiteral("ID"), ds->value(kItemID),
                                                         QStringLiteral("Description")));
        } catch (const ty3::Error&) {
            item.clear();
        }
    }
    labItem->setText(item);
}

QVariant TfrmDetails_Tasks::ItemIDOf(const ty3::details::ItemLinkLabel* ALabel) const
{
    const ty3::DataSet* ds = srcItem->dataSet();
    if (!hasRow(ds))
        return {};
    // The service-entry label maps to ServiceID and every other label to ItemID. A label that is
    // neither, or a missing field, then gives Null below.
    const QString& key = ALabel == labServiceEntry ? kServiceID : kItemID;
    if ((ALabel != labServiceEntry && ALabel != labItem) || !ds->hasField(key))
        return {};
    // RecordLinks treats an invalid or Null result as "no record", so Locate and Open stay
    // disabled for it.
    return ds->value(key);
}

// These call RecordLinks' direct methods. A double-click or menu command instead goes through
// route, which defers the call until the event is over.
void TfrmDetails_Tasks::OpenItem(const ty3::details::ItemLinkLabel* ASender)
{
    links->OpenItem(ASender);
}

void TfrmDetails_Tasks::LocateItem(const ty3::details::ItemLinkLabel* ASender)
{
    links->LocateItem(ASender);
}
