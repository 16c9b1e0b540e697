#pragma once

#include "platform/report/ReportDesigner.h"

#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace ty3::report {

/// The designer's "Data" page for a layout that brings its own data sets: the list of data sets,
/// each with its pipeline name, its SQL text and the pipeline it follows as a detail; a test of
/// the query; and pick lists of the dictionary's tables, their fields and their joins that write
/// names and joins into the SQL text.
///
/// Object names: "lstDataSets", "btnAddDataSet", "btnRemoveDataSet", "edtDataSetName",
/// "cboMaster", "edtSql", "btnTest", "lblTestResult", "lstTables", "lstFields", "lstJoins",
/// "btnInsertSelect", "btnInsertJoin".
class DesignerDataPage : public QWidget {
    Q_OBJECT

public:
    DesignerDataPage(DesignerHost& host, QWidget* parent = nullptr);

    void setDefinitions(const QList<ReportDataDef>& definitions);
    const QList<ReportDataDef>& definitions() const { return m_defs; }
    /// Takes a pipeline name still being typed (the box keeps its text until it loses the
    /// focus), as leaving the box would.
    void commitPending() { commitName(); }
    /// Reads the dictionary from the host again.
    void loadDictionary();
    const DataDictionary& dictionary() const { return m_dictionary; }

    /// The data set shown (-1: none).
    int current() const { return m_current; }
    void setCurrent(int index);
    /// Adds a data set with a free name and shows it; its index.
    int addDataSet();
    void removeCurrent();
    /// Runs the current data set's query and shows its fields or why it failed; true when it ran.
    bool testCurrent();
    /// Writes "Select <fields> From <table>" for the table and fields chosen in the pick lists
    /// where the SQL text's cursor is (the chosen text replaced).
    void insertSelect();
    /// Writes the join chosen in the pick list where the cursor is.
    void insertJoin();

signals:
    /// A data set was added, removed or changed.
    void definitionsChanged();
    /// A data set's pipeline name changed; the layout's references follow it.
    void pipelineRenamed(const QString& from, const QString& to);

private:
    void showCurrent();
    void commitName();
    void fillTables();
    void fillFieldsAndJoins();
    QString tableNameAt(int row) const;
    void writeIntoSql(const QString& text);

    DesignerHost& m_host;
    QList<ReportDataDef> m_defs;
    int m_current = -1;
    bool m_showing = false;
    DataDictionary m_dictionary;

    QListWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_remove;
    QLineEdit* m_name;
    QComboBox* m_master;
    QPlainTextEdit* m_sql;
    QPushButton* m_test;
    QLabel* m_result;
    QListWidget* m_tables;
    QListWidget* m_fields;
    QListWidget* m_joins;
    QPushButton* m_insertSelect;
    QPushButton* m_insertJoin;
};

} // namespace ty3::report
