#include "brimfeed/ImportWizard.h"

#include "platform/fileio/TextReader.h"
#include "platform/ui/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kPreviewRows = 20;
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

} // namespace

TImportWizard::TImportWizard(const QString& ATable, const QList<TImportField>& AFields,
                             QWidget* parent)
    : QWizard(parent), m_table(ATable), m_fields(AFields)
{
    setWindowTitle(QStringLiteral("Tessaly 3.0 Import"));
    setObjectName(QStringLiteral("SMIWizard"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::HaveCustomButton1);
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
    fileForm->addRow(QStringLiteral("&File:"), fileRow);
    fileForm->addRow(QStringLiteral("F&ormat:"), cboFormat);
    fileForm->addRow(QStringLiteral("Saved &profile:"), cboProfile);
    connect(btnBrowse, &QPushButton::clicked, this, [this] { browse(); });
    connect(cboProfile, &QComboBox::activated, this, [this] { loadChosenProfile(); });
    connect(cboFormat, &QComboBox::activated, this, [this] { m_kindChosen = true; });
    connect(edFileName, &QLineEdit::textEdited, this, [this] { m_guessed = false; });
    setPage(FilePage, file);

    // Preview and options.
    QWizardPage* options =
        makePage(QStringLiteral("Preview and options"),
                 QStringLiteral("Check that the rows look right; dates, numbers and yes/no values "
                                "are read as set here."),
                 "pgOptions");
    cboEncoding = named(new QComboBox, "cboEncoding");
    for (auto e : {ty3::fileio::TextEncoding::Utf8, ty3::fileio::TextEncoding::Windows1252,
                   ty3::fileio::TextEncoding::Latin1})
        cboEncoding->addItem(ty3::fileio::encodingName(e), int(e));
    cboDelimiter = named(new QComboBox, "cboDelimiter");
    fill(cboDelimiter, kDelimiters);
    cboQualifier = named(new QComboBox, "cboQualifier");
    fill(cboQualifier, kQualifiers);
    chkHeader =
        named(new QCheckBox(QStringLiteral("The first row holds the column &names")), "chkHeader");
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
    cboDecimal = named(new QComboBox, "cboDecimal");
    cboDecimal->addItem(QStringLiteral("1,234.56"), QStringLiteral("."));
    cboDecimal->addItem(QStringLiteral("1.234,56"), QStringLiteral(","));
    labPreview = named(new QLabel, "labPreview");
    labPreview->setWordWrap(true);
    grdPreview = named(new QTableWidget, "grdPreview");
    grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* optionsForm = new QFormLayout;
    optionsForm->addRow(QStringLiteral("&Character set:"), cboEncoding);
    optionsForm->addRow(QStringLiteral("&Delimiter:"), cboDelimiter);
    optionsForm->addRow(QStringLiteral("Text &qualifier:"), cboQualifier);
    optionsForm->addRow(QStringLiteral("Column &widths:"), edWidths);
    optionsForm->addRow(QString(), chkHeader);
    optionsForm->addRow(QStringLiteral("Date &order:"), cboDateOrder);
    optionsForm->addRow(QStringLiteral("&Numbers:"), cboDecimal);
    auto* optionsBox = new QVBoxLayout(options);
    optionsBox->addLayout(optionsForm);
    optionsBox->addWidget(labPreview);
    optionsBox->addWidget(grdPreview, 1);
    for (QComboBox* c : {cboEncoding, cboDelimiter, cboQualifier})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { refreshPreview(); });
    connect(chkHeader, &QCheckBox::toggled, this, [this] { refreshPreview(); });
    connect(edWidths, &QLineEdit::editingFinished, this, [this] { refreshPreview(); });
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
    (new QVBoxLayout(mapping))->addWidget(grdMapping);
    setPage(MappingPage, mapping);

    connect(this, &QWizard::currentIdChanged, this,
            [this](int id) { btnSaveProfile->setVisible(id == MappingPage); });
    resize(640, 520);
}

void TImportWizard::setFileName(const QString& AFileName)
{
    edFileName->setText(AFileName);
    m_guessed = false;
    m_kindChosen = false;
}

