/*
 * Describes every member of the records-pane family in one table: a class name and up to six own
 * tabs, each with a caption, a page class and a query name. Create finds a class name in the table
 * and builds a pane around that row; the constructor rebuilds the tab bar from the row and appends
 * Links and Custom. tabOf maps a caption back to its row for PageClass, PageDataSet and
 * CreatePane. CreatePane makes the page through the registry and hands it the query the resolver
 * returns. Tab changes pass through tabMenuChanging, which lets the current page close its editors
 * first.
 */
#include "common/menus/Menu_Records.h"

#include "common/FormRegistry.h"
#include "common/SubDetailsTemplate.h"
#include "platform/data/DataSet.h"

#include <QSignalBlocker>
#include <QTabBar>

struct TfrmMenu_Records::Tab {
    const char* caption;
    const char* pageClass;
    const char* dataSet; // the main data module's query the page shows
};

struct TfrmMenu_Records::Member {
    // Six is the most tabs any row uses (Machines). In shorter rows the unused tabs are
    // zero-initialised with a null caption, which ends forEachTab.
    static constexpr int kMaxTabs = 6;
    const char* className;
    // The member's own tabs, up to the first without a caption; "Links" and "Custom" follow.
    Tab tabs[kMaxTabs];

    // Visits tabs in order and stops at the first null caption. Machines fills all six slots, so
    // the loop simply runs to the end.
    template <typename F> void forEachTab(F f) const
    {
        for (const Tab& t : tabs) {
            if (!t.caption)
                return;
            f(t);
        }
    }
};

namespace {

using Member = TfrmMenu_Records::Member;

// Table order is the order MemberClasses returns. Class names must be unique, because Create takes
// the first row that matches.
const Member kMembers[] = {
    {"TfrmMenu_Machines",
     {{"Details", "TfrmDetails_Machines", "qryMachines"},
      {"Financials", "TfrmDetails_Financials", "qryMachines"},
      {"Components", "TfrmDetails_Machines_Parts", "qryMacParts"},
      {"Software", "TfrmDetails_Container_Software", "qryMacSoftware"},
      {"Peripherals", "TfrmDetails_Machines_Peripherals", "qryMacPeripherals"},
      {"Networks", "TfrmDetails_Machines_Networks", "qryMacNetworks"}}},
    {"TfrmMenu_Parts",
     {{"Details", "TfrmDetails_Parts", "qryParts"},
      {"Financials", "TfrmDetails_Financials", "qryParts"}}},
    {"TfrmMenu_Software",
     {{"Details", "TfrmDetails_Software", "qrySoftware"},
      {"Media", "TfrmDetails_Software_Media", "qrySoftMedia"}}},
    {"TfrmMenu_Miscellany",
     {{"Details", "TfrmDetails_Miscellany", "qryMiscellany"},
      {"Usage", "TfrmDetails_Miscellany_Uses", "qryMiscUses"}}},
    {"TfrmMenu_Networks", {{"Details", "TfrmDetails_Networks", "qryNetworks"}}},
    {"TfrmMenu_Organisations", {{"Details", "TfrmDetails_Organisations", "qryOrganisations"}}},
    {"TfrmMenu_Individuals", {{"Details", "TfrmDetails_Individuals", "qryIndividuals"}}},
    {"TfrmMenu_Tasks", {{"Details", "TfrmDetails_Tasks", "qryTasks"}}},
    {"TfrmMenu_Servicing", {{"Details", "TfrmDetails_Servicing", "qryService"}}},
    {"TfrmMenu_Journal", {{"Details", "TfrmDetails_Journal", "qryJournal"}}},
    {"TfrmMenu_Packages",
     {{"Details", "TfrmDetails_Packages", "qryPackages"},
      {"Software", "TfrmDetails_Container_Software", "qryPacSoftware"}}},
};

} // namespace

TfrmMenu_Records* TfrmMenu_Records::Create(const QString& AClassName, DataSetResolver AResolver)
{
    for (const Member& m : kMembers) {
        // An exact, case-sensitive comparison against the row's class name.
        if (AClassName == QLatin1String(m.className))
            return new TfrmMenu_Records(m, std::move(AResolver));
    }
    return nullptr;
}

QStringList TfrmMenu_Records::MemberClasses()
{
    QStringList out;
    for (const Member& m : kMembers)
        out.append(QString::fromLatin1(m.className));
    return out;
}

TfrmMenu_Records::TfrmMenu_Records(const Member& AMember, DataSetResolver AResolver)
    : FMember(AMember), FResolver(std::move(AResolver))
{
    // "TfrmMenu_Machines" is the form "frmMenu_Machines".
    setObjectName(ClassName().mid(1));
    {
        // The blocker keeps tabMenu from emitting signals while tabs are removed and added, so
        // nothing reacts to the half-built bar.
        const QSignalBlocker block(tabMenu);
        while (tabMenu->count() > 0)
            tabMenu->removeTab(0);
        FMember.forEachTab(
            [this](const Tab& t) { tabMenu->addTab(QString::fromLatin1(t.caption)); });
        tabMenu->addTab(QStringLiteral("Links"));
        tabMenu->addTab(QStringLiteral("Custom"));
    }
    // The main window's panes hide while they rebuild their page.
    setHideWhileChanging(true);
    // FormCreate runs only once the tab bar holds the member's final list of tabs.
    FormCreate();
}

TfrmMenu_Records::~TfrmMenu_Records() = default;

QString TfrmMenu_Records::ClassName() const
{
    return QString::fromLatin1(FMember.className);
}

const TfrmMenu_Records::Tab* TfrmMenu_Records::tabOf(const QString& caption) const
{
    // The first matching tab wins; any caption that is not in the row, "Links" and "Custom"
    // included, leaves nullptr.
    const Tab* found = nullptr;
    FMember.forEachTab([&](const Tab& t) {
        if (!found && caption == QLatin1String(t.caption))
            found = &t;
    });
    return found;
}

QString TfrmMenu_Records::PageClass(const QString& ACaption) const
{
    const Tab* t = tabOf(ACaption);
    return t ? QString::fromLatin1(t->pageClass) : QString();
}

QString TfrmMenu_Records::PageDataSet(const QString& ACaption) const
{
    const Tab* t = tabOf(ACaption);
    return t ? QString::fromLatin1(t->dataSet) : QString();
}

bool TfrmMenu_Records::tabMenuChanging(int from, int to)
{
    // The base class may veto first; the page's editors are only asked when it allows the change.
    if (!TfrmMenu::tabMenuChanging(from, to))
        return false;
    // Every tab change frees the page.
    auto* page = qobject_cast<TfrmSubDetails*>(currentPane());
    // qobject_cast yields null when there is no pane or it is not a TfrmSubDetails, and then the
    // change goes ahead. Otherwise the change is allowed only if CloseOwnedEditors returns true.
    return !page || page->CloseOwnedEditors();
}

TfrmDetails* TfrmMenu_Records::CreatePane(const QString& caption)
{
    const Tab* t = tabOf(caption);
    // Returns nullptr for every caption outside the member's own tabs.
    if (!t)
        return nullptr;
    TfrmDetails* page = ty3::createPage(QString::fromLatin1(t->pageClass));
    // createPage can return null for a class that is not registered. Without a resolver, the page
    // is given a null data source.
    if (page)
        page->SetDataSource(FResolver ? FResolver(QString::fromLatin1(t->dataSet)) : nullptr);
    return page;
}
