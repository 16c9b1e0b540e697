/*
 * Makes stock changes to one miscellany record: restock, loan, return and write off.
 * TfrmDlgMiscAction holds the shared window, made up of a read-only query of the record, three
 * figure boxes, an amount box and the buttons. Each subclass passes its texts, adds its own
 * widgets and then calls FormCreate, which fixes the size. DoAction opens the query for the
 * record, and each change on the data source recomputes the total, in-use and available figures
 * and asks the subclass's WorkOutMaximum for the amount box's limit. OK checks the amount and
 * CanStore, hides the window and calls Store; on success it refreshes the miscellany and loan
 * listeners and closes, and on an exception it shows the window again with the reason.
 */
#include "common/dialogs/DlgMiscAction.h"

#include "api/Connection.h"
#include "api/HelpTopics.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_Stock.h"
#include "common/FormRegistry.h"
#include "common/dialogs/DlgGetContact.h"
#include "platform/data/DataSource.h"
#include "platform/data/Sql.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/TreeCombo.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

using ty3::handler;

namespace {

const QString kDescription = QStringLiteral("Description");
// Passed to the loan-to combo when the contact rows hold no individual.
const QString kNoIndividuals = QStringLiteral(
    "To loan miscellany to an individual, you must first have recorded that individual in your "
    "databases. Currently you have no individuals recorded in your Tessaly databases. ");

QString S(const char* text)
{
    return QString::fromLatin1(text);
}

// Read-only and without focus, so Tab passes over the figure boxes.
QLineEdit* figure(const char* name)
{
    auto* box = new QLineEdit;
    box->setObjectName(S(name));
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setAlignment(Qt::AlignRight);
    box->setMinimumWidth(48);
    // Shown only: it looks like the window, not like a box to type in.
    QPalette shown = box->palette();
    shown.setColor(QPalette::Base, shown.color(QPalette::Window));
    box->setPalette(shown);
    return box;
}

// Negative values become 0 and anything beyond int becomes INT_MAX; for example -3 gives 0 and
// 3000000000 gives 2147483647.
int clampToInt(qlonglong n)
{
    return int(std::clamp<qlonglong>(n, 0, INT_MAX));
}

} // namespace

// --- The amount box --------------------------------------------------------------------------

TStockSpinBox::TStockSpinBox(QWidget* parent) : QSpinBox(parent)
{
    // The range stays 0..INT_MAX; the real ceiling is m_limit, which stepEnabled applies.
    setRange(0, INT_MAX);
    setValue(1);
    setAccelerated(true);
}

// A negative limit counts as 0, and the current value is lowered to fit: a value of 10 with a
// limit of 4 becomes 4.
void TStockSpinBox::setLimit(int limit)
{
    m_limit = qMax(0, limit);
    if (value() > m_limit)
        setValue(m_limit);
}

// Only the up arrow stops at the limit. A typed value can still be larger, and btnOKClick checks
// that case.
QAbstractSpinBox::StepEnabled TStockSpinBox::stepEnabled() const
{
    StepEnabled e = QSpinBox::stepEnabled();
    if (value() >= m_limit)
        e &= ~StepUpEnabled;
    return e;
}

// --- The base --------------------------------------------------------------------------------

