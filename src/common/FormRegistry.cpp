/*
 * Keeps the program profile and the name-to-factory tables in one process-wide Registries value,
 * created on first use. Programs fill the tables at start-up through the register and set
 * functions. The create, open and routing functions, hasEditor and hasStockDialog then look
 * entries up and treat a missing or empty function as nothing registered. Setting the profile also
 * sets the data layer's template-build flag, and clearFormRegistries returns the profile, the
 * tables and that flag to the main client's defaults.
 */
#include "common/FormRegistry.h"

#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_ProgramHooks.h"
#include "common/DlgMenuTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Prompter.h"

#include <QHash>

namespace ty3 {

namespace {

struct Registries {
    ProgramProfile profile;
    QHash<QString, EditorFactory> editors; // by upper-case item-type word
    QHash<QString, PageFactory> pages;
    QHash<QString, AreaForms> areas;
    QStringList areaOrder;
    RecordDetailData detailData;
    QHash<QString, StockDialog> stockDialogs;
    RecordRouting routing;
};

Registries& registries()
{
    // A function-local static, so it exists before the first registration whatever the start-up
    // order.
    static Registries r;
    return r;
}

} // namespace

QString ProgramProfile::settingsKey() const
{
    // The product key, a backslash, then the section: section "X" gives the product key followed
    // by "\X".
    return QString::fromLatin1(kProductKey) + QLatin1Char('\\') + settingsSection;
}

QString ProgramProfile::gridsKey() const
{
    // The template editor keeps its grids below its own settings key; the main client keeps them
    // directly below the product key.
    return (isTemplateEditor() ? settingsKey() : QString::fromLatin1(kProductKey)) +
           QStringLiteral("\\Grids");
}

ProgramProfile ProgramProfile::mainClient()
{
    // The member defaults are the main client's values.
    return ProgramProfile{};
}

ProgramProfile ProgramProfile::templateEditor()
{
    ProgramProfile p;
    p.kind = Kind::TemplateEditor;
    p.programName = QStringLiteral("Moldwell");
    p.settingsSection = QStringLiteral("Moldwell");
    p.journalEntries = false;
    p.serviceLogs = false;
    p.barCodes = false;
    p.currentUser = false;
    p.selectInstalls = false;
    p.hintsPointToMainClient = true;
    p.liveCommands = false;
    p.pagesOwnEditors = true;
    return p;
}

const ProgramProfile& programProfile()
{
    return registries().profile;
}

void setProgramProfile(const ProgramProfile& profile)
{
    registries().profile = profile;
    // The data layer's flag is set in the same call, so the flag matches the profile's kind.
    setTemplateBuild(profile.isTemplateEditor());
}

void registerEditor(const QString& itemType, EditorFactory factory)
{
    // Keys are stored upper-case and every lookup upper-cases too, so "machine" and "Machine" name
    // one editor; registering a word again replaces its factory.
    registries().editors.insert(itemType.toUpper(), std::move(factory));
}

bool hasEditor(const QString& itemType)
{
    const auto it = registries().editors.constFind(itemType.toUpper());
    // A word registered with an empty factory counts as having no editor.
    return it != registries().editors.cend() && *it;
}

TfrmDlgMenu* createEditor(const QString& itemType)
{
    const auto it = registries().editors.constFind(itemType.toUpper());
    return it == registries().editors.cend() || !*it ? nullptr : (*it)();
}

bool editItem(const QString& itemType, int id)
{
    TfrmDlgMenu* editor = createEditor(itemType);
    // False without an editor; otherwise whatever the editor's EditItem reports.
    return editor && editor->EditItem(id);
}

void sayNoEditor()
{
    prompter().message(programProfile().programName +
                           QStringLiteral(" cannot open this kind of item yet."),
                       QStringLiteral("Open Error"), Prompter::Icon::Warning);
}

TfrmDlgMenu* newItem(const QString& itemType, std::unique_ptr<TInventoryItem> itemTemplate)
{
    TfrmDlgMenu* editor = createEditor(itemType);
    // The template is handed over only when an editor exists; otherwise it is destroyed when this
    // returns.
    if (editor)
        editor->NewItem(std::move(itemTemplate));
    return editor;
}

void newChildItem(const QString& itemType, const ty3::DataSet& master,
                  const std::function<std::unique_ptr<TInventoryItem>(const ty3::DataSet&)>& make,
                  const QString& emptyMessage)
{
    // A closed master, or one without records, gets the message and no editor.
    if (!master.isOpen() || master.recordCount() <= 0) {
        ty3::prompter().message(emptyMessage, {}, ty3::Prompter::Icon::None);
        return;
    }
    // The busy cursor covers both building the template from the master's row and opening the
    // editor.
    ty3::BusyCursor busy;
    newItem(itemType, make(master));
}

void registerPage(const QString& key, PageFactory factory)
{
    registries().pages.insert(key, std::move(factory));
}

TfrmDetails* createPage(const QString& key)
{
    const auto it = registries().pages.constFind(key);
    return it == registries().pages.cend() || !*it ? nullptr : (*it)();
}

bool hasPage(const QString& key)
{
    // Unlike createPage, a key registered with an empty factory still counts here.
    return registries().pages.contains(key);
}

void setRecordDetailData(RecordDetailData data)
{
    registries().detailData = std::move(data);
}

DataSet* recordLinks()
{
    const auto& f = registries().detailData.links;
    // No installed function gives nullptr instead of a call to an empty function.
    return f ? f() : nullptr;
}

DataSet* recordCustom()
{
    const auto& f = registries().detailData.custom;
    return f ? f() : nullptr;
}

void setRecordRouting(RecordRouting routing)
{
    registries().routing = std::move(routing);
}

void locateRecord(const QVariant& AID)
{
    const auto f = registries().routing.locate; // a copy: the routing may be replaced meanwhile
    // An invalid or null ID is dropped before the routing is called.
    if (f && AID.isValid() && !AID.isNull())
        f(AID);
}

void openRecord(const QVariant& AID)
{
    const auto f = registries().routing.open;
    if (f && AID.isValid() && !AID.isNull())
        f(AID);
}

void registerArea(const QString& area, AreaForms forms)
{
    // Only an area's first registration fixes its place in registeredAreas; later ones replace its
    // forms in place.
    if (!registries().areas.contains(area))
        registries().areaOrder.append(area);
    registries().areas.insert(area, std::move(forms));
}

AreaForms areaForms(const QString& area)
{
    // An unknown area gives a default AreaForms, whose three functions are empty.
    return registries().areas.value(area);
}

QStringList registeredAreas()
{
    return registries().areaOrder;
}

void registerStockDialog(const QString& word, StockDialog dialog)
{
    registries().stockDialogs.insert(word, std::move(dialog));
}

bool hasStockDialog(const QString& word)
{
    const auto it = registries().stockDialogs.constFind(word);
    return it != registries().stockDialogs.cend() && *it;
}

bool openStockDialog(const QString& word, int AMiscID, const QVariant& AUsesID)
{
    const auto it = registries().stockDialogs.constFind(word);
    // A missing or empty dialog returns false without calling anything.
    if (it == registries().stockDialogs.cend() || !*it)
        return false;
    (*it)(AMiscID, AUsesID);
    return true;
}

void clearFormRegistries()
{
    // A fresh Registries brings back the main client's profile, so the template-build flag is
    // reset to match.
    registries() = Registries{};
    setTemplateBuild(false);
}

} // namespace ty3
