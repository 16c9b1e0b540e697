/*
 * Lets the user edit a layout's own data sets: the name, master and SQL of each, held in m_defs,
 * with m_current indexing the one shown (-1 for none). The widgets only mirror that entry:
 * showCurrent rebuilds them all while m_showing is set, so the change signals fired by that
 * rebuild are ignored instead of being written back. Master and SQL edits are stored at once, but
 * a typed name is stored only by commitName, which runs on editingFinished, before switching or
 * adding, and through commitPending. The dictionary read from the host fills the tables list, a
 * chosen table refills the fields and joins lists, and the insert actions write SQL text at the
 * editor's cursor; every change to m_defs ends with definitionsChanged.
 */
#include "platform/report/DesignerDataPage.h"

#include "platform/ui/BusyCursor.h"
#include "platform/ui/Prompter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace ty3::report {

namespace {

// The alias when there is one, otherwise the name; list items show this text and keep the real
// name in their UserRole data.
QString shownName(const QString& name, const QString& alias)
{
    return alias.isEmpty() ? name : alias;
}

// Parts are trimmed after the empty ones are skipped, so a part of blanks only stays as an empty
// string: "a, ,b" gives "a", "", "b".
QStringList splitList(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.append(part.trimmed());
    return out;
}

} // namespace

// Matches the table name case-insensitively and keeps the dictionary's order.
QList<DataDictionary::Field> DataDictionary::fieldsOf(const QString& table) const
{
    QList<Field> out;
    for (const Field& f : fields) {
        if (f.table.compare(table, Qt::CaseInsensitive) == 0)
            out.append(f);
    }
    return out;
}

// Every join with the table on either side, in dictionary order; the join items' UserRole indexes
// count positions in this list, so fillFieldsAndJoins and insertJoin must both build it from the
// same dictionary.
QList<DataDictionary::Join> DataDictionary::joinsOf(const QString& table) const
{
    QList<Join> out;
    for (const Join& j : joins) {
        if (j.table1.compare(table, Qt::CaseInsensitive) == 0 ||
            j.table2.compare(table, Qt::CaseInsensitive) == 0)
            out.append(j);
    }
    return out;
}

