#pragma once

#include "common/MenuTemplate.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ty3 {
class DataSet;
}

/// The tabbed panes of the main window's areas, one member per kind of record
/// (`TfrmMenu_Machines`, `TfrmMenu_Parts`, ...), told apart by one table: each member's tabs in
/// order, the class of the page each tab shows and the main data module's query that page shows.
/// "Links" and "Custom" close every member's list and are served by the base.
///
/// A page exists only while its tab is selected: every tab change frees the old page and builds
/// the new one, which follows the list's current row through the shared queries. Pages are made
/// through the page registry under their class name (ty3::createPage("TfrmDetails_Machines")), so
/// each kind's pages come in when their forms are registered; a tab whose page is not registered
/// shows an empty page. The pane hands every page its query with SetDataSource(): the pages are
/// shared with the editors and the template editor, which give them data sets of their own.
class TfrmMenu_Records : public TfrmMenu {
    Q_OBJECT
public:
    /// Finds a query of the program's main data module by name ("qryMachines"); nullptr when
    /// there is none.
    using DataSetResolver = std::function<ty3::DataSet*(const QString& AName)>;
    /// One tab of a member, and one member of the family with its tabs (rows of the table).
    struct Tab;
    struct Member;

    /// The member of that class name, its first tab built; nullptr for a name outside the family.
    static TfrmMenu_Records* Create(const QString& AClassName, DataSetResolver AResolver);
    /// Every member's class name, in table order.
    static QStringList MemberClasses();

    ~TfrmMenu_Records() override;

    /// The member's class name ("TfrmMenu_Machines").
    QString ClassName() const;
    /// The page class of one of the member's own tabs, and the query it shows; empty for any
    /// other caption ("Links" and "Custom" included).
    QString PageClass(const QString& ACaption) const;
    QString PageDataSet(const QString& ACaption) const;

    /// A page that owns the editors it opened closes them first (asking to save); the change is
    /// refused while one stays open.
    bool tabMenuChanging(int from, int to) override;

protected:
    TfrmDetails* CreatePane(const QString& caption) override;

private:
    TfrmMenu_Records(const Member& AMember, DataSetResolver AResolver);
    const Tab* tabOf(const QString& caption) const;

    const Member& FMember;
    DataSetResolver FResolver;
};
