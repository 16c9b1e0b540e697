#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TfrmCriterion;

namespace ty3 {
class DataSet;
class DataSource;
class FormStorage;
class GridView;
} // namespace ty3

enum Tty3SearchType { ty3stStandard, ty3stExtended };

/// Finds records of one kind by a condition on one of their columns (standard search) or by the
/// text of their custom fields or hyperlinks (extended search), lists them and opens or locates
/// the chosen one. A window of its own that frees itself when closed; several may be open.
///
/// Tables and columns are offered only from the schema's own lists (the record tables by their
/// aliases and five detail views), so no name the user types reaches the database.
class TfrmDlgSearch : public QWidget {
    Q_OBJECT
public:
    /// A new dialog on its standard page, offering `Items` and its ID. It closes when `AOwner`
    /// (the main window) goes.
    explicit TfrmDlgSearch(QObject* AOwner = nullptr);
    ~TfrmDlgSearch() override;

    /// The table or view of an alias ("Individuals" is Contacts); other names stand for themselves.
    static QString TableFromAlias(const QString& AAlias);
    /// The aliases of the standard search, then the detail views it accepts, named in words
    /// ("Part Details").
    static QStringList StandardTables();
    /// The aliases of the extended search.
    static QStringList ExtendedTables();

    void cboTableChange();
    void cboFieldChange();
    void btnStandardSearchClick();
    void btnExtendedSearchClick();
    void btnLocateClick();
    void btnOpenClick();
    /// "New Search": back to the page of the last search.
    void SpeedButton1Click();
    void pgSearchChange();
    void radSearchInClick();

    QTabWidget* pgSearch;
    QWidget* tabStandardSearch;
    QWidget* tabExtendedSearch;
    QWidget* tabResults;
    QComboBox* cboTable;
    QComboBox* cboField;
    QWidget* panCriteria;
    QPushButton* btnStandardSearch;
    QPushButton* SpeedButton2;
    QComboBox* cboExtTable;
    QRadioButton* radCustomFields;
    QRadioButton* radHyperlinks;
    QLineEdit* ebDescription;
    QLineEdit* ebValue;
    QLabel* labValue;
    QPushButton* btnExtendedSearch;
    QPushButton* btnCancelExtended;
    ty3::GridView* grdResults;
    QPushButton* btnLocate;
    QPushButton* btnOpen;
    QPushButton* SpeedButton1;
    QPushButton* SpeedButton6;
    ty3::DataSet* qrySearch;
    ty3::DataSource* srcSearch;
    ty3::FormStorage* FormPlacement1;

    /// The frame now docked in panCriteria, or none (a column no frame can compare).
    QPointer<TfrmCriterion> frmCriterion;
    bool populating = false;
    Tty3SearchType SearchType = ty3stStandard;

private:
    void showResults();
    /// The chosen table of the standard page as the schema spells it; empty when it is none.
    QString chosenTable() const;
};