// The widgets are created without a parent; the layouts below reparent them into this page, which
// then owns them.
DesignerDataPage::DesignerDataPage(DesignerHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_list(new QListWidget), m_add(new QPushButton(tr("&Add"))),
      m_remove(new QPushButton(tr("&Remove"))), m_name(new QLineEdit), m_master(new QComboBox),
      m_sql(new QPlainTextEdit), m_test(new QPushButton(tr("&Test"))), m_result(new QLabel),
      m_tables(new QListWidget), m_fields(new QListWidget), m_joins(new QListWidget),
      m_insertSelect(new QPushButton(tr("Insert &Select"))),
      m_insertJoin(new QPushButton(tr("Insert &Join")))
{
    setObjectName(QStringLiteral("pgData"));
    m_list->setObjectName(QStringLiteral("lstDataSets"));
    m_add->setObjectName(QStringLiteral("btnAddDataSet"));
    m_remove->setObjectName(QStringLiteral("btnRemoveDataSet"));
    m_name->setObjectName(QStringLiteral("edtDataSetName"));
    m_name->setMaxLength(60);
    m_master->setObjectName(QStringLiteral("cboMaster"));
    m_sql->setObjectName(QStringLiteral("edtSql"));
    m_sql->setPlaceholderText(
        tr("Select ... From ...  (a detail data set names the master's fields as :Field)"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    m_sql->setFont(mono);
    m_test->setObjectName(QStringLiteral("btnTest"));
    m_result->setObjectName(QStringLiteral("lblTestResult"));
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_tables->setObjectName(QStringLiteral("lstTables"));
    m_fields->setObjectName(QStringLiteral("lstFields"));
    m_fields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_joins->setObjectName(QStringLiteral("lstJoins"));
    m_insertSelect->setObjectName(QStringLiteral("btnInsertSelect"));
    m_insertJoin->setObjectName(QStringLiteral("btnInsertJoin"));

    auto* sets = new QGroupBox(tr("Data sets"));
    auto* setsLayout = new QVBoxLayout(sets);
    setsLayout->addWidget(m_list, 1);
    auto* setButtons = new QHBoxLayout;
    setButtons->addWidget(m_add);
    setButtons->addWidget(m_remove);
    setsLayout->addLayout(setButtons);

    auto* query = new QGroupBox(tr("Query"));
    auto* form = new QFormLayout;
    form->addRow(tr("&Pipeline name:"), m_name);
    form->addRow(tr("&Detail of:"), m_master);
    auto* queryLayout = new QVBoxLayout(query);
    queryLayout->addLayout(form);
    queryLayout->addWidget(m_sql, 1);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(m_test);
    testRow->addWidget(m_result, 1);
    queryLayout->addLayout(testRow);

    auto* dictionary = new QGroupBox(tr("Dictionary"));
    auto* dictLayout = new QVBoxLayout(dictionary);
    dictLayout->addWidget(new QLabel(tr("Tables:")));
    dictLayout->addWidget(m_tables, 2);
    dictLayout->addWidget(new QLabel(tr("Fields:")));
    dictLayout->addWidget(m_fields, 3);
    dictLayout->addWidget(m_insertSelect);
    dictLayout->addWidget(new QLabel(tr("Joins:")));
    dictLayout->addWidget(m_joins, 1);
    dictLayout->addWidget(m_insertJoin);

    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(sets);
    split->addWidget(query);
    split->addWidget(dictionary);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    split->setStretchFactor(2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);

    // setCurrentRow inside showCurrent emits this signal too; without the m_showing check,
    // setCurrent would run commitName and showCurrent again in the middle of a rebuild.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_showing)
            setCurrent(row);
    });
    connect(m_add, &QPushButton::clicked, this, [this] { addDataSet(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { removeCurrent(); });
    connect(m_name, &QLineEdit::editingFinished, this, [this] { commitName(); });
    // Index 0 is the "(none)" entry and -1 a cleared box, so both store an empty master; any other
    // index stores the name shown there.
    connect(m_master, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_showing || m_current < 0)
            return;
        m_defs[m_current].master = index <= 0 ? QString() : m_master->itemText(index);
        emit definitionsChanged();
    });
    // Each edit stores the whole text and emits definitionsChanged; the textChanged that
    // setPlainText fires in showCurrent is dropped by the guard.
    connect(m_sql, &QPlainTextEdit::textChanged, this, [this] {
        if (m_showing || m_current < 0)
            return;
        m_defs[m_current].sql = m_sql->toPlainText();
        emit definitionsChanged();
    });
    connect(m_test, &QPushButton::clicked, this, [this] { testCurrent(); });
    connect(m_tables, &QListWidget::currentRowChanged, this, [this] { fillFieldsAndJoins(); });
    // The real table name from the UserRole data is written, not the alias shown.
    connect(m_tables, &QListWidget::itemDoubleClicked, this,
            [this] { writeIntoSql(tableNameAt(m_tables->currentRow())); });
    // Written as table.field with both real names, whatever aliases the lists show.
    connect(m_fields, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        writeIntoSql(tableNameAt(m_tables->currentRow()) + QLatin1Char('.') +
                     item->data(Qt::UserRole).toString());
    });
    connect(m_insertSelect, &QPushButton::clicked, this, [this] { insertSelect(); });
    connect(m_insertJoin, &QPushButton::clicked, this, [this] { insertJoin(); });

    // Starts with no definitions and m_current at -1, so the editing widgets start disabled.
    showCurrent();
}

