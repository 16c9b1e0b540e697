#pragma once

#include "platform/report/DesignerModel.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportLayout.h"

#include <QDialog>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

class QAction;
class QComboBox;
class QFormLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace ty3::report {

class DesignerDataPage;
class DesignerPageView;

/// A pipeline the designer offers in its data tree, with its fields.
struct DesignerPipeline {
    QString name;
    QStringList fields;
};

/// The tables, fields and joins a database offers to the designer's query tools, under the names
/// users know them by (an alias, or the name itself when there is none).
struct DataDictionary {
    struct Table {
        QString name;
        QString alias;
    };
    struct Field {
        QString table;
        QString name;
        QString alias;
        QString dataType;
        bool selectable = true;
    };
    struct Join {
        QString table1;
        QString table2;
        QString joinType; // "INNER", "LEFT OUTER", ...
        QString fields1;  // comma-separated, matched in order with fields2 by operators
        QString operators;
        QString fields2;
    };
    QList<Table> tables;
    QList<Field> fields;
    QList<Join> joins;

    /// The fields of one table, in the order given.
    QList<Field> fieldsOf(const QString& table) const;
    /// The joins that name the table on either side.
    QList<Join> joinsOf(const QString& table) const;
};

/// What the designer asks of the program whose report it edits: the report's data, its output
/// and where layouts are kept. Calls may throw; the designer shows the failure and goes on.
class DesignerHost {
public:
    virtual ~DesignerHost();

    /// The pipelines the layout can show, with their fields.
    virtual QList<DesignerPipeline> pipelines(const ReportLayout& layout) = 0;
    /// The layout laid out over the report's data, at most `pageLimit` pages (0: every page).
    virtual ReportDocument layOut(const ReportLayout& layout, int pageLimit) = 0;
    /// Shows the layout in the print preview and returns when that is closed.
    virtual void preview(const ReportLayout& layout) = 0;
    /// Stores the layout under a name (`saveAs`: a name the user has just chosen). False when
    /// the name cannot be used; the host has told the user why.
    virtual bool save(const ReportLayout& layout, const QString& name, bool saveAs) = 0;
    /// The designer's help (F1).
    virtual void help() = 0;
    /// Help > Contents; the designer's help unless the host shows its contents there.
    virtual void helpContents() { help(); }

    /// Whether the layout's own data sets may be written here (SQL editing); the data page is
    /// shown only then.
    virtual bool sqlEditing() const { return false; }
    /// The tables, fields and joins offered to the query tools.
    virtual DataDictionary dictionary() { return {}; }
    /// The fields of a query's result; throws when the query does not run.
    virtual QStringList testQuery(const QString& /*sql*/) { return {}; }
};

/// The report designer: a structure tree of the layout's bands and elements, a property editor,
/// a live view of the report's first pages over its data (click an element to select it, drag
/// it or use the arrow keys to move it), a data tree of the pipelines and their fields (a
/// double-click puts a field on the selected band), commands to add and delete elements and
/// bands, and Save / Save As through the host. With SQL editing the "Data" page edits the
/// layout's own data sets with the dictionary's pick lists. Modal; closing asks to save changes.
///
/// Object names for tests: the tree "trvStructure", the data tree "trvData", the page view
/// "pagView", the property panel "pnlProperties" with editors named after the property
/// ("edtText", "edtField", "cboPipeline", "edtFormat", "spnLeft", "spnTop", "spnWidth",
/// "spnHeight", "cboFontFamily", "spnFontSize", "chkBold", "chkItalic", "chkUnderline",
/// "cboAlign", "chkVisible", "chkStretch", "cboShiftRelativeTo", "cboSystemVar", "spnBandHeight",
/// "chkBandVisible", "edtGroupBy", "cboReportPipeline", ...), the actions "actSave",
/// "actSaveAs", "actPreview", "actClose", "actDelete", "actAdd<Kind>" for every element kind
/// ("actAddLabel", "actAddField", ...), "actAddBand<Kind>" ("actAddBandSummary", ...),
/// "actHelpContents" (Help > Contents), "actHelp" (F1), and the data page "pgData".
class ReportDesigner : public QDialog {
    Q_OBJECT

public:
    /// `name`: the name the layout is kept under (empty: Save asks for one).
    ReportDesigner(ReportLayout layout, QString name, DesignerHost& host,
                   QWidget* parent = nullptr);
    ~ReportDesigner() override;

