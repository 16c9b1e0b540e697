/*
 * Builds the inventory objects. The list setters stamp one value onto every element. A new item's
 * constructor loads the generic custom fields and hyperlinks of its item-type word, and Create
 * maps a word to its class. The machine setters take owned sub-lists by move. While a
 * TGenericListsCache lives on the current thread, the generic lists are read once per word instead
 * of once per object. Caches nest through a thread-local pointer that each one saves when built
 * and restores when destroyed, so they must end in the reverse order of their creation.
 */
#include "api/TY3_API_InventoryObjects.h"

#include "api/TY3_API_CustomFields.h"
#include "api/TY3_API_Hyperlinks.h"

#include <functional>

// Assigns the same item ID to every element, from the last to the first; an empty list is left as
// it is.
void TCustomFields::SetItemIDs(const ty3::Value<int>& AValue)
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        (*it)->FItemId = AValue;
}

void THyperlinks::SetItemIDs(const ty3::Value<int>& AValue)
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        (*it)->FItemId = AValue;
}

// setAll writes the value through a member pointer into each element, here the attachment ID.
void TMachines::SetAttachmentIDs(const ty3::Value<int>& AValue)
{
    setAll(&TMachine::FAttachmentID, AValue);
}

void TParts::SetAttachmentIDs(const ty3::Value<int>& AValue)
{
    setAll(&TPart::FAttachmentID, AValue);
}

void TNetworkInstallations::SetMachineIDs(const ty3::Value<int>& AValue)
{
    setAll(&TNetworkInstallation::FMachineID, AValue);
}

void TSoftwareInstallations::SetContainerIDs(const ty3::Value<int>& AValue)
{
    setAll(&TSoftwareInstallation::FContainerID, AValue);
}

// TGenericListsCache

namespace {
// The innermost live cache on this thread, or nullptr when there is none.
thread_local TGenericListsCache* t_genericLists = nullptr;
} // namespace

// The cache remembers the one it hides, so that its destructor can make that one current again.
TGenericListsCache::TGenericListsCache() : m_outer(t_genericLists)
{
    t_genericLists = this;
}

TGenericListsCache::~TGenericListsCache()
{
    t_genericLists = m_outer;
}

void TGenericListsCache::fill(const char* AItemType, TInventoryItem& AItem)
{
    // A pointer comparison finds the literal the class passed. The QByteArray comparison still
    // matches the same word given through a different pointer.
    const Kind* kind = nullptr;
    for (const Kind& k : m_kinds) {
        if (k.address == AItemType || k.word == AItemType) {
            kind = &k;
            break;
        }
    }
    // The first item of a word queries both definition lists and keeps only their descriptions;
    // later items of that word copy these.
    if (!kind) {
        const QString word = QString::fromLatin1(AItemType);
        Lists lists;
        for (const auto& f : TY3_API_CustomFields_ForType(word))
            lists.fields << f->FDescription;
        for (const auto& l : TY3_API_Hyperlinks_ForType(word))
            lists.links << l->FDescription;
        m_kinds.push_back(Kind{AItemType, QByteArray(AItemType), lists});
        kind = &m_kinds.back();
    }
    // Each item gets new entries carrying only the description; their ID, item ID and value keep
    // their defaults.
    for (const ty3::Value<QString>& d : std::as_const(kind->lists.links))
        AItem.FHyperlinks.AddItem(std::make_unique<THyperlink>())->FDescription = d;
    for (const ty3::Value<QString>& d : std::as_const(kind->lists.fields))
        AItem.FCustomFields.AddItem(std::make_unique<TCustomField>())->FDescription = d;
}

// TInventoryItem

TInventoryItem::TInventoryItem() = default;

TInventoryItem::TInventoryItem(const char* AItemType)
{
    // Every new object carries the fields and links that every new record of its kind receives.
    if (t_genericLists) {
        t_genericLists->fill(AItemType, *this);
        return;
    }
    // Without a cache, every object costs two queries.
    const QString word = QString::fromLatin1(AItemType);
    FHyperlinks = TY3_API_Hyperlinks_ForType(word);
    FCustomFields = TY3_API_CustomFields_ForType(word);
}

