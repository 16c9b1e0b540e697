/*
 * Runs the report designer dialog: a structure tree of the layout's bands and elements, a data
 * tree of the host's pipelines, a page view of the first laid-out pages and a property panel, with
 * an optional Data tab for data sets. Every edit changes m_layout and then goes through changed(),
 * which marks the report modified, rebuilds or relabels the structure tree and restarts a short
 * single-shot timer whose timeout lays the page out again through the host. The selection is a
 * NodePath of alternating band and element indices, with sub-reports adding further pairs;
 * select() checks it and brings the tree, the page highlight, the properties and the commands in
 * line. m_updating is set while the code itself changes the tree, so the tree's signals are not
 * taken as the user's choices.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/report/DesignerDataPage.h"
#include "platform/report/DesignerPageView.h"
#include "platform/settings/Settings.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ty3::report {

using designer::NodeKind;
using designer::NodePath;

namespace {

// The designer's page view lays out the first pages only: enough to see the report's look
// without waiting for a long report.
constexpr int kPreviewPages = 3;
// Edits made within this many milliseconds of each other share one relayout, because each start()
// of the single-shot timer restarts it.
constexpr int kRelayoutDelayMs = 200;
constexpr double kMmPerInch = 25.4;

// The order of the Insert menu entries and of the toolbar's add buttons.
constexpr ElementKind kElementKinds[] = {
    ElementKind::Label,  ElementKind::Field,     ElementKind::Memo,      ElementKind::CheckBox,
    ElementKind::Image,  ElementKind::Line,      ElementKind::SystemVar, ElementKind::Sum,
    ElementKind::Region, ElementKind::SubReport, ElementKind::BarCode};

// Bands in page order; bandOrder uses the index here to place a new band among the existing ones.
constexpr BandKind kBandKinds[] = {
    BandKind::Title,        BandKind::PageHeader, BandKind::ColumnHeader,
    BandKind::GroupHeader,  BandKind::Detail,     BandKind::GroupFooter,
    BandKind::ColumnFooter, BandKind::Summary,    BandKind::PageFooter};

// Gives the kind's position in kBandKinds; a kind that is not listed counts as 0, the Title
// position.
int bandOrder(BandKind kind)
{
    for (int i = 0; i < int(std::size(kBandKinds)); ++i) {
        if (kBandKinds[i] == kind)
            return i;
    }
    return 0;
}

// Heights in millimetres of a new band of each kind.
double defaultBandHeight(BandKind kind)
{
    switch (kind) {
    case BandKind::Title:
        return 20;
    case BandKind::PageHeader:
    case BandKind::PageFooter:
        return 13.2;
    case BandKind::Summary:
        return 10;
    default:
        return 6.6;
    }
}

// Makes an object-name word from a caption by removing spaces and hyphens, so a caption such as
// "Page Header" gives "PageHeader".
QString objectWord(const QString& caption)
{
    QString word = caption;
    word.remove(QLatin1Char(' '));
    word.remove(QLatin1Char('-'));
    return word;
}

// Kinds that take the field chosen in the data tree when addElement is given none.
bool showsField(ElementKind kind)
{
    return kind == ElementKind::Field || kind == ElementKind::Memo ||
           kind == ElementKind::CheckBox || kind == ElementKind::Sum ||
           kind == ElementKind::BarCode || kind == ElementKind::Image;
}

// Kinds that addElement refuses to add without a field.
bool needsField(ElementKind kind)
{
    return kind == ElementKind::Field || kind == ElementKind::CheckBox || kind == ElementKind::Sum;
}

// Encodes the picture as PNG bytes in memory, the form in which an image element keeps it.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

DesignerHost::~DesignerHost() = default;

ReportDesigner::ReportDesigner(ReportLayout layout, QString name, DesignerHost& host,
                               QWidget* parent)
    : QDialog(parent), m_layout(std::move(layout)), m_name(std::move(name)), m_host(host)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(tr("Report Designer"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    designer::giveIds(m_layout);

    m_relayout = new QTimer(this);
    m_relayout->setSingleShot(true);
    m_relayout->setInterval(kRelayoutDelayMs);
    // Each timeout lays the page out again.
    connect(m_relayout, &QTimer::timeout, this, handler([this] { refreshPage(); }));

    buildActions();

    m_structure = new QTreeWidget;
    m_structure->setObjectName(QStringLiteral("trvStructure"));
    m_structure->setHeaderHidden(true);
    m_data = new QTreeWidget;
    m_data->setObjectName(QStringLiteral("trvData"));
    m_data->setHeaderHidden(true);
    auto* left = new QTabWidget;
    left->setObjectName(QStringLiteral("tabTrees"));
    left->addTab(m_structure, tr("Structure"));
    left->addTab(m_data, tr("Data Tree"));

    m_page = new DesignerPageView;
    m_pageScroll = new QScrollArea;
    m_pageScroll->setObjectName(QStringLiteral("scrPage"));
    m_pageScroll->setBackgroundRole(QPalette::Dark);
    m_pageScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pageScroll->setWidget(m_page);
    // The dialog watches the viewport's resizes so that the fitting zoom modes follow the view's
    // size (see eventFilter).
    m_pageScroll->viewport()->installEventFilter(this);
    m_centre = new QTabWidget;
    m_centre->setObjectName(QStringLiteral("tabCentre"));
    m_centre->addTab(m_pageScroll, tr("Design"));
    // The Data tab exists only when the host allows SQL editing; otherwise m_dataPage stays unset,
    // and each use checks it.
    if (m_host.sqlEditing()) {
        m_dataPage = new DesignerDataPage(m_host);
        m_centre->addTab(m_dataPage, tr("Data"));
        m_dataPage->setDefinitions(m_layout.data);
        m_dataPage->loadDictionary();
        connect(m_dataPage, &DesignerDataPage::definitionsChanged, this, [this] {
            m_layout.data = m_dataPage->definitions();
            // A layout with no pipeline yet takes the first data set's name as its pipeline.
            if (m_layout.pipeline.isEmpty() && !m_layout.data.isEmpty())
                m_layout.pipeline = m_layout.data.first().name;
            if (!m_updating)
                changed();
        });
        connect(m_dataPage, &DesignerDataPage::pipelineRenamed, this,
                [this](const QString& from, const QString& to) { renamePipeline(from, to); });
        // While the data sets are being written nothing runs them; the data tree and the page
        // follow them when the user comes back to the design.
        connect(m_centre, &QTabWidget::currentChanged, this, handler([this](int index) {
                    if (m_centre->widget(index) == m_pageScroll) {
                        fillDataTree();
                        showProperties();
                        refreshPage();
                    }
                }));
    }

    m_properties = new QWidget;
    m_propertyScroll = new QScrollArea;
    m_propertyScroll->setObjectName(QStringLiteral("pnlProperties"));
    m_propertyScroll->setWidgetResizable(true);
    m_propertyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_propertyScroll->setMinimumWidth(280);
    m_propertyScroll->setWidget(m_properties);

    auto* split = new QSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("splDesigner"));
    split->addWidget(left);
    split->addWidget(m_centre);
    split->addWidget(m_propertyScroll);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({250, 700, 320});

    auto* menuBar = new QMenuBar;
    menuBar->setObjectName(QStringLiteral("mnuDesigner"));
    auto* toolBar = new QToolBar;
    toolBar->setObjectName(QStringLiteral("tbrDesigner"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buildMenus();
    QMenu* file = menuBar->addMenu(tr("&File"));
    file->addActions({m_save, m_saveAs});
    file->addSeparator();
    file->addAction(m_previewAction);
    file->addSeparator();
    file->addAction(m_close);
    QMenu* edit = menuBar->addMenu(tr("&Edit"));
    edit->addAction(m_delete);
    QMenu* insert = menuBar->addMenu(tr("&Insert"));
    insert->addActions(m_addElement);
    QMenu* report = menuBar->addMenu(tr("&Report"));
    report->addMenu(m_bandMenu);
    QMenu* help = menuBar->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    help->addAction(m_help);

    toolBar->addAction(m_save);
    toolBar->addAction(m_previewAction);
    toolBar->addSeparator();
    toolBar->addActions(m_addElement);
    toolBar->addSeparator();
    toolBar->addAction(m_delete);
    toolBar->addSeparator();
    m_zoom = new QComboBox;
    m_zoom->setObjectName(QStringLiteral("cboZoom"));
    m_zoom->addItems({tr("Page Width"), tr("Whole Page"), QStringLiteral("50 %"),
                      QStringLiteral("75 %"), QStringLiteral("100 %"), QStringLiteral("150 %"),
                      QStringLiteral("200 %")});
    toolBar->addWidget(m_zoom);
    m_pageBox = new QSpinBox;
    m_pageBox->setObjectName(QStringLiteral("spnPage"));
    m_pageBox->setRange(1, 1);
    m_pageBox->setPrefix(tr("Page "));
    m_pageBox->setKeyboardTracking(false);
    toolBar->addWidget(m_pageBox);
    m_pageCount = new QLabel;
    m_pageCount->setObjectName(QStringLiteral("lblPageCount"));
    toolBar->addWidget(m_pageCount);

    auto* statusBar = new QStatusBar;
    statusBar->setObjectName(QStringLiteral("sbrDesigner"));
    statusBar->setSizeGripEnabled(false);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("lblStatus"));
    // A long message is cut at the window's edge, never widens the window.
    m_status->setMinimumWidth(1);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar->addWidget(m_status, 1);

    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->setContentsMargins(0, 0, 0, 0);
    layoutBox->setSpacing(0);
    layoutBox->setMenuBar(menuBar);
    layoutBox->addWidget(toolBar);
    layoutBox->addWidget(split, 1);
    layoutBox->addWidget(statusBar);

    connect(m_structure, &QTreeWidget::currentItemChanged, this,
            handler([this](QTreeWidgetItem* item, QTreeWidgetItem*) {
                // Selections the code makes itself while m_updating is set are ignored, so
                // select() does not come back through this signal.
                if (m_updating || !item)
                    return;
                select(item->data(0, Qt::UserRole).value<NodePath>());
            }));
    connect(m_data, &QTreeWidget::itemDoubleClicked, this,
            handler([this](QTreeWidgetItem* item, int) {
                // Only field items have a parent, the pipeline item; double-clicking one adds a
                // Field element, taking the pipeline and field from the two item texts.
                if (item && item->parent())
                    addElement(ElementKind::Field, item->parent()->text(0), item->text(0));
            }));
    connect(m_page, &DesignerPageView::elementClicked, this, handler([this](const QString& id) {
                // A click on empty paper, or on an id that is no longer in the layout, selects the
                // report itself.
                if (id.isEmpty() || !selectElement(id))
                    select({});
            }));
    connect(m_page, &DesignerPageView::moveRequested, this,
            handler([this](const QPointF& delta) { moveSelected(delta); }));
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this] { applyZoom(); });
    connect(m_pageBox, &QSpinBox::valueChanged, this,
            [this](int page) { m_page->setPage(page - 1); });

    resize(600, 400);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The trees and the root selection are set up before the first layout, and fitting the zoom
    // reads the laid-out document's page size.
    rebuildStructure();
    fillDataTree();
    select({});
    refreshPage();
    m_zoom->setCurrentIndex(0);
    updateCommands();
}

ReportDesigner::~ReportDesigner()
{
    // With a settings key, the zoom choice and the splitter's pane sizes are kept for the next
    // designer; without one, nothing is written.
    if (m_settingsKey.isEmpty())
        return;
    Settings settings(m_settingsKey);
    settings.writeInteger(QStringLiteral("Zoom"), m_zoom->currentIndex());
    if (auto* split = findChild<QSplitter*>(QStringLiteral("splDesigner")))
        settings.writeString(QStringLiteral("Panes"),
                             QString::fromLatin1(split->saveState().toBase64()));
}

void ReportDesigner::setSettingsKey(const QString& keyPath)
{
    m_settingsKey = keyPath;
    if (m_settingsKey.isEmpty())
        return;
    const Settings settings(m_settingsKey);
    const int zoom = settings.readInteger(QStringLiteral("Zoom"), 0);
    // Restores what the destructor stored; a stored zoom index outside the combo's range and a
    // missing pane state are both ignored.
    if (zoom >= 0 && zoom < m_zoom->count())
        m_zoom->setCurrentIndex(zoom);
    const QByteArray panes =
        QByteArray::fromBase64(settings.readString(QStringLiteral("Panes")).toLatin1());
    if (auto* split = findChild<QSplitter*>(QStringLiteral("splDesigner"));
        split && !panes.isEmpty())
        split->restoreState(panes);
}

// --- Actions -------------------------------------------------------------------------------

void ReportDesigner::buildActions()
{
    const auto make = [this](const char* name, const QString& text, const QKeySequence& key = {}) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        QDialog::addAction(a);
        return a;
    };
    m_save = make("actSave", tr("&Save"), QKeySequence::Save);
    m_saveAs = make("actSaveAs", tr("Save &As..."));
    m_previewAction = make("actPreview", tr("Pre&view"), QKeySequence(Qt::CTRL | Qt::Key_P));
    m_close = make("actClose", tr("&Close"));
    m_delete = make("actDelete", tr("&Delete"), QKeySequence::Delete);
    m_delete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_help = make("actHelpContents", tr("&Contents"));
    // This action is added only to the dialog, not to a menu, so the standard help key asks the
    // host for help while the menu entry opens the contents.
    m_helpKey = make("actHelp", tr("Help"), QKeySequence::HelpContents);

    connect(m_save, &QAction::triggered, this, handler([this] { save(); }));
    connect(m_saveAs, &QAction::triggered, this, handler([this] { saveAs(); }));
    connect(m_previewAction, &QAction::triggered, this, handler([this] {
                // An edit still pending on the Data tab is taken into the layout before the
                // preview runs it.
                if (m_dataPage)
                    m_dataPage->commitPending();
                BusyCursor busy;
                m_host.preview(m_layout);
            }));
    connect(m_close, &QAction::triggered, this, [this] { close(); });
    connect(m_delete, &QAction::triggered, this, handler([this] { deleteSelected(); }));
    connect(m_help, &QAction::triggered, this, handler([this] { m_host.helpContents(); }));
    connect(m_helpKey, &QAction::triggered, this, handler([this] { m_host.help(); }));

    for (ElementKind kind : kElementKinds) {
        const QString caption = designer::kindName(kind);
        auto* a = new QAction(caption, this);
        a->setObjectName(QStringLiteral("actAdd") + objectWord(caption));
        a->setToolTip(tr("Add a %1 to the selected band").arg(caption.toLower()));
        connect(a, &QAction::triggered, this, handler([this, kind] { addElement(kind); }));
        m_addElement.append(a);
    }
}

void ReportDesigner::buildMenus()
{
    m_bandMenu = new QMenu(tr("Add &Band"), this);
    m_bandMenu->setObjectName(QStringLiteral("mnuAddBand"));
    for (BandKind kind : kBandKinds) {
        const QString caption = designer::kindName(kind);
        QAction* a = m_bandMenu->addAction(caption);
        a->setObjectName(QStringLiteral("actAddBand") + objectWord(caption));
        connect(a, &QAction::triggered, this, handler([this, kind] { addBand(kind); }));
        m_addBand.append(a);
    }
}

// --- Structure and data trees -------------------------------------------------------------

void ReportDesigner::fillStructureItem(QTreeWidgetItem* parent, const ReportLayout& layout,
                                       const NodePath& at)
{
    // Paths follow the tree: a band at b gets at + [b], its element e gets at + [b, e], and a
    // sub-report's bands continue from that element's path.
    for (int b = 0; b < layout.bands.size(); ++b) {
        const ReportBand& band = layout.bands.at(b);
        const NodePath bandPath = NodePath(at) << b;
        auto* bandItem = new QTreeWidgetItem(parent, {designer::describe(band)});
        bandItem->setData(0, Qt::UserRole, QVariant::fromValue(bandPath));
        for (int e = 0; e < band.elements.size(); ++e) {
            const ReportElement& element = band.elements.at(e);
            const NodePath elementPath = NodePath(bandPath) << e;
            auto* item = new QTreeWidgetItem(bandItem, {designer::describe(element)});
            item->setData(0, Qt::UserRole, QVariant::fromValue(elementPath));
            if (element.sub)
                fillStructureItem(item, *element.sub, elementPath);
        }
    }
}

void ReportDesigner::rebuildStructure()
{
    // m_updating keeps clear() and the new items from firing the selection handler.
    m_updating = true;
    m_structure->clear();
    auto* root = new QTreeWidgetItem(
        m_structure,
        {m_layout.name.isEmpty() ? tr("Report") : tr("Report: %1").arg(m_layout.name)});
    root->setData(0, Qt::UserRole, QVariant::fromValue(NodePath()));
    fillStructureItem(root, m_layout, {});
    // Expands the root and its bands, so elements show while sub-report contents stay folded.
    m_structure->expandToDepth(1);
    m_updating = false;
}

void ReportDesigner::fillDataTree()
{
    try {
        m_pipelines = m_host.pipelines(m_layout);
    } catch (const std::exception& e) {
        m_pipelines.clear();
        m_status->setText(tr("The data could not be read: %1").arg(QString::fromUtf8(e.what())));
        m_status->setToolTip(m_status->text());
    }
    m_data->clear();
    for (const DesignerPipeline& p : std::as_const(m_pipelines)) {
        auto* item = new QTreeWidgetItem(m_data, {p.name});
        for (const QString& f : p.fields)
            new QTreeWidgetItem(item, {f});
    }
    // A single pipeline is opened to show its fields.
    if (m_data->topLevelItemCount() == 1)
        m_data->expandAll();
}

QStringList ReportDesigner::pipelineNames() const
{
    QStringList out;
    for (const DesignerPipeline& p : m_pipelines)
        out.append(p.name);
    return out;
}

QStringList ReportDesigner::fieldsOf(const QString& pipeline) const
{
    // Returns the fields of the first pipeline whose name matches regardless of case; an unknown
    // name gives no fields.
    for (const DesignerPipeline& p : m_pipelines) {
        if (p.name.compare(pipeline, Qt::CaseInsensitive) == 0)
            return p.fields;
    }
    return {};
}

// --- Selection -------------------------------------------------------------------------------

void ReportDesigner::select(const NodePath& path)
{
    // A path that no longer fits the layout, such as one of a deleted element, falls back to the
    // report root.
    m_selection = designer::isValid(m_layout, path) ? path : NodePath();
    m_updating = true;
    QTreeWidgetItemIterator it(m_structure);
    for (; *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).value<NodePath>() == m_selection) {
            m_structure->setCurrentItem(*it);
            m_structure->scrollToItem(*it);
            break;
        }
    }
    m_updating = false;
    const ReportElement* e = designer::elementOf(m_layout, m_selection);
    // The page view highlights the selected element by id; a selected band or the root highlights
    // nothing.
    m_page->setSelectedId(e ? e->id : QString());
    showProperties();
    updateCommands();
}

bool ReportDesigner::selectElement(const QString& id)
{
    const std::optional<NodePath> path = designer::findElement(m_layout, id);
    if (!path)
        return false;
    select(*path);
    return true;
}

void ReportDesigner::updateCommands()
{
    // The report root cannot be deleted; bands and elements can.
    m_delete->setEnabled(designer::kindOf(m_selection) != NodeKind::Report);
    QString text = m_name.isEmpty() ? tr("(not saved yet)") : m_name;
    if (m_modified)
        text += tr("  - modified");
    if (m_status && !m_status->text().startsWith(tr("The data could not")))
        m_status->setText(text);
}

// --- Changes -------------------------------------------------------------------------------

void ReportDesigner::changed(bool structure)
{
    m_modified = true;
    // With structure set, the tree is rebuilt and the selection applied again, which also
    // refreshes the properties; otherwise only the current item's label is redone.
    if (structure) {
        rebuildStructure();
        select(m_selection);
    } else if (QTreeWidgetItem* item = m_structure->currentItem()) {
        m_updating = true;
        if (const ReportElement* e = designer::elementOf(m_layout, m_selection))
            item->setText(0, designer::describe(*e));
        else if (const ReportBand* b = designer::bandOf(m_layout, m_selection))
            item->setText(0, designer::describe(*b));
        m_updating = false;
    }
    // While the Data tab is showing, nothing is laid out; returning to the design refreshes the
    // page.
    if (!m_dataPage || m_centre->currentWidget() != m_dataPage)
        m_relayout->start();
    updateCommands();
}

void ReportDesigner::refreshPage()
{
    // A direct refresh cancels a pending timed one.
    m_relayout->stop();
    try {
        BusyCursor busy;
        m_page->setDocument(m_host.layOut(m_layout, kPreviewPages));
    } catch (const std::exception& e) {
        m_page->setMessage(
            tr("The report cannot be laid out:\n%1").arg(QString::fromUtf8(e.what())));
    }
    // The spin box always allows at least page 1, even when the layout failed and the view has no
    // pages.
    const int pages = std::max(1, m_page->pageCount());
    m_pageBox->setRange(1, pages);
    // Layout stops at kPreviewPages, so reaching that count means the report may run longer.
    m_pageCount->setText(m_page->pageCount() >= kPreviewPages ? tr(" of the first %1 ").arg(pages)
                                                              : tr(" of %1 ").arg(pages));
}

NodePath ReportDesigner::targetBand() const
{
    // Chooses where addElement puts a new element: the selected band, or the band of the selected
    // element. With the report selected it picks the first top-level Detail band, else the first
    // band, and gives an empty path when there are no bands.
    switch (designer::kindOf(m_selection)) {
    case NodeKind::Band:
        return m_selection;
    case NodeKind::Element:
        return m_selection.mid(0, m_selection.size() - 1);
    case NodeKind::Report:
        break;
    }
    for (int b = 0; b < m_layout.bands.size(); ++b) {
        if (m_layout.bands.at(b).kind == BandKind::Detail)
            return {b};
    }
    return m_layout.bands.isEmpty() ? NodePath() : NodePath{0};
}

bool ReportDesigner::addElement(ElementKind kind, const QString& pipeline, const QString& field)
{
    const NodePath bandPath = targetBand();
    ReportBand* band = designer::bandOf(m_layout, bandPath);
    // Without a band there is nowhere to put the element.
    if (!band) {
        prompter().message(tr("The report has no band to put it on: add a band first."), QString(),
                           Prompter::Icon::Information);
        return false;
    }
    QString pipe = pipeline;
    QString fieldName = field;
    if (fieldName.isEmpty() && showsField(kind)) {
        // The field chosen in the data tree, if any.
        if (const QTreeWidgetItem* item = m_data->currentItem(); item && item->parent()) {
            pipe = item->parent()->text(0);
            fieldName = item->text(0);
        }
    }
    if (needsField(kind) && fieldName.isEmpty()) {
        prompter().message(tr("Choose a field in the data tree first."), QString(),
                           Prompter::Icon::Information);
        return false;
    }
    // A pipeline equal to the band's own scope, in any letter case, is left empty on the element.
    const QString scopePipeline = designer::pipelineOf(m_layout, bandPath);
    if (pipe.compare(scopePipeline, Qt::CaseInsensitive) == 0)
        pipe.clear();

    ReportElement e;
    e.kind = kind;
    e.id = designer::uniqueId(m_layout, designer::idPrefix(kind));
    // Below what the band holds already, so that a new element never hides another.
    double top = std::min(1.0, std::max(0.0, band->height - 5));
    // Example: in a 6.6 mm band top starts at 1, while a 3 mm band starts at 0. A 5 mm element at
    // 1 ends at 6, so the next one starts at 7, and the band grows to 7 + 5 + 1 = 13 mm.
    for (const ReportElement& other : std::as_const(band->elements))
        top = std::max(top, other.rect.bottom() + 1);
    e.rect = QRectF(2, top, 40, 5);
    switch (kind) {
    case ElementKind::Label:
        e.text = tr("Label");
        break;
    case ElementKind::Field:
    case ElementKind::CheckBox:
    case ElementKind::Sum:
        e.pipeline = pipe;
        e.field = fieldName;
        if (kind == ElementKind::CheckBox)
            e.rect.setSize(QSizeF(4, 4));
        break;
    case ElementKind::Memo:
        e.pipeline = pipe;
        e.field = fieldName;
        if (fieldName.isEmpty())
            e.text = tr("Memo");
        e.stretch = true;
        e.rect.setSize(QSizeF(80, 5));
        break;
    case ElementKind::BarCode:
        e.pipeline = pipe;
        e.field = fieldName;
        if (fieldName.isEmpty())
            e.text = QStringLiteral("123456");
        e.font.family = QStringLiteral("Courier New");
        e.font.pointSize = 8;
        e.rect.setSize(QSizeF(60, 15));
        break;
    case ElementKind::Image: {
        if (fieldName.isEmpty()) {
            const QString file = prompter().openFileName(
                tr("Picture"), QString(),
                tr("Pictures (*.png *.jpg *.jpeg *.bmp *.gif);;All files (*)"));
            // A cancelled file choice adds nothing.
            if (file.isEmpty())
                return false;
            const QImage image(file);
            if (image.isNull()) {
                prompter().message(tr("\"%1\" is not a picture that can be read.").arg(file),
                                   QString(), Prompter::Icon::Warning);
                return false;
            }
            e.image = pngOf(image);
            // Keeps the picture's proportions at 30 mm wide: a 200 × 100 pixel picture becomes 15
            // mm high, and a zero width counts as 1.
            e.rect.setSize(QSizeF(30, 30.0 * image.height() / std::max(1, image.width())));
        } else {
            e.pipeline = pipe;
            e.field = fieldName;
            e.rect.setSize(QSizeF(30, 20));
        }
        break;
    }
    case ElementKind::Line:
        e.rect = QRectF(0, top, 100, 0);
        break;
    case ElementKind::SystemVar:
        e.systemVar = SystemVar::PageNofM;
        break;
    case ElementKind::Region:
        e.frame = true;
        // A region reaches down to the band's bottom but is at least 2 mm high.
        e.rect.setSize(QSizeF(60, std::max(2.0, band->height - top)));
        break;
    case ElementKind::SubReport: {
        auto sub = std::make_shared<ReportLayout>();
        // When pipe was cleared for matching the band's scope but a pipeline was passed in, the
        // sub-report still names that pipeline.
        sub->pipeline = pipe.isEmpty() && !pipeline.isEmpty() ? pipeline : pipe;
        sub->bands = {{BandKind::Title, 6.6, true, {}, {}}, {BandKind::Detail, 5, true, {}, {}}};
        e.sub = std::move(sub);
        e.stretch = true;
        e.rect = QRectF(0, top, 150, 5);
        break;
    }
    }
    // The band grows to hold it.
    band->height = std::max(band->height, e.rect.bottom() + 1);
    band->elements.append(std::move(e));
    // The new element, last in its band, becomes the selection.
    m_selection = NodePath(bandPath) << int(band->elements.size() - 1);
    changed(true);
    return true;
}

bool ReportDesigner::addBand(BandKind kind)
{
    // The band goes into the layout that holds the selection.
    ReportLayout* layout = designer::layoutOf(m_layout, m_selection);
    NodePath base;
    if (designer::kindOf(m_selection) != NodeKind::Report)
        base = m_selection.mid(0, (m_selection.size() - 1) / 2 * 2);
    if (!layout)
        return false;
    ReportBand band{kind, defaultBandHeight(kind), true, {}, {}};
    // Group bands may repeat, each grouping by the field typed, which defaults to the first field
    // of the layout's pipeline; any other kind may appear only once per layout.
    if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter) {
        const QStringList fields = fieldsOf(layout->pipeline);
        const std::optional<QString> by =
            prompter().input(tr("Group"), tr("Group the rows by the field:"), fields.value(0));
        if (!by || by->trimmed().isEmpty())
            return false;
        band.groupBy = by->trimmed();
    } else if (layout->band(kind)) {
        prompter().message(tr("The report has a %1 band already.").arg(designer::kindName(kind)),
                           QString(), Prompter::Icon::Information);
        return false;
    }
    // The band is inserted before the first band that comes later in page order: with [Title,
    // Detail], a Page Header goes in at 1.
    int at = int(layout->bands.size());
    for (int i = 0; i < layout->bands.size(); ++i) {
        if (bandOrder(layout->bands.at(i).kind) > bandOrder(kind)) {
            at = i;
            break;
        }
    }
    layout->bands.insert(at, band);
    m_selection = NodePath(base) << at;
    changed(true);
    return true;
}

bool ReportDesigner::deleteSelected()
{
    switch (designer::kindOf(m_selection)) {
    case NodeKind::Report:
        return false;
    case NodeKind::Element: {
        ReportBand* band = designer::bandOf(m_layout, m_selection);
        ReportLayout* layout = designer::layoutOf(m_layout, m_selection);
        const int index = m_selection.last();
        // A path that no longer points at an element deletes nothing.
        if (!band || !layout || index >= band->elements.size())
            return false;
        const QString id = band->elements.at(index).id;
        band->elements.removeAt(index);
        // Nothing stays placed below an element that is gone.
        for (ReportBand& b : layout->bands) {
            for (ReportElement& e : b.elements) {
                if (!id.isEmpty() && e.shiftRelativeTo == id)
                    e.shiftRelativeTo.clear();
            }
        }
        // The selection moves to the band that held the element.
        m_selection.removeLast();
        changed(true);
        return true;
    }
    case NodeKind::Band: {
        ReportLayout* layout = designer::layoutOf(m_layout, m_selection);
        const int index = m_selection.last();
        if (!layout || index >= layout->bands.size())
            return false;
        const ReportBand& band = layout->bands.at(index);
        // The band is removed only after the user confirms; the default answer is No.
        if (prompter().question(tr("Delete the %1 band and the %n element(s) on it?", nullptr,
                                   int(band.elements.size()))
                                    .arg(designer::kindName(band.kind)),
                                QString(), QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) != QMessageBox::Yes)
            return false;
        layout->bands.removeAt(index);
        // The selection moves to the layout's owner, either the report root or the sub-report
        // element.
        m_selection.removeLast();
        changed(true);
        return true;
    }
    }
    return false;
}

void ReportDesigner::moveSelected(const QPointF& deltaMm)
{
    ReportElement* e = designer::elementOf(m_layout, m_selection);
    if (!e || deltaMm.isNull())
        return;
    // Positions are rounded to tenths of a millimetre and kept at 0 or above: an x of 2.0 moved by
    // 0.37 becomes 2.4.
    const auto tenth = [](double v) { return std::round(v * 10) / 10; };
    e->rect.moveTo(tenth(std::max(0.0, e->rect.x() + deltaMm.x())),
                   tenth(std::max(0.0, e->rect.y() + deltaMm.y())));
    changed();
    showProperties();
    // The view shows the element where it is now at once; the page follows shortly.
    refreshPage();
}

void ReportDesigner::renamePipeline(const QString& from, const QString& to)
{
    // std::function lets the lambda call itself for sub-report layouts; names match regardless of
    // letter case.
    const std::function<void(ReportLayout&)> rename = [&](ReportLayout& layout) {
        if (layout.pipeline.compare(from, Qt::CaseInsensitive) == 0)
            layout.pipeline = to;
        for (ReportBand& b : layout.bands) {
            for (ReportElement& e : b.elements) {
                if (e.pipeline.compare(from, Qt::CaseInsensitive) == 0)
                    e.pipeline = to;
                if (e.sub)
                    rename(*e.sub);
            }
        }
    };
    rename(m_layout);
    changed(true);
}

// --- Saving and closing ----------------------------------------------------------------------

bool ReportDesigner::saveUnder(const QString& name, bool saveAs)
{
    if (m_dataPage) {
        // Ctrl+S while the name box still has the focus saves the name typed there.
        m_dataPage->commitPending();
        // The layout takes the Data tab's data sets before it is saved.
        m_layout.data = m_dataPage->definitions();
    }
    // saved stays false unless host.save returns true, and only then do the name and the modified
    // flag change.
    bool saved = false;
    guard([&] {
        BusyCursor busy;
        saved = m_host.save(m_layout, name, saveAs);
    });
    if (!saved)
        return false;
    m_name = name;
    m_modified = false;
    updateCommands();
    return true;
}

bool ReportDesigner::save()
{
    // A report that has never been saved asks for a name first.
    if (m_name.isEmpty())
        return saveAs();
    return saveUnder(m_name, false);
}

bool ReportDesigner::saveAs()
{
    const std::optional<QString> name =
        prompter().input(tr("Save As"), tr("Save the report under the name:"), m_name);
    // Cancelling, or giving a blank name, saves nothing; the name is trimmed before use.
    if (!name || name->trimmed().isEmpty())
        return false;
    return saveUnder(name->trimmed(), true);
}

bool ReportDesigner::askToSave()
{
    if (!m_modified)
        return true;
    const QString what =
        m_name.isEmpty() ? tr("the new report") : QLatin1Char('"') + m_name + QLatin1Char('"');
    // Yes lets the dialog close only if saving succeeds; Cancel, or any other answer, keeps it
    // open.
    switch (prompter().question(tr("Save changes to %1?").arg(what), QString(),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

// Close, Escape and the window frame all come here.
void ReportDesigner::reject()
{
    // The dialog closes only when askToSave allows it.
    if (askToSave())
        QDialog::done(QDialog::Rejected);
}

bool ReportDesigner::eventFilter(QObject* watched, QEvent* event)
{
    // A viewport resize changes the zoom only in the two fitting modes, Page Width and Whole Page.
    if (event->type() == QEvent::Resize && m_pageScroll && watched == m_pageScroll->viewport() &&
        m_zoom->currentIndex() <= 1)
        applyZoom();
    return QDialog::eventFilter(watched, event);
}

void ReportDesigner::applyZoom()
{
    const QSize view = m_pageScroll->viewport()->size();
    // Without a laid-out page size, a default paper size in millimetres is used.
    const QSizeF paper = m_page->document().pageSize.isEmpty() ? QSizeF(215.9, 279.401)
                                                               : m_page->document().pageSize;
    constexpr int gap = 26; // the grey around the paper
    // The scale is in pixels per millimetre; 100 % means 96 pixels per inch, about 3.78 per mm.
    double scale = 96 / kMmPerInch;
    switch (m_zoom->currentIndex()) {
    case 0:
        // Example: an 842 pixel wide view on 215.9 mm paper gives (842 - 26) / 215.9 ≈ 3.78.
        scale = (view.width() - gap) / paper.width();
        break;
    case 1:
        scale =
            std::min((view.width() - gap) / paper.width(), (view.height() - gap) / paper.height());
        break;
    default:
        // The percentage is read from the item's text: "150 %" gives 1.5 × 96 / 25.4 ≈ 5.67.
        scale = QString(m_zoom->currentText()).remove(QStringLiteral(" %")).toDouble() / 100 * 96 /
                kMmPerInch;
        break;
    }
    // A tiny or not yet shown view still gets at least 0.5 pixels per mm.
    m_page->setScale(std::max(0.5, scale));
}

} // namespace ty3::report