// Replaces all definitions and shows the first, or none for an empty list; emits no
// definitionsChanged, since this is loading rather than editing.
void DesignerDataPage::setDefinitions(const QList<ReportDataDef>& definitions)
{
    m_defs = definitions;
    m_current = m_defs.isEmpty() ? -1 : 0;
    showCurrent();
}

// Only std::exception is caught: the dictionary is emptied and the reason shown in the test result
// label. The tables are refilled either way, so the pick lists never keep a dictionary that was
// replaced.
void DesignerDataPage::loadDictionary()
{
    try {
        m_dictionary = m_host.dictionary();
    } catch (const std::exception& e) {
        m_dictionary = {};
        m_result->setText(
            tr("The dictionary could not be read: %1").arg(QString::fromUtf8(e.what())));
    }
    fillTables();
}

// The pending name is committed first so that it goes to the data set being left; an index out of
// range shows none.
void DesignerDataPage::setCurrent(int index)
{
    commitName();
    m_current = index >= 0 && index < m_defs.size() ? index : -1;
    showCurrent();
}

// Takes the lowest n whose "pipQuery<n>" no data set uses, compared case-insensitively: with
// pipQuery1 and PIPQUERY3 taken the new name is pipQuery2. The new set is last, so its index is
// size - 1.
int DesignerDataPage::addDataSet()
{
    commitName();
    QString name;
    for (int n = 1;; ++n) {
        name = QStringLiteral("pipQuery%1").arg(n);
        bool used = false;
        for (const ReportDataDef& d : std::as_const(m_defs))
            used = used || d.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!used)
            break;
    }
    // Only the name is set; the two other strings given are empty.
    m_defs.append({name, QString(), QString()});
    m_current = int(m_defs.size()) - 1;
    showCurrent();
    emit definitionsChanged();
    m_sql->setFocus();
    return m_current;
}

// The details of the removed set lose their master, so no set names one that is gone. The index is
// clamped: removing index 2 of three shows index 1, removing the only set leaves -1.
void DesignerDataPage::removeCurrent()
{
    if (m_current < 0)
        return;
    const QString name = m_defs.at(m_current).name;
    m_defs.removeAt(m_current);
    for (ReportDataDef& d : m_defs) {
        if (d.master.compare(name, Qt::CaseInsensitive) == 0)
            d.master.clear();
    }
    m_current = std::min(m_current, int(m_defs.size()) - 1);
    showCurrent();
    emit definitionsChanged();
}

