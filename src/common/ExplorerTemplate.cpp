/*
 * Hosts an explorer tree bound to a data set. SetDataSet wraps the set in a TExplorerRows, and the
 * tree reads its rows, key and parent columns through it. The set's reset, opened and closed
 * signals rebuild the tree at most once per data-set generation. The header buttons and the pop-up
 * expand or collapse all, and their enabled state is recomputed after each tree or model change,
 * batched into one queued pass. FormStorage keeps the "Show ID" check and the display field; after
 * a restore the tree is collapsed and shown with the field the check calls for.
 */
#include "common/ExplorerTemplate.h"

#include "common/FormRegistry.h"
#include "platform/data/DataSet.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/TreeView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

/// The rows of the bound data set as the tree reads them.
class TExplorerRows final : public ty3::TreeRows {
public:
    // Holds only a reference, so these rows are usable only while the data set lives; the form
    // detaches them from the tree when the set is replaced or destroyed.
    explicit TExplorerRows(const ty3::DataSet& ds) : m_ds(ds) {}
    // A closed data set reads as no rows, so the tree asks for no values.
    int rowCount() const override { return m_ds.isOpen() ? m_ds.recordCount() : 0; }
    QVariant value(int row, const QString& field) const override
    {
        // An unknown field gives -1 and so an invalid value, never a read at a bad index.
        const int index = indexOf(field);
        return index < 0 ? QVariant() : m_ds.valueAt(row, index);
    }
    // Keys and parents read where the data set holds them (a lookup field is not held there).
    int column(const QString& field) const override
    {
        // Closed gives -1; otherwise the field's place among the data set's fields is turned into
        // its column among the held rows.
        return m_ds.isOpen() ? m_ds.heldColumn(indexOf(field)) : -1;
    }
    Cell cellAt(int row, int column, int* number) const override
    {
        const ty3::RowStore& held = m_ds.heldRows();
        // An out-of-range row or column is reported as Other without reading the store.
        if (row < 0 || row >= held.rowCount() || column < 0 || column >= held.columnCount())
            return Cell::Other;
        qint64 n = 0;
        // A cell that reads as a number is Int and passes the number back through `number`; null
        // cells are Null and the rest Other, so `number` is written only for Int.
        if (held.numberAt(row, column, &n)) {
            *number = int(n);
            return Cell::Int;
        }
        return held.isNullAt(row, column) ? Cell::Null : Cell::Other;
    }

private:
    /// The tree asks for the same few fields row after row: their places are kept for the rows
    /// as they are now read.
    int indexOf(const QString& field) const
    {
        // A new generation may place the fields elsewhere, so every cached place is dropped before
        // the lookup.
        if (m_generation != m_ds.generation()) {
            m_known.clear();
            m_generation = m_ds.generation();
        }
        for (const auto& [name, index] : m_known) {
            if (name == field)
                return index;
        }
        const int index = m_ds.fieldIndex(field);
        // At most eight fields are cached; further fields are still found, only looked up each
        // time. A failed lookup (-1) is cached like any other.
        if (m_known.size() < 8)
            m_known.emplace_back(field, index);
        return index;
    }

    const ty3::DataSet& m_ds;
    // Mutable because the lookups happen inside const reads; the pairs are valid for m_generation
    // only.
    mutable std::vector<std::pair<QString, int>> m_known;
    mutable quint64 m_generation = 0;
};