TfrmDlgMiscAction::TfrmDlgMiscAction(const Texts& ATexts)
    : QWidget(nullptr), qryCurrent(new ty3::DataSet(S("qryCurrent"), this)),
      srcCurrent(new ty3::DataSource(S("srcCurrent"), qryCurrent, this)),
      grpCurrent(new QGroupBox(S("Current"))), labTotal(figure("labTotal")),
      labAvailable(figure("labAvailable")), labUsing(figure("labUsing")),
      grpHowMany(new QGroupBox(S("How Many?"))), labHowMany(new QLabel(S(ATexts.spinLabel))),
      spnHowMany(new TStockSpinBox), btnOK(new QPushButton(S("OK"))),
      btnCancel(new QPushButton(S("Cancel"))), btnHelp(new QPushButton(S("Help"))),
      FormPlacement(new ty3::FormStorage(this, ty3::programProfile().settingsKey(), S("Misc"))),
      m_caption(ATexts.caption), m_verb(ATexts.verb), m_helpTopic(ATexts.helpTopic),
      m_extra(new QWidget)
{
    // A window of its own, not kept above the one it was opened from.
    setWindowFlag(Qt::Window, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    setObjectName(S(ATexts.objectName));
    setWindowTitle(S(ATexts.caption));
    // Each action has its own section, so each keeps its own placement.
    FormPlacement->setSection(S(ATexts.section));
    FormPlacement->setPlacement(true);
    grpCurrent->setObjectName(S("grpCurrent"));
    grpHowMany->setObjectName(S("grpHowMany"));
    labHowMany->setObjectName(S("labHowMany"));
    spnHowMany->setObjectName(S("spnHowMany"));
    btnOK->setObjectName(S("btnOK"));
    btnCancel->setObjectName(S("btnCancel"));
    btnHelp->setObjectName(S("btnHelp"));
    m_extra->setObjectName(S("panExtra"));

    auto* current = new QHBoxLayout(grpCurrent);
    const QList<QPair<const char*, QLineEdit*>> figures{
        {"Total", labTotal}, {"Available", labAvailable}, {"In Use", labUsing}};
    for (const auto& [caption, box] : figures) {
        auto* label = new QLabel(S(caption));
        label->setBuddy(box);
        // Every figure but the first gets 8 pixels of space before its caption.
        if (box != labTotal)
            current->addSpacing(8);
        current->addWidget(label);
        current->addWidget(box, 1);
    }

    auto* howMany = new QHBoxLayout(grpHowMany);
    labHowMany->setBuddy(spnHowMany);
    howMany->addWidget(labHowMany);
    howMany->addWidget(spnHowMany);
    howMany->addStretch(1);
    spnHowMany->setMinimumWidth(90);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnOK, btnCancel, btnHelp}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto* main = new QVBoxLayout(this);
    main->addWidget(grpCurrent);
    main->addWidget(m_extra);
    main->addWidget(grpHowMany);
    main->addLayout(buttons);
    // Hidden until a subclass fills it; only Loan shows it.
    m_extra->hide();

    // The :ID parameter is set by DoAction.
    qryCurrent->setSql(S("Select ID,Description,Total from MiscellanyDetails where ID=:ID"));
    qryCurrent->setReadOnly(true);
    if (dmRefresh)
        dmRefresh->FrsMiscellany.AddListener(qryCurrent);

    // Reopening the query and a refresh from the listener both recompute the figures and the
    // limit.
    const auto changed = handler([this] { srcCurrentDataChange(); });
    connect(srcCurrent, &ty3::DataSource::dataChanged, this, changed);
    connect(srcCurrent, &ty3::DataSource::reset, this, changed);
    connect(spnHowMany, &QSpinBox::valueChanged, this, handler([this] { spnHowManyChange(); }));
    connect(btnOK, &QPushButton::clicked, this, handler([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, handler([this] { btnCancelClick(); }));
    connect(btnHelp, &QPushButton::clicked, this, handler([this] { btnHelpClick(); }));
    ty3::helpKey(this, btnHelp);
}

TfrmDlgMiscAction::~TfrmDlgMiscAction()
{
    // Taken off the speaker's list before the query is destroyed with the dialog's children, so a
    // later refresh never reaches it.
    if (dmRefresh)
        dmRefresh->FrsMiscellany.RemoveListener(qryCurrent);
    // The query goes with the dialog's children: nothing of the dialog, half gone by then, may
    // hear its list go.
    srcCurrent->disconnect(this);
}

void TfrmDlgMiscAction::FormCreate()
{
    // Must come after a subclass has added its widgets, because the height is fixed here from the
    // content. The width is at least 400.
    adjustSize();
    resize(qMax(minimumSizeHint().width(), 400), height());
    // Only the width can change.
    setMinimumWidth(width());
    setFixedHeight(height());
    if (!FormPlacement->readValue(S("Geometry")).isValid()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

void TfrmDlgMiscAction::DoAction(const QVariant& AMiscID, const QVariant& AUsesID)
{
    MiscID = AMiscID;
    UsesID = AUsesID;
    // Closing before setting the parameter makes a second call read the record again.
    qryCurrent->close();
    qryCurrent->setParam(S("ID"), AMiscID);
    qryCurrent->open();
    show();
    raise();
    activateWindow();
    spnHowMany->setFocus();
    // Selected so that typing replaces the starting value of 1.
    spnHowMany->selectAll();
}

void TfrmDlgMiscAction::srcCurrentDataChange()
{
    const bool found = qryCurrent->isOpen() && !qryCurrent->isEmpty();
    btnOK->setEnabled(found);
    if (!found) {
        for (QLineEdit* box : {labTotal, labAvailable, labUsing})
            box->clear();
        // With no record the limit is 0, which also forces the amount to 0, and OK is disabled.
        setMaximum(0);
        return;
    }
    const qlonglong total = qryCurrent->value(S("Total")).toLongLong();
    qlonglong inUse = 0;
    try {
        inUse = TY3_API_Miscellany_InUse(ty3::mainConnection(), MiscID).toLongLong();
    } catch (const ty3::Error&) {
        // Shown as none on loan; the change itself checks the figures again.
    }
    labTotal->setText(QString::number(total));
    labUsing->setText(QString::number(inUse));
    labAvailable->setText(QString::number(total - inUse));
    // For example, a total of 10 with 3 on loan shows 10, 7 and 3. Loan and write off then allow
    // up to 7, while restock allows INT_MAX − 10.
    setMaximum(WorkOutMaximum(total, total - inUse));
}

void TfrmDlgMiscAction::setMaximum(int maximum)
{
    // A negative maximum is stored as 0.
    FMaximum = qMax(0, maximum);
    spnHowMany->setLimit(FMaximum);
}

void TfrmDlgMiscAction::spnHowManyChange()
{
    if (spnHowMany->value() < spnHowMany->minimum())
        spnHowMany->setValue(spnHowMany->minimum());
}

void TfrmDlgMiscAction::btnCancelClick()
{
    close();
}

void TfrmDlgMiscAction::btnHelpClick()
{
    ty3::desktop().showHelp(m_helpTopic);
}

void TfrmDlgMiscAction::btnOKClick()
{
    // Commits text the user typed that the spin box has not taken yet, so value() sees it.
    spnHowMany->interpretText();
    const int amount = spnHowMany->value();
    // An amount above the ceiling shows the shortage message and leaves the window open with its
    // entries.
    if (Limited() && amount > FMaximum) {
        ty3::prompter().message(ShortageText(amount));
        return;
    }
    if (!CanStore())
        return;

    ty3::BusyCursor busy;
    // The window goes before the possibly slow Store. processEvents skips user input, so no click
    // is acted on in the meantime.
    hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        Store(amount);
    } catch (const std::exception& e) {
        // Back with the entries, and why the change was not made.
        busy.restore();
        // The window returns with its entries so the user can change the amount.
        show();
        if (dynamic_cast<const TStockShortage*>(&e)) {
            // Another user took some meanwhile: show the figures as they are now.
            TY3_API_DataRefresh_Refresh(qryCurrent);
            ty3::prompter().message(QString::fromUtf8(e.what()));
        } else {
            ty3::showError(e);
        }
        return;
    }
    // Every list of the category hears of it, the loan lists too: an open miscellany editor
    // follows its figures through them.
    if (dmRefresh) {
        // Both the miscellany lists and the loan lists are told of the change.
        dmRefresh->FrsMiscellany.Refresh();
        dmRefresh->FrsMiscUses.Refresh();
    }
    busy.restore();
    close();
}

void TfrmDlgMiscAction::closeEvent(QCloseEvent* event)
{
    qryCurrent->close();
    QWidget::closeEvent(event);
}

void TfrmDlgMiscAction::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The key is consumed even while OK is disabled.
        if (btnOK->isEnabled())
            btnOK->click();
        return;
    case Qt::Key_Escape:
        btnCancel->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

QString TfrmDlgMiscAction::ShortageText(int AAmount) const
{
    // Uses the figures on display, that is, those from the last data change.
    return TStockShortage::Text(S(m_verb), AAmount, labAvailable->text().toLongLong(),
                                labUsing->text().toLongLong());
}

QString TfrmDlgMiscAction::CaptionFor() const
{
    // With no row, or a Null description, the title is the action's caption followed by a space.
    const QString description =
        qryCurrent->isOpen() && !qryCurrent->isEmpty() && !qryCurrent->isNull(kDescription)
            ? qryCurrent->value(kDescription).toString()
            : QString();
    return S(m_caption) + QLatin1Char(' ') + description;
}

// --- Restock ---------------------------------------------------------------------------------

TfrmDlgMiscAction_Restock::TfrmDlgMiscAction_Restock()
    : TfrmDlgMiscAction({"frmDlgMiscAction_Restock", "Restock", "Add how many to total?", "restock",
                         "Misc Restock", ty3::help::kRestock})
{
    // Called after the base constructor so the size is fixed with this action's layout.
    FormCreate();
}

void TfrmDlgMiscAction_Restock::DoAction(const QVariant& AMiscID, const QVariant& AUsesID)
{
    TfrmDlgMiscAction::DoAction(AMiscID, AUsesID);
    // Set after the base DoAction has opened the query, which CaptionFor reads.
    setWindowTitle(CaptionFor());
}

// For example, a total of INT_MAX − 5 allows a restock of at most 5.
int TfrmDlgMiscAction_Restock::WorkOutMaximum(qlonglong ATotal, qlonglong)
{
    // No total may pass the largest whole number the database keeps.
    return clampToInt(qlonglong(INT_MAX) - ATotal);
}

void TfrmDlgMiscAction_Restock::Store(int AAmount)
{
    TY3_API_Miscellany_Restock(MiscID.toInt(), AAmount);
}

// --- Loan ------------------------------------------------------------------------------------

TfrmDlgMiscActionLoan::TfrmDlgMiscActionLoan()
    : TfrmDlgMiscAction({"frmDlgMiscActionLoan", "Loan", "Loan how many?", "loan", "Misc Loan",
                         ty3::help::kLoan}),
      ltvLoanTo(new ty3::TreeCombo), ebDueBack(new ty3::DateBox)
{
    ltvLoanTo->setObjectName(S("ltvLoanTo"));
    ebDueBack->setObjectName(S("ebDueBack"));
    TY3_SetUpContactTree(*ltvLoanTo->treeModel());
    // The loan dialog reads its own contact rows once, at construction.
    m_contacts = TY3_ContactTreeRows(TfrmDlgGetContact::TContactList::Contacts);
    ltvLoanTo->setRows(m_contacts.get());
    // Nobody to lend to: said as soon as the user opens the list.
    bool anyIndividual = false;
    // Stops at the first row whose type is CONTACT.
    for (int i = 0; i < m_contacts->rowCount() && !anyIndividual; ++i)
        anyIndividual = m_contacts->value(i, S("Type")).toString() == QLatin1String("CONTACT");
    if (!anyIndividual)
        ltvLoanTo->setUnavailableHint(kNoIndividuals);

    auto* rows = new QFormLayout(extraRows());
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows->addRow(S("Loan to"), ltvLoanTo);
    rows->addRow(S("Due back"), ebDueBack);
    extraRows()->show();
    // The order is loan-to, due date, then amount.
    setTabOrder(ltvLoanTo, ebDueBack);
    setTabOrder(ebDueBack, spnHowMany);
    FormCreate();
}

TfrmDlgMiscActionLoan::~TfrmDlgMiscActionLoan()
{
    // Detaches the combo before m_contacts, which it points into, is destroyed.
    ltvLoanTo->setRows(nullptr);
}

void TfrmDlgMiscActionLoan::DoAction(const QVariant& AMiscID, const QVariant& AUsesID)
{
    TfrmDlgMiscAction::DoAction(AMiscID, AUsesID);
    setWindowTitle(CaptionFor());
    // Takes focus after the base DoAction, which gave it to the amount box.
    ltvLoanTo->setFocus();
}

bool TfrmDlgMiscActionLoan::IsIndividual(const QVariant& AKey) const
{
    // A linear scan comparing ids as long long; an organisation, an unknown key or no key at all
    // is refused.
    if (!AKey.isValid() || AKey.isNull())
        return false;
    for (int i = 0; i < m_contacts->rowCount(); ++i) {
        if (m_contacts->value(i, S("ID")).toLongLong() == AKey.toLongLong())
            return m_contacts->value(i, S("Type")).toString() == QLatin1String("CONTACT");
    }
    return false;
}

int TfrmDlgMiscActionLoan::WorkOutMaximum(qlonglong, qlonglong AAvailable)
{
    return clampToInt(AAvailable);
}

bool TfrmDlgMiscActionLoan::CanStore()
{
    if (IsIndividual(ltvLoanTo->currentKey()))
        return true;
    // Either answer leaves the dialog open for another choice.
    ty3::prompter().question(
        S("Please select a valid user (you may only loan miscellany to individuals)"),
        S("Invalid loanee"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
        ty3::Prompter::Icon::Warning);
    // Returning false stops btnOKClick before anything is stored.
    return false;
}

void TfrmDlgMiscActionLoan::Store(int AAmount)
{
    // Stores the chosen key as an int together with the text shown in the combo.
    TY3_API_Miscellany_Loan(MiscID.toInt(), ltvLoanTo->currentKey().toInt(),
                            ltvLoanTo->currentText(), AAmount,
                            ebDueBack->checkedDate(S("Due back")));
}

// --- Return ----------------------------------------------------------------------------------

TfrmDlgMiscActionReturn::TfrmDlgMiscActionReturn()
    : TfrmDlgMiscAction({"frmDlgMiscActionReturn", "Return", "Return how many?", "return",
                         "Misc Return", ty3::help::kReturn}),
      btnAll(new QPushButton(S("All")))
{
    btnAll->setObjectName(S("btnAll"));
    btnAll->setAutoDefault(false);
    auto* howMany = static_cast<QHBoxLayout*>(grpHowMany->layout());
    // Index 2 puts the button after the label and the amount box and before the stretch.
    howMany->insertWidget(2, btnAll);
    connect(btnAll, &QPushButton::clicked, this, handler([this] { btnAllClick(); }));
    FormCreate();
}

void TfrmDlgMiscActionReturn::DoAction(const QVariant& AMiscID, const QVariant& AUsesID)
{
    TfrmDlgMiscAction::DoAction(AMiscID, AUsesID);
    setWindowTitle(CaptionFor());
}

void TfrmDlgMiscActionReturn::btnAllClick()
{
    // Fills in the number on this loan, the limit set by WorkOutMaximum.
    spnHowMany->setValue(Maximum());
}

int TfrmDlgMiscActionReturn::WorkOutMaximum(qlonglong, qlonglong)
{
    // With no loan given there is nothing to return, so the limit is 0.
    if (!UsesID.isValid() || UsesID.isNull())
        return 0;
    const QVariant count = ty3::sql::scalar(
        ty3::mainConnection(), S("Select UsageCount From MiscUses where ID=?"), {UsesID});
    // A missing row or a Null count gives 0.
    return clampToInt(count.toLongLong());
}

QString TfrmDlgMiscActionReturn::ShortageText(int AAmount) const
{
    // The message gives the amount asked for against the number on this loan, not the stock
    // figures.
    return TStockShortage::ReturnText(AAmount, Maximum());
}

void TfrmDlgMiscActionReturn::Store(int AAmount)
{
    // A return acts on the loan record (UsesID), not on the miscellany id.
    TY3_API_Miscellany_Return(UsesID.toInt(), AAmount);
}

// --- Write off -------------------------------------------------------------------------------

TfrmDlgMiscActionWriteOff::TfrmDlgMiscActionWriteOff()
    : TfrmDlgMiscAction({"frmDlgMiscActionWriteOff", "Write off", "Write off how many?",
                         "write off", "Misc Write Off", ty3::help::kWriteOff})
{
    // The amount box takes the window's width.
    auto* howMany = static_cast<QHBoxLayout*>(grpHowMany->layout());
    howMany->setStretchFactor(spnHowMany, 1);
    // Removes and frees the trailing stretch that the base constructor added to this row.
    delete howMany->takeAt(howMany->count() - 1);
    FormCreate();
}

void TfrmDlgMiscActionWriteOff::DoAction(const QVariant& AMiscID, const QVariant& AUsesID)
{
    TfrmDlgMiscAction::DoAction(AMiscID, AUsesID);
    setWindowTitle(CaptionFor());
}

int TfrmDlgMiscActionWriteOff::WorkOutMaximum(qlonglong, qlonglong AAvailable)
{
    // As with a loan, no more than is available can be written off.
    return clampToInt(AAvailable);
}

void TfrmDlgMiscActionWriteOff::Store(int AAmount)
{
    TY3_API_Miscellany_WriteOff(MiscID.toInt(), AAmount);
}
