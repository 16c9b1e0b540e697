/*
 * Shows a modal picker of machines that are neither templates nor archived, minus an excluded list
 * of IDs, and hands back the chosen one as a TMachine. TY3_SelectMachine_Select builds the dialog,
 * sets the prompt and exclusions, then runs the handler of the checked order button. That handler
 * sets the display column, then the sort order, which rebuilds the SQL, reopens qryMachines and
 * refills the lookup combo from it. On OK the query is moved to the combo's key and the machine is
 * built from that row. The caller then takes it with TakeSelection.
 */
#include "common/dialogs/DlgSelectMachine.h"

#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Records.h"
#include "api/TY3_Constants.h"
#include "common/FormRegistry.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/LookupCombo.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

using ty3::handler;

namespace {

const QString kID = QStringLiteral("ID");

/// The exclusion list rebuilt from its decimal IDs, so that only numbers reach the statement;
/// empty elements (a trailing comma) are dropped. Anything else is a caller's fault.
QString sanitizedExclusions(const QString& list)
{
    // Example: " 12, 7,,x" fails on "x"; "12, 007," yields "12,7". A leading minus is accepted
    // because toLongLong parses it.
    QStringList ids;
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        bool ok = false;
        const qlonglong id = trimmed.toLongLong(&ok);
        if (!ok)
            throw ty3::Error(QStringLiteral("\"%1\" is not a machine ID.").arg(trimmed));
        // The number is written back, so spaces or leading zeros in the input never reach the
        // statement.
        ids.append(QString::number(id));
    }
    return ids.join(QLatin1Char(','));
}

} // namespace

TfrmDlgSelectMachine::TfrmDlgSelectMachine(QWidget* parent)
    : QDialog(parent), labPrompt(new QLabel(this)), cboMachine(new ty3::LookupCombo(this)),
      radID(new QRadioButton(QStringLiteral("ID"), this)),
      radName(new QRadioButton(QStringLiteral("Name"), this)),
      radDesc(new QRadioButton(QStringLiteral("Description"), this)),
      btnOK(new QPushButton(QStringLiteral("OK"), this)),
      btnCancel(new QPushButton(QStringLiteral("Cancel"), this)),
      qryMachines(new ty3::DataSet(QStringLiteral("qryMachines"), this)),
      srcMachines(new ty3::DataSource(QStringLiteral("srcMachines"), qryMachines, this)),
      FormStorage1(new ty3::FormStorage(this, ty3::programProfile().settingsKey(),
                                        QStringLiteral("Select Machine")))
{
    setObjectName(QStringLiteral("frmDlgSelectMachine"));
    setWindowTitle(QStringLiteral("Select Machine"));
    labPrompt->setObjectName(QStringLiteral("labPrompt"));
    labPrompt->setText(QStringLiteral("Please select a machine to attach this peripheral to."));
    labPrompt->setWordWrap(true);
    cboMachine->setObjectName(QStringLiteral("cboMachine"));
    radID->setObjectName(QStringLiteral("radID"));
    radName->setObjectName(QStringLiteral("radName"));
    radDesc->setObjectName(QStringLiteral("radDesc"));
    radDesc->setChecked(true);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOK->setFlat(true);
    btnCancel->setFlat(true);
    btnOK->setDefault(true);
    qryMachines->setReadOnly(true);
    FormStorage1->setPlacement(true);

    auto* order = new QGroupBox(QStringLiteral("Show"), this);
    auto* orderLayout = new QHBoxLayout(order);
    orderLayout->addWidget(radID);
    orderLayout->addWidget(radName);
    orderLayout->addWidget(radDesc);
    orderLayout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labPrompt);
    layout->addWidget(cboMachine);
    layout->addWidget(order);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, handler([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, handler([this] { btnCancelClick(); }));
    connect(radID, &QRadioButton::clicked, this, handler([this] { radIDClick(); }));
    connect(radName, &QRadioButton::clicked, this, handler([this] { radNameClick(); }));
    connect(radDesc, &QRadioButton::clicked, this, handler([this] { radDescClick(); }));
    // The lookup edit keeps the query on the machine the user chose.
    connect(cboMachine, &ty3::LookupCombo::keyEdited, this, handler([this](const QVariant& key) {
                if (!key.isNull())
                    qryMachines->locate(kID, key);
            }));
    // Starts with no selection and the width the window opens at. The list is not read here; the
    // caller's click on an order button does that.
    FormCreate();
}

TfrmDlgSelectMachine::~TfrmDlgSelectMachine()
{
    FormDestroy();
}

void TfrmDlgSelectMachine::FormCreate()
{
    fSelection.reset();
    // 360 wide; the height is whatever the prompt, combo and buttons need once laid out.
    resize(360, sizeHint().height());
}

void TfrmDlgSelectMachine::FormDestroy()
{
    qryMachines->close();
}