TfrmExplorer::TfrmExplorer(QWidget* parent)
    : QWidget(parent), treeExplorer(new ty3::TreeView(this)), panTreeHeader(new QWidget(this)),
      SpeedButton1(new QToolButton(panTreeHeader)), SpeedButton2(new QToolButton(panTreeHeader)),
      btnCustomize(new QToolButton(panTreeHeader)), popMain(new QMenu(this)),
      chkID(new QAction(QStringLiteral("Show ID"), this)),
      CollapseAll1(new QAction(QStringLiteral("Collapse All"), this)),
      ExpandAll1(new QAction(QStringLiteral("Expand All"), this)),
      FormStorage1(new ty3::FormStorage(this, ty3::programProfile().settingsKey(),
                                        QStringLiteral("Explorer")))
{
    // The stored-property paths set further down address "chkID" and "treeExplorer" by the names
    // given here.
    setObjectName(QStringLiteral("frmExplorer"));
    treeExplorer->setObjectName(QStringLiteral("treeExplorer"));
    panTreeHeader->setObjectName(QStringLiteral("panTreeHeader"));
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    btnCustomize->setObjectName(QStringLiteral("btnCustomize"));
    popMain->setObjectName(QStringLiteral("popMain"));
    chkID->setObjectName(QStringLiteral("chkID"));
    CollapseAll1->setObjectName(QStringLiteral("CollapseAll1"));
    ExpandAll1->setObjectName(QStringLiteral("ExpandAll1"));

    SpeedButton1->setText(QStringLiteral("+"));
    SpeedButton1->setToolTip(QStringLiteral("Expand All"));
    SpeedButton2->setText(QStringLiteral("-"));
    SpeedButton2->setToolTip(QStringLiteral("Collapse All"));
    btnCustomize->setText(QStringLiteral("Customize..."));
    btnCustomize->setAutoRaise(true);
    SpeedButton1->setAutoRaise(true);
    SpeedButton2->setAutoRaise(true);

    // Checked by default, matching the "ID; Description" display field the tree starts with below.
    chkID->setCheckable(true);
    chkID->setChecked(true);
    popMain->addAction(chkID);
    popMain->addSeparator();
    popMain->addAction(CollapseAll1);
    popMain->addAction(ExpandAll1);

    auto* header = new QHBoxLayout(panTreeHeader);
    header->setContentsMargins(2, 2, 2, 2);
    header->addWidget(SpeedButton1);
    header->addWidget(SpeedButton2);
    header->addStretch();
    header->addWidget(btnCustomize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panTreeHeader);
    layout->addWidget(treeExplorer, 1);
    treeExplorer->setHeaderHidden(true);
    treeExplorer->setDisplayField(displayFieldFor(true));

    FormStorage1->setStoredProperties(
        {QStringLiteral("chkID.Checked"), QStringLiteral("treeExplorer.DisplayField")});
    // After the storage restores its values, the restored check decides the display field again,
    // so the two cannot disagree.
    connect(FormStorage1, &ty3::FormStorage::restored, this,
            ty3::handler([this] { FormStorage1RestorePlacement(); }));
    // A checkable action has already flipped its state when it triggers, so only the display field
    // has to follow here.
    connect(chkID, &QAction::triggered, this, ty3::handler([this] { applyDisplayField(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, ty3::handler([this] { ExpandTree(); }));
    connect(ExpandAll1, &QAction::triggered, this, ty3::handler([this] { ExpandTree(); }));
    connect(SpeedButton2, &QToolButton::clicked, this, ty3::handler([this] { collapseTree(); }));
    connect(CollapseAll1, &QAction::triggered, this, ty3::handler([this] { collapseTree(); }));
    connect(btnCustomize, &QToolButton::clicked, this,
            ty3::handler([this] { btnCustomizeClick(); }));
    connect(treeExplorer, &ty3::TreeView::opened, this, &TfrmExplorer::opened);
    // Expanding or collapsing all offers itself only when it would change the tree.
    connect(treeExplorer, &QTreeView::expanded, this, [this] { scheduleExpandCollapse(); });
    connect(treeExplorer, &QTreeView::collapsed, this, [this] { scheduleExpandCollapse(); });
    QAbstractItemModel* model = treeExplorer->treeModel();
    connect(model, &QAbstractItemModel::modelReset, this, [this] { scheduleExpandCollapse(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { scheduleExpandCollapse(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { scheduleExpandCollapse(); });
    // With no rows bound yet, no branch is found and all four expand and collapse commands start
    // disabled.
    updateExpandCollapse();
}

TfrmExplorer::~TfrmExplorer()
{
    // Data-set links are cut first so no data-set signal can rebuild the tree while the form is
    // being torn down.
    for (const QMetaObject::Connection& c : std::as_const(m_links))
        disconnect(c);
    // The main window frees its hosted explorer without closing it.
    FormStorage1->save();
}

QString TfrmExplorer::displayFieldFor(bool showId)
{
    return showId ? QStringLiteral("ID; Description") : QStringLiteral("Description");
}

void TfrmExplorer::applyDisplayField()
{
    treeExplorer->setDisplayField(displayFieldFor(chkID->isChecked()));
}

void TfrmExplorer::FormStorage1RestorePlacement()
{
    // Collapsing and switching the field while hidden redraws the tree once; the tree restarts
    // collapsed whatever was open before.
    treeExplorer->hide();
    treeExplorer->collapseBranches();
    applyDisplayField();
    treeExplorer->show();
}

void TfrmExplorer::chkIDClick()
{
    // Flipped here by hand because setChecked does not emit triggered, so the display field is
    // applied explicitly.
    chkID->setChecked(!chkID->isChecked());
    applyDisplayField();
}

void TfrmExplorer::ExpandTree()
{
    // Hidden while it changes, so a large tree is not drawn node by node.
    treeExplorer->hide();
    treeExplorer->expandAll();
    treeExplorer->show();
    // Updated at once, not through the queued pass, so the buttons are right as soon as this
    // returns.
    updateExpandCollapse();
}

void TfrmExplorer::collapseTree()
{
    treeExplorer->hide();
    treeExplorer->collapseAll();
    treeExplorer->show();
    updateExpandCollapse();
}

void TfrmExplorer::scheduleExpandCollapse()
{
    // Once for a burst of changes (a rebuild opens many branches).
    if (m_expandCollapsePending)
        return;
    m_expandCollapsePending = true;
    // Queued, so the pass runs after the current burst of expanded, collapsed or row signals has
    // been delivered.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the pass, so any change from now on schedules a fresh one.
            m_expandCollapsePending = false;
            updateExpandCollapse();
        },
        Qt::QueuedConnection);
}

void TfrmExplorer::updateExpandCollapse()
{
    // Walks the branches depth first from the invisible root with pending as a stack; only rows
    // with children count, and closed branches are searched too, since an open branch may lie
    // below a closed one.
    bool closed = false;
    bool open = false;
    const QAbstractItemModel* model = treeExplorer->model();
    QList<QModelIndex> pending{QModelIndex()};
    // Done once both are found, or, when no branch can be open, at the first closed one.
    const bool mayBeOpen = treeExplorer->mayHaveOpenBranch();
    // Example: root A is open with a closed child B. A sets open and is pushed; B then sets
    // closed, which settles the walk. With mayHaveOpenBranch false, the first closed branch
    // settles it and open stays false.
    const auto settled = [&] { return closed && (open || !mayBeOpen); };
    while (!pending.isEmpty() && !settled()) {
        const QModelIndex parent = pending.takeLast();
        // Without a model there are no rows, so both stay false and every expand and collapse
        // command is disabled.
        for (int r = 0, n = model ? model->rowCount(parent) : 0; r < n && !settled(); ++r) {
            const QModelIndex i = model->index(r, 0, parent);
            if (!model->hasChildren(i))
                continue;
            if (treeExplorer->isExpanded(i))
                open = true;
            else
                closed = true;
            pending.append(i);
        }
    }
    SpeedButton1->setEnabled(closed);
    ExpandAll1->setEnabled(closed);
    SpeedButton2->setEnabled(open);
    CollapseAll1->setEnabled(open);
}

void TfrmExplorer::btnCustomizeClick()
{
    // The header sits at the form's top-left in a zero-margin layout, so the button's x and its
    // height put the pop-up just under the button.
    popMain->popup(mapToGlobal(QPoint(btnCustomize->x(), btnCustomize->height())));
}

void TfrmExplorer::SetDataSet(ty3::DataSet* ADataSet, const QString& AKeyField,
                              const QString& AParentField)
{
    // Old links go first so the previous data set can no longer rebuild the tree or clear the
    // binding.
    for (const QMetaObject::Connection& c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    // The tree lets go of the old rows before they are destroyed, so it never reads through a
    // dangling reference.
    treeExplorer->setRows(nullptr);
    m_rows.reset();
    m_dataSet = ADataSet;
    treeExplorer->treeModel()->setKeyField(AKeyField);
    treeExplorer->treeModel()->setParentField(AParentField);
    // A null data set leaves the tree without rows and nothing connected.
    if (!ADataSet)
        return;
    m_rows = std::make_unique<TExplorerRows>(*ADataSet);
    // Reopening, refreshing and closing all end in one or two of these: the tree follows the
    // rows, built once for each new set of rows.
    for (auto signal : {&ty3::DataSet::reset, &ty3::DataSet::opened, &ty3::DataSet::closed})
        m_links << connect(ADataSet, signal, this, [this] { rebuildTree(); });
    // If the bound set is destroyed, the tree drops the rows that read it, and rebuildTree and
    // NodeValue then see no data set.
    m_links << connect(ADataSet, &QObject::destroyed, this, [this] {
        m_dataSet = nullptr;
        treeExplorer->setRows(nullptr);
    });
    // Recorded first, so a later signal in this same generation is ignored by rebuildTree.
    m_builtFrom = ADataSet->generation();
    treeExplorer->setRows(m_rows.get());
}

void TfrmExplorer::rebuildTree()
{
    // Example: built from generation 5, if closing emits closed at generation 6 and reopening
    // emits opened, still at 6, then closed rebuilds and opened is skipped.
    if (!m_dataSet || m_dataSet->generation() == m_builtFrom)
        return;
    m_builtFrom = m_dataSet->generation();
    treeExplorer->rebuild();
}

QVariant TfrmExplorer::NodeValue(const QVariant& AKey, const QString& AField) const
{
    // No data set, a closed one, an invalid key or a field the set lacks each give an invalid
    // value.
    if (!m_dataSet || !m_dataSet->isOpen() || !AKey.isValid() || !m_dataSet->hasField(AField))
        return {};
    // The record is found by the tree model's key field; no match (row < 0) also gives an invalid
    // value.
    const int row = m_dataSet->find(treeExplorer->treeModel()->keyField(), AKey);
    return row < 0 ? QVariant() : m_dataSet->valueAt(row, m_dataSet->fieldIndex(AField));
}
