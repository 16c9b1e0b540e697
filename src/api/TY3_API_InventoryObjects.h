#pragma once

#include "api/Value.h"
#include "platform/core/Money.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Plain objects that carry records between the data routines, the pickers, the template chooser
// and the edit dialogs: one class per kind of record, one public field per column, named as the
// system names them. A machine carries its parts, installations and peripherals as owned lists,
// so a whole machine (a template, say) is read and copied in one piece.

/// A list that owns its elements. Moving a list moves the elements; lists are never copied.
template <typename T> class TOwningList {
public:
    TOwningList() = default;
    TOwningList(TOwningList&&) noexcept = default;
    TOwningList& operator=(TOwningList&&) noexcept = default;
    TOwningList(const TOwningList&) = delete;
    TOwningList& operator=(const TOwningList&) = delete;

    int Count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    T* Items(int i) const { return m_items.at(std::size_t(i)).get(); }
    /// Takes the element; returns it for convenience.
    T* AddItem(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }
    void Clear() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

protected:
    std::vector<std::unique_ptr<T>> m_items;
};

/// A custom field of one record (`CustomFields`).
class TCustomField {
public:
    ty3::Value<QString> FDescription;
    ty3::Value<int> FId;
    ty3::Value<int> FItemId;
    ty3::Value<QString> FValue;
};

/// A hyperlink of one record (`Hyperlinks`).
class THyperlink {
public:
    ty3::Value<QString> FDescription;
    ty3::Value<int> FId;
    ty3::Value<int> FItemId;
    ty3::Value<QString> FHyperlink;
};

class TCustomFields : public TOwningList<TCustomField> {
public:
    TCustomField* GetValue(int i) const { return Items(i); }
    void SetItemIDs(const ty3::Value<int>& AValue);
};

class THyperlinks : public TOwningList<THyperlink> {
public:
    THyperlink* GetValue(int i) const { return Items(i); }
    void SetItemIDs(const ty3::Value<int>& AValue);
};

/// The header every record shares. A plain item carries a software package.
class TInventoryItem {
public:
    /// An item with no generic fields (a software package); reads nothing.
    TInventoryItem();
    virtual ~TInventoryItem();
    TInventoryItem(const TInventoryItem&) = delete;
    TInventoryItem& operator=(const TInventoryItem&) = delete;

    /// The virtual constructor: a new object of the class of the item-type word (a plain item for
    /// "SOFTWARE_PACKAGE"), with its defaults and generic fields; nullptr for an unknown word.
    static std::unique_ptr<TInventoryItem> Create(const QString& AItemType);

    /// The word whose generic fields the class receives; empty for a plain item.
    virtual QString ItemType() const { return {}; }

    /// Take a new list (the item owns it from then on); the current list itself is kept.
    void SetCustomFields(TCustomFields&& AList);
    void SetHyperlinks(THyperlinks&& AList);

    TCustomFields FCustomFields;
    ty3::Value<QString> FDescription;
    THyperlinks FHyperlinks;
    ty3::Value<int> FId;
    QStringList FNotes;
    bool FSystem = false;
    bool FTemplate = false;

protected:
    /// Loads the generic custom fields and hyperlinks of the word: needs an open connection.
    explicit TInventoryItem(const char* AItemType);
};

/// While one lives on this thread, new objects take the generic custom fields and links of their
/// kind from lists read once per kind, instead of reading them for every object: for a caller that
/// makes many objects in a row (an import). Definitions added meanwhile reach objects made after
/// it ends.
class TGenericListsCache {
public:
    TGenericListsCache();
    ~TGenericListsCache();
    TGenericListsCache(const TGenericListsCache&) = delete;
    TGenericListsCache& operator=(const TGenericListsCache&) = delete;

private:
    friend class TInventoryItem;
    struct Lists {
        QList<ty3::Value<QString>> fields;
        QList<ty3::Value<QString>> links;
    };
    /// Gives the item copies of the lists of its kind.
    void fill(const char* AItemType, TInventoryItem& AItem);

    struct Kind {
        const char* address; // the word as the class names it, found by address first
        QByteArray word;
        Lists lists;
    };
    std::vector<Kind> m_kinds;
    TGenericListsCache* m_outer;
};

/// An owning list of items, with the setters over all elements.
template <typename T> class TItemList : public TOwningList<T> {
public:
    void SetTemplates(bool AValue)
    {
        for (auto it = this->m_items.rbegin(); it != this->m_items.rend(); ++it)
            (*it)->FTemplate = AValue;
    }
    void SetSystem(bool AValue)
    {
        for (auto it = this->m_items.rbegin(); it != this->m_items.rend(); ++it)
            (*it)->FSystem = AValue;
    }

protected:
    template <typename F> void setAll(F T::*field, const F& value)
    {
        for (auto it = this->m_items.rbegin(); it != this->m_items.rend(); ++it)
            (*it).get()->*field = value;
    }
};

using TInventoryItems = TItemList<TInventoryItem>;

