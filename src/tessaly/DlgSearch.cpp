/*
 * Builds and drives a search window with three tab pages. The standard page puts one condition on
 * one column of a chosen table or detail view. The extended page matches text in the custom fields
 * or hyperlinks joined to a chosen table. The results page lists what either search found.
 * Choosing a table refills the column list, choosing a column docks in panCriteria the criterion
 * frame for that column's type, and each search button builds SQL from quoted schema names, opens
 * the read-only qrySearch, sets the grid columns and switches to the results page.
 */
#include "tessaly/DlgSearch.h"

#include "api/Connection.h"
#include "api/HelpTopics.h"
#include "api/Schema.h"
#include "api/TY3_API_Common.h"
#include "api/TY3_Constants.h"
#include "common/FormRegistry.h"
#include "common/criteria/Criterion.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/GridView.h"
#include "tessaly/TY3_Search.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Widens a Latin-1 literal to a QString; most captions, object names and SQL fragments in this
// file go through it.
QString S(const char* text)
{
    return QString::fromLatin1(text);
}

// Listed first by StandardTables, so it is the table the dialog opens on; TableFromAlias turns it
// into Items.
const char* const kInventory = "Inventory";

/// The detail views the standard search accepts, with the column of the parent record each adds
/// to the results and the caption of that column.
struct DetailView {
    // Matched without regard to case against the chosen table name.
    const char* view;
    // The parent column the standard search also selects from this view.
    const char* column;
    // The grid heading of that column, which can differ from it: PartDetails selects AttachmentID
    // under the heading MachineID.
    const char* caption;
};
const DetailView kDetailViews[] = {
    {"MachineDetails", "AttachmentID", "AttachmentID"},
    {"NetworkInstallDetails", "MachineID", "MachineID"},
    {"PartDetails", "AttachmentID", "MachineID"},
    {"SoftwareInstallDetails", "ContainerID", "MachineID"},
    {"MediaDetails", "SoftwareID", "SoftwareID"},
};

