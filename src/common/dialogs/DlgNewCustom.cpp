/*
 * Adds a custom field or a hyperlink to one record and, when asked, to the record's kind.
 * NewCustomField or NewHyperlink calls prepare, which stores the kind and the record and shows the
 * window. Create runs create<Twin>. FieldTwin or LinkTwin supplies the table, the messages, the
 * API calls and the refresh speaker, so one template serves both kinds. With neither box checked
 * only the record receives the entry; otherwise the item type is looked up, a generic duplicate is
 * refused, and the bulk call plus a fallback for the record itself run in one transaction.
 */
#include "common/dialogs/DlgNewCustom.h"

#include "api/Connection.h"
#include "api/Data_Lookup.h"
#include "api/HelpTopics.h"
#include "api/TY3_API_CustomFields.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_Hyperlinks.h"
#include "common/FormRegistry.h"
#include "platform/data/DataSet.h"
#include "platform/data/Sql.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The opening width and also the minimum, so the dialog can widen but never becomes narrower than
// this.
constexpr int kDesignWidth = 420;

// What differs between adding a custom field and adding a hyperlink.
struct FieldTwin {
    using Object = TCustomField;
    // The table create counts rows in, by ItemID and Description, to tell whether the bulk call
    // reached this record.
    static constexpr const char* table = "CustomFields";
    static constexpr const char* caption = "Unable to create Custom Field";
    static constexpr const char* exists =
        "A generic custom field of this description already exists. Try changing the field "
        "description or using the Field Customiser instead (see help for details).";
    static constexpr const char* unknownKind =
        "The kind of this item could not be found, so the field cannot be added to other items "
        "of its type. Clear both check boxes to add it to this item only.";
    // The single form: adds the entry to the record named by the object's FItemId and nothing
    // else.
    static void New(const Object& o) { TY3_API_CustomFields_New(o); }
    // The bulk form: passes the item type and both check-box choices to the API along with the
    // object.
    static void New(Object& o, const QString& type, bool all, bool future)
    {
        TY3_API_CustomFields_New(o, type, all, future);
    }
    // Asked only when the future box is checked, and only after the item type has been found.
    static bool Exists(const QString& d, const QString& type)
    {
        return TY3_API_CustomFields_Exists(d, type);
    }
    // Null when there is no refresh module, and then create sends no refresh.
    static TRefreshSpeaker* Speaker() { return dmRefresh ? dmRefresh->Custom() : nullptr; }
};

struct LinkTwin {
    using Object = THyperlink;
    static constexpr const char* table = "Hyperlinks";
    static constexpr const char* caption = "Unable to create Hyperlink";
    static constexpr const char* exists =
        "A generic hyperlink of this description already exists. Try changing the link "
        "description or using the Link Customiser instead (see help for details).";
    static constexpr const char* unknownKind =
        "The kind of this item could not be found, so the link cannot be added to other items "
        "of its type. Clear both check boxes to add it to this item only.";
    static void New(const Object& o) { TY3_API_Hyperlinks_New(o); }
    static void New(Object& o, const QString& type, bool all, bool future)
    {
        TY3_API_Hyperlinks_New(o, type, all, future);
    }
    static bool Exists(const QString& d, const QString& type)
    {
        return TY3_API_Hyperlinks_Exists(d, type);
    }
    static TRefreshSpeaker* Speaker() { return dmRefresh ? dmRefresh->Links() : nullptr; }
};

// Every literal in this file passes through here as Latin-1.
QString S(const char* text)
{
    return QString::fromLatin1(text);
}

// Three of these sit in the button row; the common minimum width of 75 keeps them the same size.
QToolButton* flatButton(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(S(name));
    b->setText(S(caption));
    b->setAutoRaise(true);
    b->setMinimumWidth(75);
    return b;
}

} // namespace

