#include "brimfeed/ImportWizard.h"

#include "api/HelpTopics.h"
#include "brimfeed/ImportCheck.h"
#include "brimfeed/ImportPreview.h"
#include "platform/fileio/Encodings.h"
#include "platform/fileio/TextReader.h"
#include "platform/fileio/XmlReader.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kPreviewRows = 20;
// The rows of the preview shown at least.
constexpr int kPreviewRowsShown = 6;
// Beyond the first rows the preview looks this far for rows that cannot be read, and shows at
// most so many of them.
constexpr int kPreviewScanRows = 10000;
constexpr int kPreviewFaultyRows = 20;
// The rows offered as the header, and how much of each the list shows.
constexpr int kHeaderChoices = 10;
// Of a text file, so many first rows are looked at for the row where its table begins.
constexpr int kHeaderScanRows = 200;
constexpr int kChoiceChars = 90;
const QString kNotImported = QStringLiteral("(not imported)");

struct Choice {
    const char* caption;
    QChar value;
};

// The offered delimiters and qualifiers: what the combo shows and the character it stands for.
const Choice kDelimiters[] = {{"Comma", QLatin1Char(',')},
                              {"Semicolon", QLatin1Char(';')},
                              {"Tab", QLatin1Char('\t')},
                              {"Vertical bar", QLatin1Char('|')},
                              {"Space", QLatin1Char(' ')}};
const Choice kQualifiers[] = {{"Double quote (\")", QLatin1Char('"')},
                              {"Single quote (')", QLatin1Char('\'')},
                              {"None", QChar()}};
const Choice kDateSeparators[] = {{"Slash (3/14/2024)", QLatin1Char('/')},
                                  {"Dot (14.3.2024)", QLatin1Char('.')},
                                  {"Dash (14-3-2024)", QLatin1Char('-')}};

template <std::size_t N> void fill(QComboBox* combo, const Choice (&choices)[N])
{
    for (const Choice& c : choices)
        combo->addItem(QString::fromLatin1(c.caption), QVariant(QString(c.value)));
}

void select(QComboBox* combo, QChar value)
{
    const int i = combo->findData(QVariant(QString(value)));
    if (i >= 0)
        combo->setCurrentIndex(i);
}

/// The row of a text file where its table begins: the first row with as many fields as most of
/// the rows have, where every row above it has fewer (a title, an account's details); 0 when it
/// is the first row, or the rows do not tell.
int tableStart(const QList<ty3::fileio::ReadRow>& rows)
{
    QMap<qsizetype, int> widths;
    for (const ty3::fileio::ReadRow& r : rows)
        ++widths[r.cells.size()];
    qsizetype usual = 0;
    int most = 0;
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        if (it.value() >= most) {
            most = it.value();
            usual = it.key();
        }
    }
    if (usual < 2 || most < 2)
        return 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).cells.size() == usual)
            return i;
        if (rows.at(i).cells.size() > usual)
            return 0;
    }
    return 0;
}

QChar chosen(const QComboBox* combo)
{
    const QString s = combo->currentData().toString();
    return s.isEmpty() ? QChar() : s.at(0);
}

QWizardPage* makePage(const QString& title, const QString& subTitle, const char* name)
{
    auto* p = new QWizardPage;
    p->setTitle(title);
    p->setSubTitle(subTitle);
    p->setObjectName(QLatin1String(name));
    return p;
}

template <typename W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

/// A name as a column caption compares: letters and digits only, without regard to case, so
/// that "Model Number", "model_number" and "ModelNumber" are one.
QString matchKey(const QString& name)
{
    QString key;
    for (const QChar c : name) {
        if (c.isLetterOrNumber())
            key += c.toCaseFolded();
    }
    return key;
}

/// Keeps the mapping table where the user is: the row of a box that takes the focus becomes the
/// table's current row (so Tab never sends the table back to its first row), and the wheel over
/// a box that has no focus scrolls the table instead of changing the choice.
class MappingEvents final : public QObject {
public:
    explicit MappingEvents(QTableWidget* table) : QObject(table), m_table(table) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QComboBox*>(watched);
        if (!box)
            return false;
        if (event->type() == QEvent::FocusIn) {
            const int row = box->property("mappingRow").toInt();
            if (m_table->currentRow() != row) {
                const QSignalBlocker block(m_table);
                m_table->setCurrentCell(row, 1);
            }
        } else if (event->type() == QEvent::Wheel && !box->hasFocus()) {
            QCoreApplication::sendEvent(m_table->verticalScrollBar(), event);
            return true;
        }
        return false;
    }

private:
    QTableWidget* m_table;
};

} // namespace