// A linear search ignoring case, so "partdetails" finds the PartDetails entry; record tables such
// as Items get null and so no extra column.
const DetailView* detailView(const QString& table)
{
    for (const DetailView& d : kDetailViews) {
        if (table.compare(S(d.view), Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

/// The columns of a table or view in the schema's order; empty for a name it does not hold.
QList<ty3::schema::Column> schemaColumns(const QString& table)
{
    // Tables are looked up before views, so a name held by both gets the table's columns.
    if (const auto* t = ty3::schema::findTable(table))
        return t->columns;
    if (const auto* v = ty3::schema::findView(table))
        return v->columns;
    return {};
}

// Quotes a name in the connection dialect's style; the searches pass table and column names
// through it before building them into SQL.
QString q(const QString& name)
{
    return TY3_Dialect().quoteIdentifier(name);
}

// The width defaults to 0 when a caller gives none; detail-view searches set widths afterwards.
ty3::GridColumn gridColumn(const QString& field, const QString& caption, int width = 0)
{
    ty3::GridColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    return c;
}

QPushButton* button(const char* name, const char* caption, QWidget* parent)
{
    auto* b = new QPushButton(S(caption), parent);
    b->setObjectName(S(name));
    b->setAutoDefault(false);
    return b;
}

QComboBox* combo(const char* name, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(S(name));
    c->addItems(items);
    return c;
}

} // namespace

// An exact, case-sensitive linear match. For example "Service Logs" gives Service, while
// "Machines" or "PartDetails" are not listed and come back unchanged. The alias "Organizations"
// maps to the table "Organisations", and the extended list's "Organisations" is returned as it is.
QString TfrmDlgSearch::TableFromAlias(const QString& AAlias)
{
    static const std::pair<const char*, const char*> aliases[] = {
        {"Individuals", "Contacts"},
        {"Inventory", "Items"},
        {"Journal Entries", "Journal"},
        {"Network Installations", "NetworkInstalls"},
        {"Organizations", "Organisations"},
        {"Service Logs", "Service"},
        {"Software Installations", "SoftwareInstalls"},
    };
    for (const auto& [alias, table] : aliases) {
        if (AAlias == S(alias))
            return S(table);
    }
    return AAlias;
}

// The record aliases come first, with Inventory at index 0, and then the five view names of
// kDetailViews in their order, so the combo ends with those views.
QStringList TfrmDlgSearch::StandardTables()
{
    QStringList list{
        S(kInventory),   S("Individuals"),  S("Journal Entries"),        S("Machines"),
        S("Miscellany"), S("Networks"),     S("Network Installations"),  S("Organizations"),
        S("Parts"),      S("Service Logs"), S("Software Installations"), S("Media"),
        S("Software"),   S("Tasks")};
    for (const DetailView& d : kDetailViews)
        list << S(d.view);
    return list;
}

// Unlike the standard list this has no Inventory entry and spells Organisations as the table does;
// btnExtendedSearchClick refuses any text not in this list.
QStringList TfrmDlgSearch::ExtendedTables()
{
    return {S("Individuals"),  S("Journal Entries"),        S("Machines"),      S("Miscellany"),
            S("Networks"),     S("Network Installations"),  S("Organisations"), S("Parts"),
            S("Service Logs"), S("Software Installations"), S("Media"),         S("Software"),
            S("Tasks")};
}

TfrmDlgSearch::TfrmDlgSearch(QObject* AOwner)
    : QWidget(nullptr), qrySearch(new ty3::DataSet(S("qrySearch"), this)),
      srcSearch(new ty3::DataSource(S("srcSearch"), qrySearch, this)),
      FormPlacement1(new ty3::FormStorage(this, S(ty3::kProductKey) + S("\\Tessaly"), S("Search")))
{
    setObjectName(S("frmDlgSearch"));
    // A window of its own: it may sit behind the main window.
    setWindowFlag(Qt::Window, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(S("Search"));
    setMinimumSize(395, 290);
    resize(460, 380);
    // Closing when the owner is destroyed ends the dialog with the main window; WA_DeleteOnClose
    // then frees it.
    if (AOwner)
        connect(AOwner, &QObject::destroyed, this, &QWidget::close);
    // The results are only shown in the grid, so the query is opened read-only.
    qrySearch->setReadOnly(true);
    ty3::helpKey(this, ty3::help::kSearch);

    auto* layout = new QVBoxLayout(this);
    pgSearch = new QTabWidget(this);
    pgSearch->setObjectName(S("pgSearch"));
    layout->addWidget(pgSearch);

    // Standard search.
    tabStandardSearch = new QWidget;
    tabStandardSearch->setObjectName(S("tabStandardSearch"));
    auto* std = new QVBoxLayout(tabStandardSearch);
    auto* form = new QFormLayout;
    // Filled from StandardTables, so only listed aliases and views can be chosen; cboField starts
    // empty and cboTableChange fills it.
    cboTable = combo("cboTable", StandardTables(), tabStandardSearch);
    cboField = combo("cboField", {}, tabStandardSearch);
    form->addRow(S("Search"), cboTable);
    form->addRow(S("Where"), cboField);
    std->addLayout(form);
    panCriteria = new QWidget(tabStandardSearch);
    panCriteria->setObjectName(S("panCriteria"));
    auto* crit = new QVBoxLayout(panCriteria);
    crit->setContentsMargins(0, 0, 0, 0);
    // Stretch factor 1 gives the criterion frame the spare height of the page.
    std->addWidget(panCriteria, 1);
    auto* stdButtons = new QHBoxLayout;
    stdButtons->addStretch(1);
    btnStandardSearch = button("btnStandardSearch", "Search", tabStandardSearch);
    SpeedButton2 = button("SpeedButton2", "Cancel", tabStandardSearch);
    stdButtons->addWidget(btnStandardSearch);
    stdButtons->addWidget(SpeedButton2);
    std->addLayout(stdButtons);
    pgSearch->addTab(tabStandardSearch, S("Standard Search"));

    // Extended search.
    tabExtendedSearch = new QWidget;
    tabExtendedSearch->setObjectName(S("tabExtendedSearch"));
    auto* ext = new QVBoxLayout(tabExtendedSearch);
    auto* extForm = new QFormLayout;
    cboExtTable = combo("cboExtTable", ExtendedTables(), tabExtendedSearch);
    extForm->addRow(S("Search"), cboExtTable);
    ext->addLayout(extForm);
    auto* searchIn = new QGroupBox(S("Search in"), tabExtendedSearch);
    searchIn->setObjectName(S("radSearchIn"));
    auto* inLayout = new QHBoxLayout(searchIn);
    radCustomFields = new QRadioButton(S("Custom Fields"), searchIn);
    radCustomFields->setObjectName(S("radCustomFields"));
    radHyperlinks = new QRadioButton(S("Hyperlinks"), searchIn);
    radHyperlinks->setObjectName(S("radHyperlinks"));
    radCustomFields->setChecked(true);
    inLayout->addWidget(radCustomFields);
    inLayout->addWidget(radHyperlinks);
    inLayout->addStretch(1);
    ext->addWidget(searchIn);
    auto* forBox = new QGroupBox(S("For"), tabExtendedSearch);
    auto* forLayout = new QFormLayout(forBox);
    ebDescription = new QLineEdit(forBox);
    ebDescription->setObjectName(S("ebDescription"));
    ebValue = new QLineEdit(forBox);
    ebValue->setObjectName(S("ebValue"));
    labValue = new QLabel(S("Value"), forBox);
    labValue->setObjectName(S("labValue"));
    forLayout->addRow(S("Description"), ebDescription);
    forLayout->addRow(labValue, ebValue);
    ext->addWidget(forBox);
    ext->addStretch(1);
    auto* extButtons = new QHBoxLayout;
    extButtons->addStretch(1);
    btnExtendedSearch = button("btnExtendedSearch", "Search", tabExtendedSearch);
    btnCancelExtended = button("btnCancelExtended", "Cancel", tabExtendedSearch);
    extButtons->addWidget(btnExtendedSearch);
    extButtons->addWidget(btnCancelExtended);
    ext->addLayout(extButtons);
    pgSearch->addTab(tabExtendedSearch, S("Extended Search"));

    // Results.
    tabResults = new QWidget;
    tabResults->setObjectName(S("tabResults"));
    auto* res = new QVBoxLayout(tabResults);
    grdResults = new ty3::GridView(srcSearch, tabResults);
    grdResults->setObjectName(S("grdResults"));
    res->addWidget(grdResults, 1);
    auto* resButtons = new QHBoxLayout;
    btnLocate = button("btnLocate", "Locate Item", tabResults);
    btnOpen = button("btnOpen", "Open Item", tabResults);
    SpeedButton1 = button("SpeedButton1", "New Search", tabResults);
    SpeedButton6 = button("SpeedButton6", "Exit", tabResults);
    resButtons->addWidget(btnLocate);
    resButtons->addWidget(btnOpen);
    resButtons->addStretch(1);
    resButtons->addWidget(SpeedButton1);
    resButtons->addWidget(SpeedButton6);
    res->addLayout(resButtons);
    pgSearch->addTab(tabResults, S("Results"));
    // Results is tab index 2 and stays hidden until a search has opened its query; showResults and
    // SpeedButton1Click toggle the tabs by index, so the order of the addTab calls matters.
    pgSearch->setTabVisible(2, false);

    connect(cboTable, &QComboBox::currentIndexChanged, this,
            ty3::handler([this] { cboTableChange(); }));
    connect(cboField, &QComboBox::currentIndexChanged, this,
            ty3::handler([this] { cboFieldChange(); }));
    connect(btnStandardSearch, &QPushButton::clicked, this,
            ty3::handler([this] { btnStandardSearchClick(); }));
    connect(btnExtendedSearch, &QPushButton::clicked, this,
            ty3::handler([this] { btnExtendedSearchClick(); }));
    connect(btnLocate, &QPushButton::clicked, this, ty3::handler([this] { btnLocateClick(); }));
    connect(btnOpen, &QPushButton::clicked, this, ty3::handler([this] { btnOpenClick(); }));
    // A double-click on a result row does the same as Open Item.
    connect(grdResults, &ty3::GridView::rowDoubleClicked, this,
            ty3::handler([this] { btnOpenClick(); }));
    connect(SpeedButton1, &QPushButton::clicked, this,
            ty3::handler([this] { SpeedButton1Click(); }));
    // Both Cancel buttons and Exit just close the window, which then frees itself.
    for (QPushButton* b : {SpeedButton2, btnCancelExtended, SpeedButton6})
        connect(b, &QPushButton::clicked, this, &QWidget::close);
    // Only radHyperlinks is connected: toggled fires both when it is checked and when it is
    // unchecked, so switching either way relabels the value field.
    connect(radHyperlinks, &QRadioButton::toggled, this, [this] { radSearchInClick(); });
    connect(pgSearch, &QTabWidget::currentChanged, this, [this] { pgSearchChange(); });

    // Opening: the first table, its first column, the standard page.
    cboTable->setCurrentIndex(0);
    // The combos received their items before the connections were made, so the index is already 0
    // and no change signal fires; cboTableChange is therefore called directly to fill the columns
    // and the frame.
    cboExtTable->setCurrentIndex(0);
    pgSearch->setCurrentWidget(tabStandardSearch);
    cboTableChange();
}

TfrmDlgSearch::~TfrmDlgSearch()
{
    // Closes the query before the widget's children, qrySearch among them, are destroyed.
    qrySearch->close();
}

// For example "Journal Entries" gives Journal and "PartDetails" stays PartDetails; text not in
// StandardTables gives empty unless it maps to Items.
QString TfrmDlgSearch::chosenTable() const
{
    const QString table = TableFromAlias(cboTable->currentText());
    if (!StandardTables().contains(cboTable->currentText()) && table != S("Items"))
        return {};
    return table;
}

void TfrmDlgSearch::cboTableChange()
{
    // While populating is set, the clear and addItem calls cannot make cboFieldChange build a
    // frame for each passing index.
    populating = true;
    cboField->clear();
    const QString table = chosenTable();
    // Items offers only its ID column, which cboFieldChange pairs with a long-integer criterion.
    if (table == S("Items")) {
        cboField->addItem(S("ID"));
    } else {
        // These flag columns are not offered, because the standard search adds its own conditions
        // on Archive, System and Template for every table but Items.
        static const QStringList hidden{S("Archive"), S("ArchiveDate"), S("System"), S("Template")};
        for (const auto& c : schemaColumns(table)) {
            // Binary columns have nothing a condition could compare.
            if (!hidden.contains(c.name, Qt::CaseInsensitive) && c.type != ty3::schema::Type::Blob)
                cboField->addItem(c.name);
        }
    }
    populating = false;
    // When the first item was added the index already became 0, with the signal ignored, so
    // setting it again emits nothing; the explicit call builds the frame once.
    cboField->setCurrentIndex(cboField->count() > 0 ? 0 : -1);
    cboFieldChange();
}

void TfrmDlgSearch::cboFieldChange()
{
    if (populating)
        return;
    // frmCriterion is a QPointer, so a frame destroyed elsewhere reads as null, and deleting null
    // does nothing.
    delete frmCriterion;
    const QString table = chosenTable();
    const QString column = cboField->currentText();
    TfrmCriterion* frame = nullptr;
    // A column named ID, in any case, gets a long-integer frame without a schema lookup. Other
    // columns get what TY3_CreateCriterion gives for their schema type, and an unknown column gets
    // no frame.
    if (column.compare(S("ID"), Qt::CaseInsensitive) == 0) {
        frame = new TfrmCriterion_LongInteger(this);
    } else if (const auto* c = ty3::schema::findColumn(table, column)) {
        frame = TY3_CreateCriterion(c->type, this);
    }
    frmCriterion = frame;
    if (frame) {
        // Reparented into panCriteria and added to its layout to fill the criterion area; it is
        // shown explicitly because the panel may already be visible.
        frame->setParent(panCriteria);
        panCriteria->layout()->addWidget(frame);
        frame->show();
    }
    // No search without a condition to ask for.
    btnStandardSearch->setEnabled(frame != nullptr);
}

// Builds one SELECT for the chosen table. For Machines with a Name condition it reads: SELECT
// t.ID,t.Description FROM t WHERE (condition on t.Name) AND t.Archive <> true AND t.System <> true
// AND t.Template <> true, with each name quoted by q.
void TfrmDlgSearch::btnStandardSearchClick()
{
    const QString table = chosenTable();
    const QString column = cboField->currentText();
    // Returns quietly when there is no frame, no listed table, or no schema column of that name,
    // so only schema names reach the SQL.
    if (!frmCriterion || table.isEmpty() || !ty3::schema::findColumn(table, column))
        return;
    const ty3::BusyCursor busy;
    const QString t = q(table);
    const bool items = table == S("Items");
    QList<ty3::GridColumn> columns;
    QString sql;
    if (items) {
        // Items also selects ItemType, but the grid shows only ID.
        sql = S("SELECT %1.%2, %1.%3 FROM %1").arg(t, q(S("ID")), q(S("ItemType")));
        columns.append(gridColumn(S("ID"), S("ID")));
    } else {
        sql = S("SELECT %1.%2,%1.%3").arg(t, q(S("ID")), q(S("Description")));
        columns.append(gridColumn(S("Description"), S("Description")));
        if (const DetailView* d = detailView(table)) {
            sql += S(",%1.%2").arg(t, q(S(d->column)));
            // A detail view splits the grid between Description and the parent column: a grid 600
            // pixels wide gives each of them 300.
            const int half = grdResults->width() / 2;
            columns.append(gridColumn(S(d->column), S(d->caption), half));
            columns.first().width = half;
        }
        sql += S(" FROM ") + t;
    }
    // The frame writes its condition against the qualified column, and the parentheses keep any OR
    // inside it from binding to the flag tests appended next.
    sql += S(" WHERE (") + frmCriterion->GetCriterion(t + QLatin1Char('.') + q(column)) +
           QLatin1Char(')');
    if (!items) {
        for (const char* flag : {"Archive", "System", "Template"})
            sql += S(" AND %1.%2 <> %3").arg(t, q(S(flag)), SQL_TRUE());
    }
    qrySearch->close();
    qrySearch->setSql(sql);
    // Runs only after close and setSql, so the SQL of the previous search is never reused.
    qrySearch->open(); // a condition the database refuses leaves the dialog where it was
    SearchType = ty3stStandard;
    btnLocate->setVisible(true);
    grdResults->setColumns(columns);
    // Only detail-view searches give more than one column, so only they show the group panel.
    grdResults->groupPanel()->setVisible(columns.size() > 1);
    showResults();
}

// Joins the chosen table to CustomFields or Hyperlinks on ItemID and filters on the joined rows'
// Description and value text. Hyperlink searches keep only records whose Archive is false, while
// custom-field searches exclude records flagged archived, system or template.
void TfrmDlgSearch::btnExtendedSearchClick()
{
    const QString alias = cboExtTable->currentText();
    // Rejects anything outside the extended list, so only listed aliases reach TableFromAlias and
    // the SQL.
    if (!ExtendedTables().contains(alias))
        return;
    const QString t = q(TableFromAlias(alias));
    const bool links = radHyperlinks->isChecked();
    const QString joined = q(links ? S("Hyperlinks") : S("CustomFields"));
    const QString valueColumn = links ? S("Hyperlink") : S("Value");
    // Selects ID, the table's Description renamed Item, Archive, and the joined row's Description
    // and value column; the grid's Description field is therefore the joined row's.
    QString sql = S("SELECT %1.%2, %1.%3 AS Item, %1.%4, %5.%3, %5.%6 FROM %1 INNER JOIN %5 ON "
                    "%1.%2 = %5.%7 Where (")
                      .arg(t, q(S("ID")), q(S("Description")), q(S("Archive")), joined,
                           q(valueColumn), q(S("ItemID")));
    if (links) {
        sql += S("%1.%2=%3)").arg(t, q(S("Archive")), SQL_FALSE());
    } else {
        sql += S("%1.%2 <> %5 AND %1.%3 <> %5 AND %1.%4 <> %5)")
                   .arg(t, q(S("Archive")), q(S("System")), q(S("Template")), SQL_TRUE());
    }
    QStringList conditions;
    // Both boxes go through TY3_CheckSearchText before either is built into a condition.
    for (const QLineEdit* box : {ebDescription, ebValue})
        TY3_CheckSearchText(box->text());
    // An empty box adds no condition; with both empty, every joined row that passes the flag
    // filter is listed.
    if (!ebDescription->text().isEmpty()) {
        conditions << QLatin1Char(' ') + TY3_API_Common_SQLContains(joined + QLatin1Char('.') +
                                                                        q(S("Description")),
                                                                    ebDescription->text());
    }
    if (!ebValue->text().isEmpty()) {
        conditions << QLatin1Char(' ') +
                          TY3_API_Common_SQLContains(joined + QLatin1Char('.') + q(valueColumn),
                                                     ebValue->text());
    }
    // Each condition starts with a space, so two of them append " AND c1 AND c2".
    if (!conditions.isEmpty())
        sql += S(" AND") + conditions.join(S(" AND"));
    qrySearch->close();
    qrySearch->setSql(sql);
    qrySearch->open();
    SearchType = ty3stExtended;
    // Extended results offer Open only.
    btnLocate->setVisible(false);
    // The 90-pixel widths are set here, but showResults then stretches every section to share the
    // grid's width.
    const QList<ty3::GridColumn> columns{
        gridColumn(S("Item"), S("Item"), 90),
        gridColumn(S("Description"), links ? S("Link Description") : S("Field Description"), 90),
        gridColumn(valueColumn, links ? S("Hyperlink") : S("Value"), 90)};
    grdResults->setColumns(columns);
    grdResults->groupPanel()->setVisible(true);
    showResults();
}

void TfrmDlgSearch::showResults()
{
    // The columns share the grid's width.
    grdResults->view()->header()->setSectionResizeMode(QHeaderView::Stretch);
    // The tab widget is hidden while its three tabs switch and shown once the results page is
    // current; pgSearchChange then sets the title to Search Results.
    pgSearch->setVisible(false);
    pgSearch->setTabVisible(0, false);
    pgSearch->setTabVisible(1, false);
    pgSearch->setTabVisible(2, true);
    pgSearch->setCurrentWidget(tabResults);
    pgSearch->setVisible(true);
    // Starts on the first row, so Locate and Open act on it until another row is chosen.
    qrySearch->first();
}

void TfrmDlgSearch::btnLocateClick()
{
    // Uses the ID of the query's current row; nothing happens before any search has run or when it
    // found no rows.
    if (qrySearch->isOpen() && !qrySearch->isEmpty())
        TY3_Search_Locate(qrySearch->value(S("ID")));
}

void TfrmDlgSearch::btnOpenClick()
{
    if (qrySearch->isOpen() && !qrySearch->isEmpty())
        TY3_Search_Open(qrySearch->value(S("ID")));
}

void TfrmDlgSearch::SpeedButton1Click()
{
    // Hides the results and shows both search pages again, returning to the page of the last
    // search type; the table, column and criterion chosen before are kept.
    pgSearch->setVisible(false);
    pgSearch->setTabVisible(0, true);
    pgSearch->setTabVisible(1, true);
    pgSearch->setTabVisible(2, false);
    pgSearch->setCurrentWidget(SearchType == ty3stStandard ? tabStandardSearch : tabExtendedSearch);
    pgSearch->setVisible(true);
}

void TfrmDlgSearch::pgSearchChange()
{
    // The title follows the current page, so "Search Results" shows only on the results tab.
    setWindowTitle(pgSearch->currentWidget() == tabResults ? S("Search Results") : S("Search"));
}

void TfrmDlgSearch::radSearchInClick()
{
    // The label names the value column the extended search will match: Hyperlink or Value.
    labValue->setText(radHyperlinks->isChecked() ? S("Hyperlink") : S("Value"));
}