    const ReportLayout& layout() const { return m_layout; }
    QString layoutName() const { return m_name; }
    bool isModified() const { return m_modified; }
    /// The settings key of the designer's preferences (window, panes, zoom); none when empty.
    void setSettingsKey(const QString& keyPath);

    // --- Selection ------------------------------------------------------------------------
    designer::NodePath selection() const { return m_selection; }
    /// Selects a node (the report when the path leads nowhere).
    void select(const designer::NodePath& path);
    /// Selects the first element with this id; false when there is none.
    bool selectElement(const QString& id);

    // --- Commands (what the actions do) -------------------------------------------------------
    /// Adds an element of a kind to the selected band (or the band of the selected element, or
    /// the detail band) and selects it. A field or sum takes `field` of `pipeline`; a picture
    /// asks for a file. False when nothing was added.
    bool addElement(ElementKind kind, const QString& pipeline = {}, const QString& field = {});
    /// Adds a band of a kind to the layout the selection lies in; false when it has one.
    bool addBand(BandKind kind);
    /// Deletes the selected element, or the selected band with its elements (after asking).
    bool deleteSelected();
    /// Moves the selected element by millimetres (never above or left of its band's corner).
    void moveSelected(const QPointF& deltaMm);
    /// Save under the layout's name (asking for one when it has none); false when not saved.
    bool save();
    /// Save under a name the user chooses; false when not saved.
    bool saveAs();
    /// Lays the layout out again now (normally done a moment after each change).
    void refreshPage();
    DesignerPageView* pageView() const { return m_page; }

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void applyZoom();
    void buildMenus();
    void fillStructureItem(QTreeWidgetItem* parent, const ReportLayout& layout,
                           const designer::NodePath& at);
    void rebuildStructure();
    void fillDataTree();
    void showProperties();
    void addReportProperties(QFormLayout* form);
    void addBandProperties(QFormLayout* form);
    void addElementProperties(QFormLayout* form);
    void changed(bool structure = false);
    void updateCommands();
    bool askToSave();
    bool saveUnder(const QString& name, bool saveAs);
    designer::NodePath targetBand() const;
    QStringList pipelineNames() const;
    QStringList fieldsOf(const QString& pipeline) const;
    void renamePipeline(const QString& from, const QString& to);

    ReportLayout m_layout;
    QString m_name;
    DesignerHost& m_host;
    QString m_settingsKey;
    bool m_modified = false;
    designer::NodePath m_selection;
    bool m_updating = false;
    QList<DesignerPipeline> m_pipelines;

    QTreeWidget* m_structure = nullptr;
    QTreeWidget* m_data = nullptr;
    QScrollArea* m_propertyScroll = nullptr;
    QWidget* m_properties = nullptr;
    QTabWidget* m_centre = nullptr;
    QScrollArea* m_pageScroll = nullptr;
    DesignerPageView* m_page = nullptr;
    DesignerDataPage* m_dataPage = nullptr;
    QComboBox* m_zoom = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QLabel* m_status = nullptr;
    QTimer* m_relayout = nullptr;

    QAction* m_save = nullptr;
    QAction* m_saveAs = nullptr;
    QAction* m_previewAction = nullptr;
    QAction* m_close = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_help = nullptr;
    QAction* m_helpKey = nullptr;
    QList<QAction*> m_addElement;
    QList<QAction*> m_addBand;
    QMenu* m_bandMenu = nullptr;
};

} // namespace ty3::report