TImportWizard::TImportWizard(const QString& ATable, const QList<TImportField>& AFields,
                             QWidget* parent)
    : QWizard(parent), m_table(ATable), m_fields(AFields)
{
    setWindowTitle(QStringLiteral("Tessaly 3.0 Import"));
    setObjectName(QStringLiteral("SMIWizard"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::HaveCustomButton1);
    // Brimfeed's page in the help, from the Help button and F1.
    setOption(QWizard::HaveHelpButton);
    connect(this, &QWizard::helpRequested, this,
            [] { ty3::desktop().showHelp(ty3::help::kBrimfeed); });
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            [] { ty3::desktop().showHelp(ty3::help::kBrimfeed); });
    btnSaveProfile = named(new QPushButton(QStringLiteral("&Save Profile...")), "btnSaveProfile");
    setButton(QWizard::CustomButton1, btnSaveProfile);
    connect(btnSaveProfile, &QPushButton::clicked, this, [this] { saveProfile(); });

    // File and format.
    QWizardPage* file =
        makePage(QStringLiteral("File and format"),
                 QStringLiteral("Choose the file to import into %1.").arg(ATable), "pgFile");
    edFileName = named(new QLineEdit, "edFileName");
    btnBrowse = named(new QPushButton(QStringLiteral("&Browse...")), "btnBrowse");
    cboFormat = named(new QComboBox, "cboFormat");
    for (ty3::fileio::FileKind kind : ty3::fileio::fileKinds())
        cboFormat->addItem(ty3::fileio::fileKindName(kind), int(kind));
    cboProfile = named(new QComboBox, "cboProfile");
    cboProfile->addItem(QStringLiteral("(none)"));
    cboProfile->addItems(TY3_ImportProfileNames());
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edFileName, 1);
    fileRow->addWidget(btnBrowse);
    auto* fileForm = new QFormLayout(file);
    // A row of a layout gets no buddy of its own: without one "&" would show as it stands.
    auto* labFile = named(new QLabel(QStringLiteral("&File:")), "labFile");
    labFile->setBuddy(edFileName);
    fileForm->addRow(labFile, fileRow);
    fileForm->addRow(QStringLiteral("F&ormat:"), cboFormat);
    fileForm->addRow(QStringLiteral("Saved &profile:"), cboProfile);
    connect(btnBrowse, &QPushButton::clicked, this, [this] { browse(); });
    connect(cboProfile, &QComboBox::activated, this, [this] { loadChosenProfile(); });
    connect(cboFormat, &QComboBox::activated, this, [this] { m_kindChosen = true; });
    connect(edFileName, &QLineEdit::textEdited, this, [this] {
        m_guessed = false;
        m_dateOrderChosen = false;
        m_dateSeparatorChosen = false;
        m_decimalChosen = false;
        m_headerChosen = false;
    });
    setPage(FilePage, file);

    // Preview and options.
    QWizardPage* options =
        makePage(QStringLiteral("Preview and options"),
                 QStringLiteral("Check that the rows look right; dates, numbers and yes/no values "
                                "are read as set here."),
                 "pgOptions");
    cboEncoding = named(new QComboBox, "cboEncoding");
    // Every set the system's converter knows, the common ones first.
    bool common = true;
    for (const ty3::fileio::EncodingInfo& e : ty3::fileio::textEncodings()) {
        if (common && !e.common) {
            cboEncoding->insertSeparator(cboEncoding->count());
            common = false;
        }
        cboEncoding->addItem(e.label, e.name);
    }
    cboEncoding->setMaxVisibleItems(20);
    cboDelimiter = named(new QComboBox, "cboDelimiter");
    fill(cboDelimiter, kDelimiters);
    cboQualifier = named(new QComboBox, "cboQualifier");
    fill(cboQualifier, kQualifiers);
    chkHeader = named(new QCheckBox(QStringLiteral("A row of the file holds the column na&mes")),
                      "chkHeader");
    chkHeader->setChecked(true);
    edWidths = named(new QLineEdit, "edWidths");
    edWidths->setPlaceholderText(QStringLiteral("Widths in characters, e.g. 20, 10, 8"));
    cboDateOrder = named(new QComboBox, "cboDateOrder");
    cboDateOrder->addItem(QStringLiteral("Day/Month/Year"),
                          int(TImportFormats::DateOrder::DayMonthYear));
    cboDateOrder->addItem(QStringLiteral("Month/Day/Year"),
                          int(TImportFormats::DateOrder::MonthDayYear));
    cboDateOrder->addItem(QStringLiteral("Year/Month/Day"),
                          int(TImportFormats::DateOrder::YearMonthDay));
    cboDateOrder->setCurrentIndex(1);
    cboDateSeparator = named(new QComboBox, "cboDateSeparator");
    fill(cboDateSeparator, kDateSeparators);
    cboDecimal = named(new QComboBox, "cboDecimal");
    cboDecimal->addItem(QStringLiteral("1,234.56"), QStringLiteral("."));
    cboDecimal->addItem(QStringLiteral("1.234,56"), QStringLiteral(","));
    labPreview = named(new QLabel, "labPreview");
    labPreview->setWordWrap(true);
    grdPreview = named(new QTableWidget, "grdPreview");
    grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows enough to judge the file by, whatever room the options above it take.
    grdPreview->setMinimumHeight(grdPreview->horizontalHeader()->sizeHint().height() +
                                 kPreviewRowsShown *
                                     grdPreview->verticalHeader()->defaultSectionSize() +
                                 2 * grdPreview->frameWidth());
    // Tables and spreadsheets: which row names the columns, which XML element is a record.
    cboHeaderRow = named(new QComboBox, "cboHeaderRow");
    cboXmlRecord = named(new QComboBox, "cboXmlRecord");
    for (QComboBox* c : {cboHeaderRow, cboXmlRecord}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(40);
    }
    auto* optionsForm = new QFormLayout;
    optionsForm->addRow(QStringLiteral("&Character set:"), cboEncoding);
    optionsForm->addRow(QStringLiteral("&Delimiter:"), cboDelimiter);
    optionsForm->addRow(QStringLiteral("Text &qualifier:"), cboQualifier);
    optionsForm->addRow(QStringLiteral("Column &widths:"), edWidths);
    optionsForm->addRow(QString(), chkHeader);
    optionsForm->addRow(QStringLiteral("Column names &in:"), cboHeaderRow);
    optionsForm->addRow(QStringLiteral("&Records:"), cboXmlRecord);
    optionsForm->addRow(QStringLiteral("Date &order:"), cboDateOrder);
    optionsForm->addRow(QStringLiteral("Date se&parator:"), cboDateSeparator);
    // Alt+N is the Next button's.
    optionsForm->addRow(QStringLiteral("N&umbers:"), cboDecimal);
    auto* optionsBox = new QVBoxLayout(options);
    optionsBox->addLayout(optionsForm);
    optionsBox->addWidget(labPreview);
    optionsBox->addWidget(grdPreview, 1);
    // A text file's rows change with these: the row of its column names is looked for again.
    for (QComboBox* c : {cboEncoding, cboDelimiter, cboQualifier})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            fillSheetChoices();
            refreshPreview();
        });
    connect(chkHeader, &QCheckBox::toggled, this, [this] {
        cboHeaderRow->setEnabled(chkHeader->isChecked() && cboHeaderRow->count() > 0);
        refreshPreview();
    });
    connect(cboHeaderRow, &QComboBox::activated, this, [this] {
        m_headerChosen = true;
        m_headerNote.clear();
        refreshPreview();
    });
    connect(cboXmlRecord, &QComboBox::activated, this, [this] {
        fillSheetChoices();
        refreshPreview();
    });
    // The date order the file's dates fit is proposed until the user chooses one (the wizard's
    // own changes are made with the signals blocked).
    connect(cboDateOrder, &QComboBox::currentIndexChanged, this, [this] {
        m_dateOrderChosen = true;
        refreshPreview();
    });
    // So are the date separator and the way of writing numbers.
    connect(cboDateSeparator, &QComboBox::currentIndexChanged, this, [this] {
        m_dateSeparatorChosen = true;
        refreshPreview();
    });
    connect(cboDecimal, &QComboBox::currentIndexChanged, this, [this] {
        m_decimalChosen = true;
        refreshPreview();
    });
    connect(edWidths, &QLineEdit::editingFinished, this, [this] {
        fillSheetChoices();
        refreshPreview();
    });
    setPage(OptionsPage, options);

    // Column mapping.
    QWizardPage* mapping =
        makePage(QStringLiteral("Columns"),
                 QStringLiteral("Choose the file column that fills each column of %1.").arg(ATable),
                 "pgMapping");
    grdMapping = named(new QTableWidget(0, 2), "grdMapping");
    grdMapping->setHorizontalHeaderLabels({QStringLiteral("Column"), QStringLiteral("From file")});
    grdMapping->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdMapping->verticalHeader()->hide();
    grdMapping->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The boxes take the focus and Tab goes from box to box; the table itself would take Tab
    // to move its own current cell, from its first row.
    grdMapping->setFocusPolicy(Qt::NoFocus);
    grdMapping->setTabKeyNavigation(false);
    grdMapping->setSelectionMode(QAbstractItemView::NoSelection);
    m_mappingEvents = new MappingEvents(grdMapping);
    (new QVBoxLayout(mapping))->addWidget(grdMapping);
    setPage(MappingPage, mapping);

    connect(this, &QWizard::currentIdChanged, this,
            [this](int id) { btnSaveProfile->setVisible(id == MappingPage); });
    // Tall enough for every page as it needs to be, within the screen.
    QSize size(640, std::max(520, sizeHint().height()));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
}

