/*
 * Asks whether to remove one custom field or hyperlink from a record, or removes it at once when
 * there is nothing to ask. DeleteCustomField or DeleteHyperlink takes ownership of the object and
 * passes it to prepare, which is parameterised by a traits struct (FieldTwin or LinkTwin) that
 * supplies the texts, the confirmation option's name, the API calls and the refresh speaker.
 * prepare looks up the record's kind and whether a generic definition exists for it, and shows the
 * two bulk check boxes only in that case. When neither that case nor the confirmation option
 * holds, prepare deletes, refreshes and queues the dialog's own deletion without showing it.
 * Otherwise OK calls remove with the same traits, and remove deletes, closes and refreshes.
 */
#include "common/dialogs/DlgDeleteCustom.h"

#include "api/Connection.h"
#include "api/HelpTopics.h"
#include "api/TY3_API_CustomFields.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_Hyperlinks.h"
#include "api/TY3_API_ProgramHooks.h"
#include "common/FormRegistry.h"
#include "common/dialogs/DlgNewCustom.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used both by the constructor and by prepare after it hides the check boxes, so the width stays
// the same while the height follows the content.
constexpr int kDesignWidth = 400;

// Each byte becomes one character, so only plain ASCII literals go through here.
QString S(const char* text)
{
    return QString::fromLatin1(text);
}

// What differs between removing a custom field and removing a hyperlink.
struct FieldTwin {
    using Object = TCustomField;
    static constexpr const char* caption = "Delete Custom Field";
    // Starts with a space because prepare appends it to the label's text, giving "Are you sure you
    // wish to remove this Custom Field?".
    static constexpr const char* question = " Custom Field?";
    // The Options flag that prepare reads through programHooks().OptionFlag. When it is off and no
    // generic definition exists, the field is removed without asking.
    static constexpr const char* confirmFlag = "Comfirm_Delete_CustomField";
    // One overload removes by the record's own id. The other is the bulk removal by description
    // and item type, with the "all" and "future" choices.
    static void Delete(const ty3::Value<int>& id) { TY3_API_CustomFields_Delete(id); }
    static void Delete(const QString& d, const QString& type, bool all, bool future)
    {
        TY3_API_CustomFields_Delete(d, type, all, future);
    }
    static bool Exists(const QString& d, const QString& type)
    {
        return TY3_API_CustomFields_Exists(d, type);
    }
    // Null when dmRefresh is absent; both callers then skip the refresh.
    static TRefreshSpeaker* Speaker() { return dmRefresh ? dmRefresh->Custom() : nullptr; }
};

// Mirrors FieldTwin member for member, because prepare and remove name each member; a member added
// to one needs its twin here.
struct LinkTwin {
    using Object = THyperlink;
    static constexpr const char* caption = "Delete Hyperlink";
    static constexpr const char* question = " Hyperlink?";
    static constexpr const char* confirmFlag = "Comfirm_Delete_HyperLink";
    static void Delete(const ty3::Value<int>& id) { TY3_API_Hyperlinks_Delete(id); }
    static void Delete(const QString& d, const QString& type, bool all, bool future)
    {
        TY3_API_Hyperlinks_Delete(d, type, all, future);
    }
    static bool Exists(const QString& d, const QString& type)
    {
        return TY3_API_Hyperlinks_Exists(d, type);
    }
    static TRefreshSpeaker* Speaker() { return dmRefresh ? dmRefresh->Links() : nullptr; }
};

// The minimum width of 75 keeps a short caption such as "OK" from making a narrow button.
QToolButton* flatButton(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(S(name));
    b->setText(S(caption));
    b->setAutoRaise(true);
    b->setMinimumWidth(75);
    return b;
}

// An unset id becomes an invalid QVariant rather than a number.
QVariant itemIdOf(const ty3::Value<int>& id)
{
    return id.hasValue() ? QVariant(id.value()) : QVariant();
}

} // namespace

// The form storage under "Remove Custom" keeps the placement and both check states, so the last
// choices come back the next time the dialog opens.
TfrmDlgDeleteCustom::TfrmDlgDeleteCustom()
    : QDialog(nullptr), labQuestion(new QLabel(S("Are you sure you wish to remove this"), this)),
      chkDeleteAll(
          new QCheckBox(S("Remove from all items of this type currently in the database"), this)),
      chkDeleteFuture(new QCheckBox(S("Do not add to items of this type in the future"), this)),
      btnOK(flatButton(this, "btnOK", "OK")), btnCancel(flatButton(this, "btnCancel", "Cancel")),
      btnHelp(flatButton(this, "btnHelp", "Help")),
      FormStorage1(
          new ty3::FormStorage(this, ty3::programProfile().settingsKey(), S("Remove Custom")))
{
    setObjectName(S("frmDlgDeleteCustom"));
    // Closing by OK, Cancel or Escape frees the dialog, and the owned field or link goes with it
    // through the unique_ptr members.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    labQuestion->setObjectName(S("labQuestion"));
    labQuestion->setWordWrap(true);
    chkDeleteAll->setObjectName(S("chkDeleteAll"));
    chkDeleteFuture->setObjectName(S("chkDeleteFuture"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QToolButton* b : {btnOK, btnCancel, btnHelp})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labQuestion);
    layout->addSpacing(4);
    layout->addWidget(chkDeleteAll);
    layout->addWidget(chkDeleteFuture);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    FormStorage1->setPlacement(true);
    // These paths use the object names given to the check boxes above; renaming the boxes loses
    // the stored choices.
    FormStorage1->setStoredProperties({S("chkDeleteAll.Checked"), S("chkDeleteFuture.Checked")});

    connect(btnOK, &QToolButton::clicked, this, ty3::handler([this] { btnOKClick(); }));
    connect(btnCancel, &QToolButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnHelp, &QToolButton::clicked, this, ty3::handler([this] { btnHelpClick(); }));
    ty3::helpKey(this, btnHelp);
    // A fixed border: the size of the design.
    setFixedSize(kDesignWidth, sizeHint().height());
}

