/*
 * Builds and runs the "Program Options" dialog. A list of icons on the left drives a stack of
 * pages: list row i shows page i. The first four pages are built from the kFlags table as check
 * boxes bound to columns of the options row, and the fifth holds the database choice, the start
 * area and a few more bound flags and values. The constructor fills the unbound widgets from the
 * connection globals and the user's settings. OK posts any pending edit of the options row and
 * writes the settings. When the database changes, OK also writes the four database values, clears
 * the current user's ID and tells the user a restart is needed. Cancel and closing the window drop
 * the pending edit.
 */
#include "tessaly/DlgOptions.h"

#include "api/HelpTopics.h"
#include "api/TY3_Constants.h"
#include "common/FormRegistry.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/FormStorage.h"
#include "platform/settings/Settings.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"
#include "platform/widgets/CalcBox.h"
#include "platform/widgets/FieldBinder.h"
#include "tessaly/Data_Main.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QString S(const char* text)
{
    return QString::fromLatin1(text);
}

const QString kAlarmSound = S("Alarm Sound");
const QString kStartIn = S("Start In");
// The text is the key the value is stored under. It is both read and written through this
// constant, so changing it would stop earlier saved values from being found.
const QString kIntegratedSecurity = S("Integrated Seurity"); // spelled so
const QString kDatabaseType = S("Database Type");
const QString kDatabaseLocation = S("Database Location");
const QString kDatabaseServer = S("Database Server");
const QString kDatabaseName = S("Database Name");

/// One flag box: its page (0 to 3), its group on the journal page, its caption and column.
struct Flag {
    int page;
    // Empty for every page except 0. Only a non-empty group puts the box inside a group box.
    const char* group;
    const char* caption;
    // The name of the options column the box is bound to; it is also used to look the box up in
    // flagBox.
    const char* column;
};

// The flags of the first four pages, in the order they are shown.
const Flag kFlags[] = {
    {0, "Networks", "Create", "Journal_Networks_Create"},
    {0, "Networks", "Install", "Journal_Networks_Install"},
    {0, "Networks", "Disconnect", "Journal_Networks_Remove"},
    {0, "Networks", "Delete", "Journal_Networks_Delete"},
    {0, "Machines", "Create", "Journal_Machines_Create"},
    {0, "Machines", "Attach", "Journal_Machines_Attach"},
    {0, "Machines", "Detach", "Journal_Machines_Detach"},
    {0, "Machines", "Delete", "Journal_Machines_Delete"},
    {0, "Machines", "Move", "Journal_Machines_ChangeLocation"},
    {0, "Machines", "Change User", "Journal_Machines_ChangeUser"},
    {0, "Parts", "Create", "Journal_Parts_Create"},
    {0, "Parts", "Install", "Journal_Parts_Install"},
    {0, "Parts", "Remove", "Journal_Parts_Remove"},
    {0, "Parts", "Delete", "Journal_Parts_Delete"},
    {0, "Parts", "Transplant", "Journal_Parts_Move"},
    {0, "Parts", "Move", "Journal_Parts_ChangeLocation"},
    {0, "Software", "Create", "Journal_Software_Create"},
    {0, "Software", "Install", "Journal_Software_Install"},
    {0, "Software", "Remove", "Journal_Software_Remove"},
    {0, "Software", "Delete", "Journal_Software_Delete"},
    {0, "Media", "Create", "Journal_Media_Create"},
    {0, "Media", "Delete", "Journal_Media_Delete"},
    {0, "Media", "Move", "Journal_Media_ChangeLocation"},
    {0, "Miscellany", "Create", "Journal_Miscellany_Create"},
    {0, "Miscellany", "Delete", "Journal_Miscellany_Delete"},
    {0, "Organisations", "Create", "Journal_Organisations_Create"},
    {0, "Organisations", "Delete", "Journal_Organisations_Delete"},
    {0, "Individuals", "Create", "Journal_Individuals_Create"},
    {0, "Individuals", "Delete", "Journal_Individuals_Delete"},
    {0, "Servicing", "Create", "Journal_Service_Create"},
    {0, "Servicing", "Delete", "Journal_Service_Delete"},
    {0, "Tasks", "Create", "Journal_Tasks_Create"},
    {0, "Tasks", "Delete", "Journal_Tasks_Delete"},
    {1, "", "Install a machine on a network", "Service_Networks_Install"},
    {1, "", "Disconnect a machine from a network", "Service_Networks_Remove"},
    {1, "", "Attach a peripheral to a machine", "Service_Machines_Attach"},
    {1, "", "Detach a peripheral from a machine", "Service_Machines_Detach"},
    {1, "", "Install a part in a machine", "Service_Parts_Install"},
    {1, "", "Remove a part from a machine", "Service_Parts_Remove"},
    {1, "", "Install software on a machine", "Service_Software_Install"},
    {1, "", "Remove software from a machine", "Service_Software_Remove"},
    {2, "", "Delete networks", "Comfirm_Delete_Networks"},
    {2, "", "Disconnect a machine from a network", "Comfirm_Delete_NetworkInstalls"},
    {2, "", "Delete machines", "Comfirm_Delete_Machines"},
    {2, "", "Delete parts", "Comfirm_Delete_Parts"},
    {2, "", "Delete software products", "Comfirm_Delete_Software"},
    {2, "", "Delete software installations", "Comfirm_Delete_SoftwareInstalls"},
    {2, "", "Delete media", "Comfirm_Delete_Media"},
    {2, "", "Delete miscellaneous items", "Comfirm_Delete_Miscellany"},
    {2, "", "Write off miscellany (when it is in use)", "Comfirm_Delete_MiscUses"},
    {2, "", "Delete organisations", "Comfirm_Delete_Organisations"},
    {2, "", "Delete individuals", "Comfirm_Delete_Individuals"},
    {2, "", "Delete service logs", "Comfirm_Delete_Service"},
    {2, "", "Delete tasks", "Comfirm_Delete_Tasks"},
    {2, "", "Delete journal entries", "Comfirm_Delete_Journal"},
    {2, "", "Delete custom fields", "Comfirm_Delete_CustomField"},
    {2, "", "Delete hyperlinks", "Comfirm_Delete_HyperLink"},
    {3, "", "Overdue Tasks", "Alarm_Overdue_Task"},
    {3, "", "Overdue Servicing", "Alarm_Overdue_Service"},
    {3, "", "Overdue Miscellany Loans", "Alarm_Overdue_Miscellany"},
    {3, "", "Miscellany Stock Shortages", "Alarm_UnderStock_Miscellany"},
    {3, "", "Expired Machine Warranties", "Alarm_NoWarranty_Machine"},
    {3, "", "Expired Part Warranties", "Alarm_NoWarranty_Part"},
    {3, "", "Expired Software Maintenence Contract", "Alarm_ContractExpired"},
};