void TImportWizard::setFileName(const QString& AFileName)
{
    edFileName->setText(AFileName);
    m_guessed = false;
    m_kindChosen = false;
    m_dateOrderChosen = false;
    m_dateSeparatorChosen = false;
    m_decimalChosen = false;
    m_headerChosen = false;
}

ty3::fileio::FileKind TImportWizard::fileKind() const
{
    return ty3::fileio::FileKind(cboFormat->currentData().toInt());
}

std::unique_ptr<ty3::fileio::TableReader> TImportWizard::openReader() const
{
    return ty3::fileio::openTableReader(fileName(), fileKind(), textOptions(), sheetOptions());
}

ty3::fileio::SheetOptions TImportWizard::sheetOptions() const
{
    ty3::fileio::SheetOptions o;
    if (cboHeaderRow->isEnabled() && cboHeaderRow->currentIndex() > 0)
        o.headerLine = cboHeaderRow->currentData().toLongLong();
    if (cboXmlRecord->isEnabled())
        o.xmlRecord = cboXmlRecord->currentData().toString();
    return o;
}

void TImportWizard::fillSheetChoices()
{
    using ty3::fileio::FileKind;
    const ty3::fileio::SheetOptions wanted =
        m_pendingSheet.headerLine > 0 || !m_pendingSheet.xmlRecord.isEmpty() ? m_pendingSheet
                                                                             : sheetOptions();
    m_pendingSheet = {};
    const QSignalBlocker b1(cboHeaderRow), b2(cboXmlRecord);
    cboXmlRecord->clear();
    if (fileKind() == FileKind::Xml) {
        try {
            const ty3::fileio::XmlReader xml(fileName(), true);
            for (const ty3::fileio::XmlReader::RecordChoice& c : xml.recordChoices()) {
                QString text = QStringLiteral("%1 (%2): %3")
                                   .arg(c.path.section(QLatin1Char('/'), -1))
                                   .arg(c.count)
                                   .arg(c.fields.join(QStringLiteral(", ")));
                if (text.size() > kChoiceChars)
                    text = text.left(kChoiceChars - 1) + QChar(0x2026);
                cboXmlRecord->addItem(text, c.path);
                cboXmlRecord->setItemData(cboXmlRecord->count() - 1, c.path, Qt::ToolTipRole);
            }
        } catch (const ty3::Error&) {
            // The preview says what is wrong with the file.
        }
        const int i = cboXmlRecord->findData(wanted.xmlRecord);
        cboXmlRecord->setCurrentIndex(std::max(0, i));
    }
    cboXmlRecord->setEnabled(cboXmlRecord->count() > 0);

    // XML records name their columns by their fields; every other table by a row of its own.
    cboHeaderRow->clear();
    m_headerNote.clear();
    if (!cboXmlRecord->isEnabled()) {
        const bool text = ty3::fileio::isTextKind(fileKind());
        qint64 proposed = 0; // a text file's row where its table begins, when it is a later one
        try {
            ty3::fileio::SheetOptions sheet;
            sheet.xmlRecord = sheetOptions().xmlRecord;
            const QList<ty3::fileio::ReadRow> rows =
                ty3::fileio::leadingRows(fileName(), fileKind(), textOptions(), sheet,
                                         text ? kHeaderScanRows : kHeaderChoices);
            // Fixed widths give every row as many fields: only delimited rows tell.
            const int start = fileKind() == FileKind::DelimitedText ? tableStart(rows) : 0;
            if (start > 0) {
                proposed = rows.at(start).line;
                m_headerNote = QStringLiteral("The column names are taken from line %1: the "
                                              "rows above it have fewer fields and are not "
                                              "imported.")
                                   .arg(proposed);
            }
            // The first rows, and the rows up to a little past the one proposed.
            const int shown = std::max(kHeaderChoices, start + kHeaderChoices / 2);
            for (int i = 0; i < rows.size() && i < shown; ++i) {
                const ty3::fileio::ReadRow& r = rows.at(i);
                QStringList cells;
                for (const QString& c : r.cells)
                    cells << c.simplified();
                // Text, HTML and XML rows are known by the line of the file they begin on.
                const bool byLine =
                    text || fileKind() == FileKind::Html || fileKind() == FileKind::Xml;
                QString entry =
                    (byLine ? QStringLiteral("Line %1: %2") : QStringLiteral("Row %1: %2"))
                        .arg(r.line)
                        .arg(cells.join(QStringLiteral(" | ")));
                if (entry.size() > kChoiceChars)
                    entry = entry.left(kChoiceChars - 1) + QChar(0x2026);
                cboHeaderRow->addItem(entry, r.line);
            }
        } catch (const ty3::Error&) {
            // The preview says what is wrong with the file.
        }
        // The row chosen (or a profile's); of a text file, else the row proposed.
        qint64 line = wanted.headerLine;
        if (text && !m_headerChosen)
            line = proposed;
        else
            m_headerNote.clear();
        const int i = cboHeaderRow->findData(line);
        cboHeaderRow->setCurrentIndex(std::max(0, i));
    }
    cboHeaderRow->setEnabled(chkHeader->isChecked() && cboHeaderRow->count() > 0);
}