ty3::fileio::FileKind TImportWizard::fileKind() const
{
    return ty3::fileio::FileKind(cboFormat->currentData().toInt());
}

std::unique_ptr<ty3::fileio::TableReader> TImportWizard::openReader() const
{
    return ty3::fileio::openTableReader(fileName(), fileKind(), textOptions());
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
    o.encoding = ty3::fileio::TextEncoding(cboEncoding->currentData().toInt());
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
    const QSignalBlocker b1(cboEncoding), b2(cboDelimiter), b3(cboQualifier), b4(chkHeader);
    if (AProfile.text.layout == ty3::fileio::TextOptions::Layout::FixedWidth) {
        cboFormat->setCurrentIndex(cboFormat->findData(int(ty3::fileio::FileKind::FixedWidthText)));
        m_kindChosen = true;
    }
    cboEncoding->setCurrentIndex(cboEncoding->findData(int(AProfile.text.encoding)));
    select(cboDelimiter, AProfile.text.delimiter);
    select(cboQualifier, AProfile.text.qualifier);
    chkHeader->setChecked(AProfile.text.headerRow);
    QStringList widths;
    for (int w : AProfile.text.widths)
        widths << QString::number(w);
    edWidths->setText(widths.join(QStringLiteral(", ")));
    cboDateOrder->setCurrentIndex(cboDateOrder->findData(int(AProfile.formats.dateOrder)));
    cboDecimal->setCurrentIndex(AProfile.formats.decimalSeparator == QLatin1Char(',') ? 1 : 0);
    m_pendingMap = AProfile.columnMap;
    grdMapping->setRowCount(0);
    m_guessed = true; // the profile's options stand over a guess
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
    try {
        const std::unique_ptr<ty3::fileio::TableReader> opened = openReader();
        ty3::fileio::TableReader& reader = *opened;
        const QStringList columns = reader.columnNames();
        grdPreview->setColumnCount(int(columns.size()));
        grdPreview->setHorizontalHeaderLabels(columns);
        ty3::fileio::ReadRow row;
        int bad = 0;
        while (grdPreview->rowCount() < kPreviewRows && reader.next(row)) {
            const int r = grdPreview->rowCount();
            grdPreview->insertRow(r);
            grdPreview->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(row.line)));
            if (!row.error.isEmpty()) {
                ++bad;
                grdPreview->setItem(r, 0, new QTableWidgetItem(row.error));
                continue;
            }
            for (int c = 0; c < row.cells.size() && c < columns.size(); ++c)
                grdPreview->setItem(r, c, new QTableWidgetItem(row.cells.at(c)));
        }
        labPreview->setText(bad ? QStringLiteral("%1 of the first rows cannot be read; they are "
                                                 "left out of the import.")
                                      .arg(bad)
                                : QStringLiteral("The first rows of the file:"));
    } catch (const ty3::Error& e) {
        labPreview->setText(e.message());
    }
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
        refreshPreview();
    } else if (id == MappingPage) {
        const QStringList columns = fileColumns();
        const QMap<QString, QString> previous = profile().columnMap;
        const QMap<QString, QString> wanted = previous.isEmpty() ? m_pendingMap : previous;
        grdMapping->setRowCount(int(m_fields.size()));
        for (int r = 0; r < m_fields.size(); ++r) {
            const QString field = m_fields.at(r).name;
            grdMapping->setItem(r, 0, new QTableWidgetItem(field));
            auto* combo = new QComboBox;
            combo->setObjectName(QStringLiteral("cboMap_") + field);
            combo->addItem(kNotImported);
            combo->addItems(columns);
            // A saved choice first, else the file column of the same name.
            const QString want = wanted.value(field, field);
            for (int c = 0; c < columns.size(); ++c) {
                if (columns.at(c).compare(want, Qt::CaseInsensitive) == 0)
                    combo->setCurrentIndex(c + 1);
            }
            grdMapping->setCellWidget(r, 1, combo);
        }
        grdMapping->resizeColumnToContents(0);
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
                cboEncoding->setCurrentIndex(cboEncoding->findData(int(guess.encoding)));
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
    }
    return QWizard::validateCurrentPage();
}