TfrmDlgNewCustom::TfrmDlgNewCustom()
    : QDialog(nullptr), labDescription(new QLabel(S("Description"), this)),
      ebDescription(new QLineEdit(this)),
      chkAddAll(new QCheckBox(S("Add to all items of this type currently in the database"), this)),
      chkAddFuture(
          new QCheckBox(S("In the future, add to all items you create of this type"), this)),
      btnCreate(flatButton(this, "btnCreate", "Create")),
      btnCancel(flatButton(this, "btnCancel", "Cancel")),
      btnHelp(flatButton(this, "btnHelp", "Help")),
      FormStorage1(new ty3::FormStorage(this, ty3::programProfile().settingsKey(), S("New Custom")))
{
    setObjectName(S("frmDlgNewCustom"));
    // Each way out (Create succeeding, Cancel, Escape, the window's close) ends in close, which
    // frees the dialog, so each use needs a new instance.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    labDescription->setObjectName(S("labDescription"));
    ebDescription->setObjectName(S("ebDescription"));
    chkAddAll->setObjectName(S("chkAddAll"));
    chkAddFuture->setObjectName(S("chkAddFuture"));
    labDescription->setBuddy(ebDescription);

    auto* description = new QHBoxLayout;
    description->addWidget(labDescription);
    description->addWidget(ebDescription, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QToolButton* b : {btnCreate, btnCancel, btnHelp})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(description);
    layout->addSpacing(4);
    layout->addWidget(chkAddAll);
    layout->addWidget(chkAddFuture);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    // The filter sends Enter and Escape pressed in these widgets to keyPressEvent, so they act as
    // Create and Cancel instead of being handled by the widget.
    for (QWidget* w : {static_cast<QWidget*>(ebDescription), static_cast<QWidget*>(chkAddAll),
                       static_cast<QWidget*>(chkAddFuture)})
        w->installEventFilter(this);

    FormStorage1->setPlacement(true);
    // Only the two check-box states are stored besides the placement; the description starts empty
    // each time.
    FormStorage1->setStoredProperties({S("chkAddAll.Checked"), S("chkAddFuture.Checked")});

    // Create and Help run through ty3::handler; Cancel, which only closes, is connected directly.
    connect(btnCreate, &QToolButton::clicked, this, ty3::handler([this] { btnCreateClick(); }));
    connect(btnCancel, &QToolButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnHelp, &QToolButton::clicked, this, ty3::handler([this] { btnHelpClick(); }));
    ty3::helpKey(this, btnHelp);

    // The height stays as designed; the width may only grow.
    resize(kDesignWidth, sizeHint().height());
    setMinimumWidth(kDesignWidth);
    // The height is fixed at the laid-out size, while the width is held only by the minimum.
    setFixedHeight(sizeHint().height());
}

TfrmDlgNewCustom::~TfrmDlgNewCustom() = default;

void TfrmDlgNewCustom::NewCustomField(const QVariant& AItemID)
{
    prepare(ctNewField, AItemID);
}

void TfrmDlgNewCustom::NewHyperlink(const QVariant& AItemID)
{
    prepare(ctNewLink, AItemID);
}