QString TImportWizard::fileName() const
{
    return edFileName->text().trimmed();
}

ty3::fileio::TextOptions TImportWizard::textOptions() const
{
    ty3::fileio::TextOptions o;
    o.layout = fileKind() == ty3::fileio::FileKind::FixedWidthText
                   ? ty3::fileio::TextOptions::Layout::FixedWidth
                   : ty3::fileio::TextOptions::Layout::Delimited;
    o.encoding = cboEncoding->currentData().toString();
    if (o.encoding.isEmpty())
        o.encoding = QStringLiteral("UTF-8");
    o.delimiter = chosen(cboDelimiter);
    o.qualifier = chosen(cboQualifier);
    o.headerRow = chkHeader->isChecked();
    for (const QString& w : edWidths->text().split(QLatin1Char(','), Qt::SkipEmptyParts))
        o.widths << w.trimmed().toInt();
    return o;
}

TImportFormats TImportWizard::formats() const
{
    TImportFormats f;
    f.dateOrder = TImportFormats::DateOrder(cboDateOrder->currentData().toInt());
    f.dateSeparator = chosen(cboDateSeparator);
    // Spreadsheet readers give numbers as "1234.5" whatever the sheet showed.
    f.decimalSeparator = ty3::fileio::hasTypedNumbers(fileKind())
                             ? QLatin1Char('.')
                             : cboDecimal->currentData().toString().at(0);
    f.thousandSeparator =
        f.decimalSeparator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    return f;
}