// The pages: the entry in the list and the heading of the page.
const struct {
    const char* entry;
    const char* heading;
    // SP_DriveHDIcon is used as a marker: the constructor replaces it with the icon drawn by
    // databaseGlyph.
    QStyle::StandardPixmap picture;
} kPages[] = {
    {"Journal Entries", "Create journal entries for the following",
     QStyle::SP_FileDialogDetailedView},
    {"Service Logs", "Automatically create service logs when you...",
     QStyle::SP_FileDialogContentsView},
    {"Confirmations", "Request confirmation when you...", QStyle::SP_MessageBoxQuestion},
    {"Alarms", "Trigger alarms for the following...", QStyle::SP_MessageBoxWarning},
    {"Databases", "", QStyle::SP_DriveHDIcon},
};

// The items of the start-area box, in this order. The saved "Start In" text is matched against
// these, and Networks at index 0 is the fallback.
const char* const kAreas[] = {"Networks",      "Machines",    "Parts", "Software",  "Miscellany",
                              "Organizations", "Individuals", "Tasks", "Servicing", "Journal"};

/// The picture of the database page: a drum of disks, drawn since the styles offer only a
/// small one.
QIcon databaseGlyph()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x40, 0x60), 1.2));
    const QColor body(0x9c, 0xb8, 0xd8);
    // Disks are drawn from the bottom one up so that each higher disk covers the one below it. The
    // tops fall at 20.5, 13.5 and 6.5. Each side runs down 7 pixels to a lower half-ellipse
    // centred at top + 7, and a lighter full ellipse centred at top caps it.
    for (int level = 2; level >= 0; --level) {
        const double top = 6.5 + level * 7.0;
        QPainterPath side;
        side.moveTo(5.5, top);
        side.lineTo(5.5, top + 7.0);
        side.arcTo(QRectF(5.5, top + 3.5, 21.0, 7.0), 180.0, 180.0);
        side.lineTo(26.5, top);
        side.closeSubpath();
        p.setBrush(body);
        p.drawPath(side);
        p.setBrush(body.lighter(125));
        p.drawEllipse(QRectF(5.5, top - 3.5, 21.0, 7.0));
    }
    p.end();
    return QIcon(pm);
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