void TfrmDlgNewCustom::prepare(TCustomType AType, const QVariant& AItemID)
{
    // prepare must come before Create: FCustomType picks the twin and the help topic, and FItemID
    // picks the record.
    FCustomType = AType;
    FItemID = AItemID;
    setWindowTitle(AType == ctNewField ? S("New Custom Field") : S("New Hyperlink"));
    // Centred on the screen until the user has placed it.
    if (!FormStorage1->readValue(S("Geometry")).isValid()) {
        // screen() can be null, and then the dialog opens wherever the window system puts it.
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // show returns at once, so the caller does not wait for the user.
    show();
    ebDescription->setFocus();
}

QString TfrmDlgNewCustom::LookupItemType(const QVariant& AItemID)
{
    // No lookup module, or an invalid or null id, gives an empty type, which create reports as an
    // unknown kind.
    if (!dmLookup || !AItemID.isValid() || AItemID.isNull())
        return {};
    ty3::DataSet* items = dmLookup->qryItems;
    const QString id = S("ID");
    // find gives a row index, negative when the id is absent; a closed list counts as absent and
    // is opened below.
    int row = items->isOpen() ? items->find(id, AItemID) : -1;
    if (row < 0) {
        // A record made since the list was read: read it again, once.
        if (items->isOpen())
            items->refresh();
        else
            items->open();
        row = items->find(id, AItemID);
    }
    // A record still absent after the one reread gives an empty string, not an error.
    return row < 0 ? QString() : items->valueAt(row, items->fieldIndex(S("ItemType"))).toString();
}

template <typename Twin> bool TfrmDlgNewCustom::create()
{
    typename Twin::Object object;
    object.FDescription = ebDescription->text();
    // A missing id leaves FItemId null, which the bulk path refuses further down.
    if (FItemID.isValid() && !FItemID.isNull())
        object.FItemId = FItemID.toInt();
    else
        object.FItemId = ty3::Value<int>::null();
    const bool toAll = chkAddAll->isChecked();
    const bool toFuture = chkAddFuture->isChecked();

    // Neither box: only this record, with no type lookup and no duplicate check.
    if (!toAll && !toFuture) {
        Twin::New(object);
    } else {
        FItemType = LookupItemType(FItemID);
        // Without the record's kind there is no type to add it to: nothing is written.
        if (FItemType.isEmpty() || !object.FItemId.hasValue()) {
            ty3::prompter().message(S(Twin::unknownKind), S(Twin::caption),
                                    ty3::Prompter::Icon::Warning);
            return false;
        }
        // Whichever button the user presses, the dialog stays open and nothing is written.
        if (toFuture && Twin::Exists(ebDescription->text(), FItemType)) {
            ty3::prompter().question(S(Twin::exists), S(Twin::caption),
                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
                                     ty3::Prompter::Icon::Warning);
            return false;
        }
        // The other records as asked and, whatever they are, this one: a template or an archived
        // record is not among those the bulk choice reaches.
        const int itemId = object.FItemId.value();
        // The rows for this record and description are counted before and after the bulk call. For
        // example, before 0 and after 1 means the bulk call covered the record. Before 0 and after
        // 0 means it did not, so the single form adds it.
        const QSqlDatabase db = ty3::mainConnection();
        const QString countSql =
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ItemID=? AND Description=?")
                .arg(S(Twin::table));
        ty3::Transaction tx(db);
        const int before = ty3::sql::scalar(db, countSql, {itemId, ebDescription->text()}).toInt();
        Twin::New(object, FItemType, toAll, toFuture);
        if (ty3::sql::scalar(db, countSql, {itemId, ebDescription->text()}).toInt() == before) {
            // Set again because the bulk call takes the object by non-const reference.
            object.FItemId = itemId;
            Twin::New(object);
        }
        // Reached only when neither call threw, so a failure leaves the transaction uncommitted.
        tx.commit();
    }
    // Sent after either path succeeds, so that views of this kind can reread.
    if (TRefreshSpeaker* speaker = Twin::Speaker())
        speaker->Refresh();
    return true;
}

void TfrmDlgNewCustom::btnCreateClick()
{
    // A false result keeps the dialog open with its entries, after create has shown its message.
    const bool done = FCustomType == ctNewField ? create<FieldTwin>() : create<LinkTwin>();
    if (done)
        close();
}

void TfrmDlgNewCustom::btnCancelClick()
{
    close();
}

void TfrmDlgNewCustom::btnHelpClick()
{
    ty3::desktop().showHelp(FCustomType == ctNewField ? ty3::help::kNewCustomField
                                                      : ty3::help::kNewHyperlink);
}

void TfrmDlgNewCustom::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // From the keyboard, Create runs through ty3::guard, while the button's click runs through
        // ty3::handler.
        ty3::guard([this] { btnCreateClick(); });
        return;
    case Qt::Key_Escape:
        btnCancelClick();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TfrmDlgNewCustom::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress &&
        (watched == ebDescription || watched == chkAddAll || watched == chkAddFuture)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            // Returning true stops the watched widget from also receiving the key.
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