TImportProfile TImportWizard::profile() const
{
    TImportProfile s;
    s.table = m_table;
    s.text = textOptions();
    s.sheet = sheetOptions();
    s.formats = formats();
    if (grdMapping->rowCount() == 0) {
        s.columnMap = m_pendingMap;
        return s;
    }
    for (int r = 0; r < grdMapping->rowCount(); ++r) {
        const auto* combo = qobject_cast<QComboBox*>(grdMapping->cellWidget(r, 1));
        if (combo && combo->currentIndex() > 0)
            s.columnMap.insert(grdMapping->item(r, 0)->text(), combo->currentText());
    }
    return s;
}

void TImportWizard::applyProfile(const TImportProfile& AProfile)
{
    const QSignalBlocker b1(cboEncoding), b2(cboDelimiter), b3(cboQualifier), b4(chkHeader),
        b5(cboDateOrder), b6(cboDecimal), b7(cboDateSeparator);
    if (AProfile.text.layout == ty3::fileio::TextOptions::Layout::FixedWidth) {
        cboFormat->setCurrentIndex(cboFormat->findData(int(ty3::fileio::FileKind::FixedWidthText)));
        m_kindChosen = true;
    }
    selectEncoding(AProfile.text.encoding);
    select(cboDelimiter, AProfile.text.delimiter);
    select(cboQualifier, AProfile.text.qualifier);
    chkHeader->setChecked(AProfile.text.headerRow);
    QStringList widths;
    for (int w : AProfile.text.widths)
        widths << QString::number(w);
    edWidths->setText(widths.join(QStringLiteral(", ")));
    cboDateOrder->setCurrentIndex(cboDateOrder->findData(int(AProfile.formats.dateOrder)));
    // A separator of the profile's own that the list does not offer is offered as it is.
    const QChar separator = AProfile.formats.dateSeparator;
    if (!separator.isNull() && cboDateSeparator->findData(QVariant(QString(separator))) < 0)
        cboDateSeparator->addItem(QString(separator), QVariant(QString(separator)));
    select(cboDateSeparator, separator);
    cboDecimal->setCurrentIndex(AProfile.formats.decimalSeparator == QLatin1Char(',') ? 1 : 0);
    m_pendingMap = AProfile.columnMap;
    m_pendingSheet = AProfile.sheet;
    grdMapping->setRowCount(0);
    m_guessed = true; // the profile's options stand over a guess
    m_dateOrderChosen = true;
    m_dateSeparatorChosen = true;
    m_decimalChosen = true;
    m_headerChosen = AProfile.sheet.headerLine > 0;
}