class TMachine;
class TPart;
class TNetworkInstallation;
class TSoftwareInstallation;

class TMachines : public TItemList<TMachine> {
public:
    TMachine* GetMachine(int i) const { return Items(i); }
    void SetAttachmentIDs(const ty3::Value<int>& AValue);
};

class TParts : public TItemList<TPart> {
public:
    TPart* GetPart(int i) const { return Items(i); }
    void SetAttachmentIDs(const ty3::Value<int>& AValue);
};

class TNetworkInstallations : public TItemList<TNetworkInstallation> {
public:
    TNetworkInstallation* GetNetworkInstallation(int i) const { return Items(i); }
    void SetMachineIDs(const ty3::Value<int>& AValue);
};

class TSoftwareInstallations : public TItemList<TSoftwareInstallation> {
public:
    TSoftwareInstallation* GetSoftwareInstallation(int i) const { return Items(i); }
    void SetContainerIDs(const ty3::Value<int>& AValue);
};

// Fields start Null unless they are given a default here; the texts that start unassigned are
// those that are declared without one.

class TContact : public TInventoryItem {
public:
    TContact();
    QString ItemType() const override;

    ty3::Value<QString> FFaxNumber;
    ty3::Value<QString> FFirstName;
    ty3::Value<QString> FHomePhone;
    ty3::Value<QString> FLastName;
    bool FManager = false;
    ty3::Value<QString> FMobilePhone;
    ty3::Value<int> FOrganisationId{ty3::kNull};
    bool FTechnician = false;
    ty3::Value<QString> FTitle;
    ty3::Value<QString> FWorkPhone;
    bool FUser = false;
    ty3::Value<QString> FPassword;
};

class TJournalEntry : public TInventoryItem {
public:
    TJournalEntry();
    QString ItemType() const override;

    ty3::Value<int> FContactID{ty3::kNull};
    ty3::Value<QDateTime> FEventDate{ty3::kNull};
    ty3::Value<int> FItemID{ty3::kNull};
};

class TSoftwareInstallation : public TInventoryItem {
public:
    TSoftwareInstallation();
    QString ItemType() const override;

    ty3::Value<QDateTime> FDateInstalled{ty3::kNull};
    ty3::Value<int> FInstalledByID{ty3::kNull};
    ty3::Value<int> FContainerID{ty3::kNull};
    ty3::Value<int> FSoftwareID{ty3::kNull};
};

class TNetworkInstallation : public TInventoryItem {
public:
    TNetworkInstallation();
    QString ItemType() const override;

    ty3::Value<int> FMachineID{ty3::kNull};
    ty3::Value<int> FNetworkID{ty3::kNull};
    ty3::Value<int> FInstalledByID{ty3::kNull};
    ty3::Value<QDateTime> FDateInstalled{ty3::kNull};
};

class TPart : public TInventoryItem {
public:
    TPart();
    QString ItemType() const override;

    ty3::Value<int> FAttachmentID{ty3::kNull};
    ty3::Value<QString> FBarcodeNumber;
    ty3::Value<QDateTime> FDateAcquired{ty3::kNull};
    ty3::Value<QDateTime> FDateSold{ty3::kNull};
    ty3::Value<double> FDepreciationRate{ty3::kNull};
    ty3::Value<QString> FDepreciationMethod;
    ty3::Value<int> FLocationID{ty3::kNull};
    ty3::Value<QString> FMake;
    ty3::Value<QString> FModel;
    ty3::Value<QString> FModelNumber;
    ty3::Value<QString> FPartType; // column Type
    ty3::Value<ty3::Money> FPurchasePrice{ty3::kNull};
    ty3::Value<ty3::Money> FSalePrice{ty3::kNull};
    ty3::Value<QString> FSerialNumber;
    ty3::Value<int> FVendorID{ty3::kNull};
    ty3::Value<QString> FWarrantyDetails;
    ty3::Value<QDateTime> FWarrantyExpires{ty3::kNull};
};

class TMachine : public TInventoryItem {
public:
    TMachine();
    ~TMachine() override;
    QString ItemType() const override;

    /// Take a new sub-list; the current list itself is kept.
    void SetInstalledSoftware(TSoftwareInstallations&& AList);
    void SetNetworkInstallations(TNetworkInstallations&& AList);
    void SetParts(TParts&& AList);
    void SetPeripherals(TMachines&& AList);

