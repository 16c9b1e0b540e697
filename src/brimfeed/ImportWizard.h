#pragma once

#include "brimfeed/ImportProfile.h"
#include "platform/fileio/SourceFile.h"

#include <QWizard>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

/// The import wizard: the file and its layout, a preview with the reading options, and which
/// file column fills which column of the import table; the choices can be saved as a named
/// profile and loaded again. It reads only the first rows, for the preview: the import
/// itself streams the file afterwards.
class TImportWizard : public QWizard {
    Q_OBJECT

public:
    enum PageId { FilePage, OptionsPage, MappingPage };

    TImportWizard(const QString& ATable, const QList<TImportField>& AFields,
                  QWidget* parent = nullptr);

    void setFileName(const QString& AFileName);
    QString fileName() const;
    /// The kind of file chosen (or guessed from the file when the user chose none).
    ty3::fileio::FileKind fileKind() const;
    /// A reader of the file as chosen; throws ty3::FileError as the reader does.
    std::unique_ptr<ty3::fileio::TableReader> openReader() const;
    /// The choices as they stand (the column map as on the mapping page).
    TImportProfile profile() const;
    /// Puts a profile's choices into the pages.
    void applyProfile(const TImportProfile& AProfile);

    bool validateCurrentPage() override;
    void initializePage(int id) override;

private:
    void browse();
    void loadChosenProfile();
    void saveProfile();
    void refreshPreview();
    void selectEncoding(const QString& AName);
    /// Converts every row of the file as the import will; when some cannot be read, says which
    /// and lets the user import the others or go back to the choices. False to stay.
    bool checkWholeFile();
    QStringList fileColumns() const;
    ty3::fileio::TextOptions textOptions() const;
    /// The header row and the XML record chosen (tables and spreadsheets).
    ty3::fileio::SheetOptions sheetOptions() const;
    /// Offers the first rows of the file as the header and, for XML, the elements that could
    /// be the record, keeping the choices made (or a profile's) where the file still has them.
    /// Of a text file, the row where its table begins is proposed until the user chooses one.
    void fillSheetChoices();
    TImportFormats formats() const;

    QString m_table;
    QList<TImportField> m_fields;
    QMap<QString, QString> m_pendingMap;      // from a loaded profile, until the mapping page
    ty3::fileio::SheetOptions m_pendingSheet; // from a loaded profile, until the choices are filled
    bool m_guessed = false;
    bool m_kindChosen = false;      // the user picked the kind: no guess from the file overrides it
    bool m_dateOrderChosen = false; // the user or a profile chose it: the file's dates propose none
    bool m_dateSeparatorChosen = false; // the same for the date separator
    bool m_decimalChosen = false;       // the same for the way numbers are written
    bool m_headerChosen = false;        // the same for a text file's row of column names
    QString m_headerNote;               // why a text file's column names are in a later row

    QLineEdit* edFileName;
    QPushButton* btnBrowse;
    QComboBox* cboFormat;
    QComboBox* cboProfile;
    QComboBox* cboEncoding;
    QComboBox* cboDelimiter;
    QComboBox* cboQualifier;
    QCheckBox* chkHeader;
    QComboBox* cboHeaderRow;
    QComboBox* cboXmlRecord;
    QLineEdit* edWidths;
    QComboBox* cboDateOrder;
    QComboBox* cboDateSeparator;
    QComboBox* cboDecimal;
    QLabel* labPreview;
    QTableWidget* grdPreview;
    QTableWidget* grdMapping;
    QObject* m_mappingEvents;
    QPushButton* btnSaveProfile;
};