void TImportWizard::selectEncoding(const QString& AName)
{
    const QString wanted = ty3::fileio::canonicalEncoding(AName);
    for (int i = 0; i < cboEncoding->count(); ++i) {
        const QString name = cboEncoding->itemData(i).toString();
        if (!name.isEmpty() && ty3::fileio::canonicalEncoding(name) == wanted) {
            cboEncoding->setCurrentIndex(i);
            return;
        }
    }
    // A set the converter reads under a name of its own: offered as it is named.
    if (!wanted.isEmpty()) {
        cboEncoding->addItem(AName, AName);
        cboEncoding->setCurrentIndex(cboEncoding->count() - 1);
    }
}

void TImportWizard::browse()
{
    const QString chosenFile = ty3::prompter().openFileName(
        QStringLiteral("Choose the file to import"), QFileInfo(fileName()).absolutePath(),
        ty3::fileio::importFileFilter());
    if (!chosenFile.isEmpty())
        setFileName(chosenFile);
}

void TImportWizard::loadChosenProfile()
{
    if (cboProfile->currentIndex() <= 0)
        return;
    try {
        applyProfile(TY3_LoadImportProfile(cboProfile->currentText()));
    } catch (const ty3::Error& e) {
        ty3::prompter().message(e.message(), QString(), ty3::Prompter::Icon::Warning);
    }
}

void TImportWizard::saveProfile()
{
    const std::optional<QString> name = ty3::prompter().input(
        QStringLiteral("Save Profile"), QStringLiteral("Name of the profile:"),
        cboProfile->currentIndex() > 0 ? cboProfile->currentText() : QString());
    if (!name || name->trimmed().isEmpty())
        return;
    TImportProfile s = profile();
    s.name = name->trimmed();
    try {
        TY3_SaveImportProfile(s);
    } catch (const ty3::Error& e) {
        ty3::prompter().message(e.message(), QString(), ty3::Prompter::Icon::Warning);
        return;
    }
    if (cboProfile->findText(s.name) < 0)
        cboProfile->addItem(s.name);
    cboProfile->setCurrentText(s.name);
}

QStringList TImportWizard::fileColumns() const
{
    try {
        return openReader()->columnNames();
    } catch (const ty3::Error&) {
        return {};
    }
}