TfrmDlgDeleteCustom::~TfrmDlgDeleteCustom() = default;

template <typename Twin> bool TfrmDlgDeleteCustom::prepare(typename Twin::Object& AObject)
{
    setWindowTitle(S(Twin::caption));
    // Appends to the current text, so prepare must run only once per dialog, or the question would
    // be appended twice.
    labQuestion->setText(labQuestion->text() + S(Twin::question));
    FItemType = TfrmDlgNewCustom::LookupItemType(itemIdOf(AObject.FItemId));
    // Without the record's kind no generic choice is offered.
    FIsGeneric =
        !FItemType.isEmpty() && Twin::Exists(AObject.FDescription.valueOr(QString()), FItemType);
    if (!FIsGeneric) {
        chkDeleteAll->hide();
        chkDeleteFuture->hide();
        // The layout is activated first so that sizeHint already leaves out the hidden boxes
        // before the height is fixed again.
        layout()->activate();
        setFixedSize(kDesignWidth, sizeHint().height());
    }
    if (FIsGeneric || ty3::programHooks().OptionFlag(S(Twin::confirmFlag))) {
        // Centres on the dialog's own screen only when no placement has been stored yet.
        if (!FormStorage1->readValue(S("Geometry")).isValid()) {
            if (const QScreen* screen = this->screen())
                move(screen->availableGeometry().center() - rect().center());
        }
        show();
        return true;
    }
    // Not asked: removed at once, and the dialog goes without being shown.
    deleteLater();
    // deleteLater only queues the deletion, so AObject, which the dialog owns, is still alive here
    // until control returns to the event loop.
    Twin::Delete(AObject.FId);
    if (TRefreshSpeaker* speaker = Twin::Speaker())
        speaker->Refresh();
    return false;
}

// A null pointer removes nothing: the dialog queues its own deletion and reports false.
bool TfrmDlgDeleteCustom::DeleteCustomField(std::unique_ptr<TCustomField> ACustomField)
{
    FCustomField = std::move(ACustomField);
    if (!FCustomField) {
        deleteLater();
        return false;
    }
    return prepare<FieldTwin>(*FCustomField);
}

bool TfrmDlgDeleteCustom::DeleteHyperlink(std::unique_ptr<THyperlink> AHyperlink)
{
    FHyperlink = std::move(AHyperlink);
    if (!FHyperlink) {
        deleteLater();
        return false;
    }
    return prepare<LinkTwin>(*FHyperlink);
}

template <typename Twin> void TfrmDlgDeleteCustom::remove(const typename Twin::Object& AObject)
{
    const bool all = chkDeleteAll->isChecked();
    const bool future = chkDeleteFuture->isChecked();
    // The bulk path is taken only when the boxes were shown (FIsGeneric) and at least one of them
    // is ticked; otherwise only this record's field goes.
    if (FIsGeneric && (all || future)) {
        // The other records as asked and, in every case, this record's own field: the bulk
        // choice alone can miss it (a template, an archived record, "future" only).
        ty3::Transaction tx(ty3::mainConnection());
        // A Null description is passed as an empty string.
        Twin::Delete(AObject.FDescription.valueOr(QString()), FItemType, all, future);
        Twin::Delete(AObject.FId);
        tx.commit();
    } else {
        Twin::Delete(AObject.FId);
    }
    // close only queues the deletion because of WA_DeleteOnClose, so the refresh below still runs
    // with the dialog alive.
    close();
    if (TRefreshSpeaker* speaker = Twin::Speaker())
        speaker->Refresh();
}

void TfrmDlgDeleteCustom::btnOKClick()
{
    // After a successful DeleteCustomField or DeleteHyperlink, only one of the two pointers is
    // set; with neither set, OK just closes.
    if (FCustomField)
        remove<FieldTwin>(*FCustomField);
    else if (FHyperlink)
        remove<LinkTwin>(*FHyperlink);
    else
        close();
}

void TfrmDlgDeleteCustom::btnCancelClick()
{
    close();
}

void TfrmDlgDeleteCustom::btnHelpClick()
{
    ty3::desktop().showHelp(ty3::help::kRemoveCustom);
}

void TfrmDlgDeleteCustom::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels by closing, so that the placement and check boxes are kept.
    if (event->key() == Qt::Key_Escape) {
        btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