bool DesignerDataPage::testCurrent()
{
    if (m_current < 0)
        return false;
    try {
        // The busy cursor lives only inside the try block, so it is restored before the failure
        // message is shown.
        BusyCursor busy;
        const QStringList fields = m_host.testQuery(m_defs.at(m_current).sql);
        // %n picks the plural form from the field count; the field names follow, joined by commas.
        m_result->setText(tr("%n field(s): %1", nullptr, int(fields.size()))
                              .arg(fields.join(QStringLiteral(", "))));
        return true;
    } catch (const std::exception& e) {
        m_result->setText(tr("The query does not run: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

// A row of -1 or past the end gives an empty name, which the callers treat as no table chosen.
QString DesignerDataPage::tableNameAt(int row) const
{
    const QListWidgetItem* item = row >= 0 ? m_tables->item(row) : nullptr;
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// Nothing is written without a current data set or with empty text; insertPlainText replaces any
// selected text, and the focus returns to the editor after a click in a list or on a button.
void DesignerDataPage::writeIntoSql(const QString& text)
{
    if (m_current < 0 || text.isEmpty())
        return;
    m_sql->insertPlainText(text);
    m_sql->setFocus();
}

// Fields come in list order, not the order they were selected, each qualified by the table; with
// none selected "*" is used. With Orders and its Id and Date chosen the text is "Select Orders.Id,
// Orders.Date\nFrom Orders".
void DesignerDataPage::insertSelect()
{
    const QString table = tableNameAt(m_tables->currentRow());
    if (table.isEmpty())
        return;
    QStringList fields;
    for (int i = 0; i < m_fields->count(); ++i) {
        const QListWidgetItem* item = m_fields->item(i);
        if (item->isSelected())
            fields.append(table + QLatin1Char('.') + item->data(Qt::UserRole).toString());
    }
    if (fields.isEmpty())
        fields.append(QStringLiteral("*"));
    writeIntoSql(
        QStringLiteral("Select %1\nFrom %2").arg(fields.join(QStringLiteral(", ")), table));
}

void DesignerDataPage::insertJoin()
{
    const QString table = tableNameAt(m_tables->currentRow());
    const QListWidgetItem* item = m_joins->currentItem();
    if (table.isEmpty() || !item)
        return;
    // The stored index is a position in joinsOf(table); the list is rebuilt here and the index
    // range-checked, so an index from an older list cannot read past the end.
    const int index = item->data(Qt::UserRole).toInt();
    const QList<DataDictionary::Join> joins = m_dictionary.joinsOf(table);
    if (index < 0 || index >= joins.size())
        return;
    const DataDictionary::Join& j = joins.at(index);
    const QStringList left = splitList(j.fields1);
    const QStringList right = splitList(j.fields2);
    const QStringList ops = splitList(j.operators);
    QStringList conditions;
    // Field lists pair up by position and the longer one's extras are dropped; a missing or empty
    // operator becomes "=". Fields "A,B" and "X,Y" with operators "<" give "T1.A < T2.X AND T1.B =
    // T2.Y", always written table1 first.
    for (qsizetype i = 0; i < std::min(left.size(), right.size()); ++i) {
        const QString op = i < ops.size() && !ops.at(i).isEmpty() ? ops.at(i) : QStringLiteral("=");
        conditions.append(
            QStringLiteral("%1.%2 %3 %4.%5").arg(j.table1, left.at(i), op, j.table2, right.at(i)));
    }
    // Joined from the table chosen to the other one.
    const bool fromFirst = j.table1.compare(table, Qt::CaseInsensitive) == 0;
    // For a join of a table with itself both sides match, fromFirst is true and the other table is
    // table2.
    const QString other = fromFirst ? j.table2 : j.table1;
    // A blank join type gives INNER; any type is written in upper case.
    const QString type = j.joinType.trimmed().isEmpty() ? QStringLiteral("INNER") : j.joinType;
    // The leading newline puts the join on a line of its own after the text before the cursor.
    writeIntoSql(QStringLiteral("\n%1 JOIN %2 ON %3")
                     .arg(type.toUpper(), other, conditions.join(QStringLiteral(" AND "))));
}

// Rebuilds every widget from m_defs with m_showing set throughout, so the signals from clear,
// setCurrentRow, setCurrentIndex and setPlainText neither store anything nor reach commitName.
void DesignerDataPage::showCurrent()
{
    m_showing = true;
    m_list->clear();
    for (const ReportDataDef& d : std::as_const(m_defs))
        m_list->addItem(d.name);
    m_list->setCurrentRow(m_current);
    const bool has = m_current >= 0;
    m_remove->setEnabled(has);
    m_name->setEnabled(has);
    m_master->setEnabled(has);
    m_sql->setEnabled(has);
    m_test->setEnabled(has);
    m_master->clear();
    m_master->addItem(tr("(none)"));
    if (has) {
        const ReportDataDef& d = m_defs.at(m_current);
        m_name->setText(d.name);
        // The master box offers every other set, compared by address so the shown set is left out
        // even when names clash.
        for (const ReportDataDef& other : std::as_const(m_defs)) {
            if (&other != &d)
                m_master->addItem(other.name);
        }
        const int master = d.master.isEmpty() ? 0 : m_master->findText(d.master);
        // A master that findText does not find (-1) falls back to index 0, "(none)".
        m_master->setCurrentIndex(std::max(0, master));
        m_sql->setPlainText(d.sql);
    } else {
        m_name->clear();
        m_sql->clear();
    }
    m_result->clear();
    m_insertSelect->setEnabled(has && m_tables->currentRow() >= 0);
    m_insertJoin->setEnabled(has && m_joins->currentRow() >= 0);
    m_showing = false;
}

// Does nothing while showing or without a valid current set. An empty name, or one another set
// already has (case-insensitively), is refused with a warning and the old name put back; a change
// in case only, such as "Query" to "QUERY", passes because the set's own index is skipped. On
// success the details naming the old master follow, the list item is retitled, and pipelineRenamed
// comes before definitionsChanged.
void DesignerDataPage::commitName()
{
    if (m_showing || m_current < 0 || m_current >= m_defs.size())
        return;
    const QString from = m_defs.at(m_current).name;
    const QString to = m_name->text().trimmed();
    if (to == from)
        return;
    // An empty name starts as taken, which skips the loop.
    bool taken = to.isEmpty();
    for (int i = 0; i < m_defs.size() && !taken; ++i)
        taken = i != m_current && m_defs.at(i).name.compare(to, Qt::CaseInsensitive) == 0;
    if (taken) {
        prompter().message(to.isEmpty() ? tr("A data set needs a pipeline name.")
                                        : tr("A data set named \"%1\" already exists.").arg(to),
                           QString(), Prompter::Icon::Warning);
        m_name->setText(from);
        return;
    }
    m_defs[m_current].name = to;
    for (ReportDataDef& d : m_defs) {
        if (d.master.compare(from, Qt::CaseInsensitive) == 0)
            d.master = to;
    }
    if (QListWidgetItem* item = m_list->item(m_current))
        item->setText(to);
    emit pipelineRenamed(from, to);
    emit definitionsChanged();
}

// Items show the alias but keep the real name in UserRole and the tooltip; the fields and joins
// lists are then refilled directly to match the table selection now in place.
void DesignerDataPage::fillTables()
{
    m_tables->clear();
    for (const DataDictionary::Table& t : std::as_const(m_dictionary.tables)) {
        auto* item = new QListWidgetItem(shownName(t.name, t.alias), m_tables);
        item->setData(Qt::UserRole, t.name);
        item->setToolTip(t.name);
    }
    fillFieldsAndJoins();
}

// Only selectable fields are listed, each with a tooltip such as "Id (Integer)" when a data type
// is known. Each join item keeps its position in joinsOf(table) for insertJoin. The first join is
// made current so Insert Join works at once.
void DesignerDataPage::fillFieldsAndJoins()
{
    m_fields->clear();
    m_joins->clear();
    const QString table = tableNameAt(m_tables->currentRow());
    if (!table.isEmpty()) {
        for (const DataDictionary::Field& f : m_dictionary.fieldsOf(table)) {
            if (!f.selectable)
                continue;
            auto* item = new QListWidgetItem(shownName(f.name, f.alias), m_fields);
            item->setData(Qt::UserRole, f.name);
            item->setToolTip(f.dataType.isEmpty()
                                 ? f.name
                                 : f.name + QStringLiteral(" (") + f.dataType + QLatin1Char(')'));
        }
        const QList<DataDictionary::Join> joins = m_dictionary.joinsOf(table);
        for (int i = 0; i < joins.size(); ++i) {
            const DataDictionary::Join& j = joins.at(i);
            auto* item = new QListWidgetItem(
                QStringLiteral("%1 %2 JOIN %3").arg(j.table1, j.joinType.toUpper(), j.table2),
                m_joins);
            item->setData(Qt::UserRole, i);
        }
    }
    const bool has = m_current >= 0;
    m_insertSelect->setEnabled(has && !table.isEmpty());
    m_insertJoin->setEnabled(has && m_joins->count() > 0);
    if (m_joins->count() > 0)
        m_joins->setCurrentRow(0);
}

} // namespace ty3::report