void TfrmDlgSelectMachine::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (fSized)
        return;
    // The size is fixed on the first show only, after the layout has given the window its height;
    // later shows keep what the user did with the width.
    fSized = true;
    // Only the width can grow; the window opens centred unless a stored placement says otherwise.
    setMinimumWidth(width());
    setFixedHeight(height());
    // A stored "Geometry" value means FormStorage has already placed the window, so centring would
    // override the user's position.
    if (!FormStorage1->readValue(QStringLiteral("Geometry")).isValid()) {
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

void TfrmDlgSelectMachine::PrepareQuery()
{
    ty3::BusyCursor busy;
    qryMachines->close();
    QString sql = QStringLiteral(" SELECT *  FROM Machines  WHERE Machines.Template <>") +
                  SQL_TRUE() + QStringLiteral(" AND Machines.Archive<>") + SQL_TRUE();
    // Empty when no IDs are excluded, in which case the NOT IN clause is left out entirely; a
    // malformed list throws before the query is touched.
    const QString exclusions = sanitizedExclusions(fIDExclusions);
    if (!exclusions.isEmpty())
        sql += QStringLiteral("\n and ID not in(") + exclusions + QLatin1Char(')');
    // fOrderQueryBy is one of the three column names, as SetOrderQueryBy only stores values from
    // its fixed list.
    sql += QStringLiteral("\n ORDER BY ") + fOrderQueryBy;
    qryMachines->setSql(sql);
    qryMachines->open();
    // The combo is rebuilt from the freshly opened rows, so the visible list always matches the
    // current order and exclusions.
    fillList();
}

void TfrmDlgSelectMachine::SetOrderQueryBy(const QString& Value)
{
    // Only the three columns the window offers ever reach the statement.
    static const QStringList kOrders{QStringLiteral("ID"), QStringLiteral("Name"),
                                     QStringLiteral("Description")};
    if (!kOrders.contains(Value))
        throw ty3::Error(QStringLiteral("Machines cannot be listed by \"%1\".").arg(Value));
    // Stored before the re-read, so PrepareQuery builds its ORDER BY from the new value.
    fOrderQueryBy = Value;
    PrepareQuery();
}

void TfrmDlgSelectMachine::setListField(const QString& field)
{
    fListField = field;
}

void TfrmDlgSelectMachine::fillList()
{
    const int id = qryMachines->fieldIndex(kID);
    // fListField picks which column supplies the text shown for each machine; the key is always
    // ID.
    const int text = qryMachines->fieldIndex(fListField);
    QList<QPair<QVariant, QString>> entries;
    entries.reserve(qryMachines->recordCount());
    for (int row = 0; row < qryMachines->recordCount(); ++row)
        entries.append({qryMachines->valueAt(row, id), qryMachines->valueAt(row, text).toString()});
    cboMachine->setEntries(entries);
    // The query stands on its first row after opening; the box shows the same machine.
    cboMachine->setCurrentKey(qryMachines->value(kID));
}

void TfrmDlgSelectMachine::radIDClick()
{
    // The display column must be set before SetOrderQueryBy, because that call re-reads the query
    // and fillList reads fListField.
    setListField(QStringLiteral("ID"));
    SetOrderQueryBy(QStringLiteral("ID"));
}

void TfrmDlgSelectMachine::radNameClick()
{
    setListField(QStringLiteral("Name"));
    SetOrderQueryBy(QStringLiteral("Name"));
}

void TfrmDlgSelectMachine::radDescClick()
{
    setListField(QStringLiteral("Description"));
    SetOrderQueryBy(QStringLiteral("Description"));
}

void TfrmDlgSelectMachine::btnOKClick()
{
    ty3::BusyCursor busy;
    // The window is hidden first. Pending non-input events then run so it disappears before the
    // record is read under the busy cursor, and the user cannot click meanwhile.
    hide();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QVariant key = cboMachine->currentKey();
    // With no key chosen in the combo, the query stays on the row it already stands on: its first
    // row, or the last one located through keyEdited.
    if (!key.isNull())
        qryMachines->locate(kID, key);
    // Built from the query's current row, so the locate above decides which machine is returned.
    fSelection = TY3_API_Machines_FromRecord(*qryMachines);
    accept();
}

void TfrmDlgSelectMachine::btnCancelClick()
{
    fSelection.reset();
    reject();
}

std::unique_ptr<TMachine> TfrmDlgSelectMachine::TakeSelection()
{
    return std::move(fSelection);
}

std::unique_ptr<TMachine> TY3_SelectMachine_Select(const QString& APrompt,
                                                   const QString& AIDExclusions)
{
    TfrmDlgSelectMachine dlg(QApplication::activeWindow());
    dlg.labPrompt->setText(APrompt);
    dlg.setIDExclusions(AIDExclusions);
    // Runs the handler of the checked order button, radDesc by default, which is what first opens
    // the query and fills the list.
    if (dlg.radID->isChecked())
        dlg.radIDClick();
    else if (dlg.radName->isChecked())
        dlg.radNameClick();
    else
        dlg.radDescClick();
    // With no machine left after exclusions, OK is disabled and only Cancel can close the dialog.
    dlg.btnOK->setEnabled(!dlg.qryMachines->isEmpty());
    if (dlg.exec() != QDialog::Accepted)
        return nullptr;
    // Only reached on Accepted, which btnOKClick reaches after setting fSelection.
    return dlg.TakeSelection();
}