/// A file-name box: the text is the file, the button at its end chooses one.
QLineEdit* fileNameBox(const QString& name, const QString& title, const QString& filter,
                       QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    QAction* browse = box->addAction(parent->style()->standardIcon(QStyle::SP_DirOpenIcon),
                                     QLineEdit::TrailingPosition);
    browse->setObjectName(name + S("Browse"));
    browse->setToolTip(S("Browse..."));
    QObject::connect(browse, &QAction::triggered, box, ty3::handler([box, title, filter] {
                         // An empty box opens the file dialog with no starting folder. Otherwise
                         // it opens in the folder of the file named in the box.
                         const QString folder = box->text().isEmpty()
                                                    ? QString()
                                                    : QFileInfo(box->text()).absolutePath();
                         const QString file = ty3::prompter().openFileName(title, folder, filter);
                         // An empty result means the user cancelled the file dialog, so the box
                         // keeps its text.
                         if (!file.isEmpty())
                             box->setText(file);
                     }));
    return box;
}

} // namespace

TfrmDlgOptions::TfrmDlgOptions(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FBinder(new ty3::FieldBinder(dmMain ? dmMain->srcOptions : nullptr, this))
{
    setObjectName(S("frmDlgOptions"));
    setWindowTitle(S("Program Options"));
    setAttribute(Qt::WA_DeleteOnClose, true);

    areaList = new QListWidget(this);
    areaList->setObjectName(S("areaList"));
    areaList->setIconSize(QSize(32, 32));
    areaList->setViewMode(QListView::IconMode);
    areaList->setFlow(QListView::TopToBottom);
    areaList->setMovement(QListView::Static);
    areaList->setWrapping(false);
    areaList->setSpacing(6);
    areaList->setFixedWidth(120);
    pgArea = new QStackedWidget(this);
    pgArea->setObjectName(S("pgArea"));
    for (int page = 0; page < int(std::size(kPages)); ++page) {
        const QIcon picture = kPages[page].picture == QStyle::SP_DriveHDIcon
                                  ? databaseGlyph()
                                  : style()->standardIcon(kPages[page].picture);
        auto* item = new QListWidgetItem(picture, S(kPages[page].entry), areaList);
        item->setTextAlignment(Qt::AlignHCenter);
        item->setSizeHint(QSize(104, 58));
        // Pages are added in the same order as the list items, which keeps row i and page i paired
        // as areaListClick needs.
        pgArea->addWidget(page < 4 ? makeFlagPage(page) : makeDatabasePage());
    }

    btnOK = new QPushButton(S("OK"), this);
    btnCancel = new QPushButton(S("Cancel"), this);
    btnHelp = new QPushButton(S("Help"), this);
    btnOK->setObjectName(S("btnOK"));
    btnCancel->setObjectName(S("btnCancel"));
    btnHelp->setObjectName(S("btnHelp"));
    btnOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);

    auto* body = new QHBoxLayout;
    body->addWidget(areaList);
    body->addWidget(pgArea, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);

    connect(areaList, &QListWidget::currentRowChanged, this,
            [this](int row) { areaListClick(row); });
    // This works only because the loop above has already run makeDatabasePage, which creates
    // chkAccess and the other database widgets used from here on. The two radio buttons share a
    // parent and so are exclusive: checking either one toggles chkAccess, which makes this single
    // connection enough.
    connect(chkAccess, &QRadioButton::toggled, this, [this] { chkDatabaseTypeClick(); });
    connect(btnOK, &QPushButton::clicked, this, ty3::handler([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnHelp, &QPushButton::clicked, this, ty3::handler([this] { btnHelpClick(); }));
    ty3::helpKey(this, btnHelp);

    // Create: the first page; the database as the program opened it; the user's own settings.
    FormStorage1 = new ty3::FormStorage(
        this, QString::fromLatin1(ty3::kProductKey) + S("\\Tessaly"), S("Program Options"));
    FormStorage1->setObjectName(S("FormStorage1"));
    FormStorage1->setPlacement(true);
    // Row 0 is set after the connection above is made, so areaListClick runs and shows page 0.
    areaList->setCurrentRow(0);
    const bool server = TY3_IsServerEngine();
    chkMSDE->setChecked(server);
    chkAccess->setChecked(!server);
    ebDBServer->setText(DBServer);
    ebDBName->setText(DBName);
    ebDBLocation->setText(DBLocation);
    // Called directly because the toggled signal may not fire. For a server engine chkAccess stays
    // unchecked, so setChecked(false) emits nothing.
    chkDatabaseTypeClick();
    const ty3::Settings reg;
    chkIntegrated->setChecked(reg.readBool(kIntegratedSecurity, false));
    ebAlarmSound->setText(reg.readString(kAlarmSound));
    // An area the list does not know opens Networks, as the main window does.
    const int area = cboStartArea->findText(reg.readString(kStartIn));
    cboStartArea->setCurrentIndex(area < 0 ? 0 : area);

    // The size is at least 720 by 480, and larger if the pages need it.
    resize(sizeHint().expandedTo(QSize(720, 480)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmDlgOptions::~TfrmDlgOptions()
{
    // OK and Cancel only hide the dialog: its place is kept when it goes.
    if (FormStorage1->isRestored())
        FormStorage1->save();
}

QWidget* TfrmDlgOptions::makeFlagPage(int APage)
{
    auto* page = new QWidget(pgArea);
    page->setObjectName(QStringLiteral("tabPage%1").arg(APage + 1));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->addWidget(heading(S(kPages[APage].heading), page));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    layout->addLayout(grid);
    layout->addStretch(1);
    QGroupBox* group = nullptr;
    QVBoxLayout* groupLayout = nullptr;
    int shown = 0;
    // Boxes fill a column top to bottom and then move to the next one. With 8 per column on page
    // 2, box 10 goes to row 2 of column 1. The limit of 99 keeps the other pages in a single
    // column.
    const int perColumn = APage == 2 ? 8 : 99; // the confirmations stand in two columns
    for (const Flag& f : kFlags) {
        if (f.page != APage)
            continue;
        QWidget* owner = page;
        if (*f.group != '\0') {
            if (!group || group->title() != S(f.group)) {
                // The journal's groups: four to a row.
                const int index = grid->count();
                group = new QGroupBox(S(f.group), page);
                group->setObjectName(S("grp") + S(f.group));
                groupLayout = new QVBoxLayout(group);
                groupLayout->setSpacing(2);
                grid->addWidget(group, index / 4, index % 4, Qt::AlignTop);
            }
            owner = group;
        }
        auto* box = new QCheckBox(S(f.caption), owner);
        box->setObjectName(S("chk") + S(f.column));
        // flagBox finds the box by this property.
        box->setProperty("optionsColumn", S(f.column));
        FBinder->check(box, S(f.column));
        // Boxes are appended as the pages are built, across every page including the database
        // page, which is what gives flagBoxes its page order.
        FFlagBoxes.append(box);
        // True only for a box that was just placed in a group box. Boxes on the ungrouped pages go
        // into the grid.
        if (groupLayout && owner == group)
            groupLayout->addWidget(box);
        else
            grid->addWidget(box, shown % perColumn, shown / perColumn);
        ++shown;
    }

    if (APage == 3) {
        auto* label = new QLabel(S("WAV file used to sound alarm"), page);
        ebAlarmSound = fileNameBox(S("ebAlarmSound"), S("WAV file used to sound alarm"),
                                   S("Wav files (*.wav)"), page);
        label->setBuddy(ebAlarmSound);
        // Each insert goes in front of the last item, the stretch, so the spacing, label and box
        // stay in order above it and the stretch stays at the bottom.
        layout->insertSpacing(layout->count() - 1, 8);
        layout->insertWidget(layout->count() - 1, label);
        layout->insertWidget(layout->count() - 1, ebAlarmSound);
    }
    return page;
}

QWidget* TfrmDlgOptions::makeDatabasePage()
{
    tabOptions = new QWidget(pgArea);
    tabOptions->setObjectName(S("tabOptions"));
    auto* layout = new QVBoxLayout(tabOptions);
    layout->setContentsMargins(4, 0, 0, 0);

    auto* where = new QGroupBox(S("Database Type/Location"), tabOptions);
    where->setObjectName(S("grpDatabaseType"));
    // Named for the engines this system runs on, as the transfer window names them.
    chkAccess = new QRadioButton(S("SQLite file"), where);
    chkAccess->setObjectName(S("chkAccess"));
    chkAccess->setToolTip(S("A database file on this computer"));
    chkMSDE = new QRadioButton(S("PostgreSQL server"), where);
    chkMSDE->setObjectName(S("chkMSDE"));
    chkMSDE->setToolTip(S("A database on a server, shared by many clients"));
    labDBLocation = new QLabel(S("Database Location"), where);
    // The database-location box shares the file chooser used for the alarm sound, filtered to
    // *.mdb.
    ebDBLocation = fileNameBox(S("ebDBLocation"), S("Database Location"),
                               S("Tessaly 3.0 Files (*.mdb)"), where);
    labDBLocation->setBuddy(ebDBLocation);
    labDBServer = new QLabel(S("Server"), where);
    ebDBServer = new QLineEdit(where);
    ebDBServer->setObjectName(S("ebDBServer"));
    labDBServer->setBuddy(ebDBServer);
    labDBName = new QLabel(S("Database"), where);
    ebDBName = new QLineEdit(where);
    ebDBName->setObjectName(S("ebDBName"));
    labDBName->setBuddy(ebDBName);
    chkIntegrated = new QCheckBox(S("Integrated Security"), where);
    chkIntegrated->setObjectName(S("chkIntegrated"));
    auto* whereGrid = new QGridLayout(where);
    whereGrid->addWidget(chkAccess, 0, 0);
    whereGrid->addWidget(chkMSDE, 0, 1);
    whereGrid->addWidget(labDBLocation, 1, 0, 1, 2);
    whereGrid->addWidget(ebDBLocation, 2, 0, 1, 2);
    whereGrid->addWidget(labDBServer, 3, 0);
    whereGrid->addWidget(labDBName, 3, 1);
    whereGrid->addWidget(ebDBServer, 4, 0);
    whereGrid->addWidget(ebDBName, 4, 1);
    whereGrid->addWidget(chkIntegrated, 5, 0, 1, 2);

    auto* settings = new QGroupBox(S("Database Settings"), tabOptions);
    settings->setObjectName(S("grpDatabaseSettings"));
    auto* startLabel = new QLabel(S("Start in"), settings);
    cboStartArea = new QComboBox(settings);
    cboStartArea->setObjectName(S("cboStartArea"));
    for (const char* area : kAreas)
        cboStartArea->addItem(S(area));
    startLabel->setBuddy(cboStartArea);
    auto* login = new QCheckBox(S("Prompt for login on startup"), settings);
    auto* refresh = new QCheckBox(S("Automatically Refresh Database"), settings);
    auto* intervalLabel = new QLabel(S("Refresh Interval"), settings);
    ebRefreshInterval = new ty3::CalcBox(settings);
    ebRefreshInterval->setObjectName(S("ebRefreshInterval"));
    ebRefreshInterval->setDisplayFormat(S("0"));
    ebRefreshInterval->setToolTip(S("Seconds between two refreshes"));
    ebRefreshInterval->setMaximumWidth(80);
    intervalLabel->setBuddy(ebRefreshInterval);
    auto* settingsGrid = new QGridLayout(settings);
    settingsGrid->addWidget(startLabel, 0, 0);
    settingsGrid->addWidget(cboStartArea, 0, 1, Qt::AlignLeft);
    settingsGrid->addWidget(login, 1, 0, 1, 2);
    settingsGrid->addWidget(refresh, 2, 0, 1, 2);
    settingsGrid->addWidget(intervalLabel, 3, 0);
    settingsGrid->addWidget(ebRefreshInterval, 3, 1, Qt::AlignLeft);
    settingsGrid->setColumnStretch(1, 1);

    auto* barcodes = new QGroupBox(S("Barcode automation"), tabOptions);
    barcodes->setObjectName(S("grpBarcodes"));
    auto* generate =
        new QCheckBox(S("Automatically generate bar codes for database items"), barcodes);
    auto* barcodeLayout = new QVBoxLayout(barcodes);
    barcodeLayout->addWidget(generate);

    // These three boxes go into FFlagBoxes and get the column property in the same way as the page
    // flags, so flagBox finds them too.
    const std::pair<QCheckBox*, const char*> flags[] = {
        {login, "Login_Required"}, {refresh, "Refresh_Enabled"}, {generate, "BarCodes_Generate"}};
    for (const auto& [box, column] : flags) {
        box->setObjectName(S("chk") + S(column));
        box->setProperty("optionsColumn", S(column));
        FBinder->check(box, S(column));
        FFlagBoxes.append(box);
    }
    // The refresh interval is the one numeric value bound on this page; it shows whole numbers
    // through the "0" format.
    FBinder->number(ebRefreshInterval, S("Refresh_Interval"));

    layout->addWidget(where);
    layout->addWidget(settings);
    layout->addWidget(barcodes);
    layout->addStretch(1);
    return tabOptions;
}

ty3::DataSet* TfrmDlgOptions::options() const
{
    // A null data module yields nullptr. The OK and Cancel paths test for this before posting or
    // cancelling.
    return dmMain ? dmMain->qryOptions : nullptr;
}

QCheckBox* TfrmDlgOptions::flagBox(const QString& AColumn) const
{
    // A linear search that returns the first box whose column matches, or nullptr when none does.
    for (QCheckBox* box : FFlagBoxes) {
        if (box->property("optionsColumn").toString() == AColumn)
            return box;
    }
    return nullptr;
}

int TfrmDlgOptions::ShowDB()
{
    // Setting the row fires currentRowChanged, which switches pgArea to the database page before
    // the dialog runs.
    areaList->setCurrentRow(pgArea->indexOf(tabOptions));
    return exec();
}

void TfrmDlgOptions::areaListClick(int AIndex)
{
    // A row outside the pages, such as -1 when the list has no current row, leaves the page
    // unchanged.
    if (AIndex >= 0 && AIndex < pgArea->count())
        pgArea->setCurrentIndex(AIndex);
}

void TfrmDlgOptions::chkDatabaseTypeClick()
{
    const bool file = chkAccess->isChecked();
    labDBLocation->setEnabled(file);
    ebDBLocation->setEnabled(file);
    // The server and database boxes are enabled exactly when the location box is disabled, so only
    // one engine's fields can be edited.
    for (QWidget* w : {static_cast<QWidget*>(labDBServer), static_cast<QWidget*>(ebDBServer),
                       static_cast<QWidget*>(labDBName), static_cast<QWidget*>(ebDBName)})
        w->setEnabled(!file);
}

bool TfrmDlgOptions::DatabaseChanged() const
{
    const bool server = chkMSDE->isChecked();
    // Switching engines always counts as a change, whatever the boxes hold.
    if (server != TY3_IsServerEngine())
        return true;
    // Only the boxes of the chosen engine are compared. For the file engine a different server
    // name alone does not count as a change.
    if (!server)
        return ebDBLocation->text() != DBLocation;
    return ebDBName->text() != DBName || ebDBServer->text() != DBServer;
}

void TfrmDlgOptions::btnOKClick()
{
    ty3::BusyCursor busy;
    // The pending edit is posted first, so the flags are stored even if writing the settings below
    // fails.
    if (ty3::DataSet* ds = options(); ds && ds->isEditing())
        ds->post();

    ty3::Settings reg;
    reg.writeString(kAlarmSound, ebAlarmSound->text());
    reg.writeString(kStartIn, cboStartArea->currentText());
    reg.writeBool(kIntegratedSecurity, chkIntegrated->isChecked());
    const bool changed = DatabaseChanged();
    if (changed) {
        // All four, whichever engine is chosen: the next start reads them as a set.
        reg.writeString(kDatabaseType, chkMSDE->isChecked() ? S("SQL") : S("Access"));
        reg.writeString(kDatabaseLocation, ebDBLocation->text());
        reg.writeString(kDatabaseServer, ebDBServer->text());
        reg.writeString(kDatabaseName, ebDBName->text());
    }
    // When the write fails, the throw comes before accept, so the dialog stays open.
    if (!reg.sync()) {
        throw ty3::FileError(
            QStringLiteral("The settings could not be written to \"%1\".").arg(reg.fileName()));
    }
    if (changed) {
        // The remembered user belongs to the database being left.
        if (CurrentUser)
            CurrentUser->setID(QVariant(QMetaType(QMetaType::Int)));
        // The busy cursor is restored before the message so the user gets the normal cursor while
        // reading it.
        busy.restore();
        ty3::prompter().message(S("Please note that you will have to restart Tessaly for some of "
                                  "these changes to take effect."),
                                S("Hint"), ty3::Prompter::Icon::Information);
    }
    accept();
}

void TfrmDlgOptions::btnHelpClick()
{
    // Opens the Options help topic.
    ty3::desktop().showHelp(ty3::help::kOptions);
}

void TfrmDlgOptions::reject()
{
    // The pending edit is cancelled before the dialog closes, so ticked flags go back to their
    // stored values.
    if (ty3::DataSet* ds = options(); ds && ds->isEditing())
        ds->cancel();
    QDialog::reject();
}