    ty3::Value<int> FAttachmentID{ty3::kNull};
    ty3::Value<QString> FBarcodeNumber;
    ty3::Value<QDateTime> FDateAcquired{ty3::kNull};
    ty3::Value<QDateTime> FDateSold{ty3::kNull};
    ty3::Value<double> FDepreciationRate{ty3::kNull};
    ty3::Value<QString> FDepreciationMethod;
    TSoftwareInstallations FInstalledSoftware;
    ty3::Value<int> FLocationID{ty3::kNull};
    ty3::Value<QString> FMachineType; // column Type
    ty3::Value<QString> FMake;
    ty3::Value<QString> FModel;
    ty3::Value<QString> FModelNumber;
    ty3::Value<QString> FName{ty3::kNull};
    TNetworkInstallations FNetworkInstallations;
    TParts FParts;
    TMachines FPeripherals;
    ty3::Value<ty3::Money> FPurchasePrice{ty3::kNull};
    ty3::Value<ty3::Money> FSalePrice{ty3::kNull};
    ty3::Value<QString> FSerialNumber;
    ty3::Value<int> FUserID{ty3::kNull};
    ty3::Value<int> FVendorID{ty3::kNull};
    ty3::Value<QString> FWarrantyDetails;
    ty3::Value<QDateTime> FWarrantyExpires{ty3::kNull};
};

class TMedium : public TInventoryItem {
public:
    TMedium();
    QString ItemType() const override;

    ty3::Value<QString> FBarcodeNumber;
    ty3::Value<QDateTime> FDateAcquired{ty3::kNull};
    ty3::Value<QDateTime> FDateSold{ty3::kNull};
    ty3::Value<double> FDepreciationRate{ty3::kNull};
    ty3::Value<QString> FDepreciationMethod;
    ty3::Value<int> FLocationID{ty3::kNull};
    ty3::Value<int> FLicenses{1};
    ty3::Value<ty3::Money> FPurchasePrice{ty3::kNull};
    ty3::Value<ty3::Money> FSalePrice{ty3::kNull};
    ty3::Value<QString> FSerialNumber;
    ty3::Value<int> FSoftwareID{ty3::kNull};
    ty3::Value<int> FVendorID{ty3::kNull};
};

class TMiscellany : public TInventoryItem {
public:
    TMiscellany();
    QString ItemType() const override;

    ty3::Value<int> FLocationID{ty3::kNull};
    ty3::Value<int> FTotal{0};
    ty3::Value<int> FMinimum{0};
};

class TNetwork : public TInventoryItem {
public:
    TNetwork();
    QString ItemType() const override;

    ty3::Value<QString> FNetworkType; // column Type
};

class TOrganisation : public TInventoryItem {
public:
    TOrganisation();
    QString ItemType() const override;

    ty3::Value<QString> FFax;
    ty3::Value<QString> FPhone;
    QStringList FPhysicalAddress;
    QStringList FPostalAddress;
    bool FSalesVendor = false;
    bool FServiceVendor = false;
};

class TServiceLog : public TInventoryItem {
public:
    TServiceLog();
    QString ItemType() const override;

    ty3::Value<ty3::Money> FActualCost{ty3::kNull};
    bool FClosed = false;
    ty3::Value<QDateTime> FDateCompleted{ty3::kNull};
    ty3::Value<QDateTime> FDateDelivered{ty3::kNull};
    ty3::Value<QDateTime> FDatePromised{ty3::kNull};
    ty3::Value<ty3::Money> FEstimatedCost{ty3::Money()};
    ty3::Value<double> FLabourHours{0.0}; // column LaborHours
    ty3::Value<int> FMachineID{ty3::kNull};
    ty3::Value<int> FNetworkID{ty3::kNull};
    ty3::Value<int> FPartID{ty3::kNull};
    ty3::Value<QDateTime> FServiceDate{ty3::kNull};
    ty3::Value<int> FServicedByID{ty3::kNull};
    ty3::Value<int> FSoftwareID{ty3::kNull};
    ty3::Value<int> FTaskID{ty3::kNull};
    ty3::Value<int> FTechnicianID{ty3::kNull};
    ty3::Value<int> FVendorID{ty3::kNull};
};

class TSoftware : public TInventoryItem {
public:
    TSoftware();
    QString ItemType() const override;

    ty3::Value<int> FPublisherID{ty3::kNull};
    ty3::Value<QString> FPlatform{ty3::kNull};
    ty3::Value<QString> FVersion{ty3::kNull};
    ty3::Value<QString> FProduct{ty3::kNull};
    ty3::Value<QDateTime> FContractExpirey{ty3::kNull};
};

class TTask : public TInventoryItem {
public:
    TTask();
    QString ItemType() const override;

    bool FClosed = false;
    ty3::Value<ty3::Money> FEstimatedCost{ty3::kNull};
    ty3::Value<ty3::Money> FActualCost{ty3::kNull};
    ty3::Value<int> FItemID{ty3::kNull};
    ty3::Value<int> FServiceID{ty3::kNull};
    ty3::Value<int> FAssignedToID{ty3::kNull};
    ty3::Value<int> FAssignedByID{ty3::kNull};
    ty3::Value<double> FEstimatedHours{ty3::kNull};
    ty3::Value<QString> FPriority;
    ty3::Value<QDateTime> FActivationDate{ty3::kNull};
    ty3::Value<QDateTime> FDateClosed{ty3::kNull};
    ty3::Value<QDateTime> FDateDue{ty3::kNull};
};
