/*
 * Keeps a grid header's column order, visibility and widths under a settings key, and offers a
 * modal dialog for ticking and reordering columns. Columns are matched by field name,
 * case-insensitively, and the header's logical section c is taken to be columns[c].
 * readColumnLayout first moves sections into the stored order through moveColumn, then applies
 * each column's stored visibility and width. writeColumnLayout stores what columnOrder and the
 * header report. chooseColumns works on its own copy of the choices and returns them, reordered
 * and ticked, only when the dialog is accepted.
 */
#include "platform/widgets/ColumnLayout.h"

#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ty3 {

namespace {

// Linear, case-insensitive search: the first column whose field matches wins, and -1 means the
// name is not among the columns (for instance, a stored field the grid does not have).
int columnOf(const QList<GridColumn>& columns, const QString& field)
{
    for (int c = 0; c < columns.size(); ++c) {
        if (columns.at(c).field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

} // namespace

// Walks the visual positions 0..count-1 and maps each one to its logical section. Sections beyond
// the columns list are skipped. Example: fields A,B,C shown as logical 2,0,1 give "C", "A", "B".
QStringList columnOrder(const QHeaderView* header, const QList<GridColumn>& columns)
{
    QStringList fields;
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (c >= 0 && c < columns.size())
            fields.append(columns.at(c).field);
    }
    return fields;
}

// moveSection works on visual indices, so the column's current visual place is looked up first. A
// target outside the header's sections does nothing.
void moveColumn(QHeaderView* header, int column, int visualPosition)
{
    if (column < 0 || visualPosition < 0 || visualPosition >= header->count())
        return;
    header->moveSection(header->visualIndex(column), visualPosition);
}

void readColumnLayout(const QString& key, QHeaderView* header, const QList<GridColumn>& columns)
{
    if (key.isEmpty())
        return;
    const Settings s(key);
    const QString order = s.readString(QStringLiteral("Columns"));
    if (!order.isEmpty()) {
        // position counts only names that matched, so the stored fields take places 0,1,2... in
        // their stored order, and unnamed columns keep their relative order after them. Example:
        // columns A,B,C,D with "C;A" stored: C moves to 0 (C,A,B,D), then A moves to 1, giving
        // C,A,B,D.
        int position = 0;
        for (const QString& field : order.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const int c = columnOf(columns, field);
            if (c >= 0)
                moveColumn(header, c, position++);
        }
    }
    for (int c = 0; c < columns.size(); ++c) {
        const GridColumn& column = columns.at(c);
        const QString visible = column.field + QStringLiteral(".Visible");
        // Visibility is touched only when a value was stored, so a column with no setting keeps
        // what the header already shows; column.visible is just readBool's fallback.
        if (s.valueExists(visible))
            header->setSectionHidden(c, !s.readBool(visible, column.visible));
        // A missing or zero width leaves the section at its current size.
        const int width = s.readInteger(column.field + QStringLiteral(".Width"), 0);
        if (width > 0)
            header->resizeSection(c, width);
    }
}

void writeColumnLayout(const QString& key, const QHeaderView* header,
                       const QList<GridColumn>& columns)
{
    // With no columns nothing is written, so an empty order never replaces a kept one.
    if (key.isEmpty() || columns.isEmpty())
        return;
    Settings s(key);
    s.writeString(QStringLiteral("Columns"), columnOrder(header, columns).join(QLatin1Char(';')));
    for (int c = 0; c < columns.size(); ++c) {
        const QString field = columns.at(c).field;
        // Visibility and width are taken by logical index, so they follow the column wherever it
        // is shown.
        s.writeBool(field + QStringLiteral(".Visible"), !header->isSectionHidden(c));
        s.writeInteger(field + QStringLiteral(".Width"), header->sectionSize(c));
    }
}

std::optional<QList<ColumnChoice>> chooseColumns(QWidget* parent,
                                                 const QList<ColumnChoice>& columns)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgCustomize"));
    dialog.setWindowTitle(QObject::tr("Customize"));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstColumns"));
    for (const ColumnChoice& c : columns) {
        auto* item = new QListWidgetItem(c.title, list);
        // The field rides along in UserRole so it survives the reordering, while the title is what
        // the user sees.
        item->setData(Qt::UserRole, c.field);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.shown ? Qt::Checked : Qt::Unchecked);
    }
    auto* up = new QPushButton(QObject::tr("Move Up"), &dialog);
    up->setObjectName(QStringLiteral("btnUp"));
    auto* down = new QPushButton(QObject::tr("Move Down"), &dialog);
    down->setObjectName(QStringLiteral("btnDown"));
    // Takes the current item out and reinserts it one row up or down, keeping it current so
    // repeated clicks keep moving it. Moves past either end are refused: with 3 rows and row 2
    // current, Move Down gives 3 >= 3 and does nothing.
    const auto move = [list](int by) {
        const int row = list->currentRow();
        if (row < 0 || row + by < 0 || row + by >= list->count())
            return;
        QListWidgetItem* item = list->takeItem(row);
        list->insertItem(row + by, item);
        list->setCurrentRow(row + by);
    };
    QObject::connect(up, &QPushButton::clicked, list, [move] { move(-1); });
    QObject::connect(down, &QPushButton::clicked, list, [move] { move(1); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* side = new QVBoxLayout;
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(list, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(body);
    layout->addWidget(buttons);
    // The list is a child of the stack dialog, so it is read here, before the dialog goes out of
    // scope.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QList<ColumnChoice> out;
    // The result follows the list's final order, each entry with its field, title and tick.
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        out.append(
            {item->data(Qt::UserRole).toString(), item->text(), item->checkState() == Qt::Checked});
    }
    return out;
}

} // namespace ty3