TInventoryItem::~TInventoryItem() = default;

void TInventoryItem::SetCustomFields(TCustomFields&& AList)
{
    // The check skips a move of the list into itself.
    if (&AList != &FCustomFields)
        FCustomFields = std::move(AList);
}

void TInventoryItem::SetHyperlinks(THyperlinks&& AList)
{
    if (&AList != &FHyperlinks)
        FHyperlinks = std::move(AList);
}

namespace {

using Factory = std::function<std::unique_ptr<TInventoryItem>()>;

template <typename T> Factory factory()
{
    return [] { return std::unique_ptr<TInventoryItem>(new T); };
}

} // namespace

std::unique_ptr<TInventoryItem> TInventoryItem::Create(const QString& AItemType)
{
    // Built once, on the first call. A "SOFTWARE_PACKAGE" gets a plain item, whose default
    // constructor reads nothing.
    static const std::pair<const char*, Factory> kClasses[] = {
        {"CONTACT", factory<TContact>()},
        {"JOURNAL", factory<TJournalEntry>()},
        {"MACHINE", factory<TMachine>()},
        {"MEDIUM", factory<TMedium>()},
        {"MISCELLANY", factory<TMiscellany>()},
        {"NETWORK", factory<TNetwork>()},
        {"NETWORK_INSTALL", factory<TNetworkInstallation>()},
        {"ORGANISATION", factory<TOrganisation>()},
        {"PART", factory<TPart>()},
        {"SERVICE", factory<TServiceLog>()},
        {"SOFTWARE_INSTALL", factory<TSoftwareInstallation>()},
        {"SOFTWARE_PACKAGE", factory<TInventoryItem>()},
        {"SOFTWARE", factory<TSoftware>()},
        {"TASK", factory<TTask>()},
    };
    for (const auto& [word, make] : kClasses) {
        // The comparison is exact and case-sensitive, so "part" finds nothing and nullptr is
        // returned.
        if (AItemType == QLatin1String(word))
            return make();
    }
    return nullptr;
}

// The subclasses: each loads the generic fields of its word.

#define TY3_ITEM_CLASS(Class, Word)                                                                \
    Class::Class() : TInventoryItem(Word)                                                          \
    {}                                                                                             \
    QString Class::ItemType() const                                                                \
    {                                                                                              \
        return QStringLiteral(Word);                                                               \
    }

// Each class passes its word to the protected constructor, and ItemType returns that same word: a
// new TPart, for example, loads the generic lists of "PART".
TY3_ITEM_CLASS(TContact, "CONTACT")
TY3_ITEM_CLASS(TJournalEntry, "JOURNAL")
TY3_ITEM_CLASS(TMachine, "MACHINE")
TY3_ITEM_CLASS(TMedium, "MEDIUM")
TY3_ITEM_CLASS(TMiscellany, "MISCELLANY")
TY3_ITEM_CLASS(TNetwork, "NETWORK")
TY3_ITEM_CLASS(TNetworkInstallation, "NETWORK_INSTALL")
TY3_ITEM_CLASS(TOrganisation, "ORGANISATION")
TY3_ITEM_CLASS(TPart, "PART")
TY3_ITEM_CLASS(TServiceLog, "SERVICE")
TY3_ITEM_CLASS(TSoftwareInstallation, "SOFTWARE_INSTALL")
TY3_ITEM_CLASS(TSoftware, "SOFTWARE")
TY3_ITEM_CLASS(TTask, "TASK")

#undef TY3_ITEM_CLASS

// TMachine

TMachine::~TMachine() = default;

void TMachine::SetInstalledSoftware(TSoftwareInstallations&& AList)
{
    if (&AList != &FInstalledSoftware)
        FInstalledSoftware = std::move(AList);
}

void TMachine::SetNetworkInstallations(TNetworkInstallations&& AList)
{
    if (&AList != &FNetworkInstallations)
        FNetworkInstallations = std::move(AList);
}

void TMachine::SetParts(TParts&& AList)
{
    if (&AList != &FParts)
        FParts = std::move(AList);
}

void TMachine::SetPeripherals(TMachines&& AList)
{
    if (&AList != &FPeripherals)
        FPeripherals = std::move(AList);
}
