/*
 * Builds the miscellany page: the constructor lays out an ID label, three read-only stock figures
 * in one row, the description, location, minimum and notes, binds the editable ones to their
 * fields and hooks into the data source. srcItemDataChange fills the ID and the three figures from
 * the current row. It runs on data changes, resets, a new data set and row changes, so the figures
 * track both edits and changes in loans. While a row is posted, a new row queues a creation
 * journal entry that srcItemAfterPost writes after the save.
 */
#include "common/details/Details_Miscellany.h"

#include "api/Data_Lookup.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/CalcBox.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LookupCombo.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using ty3::details::named;

namespace {

const QString kLocationHint = QStringLiteral(
    "To specify the location of a machine, you must first have recorded that location as an "
    "organization in your database. Currently you have no Organizations recorded in your Tessaly "
    "database. \n\nTo create a new Location, press Ctrl+Alt+O.");

// Makes a right-aligned, read-only, unfocusable box. Its background takes the window colour, so it
// does not look editable.
QLineEdit* figure(const char* name)
{
    auto* box = named(new QLineEdit, name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setAlignment(Qt::AlignRight);
    // Shown only: only the stock dialogs change them.
    QPalette shown = box->palette();
    shown.setColor(QPalette::Base, shown.color(QPalette::Window));
    box->setPalette(shown);
    return box;
}

} // namespace

TfrmDetails_Miscellany::TfrmDetails_Miscellany(QWidget* parent)
    : TfrmDetails(parent), lblID(named(new QLabel, "lblID")),
      grpStock(named(new QWidget, "grpStock")), edtTotal(figure("edtTotal")),
      edtAvailable(figure("edtAvailable")), edtInUse(figure("edtInUse")),
      edtDescription(named(new QLineEdit, "edtDescription")),
      cboLocation(named(new ty3::LookupCombo, "cboLocation")),
      edtMinimum(named(new ty3::CalcBox, "edtMinimum")),
      rchNotes(named(new QPlainTextEdit, "rchNotes"))
{
    setObjectName(QStringLiteral("frmDetails_Miscellany"));
    lblID->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The three figures side by side, each with its caption before it.
    auto* figures = new QHBoxLayout(grpStock);
    figures->setContentsMargins(0, 0, 0, 0);
    const QList<QPair<const char*, QLineEdit*>> row{
        {"Total", edtTotal}, {"Available", edtAvailable}, {"In Use", edtInUse}};
    for (const auto& [caption, box] : row) {
        auto* label = new QLabel(QString::fromLatin1(caption));
        // The label's name comes from the box's name without its first three letters: "edtTotal"
        // gives "labTotal" and "edtInUse" gives "labInUse".
        label->setObjectName(QStringLiteral("lab") + box->objectName().mid(3));
        label->setBuddy(box);
        // Spacing goes between pairs but not before the first one.
        if (box != edtTotal)
            figures->addSpacing(8);
        figures->addWidget(label);
        // Stretch factor 1 on each box splits the spare width equally among the three figures.
        figures->addWidget(box, 1);
    }

    // The minimum is shown as a whole number.
    edtMinimum->setDisplayFormat(QStringLiteral("0"));
    addItem(QStringLiteral("ID"), lblID);
    addItem(QStringLiteral("Stock"), grpStock);
    addItem(QStringLiteral("Description"), edtDescription);
    addItem(QStringLiteral("Location"), cboLocation);
    addItem(QStringLiteral("Minimum"), edtMinimum);
    addItemAbove(QStringLiteral("Notes"), rchNotes);
    dxLayoutGroup_Root->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    binder->text(edtDescription, QStringLiteral("Description"));
    binder->lookup(cboLocation, QStringLiteral("LocationID"),
                   dmLookup ? dmLookup->srcLocations : nullptr, QStringLiteral("Description"),
                   kLocationHint);
    binder->number(edtMinimum, QStringLiteral("Minimum"));
    binder->memo(rchNotes, QStringLiteral("Notes"));
    cboLocation->setToolTip(cboLocation->emptyHint());
    ty3::details::installEmptyListHelp(cboLocation);
    ty3::details::installQuickTyper(this);
    ty3::details::setTabOrder({edtDescription, cboLocation, edtMinimum, rchNotes});

    // Both callbacks capture this. The destructor clears them, so the data source cannot call into
    // a destroyed page.
    srcItem->onUpdateData = [this](ty3::DataSet& ds) { srcItemUpdateData(ds); };
    srcItem->onAfterPost = [this](ty3::DataSet& ds) { srcItemAfterPost(ds); };
    // One lambda serves all four signals, so every kind of change refreshes the same label and
    // figures.
    const auto changed = [this] { srcItemDataChange(); };
    connect(srcItem, &ty3::DataSource::dataChanged, this, changed);
    connect(srcItem, &ty3::DataSource::reset, this, changed);
    connect(srcItem, &ty3::DataSource::dataSetChanged, this, changed);
    // The figures are worked out again when the loans change.
    connect(srcItem, &ty3::DataSource::rowChanged, this, changed);

    setLayoutKey(QStringLiteral("LayoutMiscellany"));
    // The first call fills the label and figures for the row already current.
    srcItemDataChange();
}

TfrmDetails_Miscellany::~TfrmDetails_Miscellany()
{
    srcItem->onUpdateData = nullptr;
    srcItem->onAfterPost = nullptr;
}

void TfrmDetails_Miscellany::srcItemUpdateData(ty3::DataSet& ds)
{
    // The list is emptied on every post, so entries from an earlier post that never completed are
    // not carried over.
    m_journal.clear();
    if (ds.state() == ty3::DataSet::State::Insert &&
        ty3::details::journalWanted(QStringLiteral("Journal_Miscellany_Create")))
        m_journal.add(QStringLiteral("New miscellany"));
}

void TfrmDetails_Miscellany::srcItemAfterPost(ty3::DataSet& ds)
{
    // Runs only after a successful post, so a failed save writes no entry.
    m_journal.write(ds);
}

void TfrmDetails_Miscellany::srcItemDataChange()
{
    const ty3::DataSet* ds = srcItem->dataSet();
    const auto shown = [ds](const char* field) {
        return ty3::details::fieldText(ds, QString::fromLatin1(field));
    };
    // A new row has its ID only once it is saved.
    lblID->setText(shown("ID"));
    // The figures are fields of the row, shown as fieldText renders them; this page never writes
    // them.
    edtTotal->setText(shown("Total"));
    edtAvailable->setText(shown("Available"));
    edtInUse->setText(shown("InUse"));
}