void TImportWizard::refreshPreview()
{
    grdPreview->clear();
    grdPreview->setRowCount(0);
    grdPreview->setColumnCount(0);
    QStringList columns;
    QList<ty3::fileio::ReadRow> shown;
    int read = 0;
    int faulty = 0;
    QString stopped; // why reading stopped before the end of the sample
    TDateOrderSampler dates(formats());
    TDecimalMarkSampler numbers;
    try {
        const std::unique_ptr<ty3::fileio::TableReader> opened = openReader();
        ty3::fileio::TableReader& reader = *opened;
        columns = reader.columnNames();
        ty3::fileio::ReadRow row;
        int faultyShown = 0;
        // The first rows as they will be read, then the rows further on that cannot be read,
        // so that a wrong character set or broken quoting shows before the import; the dates
        // of all of them.
        try {
            while (read < kPreviewScanRows && reader.next(row)) {
                ++read;
                const bool bad = !row.error.isEmpty();
                faulty += bad ? 1 : 0;
                if (!bad) {
                    dates.add(row.cells);
                    numbers.add(row.cells);
                }
                if (read > kPreviewRows && (!bad || faultyShown >= kPreviewFaultyRows))
                    continue;
                faultyShown += bad ? 1 : 0;
                shown << row;
            }
        } catch (const ty3::Error& e) {
            stopped = e.message();
        }
    } catch (const ty3::Error& e) {
        labPreview->setText(e.message());
        return;
    }
    // The separator and the order the dates fit, and the way the numbers are written, unless
    // the user or a profile chose them.
    QStringList notes;
    const TImportFormats chosen = formats();
    if (!m_dateSeparatorChosen) {
        const TDateOrderSampler::Proposal p =
            dates.propose(chosen.dateOrder, chosen.dateSeparator, columns);
        if (p.separator != chosen.dateSeparator) {
            const QSignalBlocker block(cboDateSeparator);
            select(cboDateSeparator, p.separator);
            notes << p.separatorReason;
        }
    }
    if (!m_dateOrderChosen) {
        const TDateOrderSampler::Proposal p =
            dates.propose(chosen.dateOrder, formats().dateSeparator, columns, true);
        if (p.order != chosen.dateOrder) {
            const QSignalBlocker block(cboDateOrder);
            cboDateOrder->setCurrentIndex(cboDateOrder->findData(int(p.order)));
        }
        if (!p.reason.isEmpty())
            notes << p.reason;
    }
    if (!m_decimalChosen && cboDecimal->isEnabled()) {
        const TDecimalMarkSampler::Proposal p = numbers.propose(chosen.decimalSeparator, columns);
        if (p.decimal != chosen.decimalSeparator) {
            const QSignalBlocker block(cboDecimal);
            cboDecimal->setCurrentIndex(cboDecimal->findData(QString(p.decimal)));
        }
        if (!p.reason.isEmpty())
            notes << p.reason;
    }
    if (!m_headerNote.isEmpty())
        notes.prepend(m_headerNote);
    const QString datesNote = notes.join(QLatin1Char(' '));
    const TImportFormats f = formats();
    grdPreview->setColumnCount(int(columns.size()));
    grdPreview->setHorizontalHeaderLabels(columns);
    for (ty3::fileio::ReadRow& row : shown) {
        const bool bad = !row.error.isEmpty();
        const int r = grdPreview->rowCount();
        grdPreview->insertRow(r);
        auto* header = new QTableWidgetItem(QString::number(row.line));
        grdPreview->setVerticalHeaderItem(r, header);
        if (bad && row.cells.isEmpty())
            row.cells << row.error;
        for (int c = 0; c < columns.size(); ++c) {
            const QString text = c < row.cells.size() ? row.cells.at(c) : QString();
            // Numbers and dates as they will be stored, should their column take them.
            const TPreviewCell cell =
                bad ? TPreviewCell{text, QString()} : TY3_PreviewCell(text, columns.at(c), f);
            auto* item = new QTableWidgetItem(cell.text);
            if (bad) {
                item->setBackground(QColor(255, 222, 222));
                item->setToolTip(QStringLiteral("Line %1: %2").arg(row.line).arg(row.error));
            } else if (!cell.refusal.isEmpty()) {
                item->setBackground(QColor(255, 236, 200));
                item->setToolTip(cell.refusal);
            }
            grdPreview->setItem(r, c, item);
        }
        if (bad) {
            header->setText(QStringLiteral("%1 !").arg(row.line));
            header->setToolTip(row.error);
        }
    }
    QString text =
        faulty ? QStringLiteral("%1 of the first %2 rows cannot be read as they stand; they "
                                "are marked below (point at one to see why). Bytes that are "
                                "not valid in the character set show as \uFFFD: choose the "
                                "file's character set above.")
                     .arg(faulty)
                     .arg(read)
               : QStringLiteral("The first rows of the file, as they will be read; a date or "
                                "a number shows after \u2192 how it is stored in a date or "
                                "number column:");
    if (!datesNote.isEmpty())
        text += QLatin1Char(' ') + datesNote;
    if (!stopped.isEmpty())
        text += QLatin1Char(' ') + stopped;
    labPreview->setText(text);
}

void TImportWizard::initializePage(int id)
{
    if (id == OptionsPage) {
        // The text options mean nothing to tables and spreadsheets.
        const bool text = ty3::fileio::isTextKind(fileKind());
        for (QWidget* w : {static_cast<QWidget*>(cboEncoding), static_cast<QWidget*>(cboDelimiter),
                           static_cast<QWidget*>(cboQualifier), static_cast<QWidget*>(edWidths)})
            w->setEnabled(text);
        cboDecimal->setEnabled(!ty3::fileio::hasTypedNumbers(fileKind()));
        fillSheetChoices();
        refreshPreview();
    } else if (id == MappingPage) {
        const QStringList columns = fileColumns();
        // The choices made on this page before (or a loaded profile's) stand as they were,
        // "(not imported)" included; only a first visit matches columns by their names.
        const bool remembered = grdMapping->rowCount() > 0 || !m_pendingMap.isEmpty();
        const QMap<QString, QString> wanted =
            grdMapping->rowCount() > 0 ? profile().columnMap : m_pendingMap;
        grdMapping->setRowCount(int(m_fields.size()));
        for (int r = 0; r < m_fields.size(); ++r) {
            const QString field = m_fields.at(r).name;
            grdMapping->setItem(r, 0, new QTableWidgetItem(field));
            auto* combo = new QComboBox;
            combo->setObjectName(QStringLiteral("cboMap_") + field);
            combo->setFocusPolicy(Qt::StrongFocus);
            combo->setProperty("mappingRow", r);
            combo->installEventFilter(m_mappingEvents);
            combo->addItem(kNotImported);
            combo->addItems(columns);
            // A saved choice first, else the file column of the same name (case, blanks and
            // punctuation aside).
            const QString saved = wanted.value(field);
            int chosen = -1;
            for (int c = 0; c < columns.size() && chosen < 0; ++c) {
                if (remembered ? columns.at(c).compare(saved, Qt::CaseInsensitive) == 0
                               : matchKey(columns.at(c)) == matchKey(field))
                    chosen = c;
            }
            combo->setCurrentIndex(chosen + 1);
            grdMapping->setCellWidget(r, 1, combo);
        }
        grdMapping->resizeColumnToContents(0);
        // Tab goes down the boxes and then on to the wizard's buttons, never round to the top.
        QWidget* previous = grdMapping->rowCount() > 0 ? grdMapping->cellWidget(0, 1) : nullptr;
        for (int r = 1; previous && r < grdMapping->rowCount(); ++r) {
            QWidget::setTabOrder(previous, grdMapping->cellWidget(r, 1));
            previous = grdMapping->cellWidget(r, 1);
        }
        for (const WizardButton b :
             {QWizard::CustomButton1, QWizard::BackButton, QWizard::NextButton,
              QWizard::FinishButton, QWizard::CancelButton}) {
            if (previous && button(b)) {
                QWidget::setTabOrder(previous, button(b));
                previous = button(b);
            }
        }
    }
    QWizard::initializePage(id);
}

bool TImportWizard::validateCurrentPage()
{
    if (currentId() == FilePage) {
        if (!m_kindChosen)
            cboFormat->setCurrentIndex(
                cboFormat->findData(int(ty3::fileio::guessFileKind(fileName()))));
        try {
            if (!ty3::fileio::isTextKind(fileKind())) {
                openReader();
                return QWizard::validateCurrentPage();
            }
            const ty3::fileio::TextGuess guess = ty3::fileio::guessTextOptions(fileName());
            if (!m_guessed) {
                const QSignalBlocker b1(cboEncoding), b2(cboDelimiter);
                selectEncoding(guess.encoding);
                select(cboDelimiter, guess.delimiter);
                m_guessed = true;
            }
        } catch (const ty3::Error& e) {
            ty3::prompter().message(e.message(), QString(), ty3::Prompter::Icon::Warning);
            return false;
        }
    } else if (currentId() == OptionsPage) {
        try {
            // The options must at least open the file and read its first row.
            openReader();
        } catch (const ty3::Error& e) {
            ty3::prompter().message(e.message(), QString(), ty3::Prompter::Icon::Warning);
            return false;
        }
    } else if (currentId() == MappingPage) {
        if (profile().columnMap.isEmpty()) {
            ty3::prompter().message(QStringLiteral("Choose at least one file column to import."),
                                    QString(), ty3::Prompter::Icon::Warning);
            return false;
        }
        if (!checkWholeFile())
            return false;
    }
    return QWizard::validateCurrentPage();
}

bool TImportWizard::checkWholeFile()
{
    TImportCheck check;
    try {
        ty3::BusyCursor busy;
        const std::unique_ptr<ty3::fileio::TableReader> reader = openReader();
        QProgressDialog progress(QStringLiteral("Reading the file..."), QStringLiteral("Cancel"), 0,
                                 1000, this);
        progress.setObjectName(QStringLiteral("dlgCheckProgress"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(400);
        check = TY3_CheckImport(m_table, profile(), *reader, [&progress](double fraction) {
            progress.setValue(int(fraction * 1000));
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
        const bool cancelled = progress.wasCanceled();
        progress.reset();
        if (cancelled)
            return false;
    } catch (const ty3::Error& e) {
        ty3::prompter().message(e.message(), QString(), ty3::Prompter::Icon::Warning);
        return false;
    }
    // Numbers the way chosen would read as others: the file as a whole, never only some rows.
    if (!check.refusal.isEmpty()) {
        ty3::prompter().message(check.refusal, QString(), ty3::Prompter::Icon::Warning);
        return false;
    }
    if (check.failures.isEmpty())
        return true;
    // Nothing is written yet: the user may change the choices and try again, or leave these
    // rows out.
    const int good = check.rows - int(check.failures.size());
    QString text = TY3_ImportCheckReport(check);
    if (good > 0) {
        text += QStringLiteral("\n\nImport the %1 other %2 without them? Choose No to change the "
                               "date order, the columns or the character set, or to correct the "
                               "file, and then try again.")
                    .arg(good)
                    .arg(good == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
        return ty3::prompter().question(text, QString(), QMessageBox::Yes | QMessageBox::No,
                                        QMessageBox::No,
                                        ty3::Prompter::Icon::Warning) == QMessageBox::Yes;
    }
    text += QStringLiteral("\n\nChange the date order, the columns or the character set, or "
                           "correct the file, and then try again.");
    ty3::prompter().message(text, QString(), ty3::Prompter::Icon::Warning);
    return false;
}
