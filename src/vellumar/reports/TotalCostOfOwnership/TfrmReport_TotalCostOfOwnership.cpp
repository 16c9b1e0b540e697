// The total cost of ownership: for every machine, spare part and software medium what it has
// cost so far in depreciation, servicing and tasks, in total and per year of ownership. The
// user picks the categories first. The report runs on the calling program's connection: it
// opens none of its own.
#include "platform/core/Money.h"
#include "platform/data/DataSet.h"
#include "reports/CostOfOwnership.h"
#include "reports/ReportDialogs.h"
#include "reports/ReportEntry.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportTemplate.h"

#include <QCheckBox>
#include <QDateTime>

#include <memory>

using namespace ty3::reports;
using namespace ty3::reports::build;
using ty3::DataSet;
using ty3::FieldType;
using ty3::Money;
using ty3::report::BandKind;
using ty3::report::ElementKind;
using ty3::report::HAlign;
using ty3::report::ReportBand;
using ty3::report::ReportElement;
using ty3::report::ReportLayout;

namespace {

// Format with two sections: positive amounts, then negative amounts with a leading minus.
const QString kMoney = QStringLiteral("$#,0.00;-$#,0.00");

// The order fixes the layout: index i/2 picks the group (Depreciation, Servicing, Tasks) and i%2
// picks Total (0) or Annual (1). calculate() fills its amounts array in this same order.
const char* const kAmounts[] = {"TotalDepreciation", "AnnualDepreciation", "TotalServicing",
                                "AnnualServicing",   "TotalTasks",         "AnnualTasks"};

// One printed column: caption, field, left, width, format, right-aligned.
struct Column {
    const char* caption;
    const char* field;
    double left;
    double width;
    QString format;
    bool right = false;
};

// For media, the description space from 14 to 62 is split between Media (14 to 48) and Licenses
// (49 to 62). The columns from Acquired onwards are the same for every category.
QList<Column> assetColumns(bool media)
{
    QList<Column> c{{"ID", "ID", 0, 13, {}}};
    if (media)
        // Licenses as wide as its caption, clear of the media's descriptions.
        c += {{"Media", "Description", 14, 34, {}}, {"Licenses", "Licenses", 49, 13, {}, true}};
    else
        c += {{"Description", "Description", 14, 48, {}}};
    c += {{"Acquired", "DateAcquired", 64, 20, {}},
          {"Purchase Price", "PurchasePrice", 85, 24, kMoney, true},
          {"Sold", "DateSold", 111, 20, {}},
          {"Sale Price", "SalePrice", 131, 24, kMoney, true},
          {"Method", "DepreciationMethod", 157, 29, {}},
          {"Rate", "DepreciationRate", 186, 17.2, QStringLiteral("0.## %"), true}};
    return c;
}

// The six amounts under their headings: left edge of each pair's Total.
constexpr double kPairs[] = {64, 110, 156};
// Each group is a Total at kPairs[g] and an Annual 23 further right, together 45 wide. For
// example, Depreciation spans 64 to 109 and Servicing starts at 110.
constexpr double kAmountWidth = 22;

// The element id is the prefix, then "fld", then the field name. This is how category() finds the
// description element that the cost rows shift with.
ReportElement valueOf(const Column& c, double top, const QString& prefix)
{
    ReportElement e = field(
        ElementKind::Field, prefix + QStringLiteral("fld") + QString::fromLatin1(c.field),
        QRectF(c.left, top, c.width, 4), QString::fromLatin1(c.field), arial(8), false, c.format);
    if (c.right)
        e.align = HAlign::Right;
    return e;
}

ReportElement captionOf(const QString& id, const QRectF& rect, const QString& text, bool right)
{
    ReportElement e = label(id, rect, text, arial(8, true));
    if (right)
        e.align = HAlign::Right;
    return e;
}

// Builds one category's sub-report: a heading band, an optional product group band for media, and
// a detail band per asset.
std::shared_ptr<ReportLayout> category(const QString& name, const QString& pipeline, bool media)
{
    // The three-letter prefix, such as "mac", "par" or "sof", keeps element ids unique across the
    // three sub-reports in one layout.
    const QString p = name.left(3).toLower();
    const QList<Column> columns = assetColumns(media);

    // The heading is 21 high. The category name sits at 1, the column captions at 7.5, the group
    // names at 11.5, the Total/Annual captions at 15.5 and the rule at 20.2.
    ReportBand heading{BandKind::Title, 21, true, {}, {}};
    heading.elements.append(
        label(p + QStringLiteral("lblHeading"), QRectF(0, 1, 100, 5.5), name, arial(11, true)));
    for (const Column& c : columns)
        heading.elements.append(captionOf(p + QStringLiteral("lbl") + QString::fromLatin1(c.field),
                                          QRectF(c.left, 7.5, c.width, 4),
                                          QString::fromLatin1(c.caption), c.right));
    const char* const groups[] = {"Depreciation", "Servicing", "Tasks"};
    for (int g = 0; g < 3; ++g) {
        heading.elements.append(captionOf(p + QStringLiteral("lblGroup") + QString::number(g),
                                          QRectF(kPairs[g], 11.5, 2 * kAmountWidth + 1, 4),
                                          QString::fromLatin1(groups[g]), false));
        heading.elements.append(captionOf(p + QStringLiteral("lblTotal") + QString::number(g),
                                          QRectF(kPairs[g], 15.5, kAmountWidth, 4),
                                          QStringLiteral("Total"), true));
        heading.elements.append(
            captionOf(p + QStringLiteral("lblAnnual") + QString::number(g),
                      QRectF(kPairs[g] + kAmountWidth + 1, 15.5, kAmountWidth, 4),
                      QStringLiteral("Annual"), true));
    }
    heading.elements.append(
        line(p + QStringLiteral("linHeading"), QRectF(0, 20.2, kPrintableWidth, 0), Qt::darkGray));

    // One asset: its line, then its costs below the description, which wraps within its
    // column; kept together on one page.
    ReportBand asset{BandKind::Detail, 10, true, {}, {}};
    // The region spans the whole asset and is kept together, so an asset's line and its costs are
    // not split across pages.
    ReportElement whole = region(p + QStringLiteral("regAsset"), QRectF(0, 0, kPrintableWidth, 10));
    whole.keepTogether = true;
    whole.stretch = true; // as deep as the wrapped description makes the asset
    asset.elements.append(whole);
    const QString description = p + QStringLiteral("fldDescription");
    for (const Column& c : columns) {
        ReportElement value = valueOf(c, 1, p);
        // Only the description stretches. The cost caption, the six amounts and the rule shift
        // relative to it, so they move down as far as the text wraps.
        if (value.id == description)
            value.stretch = true;
        asset.elements.append(value);
    }
    ReportElement cost = label(p + QStringLiteral("lblCost"), QRectF(14, 5.2, 48, 4),
                               QStringLiteral("Cost Of Ownership"), arial(8, true));
    cost.shiftRelativeTo = description;
    asset.elements.append(cost);
    for (int i = 0; i < 6; ++i) {
        // For example, i = 3 gives 110 + 1 × 23 = 133, the Annual column of Servicing.
        const double left = kPairs[i / 2] + (i % 2) * (kAmountWidth + 1);
        ReportElement amount =
            valueOf({kAmounts[i], kAmounts[i], left, kAmountWidth, kMoney, true}, 5.2, p);
        amount.shiftRelativeTo = description;
        asset.elements.append(amount);
    }
    ReportElement rule =
        line(p + QStringLiteral("linAsset"), QRectF(0, 9.7, kPrintableWidth, 0), Qt::lightGray);
    rule.shiftRelativeTo = description;
    asset.elements.append(rule);

    auto sub = std::make_shared<ReportLayout>();
    sub->name = name;
    sub->pipeline = pipeline;
    sub->bands = {heading};
    // The Software group header relies on qrySoftware being ordered by SoftwareID in Prepare,
    // which keeps each product's media together.
    if (media) {
        // The media grouped by the product they belong to.
        sub->bands.append({BandKind::GroupHeader,
                           5.5,
                           true,
                           QStringLiteral("Software"),
                           {field(ElementKind::Field, p + QStringLiteral("fldSoftware"),
                                  QRectF(0, 1, kPrintableWidth, 4.5), QStringLiteral("Software"),
                                  arial(9, true), false)}});
    }
    sub->bands.append(asset);
    return sub;
}

// The main layout has no pipeline of its own. It holds one detail band with the three category
// sub-reports stacked one below another.
ReportLayout layout()
{
    ReportLayout l =
        familyLayout(QStringLiteral("Total Cost of Ownership"),
                     QStringLiteral("Total Cost of Ownership"), HeadingBand::Header, 1, QString());
    // The report has no pipeline: its one band holds the three categories.
    ReportBand body{BandKind::Detail, 16, true, {}, {}};
    body.elements = {
        subReport(QStringLiteral("subMachines"), QRectF(0, 1, kPrintableWidth, 4),
                  category(QStringLiteral("Machines"), QStringLiteral("pipMachines"), false)),
        subReport(QStringLiteral("subParts"), QRectF(0, 6, kPrintableWidth, 4),
                  category(QStringLiteral("Parts"), QStringLiteral("pipParts"), false)),
        subReport(QStringLiteral("subSoftware"), QRectF(0, 11, kPrintableWidth, 4),
                  category(QStringLiteral("Software"), QStringLiteral("pipSoftware"), true))};
    // Each sub-report shifts relative to the one above it, so a long Machines list pushes Parts
    // and Software down.
    body.elements[1].shiftRelativeTo = QStringLiteral("subMachines");
    body.elements[2].shiftRelativeTo = QStringLiteral("subParts");
    // Inserting before the last band keeps the family layout's last band last.
    l.bands.insert(l.bands.size() - 1, body);
    return l;
}

/// Which categories the user asked for.
struct Categories {
    bool machines = false;
    bool parts = false;
    bool software = false;
};

class TfrmReport_TotalCostOfOwnership final : public TfrmReport {
public:
    // qryAction has no SQL of its own; sum() sets a statement on it each time. m_now is taken
    // once, so every asset's years of ownership are measured to the same instant.
    TfrmReport_TotalCostOfOwnership()
        : TfrmReport(QStringLiteral("frmReport_TotalCostOfOwnership"),
                     QStringLiteral("Total Cost of Ownership")),
          qryMachines(addQuery(QStringLiteral("qryMachines"),
                               QStringLiteral("Select * From MachineDetails"))),
          qryParts(
              addQuery(QStringLiteral("qryParts"), QStringLiteral("Select * From SpareParts"))),
          qrySoftware(addQuery(QStringLiteral("qrySoftware"),
                               QStringLiteral("Select * From MediaDetails"))),
          qryAction(addQuery(QStringLiteral("qryAction"), QString())),
          m_now(QDateTime::currentDateTime())
    {
        // Adds all six amounts to each category query as Money fields, which calculate() fills row
        // by row.
        for (DataSet* q : {qryMachines, qryParts, qrySoftware}) {
            for (const char* amount : kAmounts)
                q->addCalculatedField(QString::fromLatin1(amount), FieldType::Money);
        }
        qryMachines->hooks().onCalcFields = [this](DataSet& row) {
            calculate(row, QStringLiteral("ID"), QStringLiteral("MachineID"));
        };
        qryParts->hooks().onCalcFields = [this](DataSet& row) {
            calculate(row, QStringLiteral("ID"), QStringLiteral("PartID"));
        };
        // A medium's servicing and tasks are its product's.
        qrySoftware->hooks().onCalcFields = [this](DataSet& row) {
            // Media are keyed by SoftwareID for both lookups. Service logs are matched on their
            // SoftwareID column, and tasks on ItemID equal to the SoftwareID.
            calculate(row, QStringLiteral("SoftwareID"), QStringLiteral("SoftwareID"));
        };
        repMain->setLayout(layout());
        repMain->data().add(QStringLiteral("pipMachines"), qryMachines);
        repMain->data().add(QStringLiteral("pipParts"), qryParts);
        repMain->data().add(QStringLiteral("pipSoftware"), qrySoftware);
    }

    /// A category not asked for keeps its heading and no rows. The assets in the order they
    /// were made, the media with the others of their product.
    void Prepare(const Categories& categories)
    {
        // 1=2 is never true, so a category left out opens with no rows but keeps its heading.
        // These conditions are added before the orderings because WHERE must precede ORDER BY.
        const QString none = QStringLiteral(" Where 1=2");
        if (!categories.machines)
            addSqlLine(*qryMachines, none);
        if (!categories.parts)
            addSqlLine(*qryParts, none);
        if (!categories.software)
            addSqlLine(*qrySoftware, none);
        addSqlLine(*qryMachines, kRecordOrder);
        addSqlLine(*qryParts, kRecordOrder);
        // COALESCE makes media with a Null SoftwareID sort as 0, together, instead of wherever the
        // database puts Nulls. ID orders the media within each product.
        addSqlLine(*qrySoftware, QStringLiteral(" ORDER BY COALESCE(SoftwareID, 0), ID"));
    }

    DataSet* const qryMachines;
    DataSet* const qryParts;
    DataSet* const qrySoftware;
    DataSet* const qryAction;

private:
    // Collects the asset's financial fields and derives depreciation from its years of ownership.
    // It then adds up servicing and task costs for the key and writes all six amounts to the row.
    void calculate(DataSet& row, const QString& keyField, const QString& serviceColumn)
    {
        AssetFinancials asset;
        asset.dateAcquired = row.value(QStringLiteral("DateAcquired")).toDateTime();
        asset.dateSold = row.value(QStringLiteral("DateSold")).toDateTime();
        asset.purchasePrice = Money::fromVariant(row.value(QStringLiteral("PurchasePrice")));
        asset.salePrice = Money::fromVariant(row.value(QStringLiteral("SalePrice")));
        asset.depreciationMethod = row.value(QStringLiteral("DepreciationMethod")).toString();
        const QVariant rate = row.value(QStringLiteral("DepreciationRate"));
        // A Null rate leaves AssetFinancials' own default in place.
        if (!rate.isNull())
            asset.depreciationRate = rate.toDouble();

        const float years = yearsOfOwnership(asset, m_now);
        const Money depreciation = totalDepreciation(asset, years);
        const QVariant key = row.value(keyField);
        const Money servicing =
            sum(QStringLiteral("Select Sum(ActualCost) from ServiceDetails Where %1 = :Key")
                    .arg(serviceColumn),
                key);
        const Money tasks = sum(
            QStringLiteral("Select Sum(EstimatedCost) from TaskDetails where ItemID = :Key"), key);
        // Total and per-year pairs in kAmounts order: depreciation, servicing, then tasks.
        const Money amounts[] = {depreciation, perYear(depreciation, years),
                                 servicing,    perYear(servicing, years),
                                 tasks,        perYear(tasks, years)};
        for (int i = 0; i < 6; ++i)
            row.setValue(QString::fromLatin1(kAmounts[i]), QVariant::fromValue(amounts[i]));
    }

    // The sum a statement gives for the key; 0 when there is nothing to add up.
    Money sum(const QString& sql, const QVariant& key)
    {
        // The statement is set before the Key parameter is bound, and the query is closed after
        // the read, so the next call starts fresh.
        qryAction->setSql(sql);
        qryAction->setParam(QStringLiteral("Key"), key);
        qryAction->open();
        // Reads the first column. When the Sum has nothing to add up, it gives Null, fromVariant
        // yields no value, and 0 is returned.
        const std::optional<Money> total = Money::fromVariant(qryAction->value(0));
        qryAction->close();
        return total.value_or(Money());
    }

    QDateTime m_now;
};

ReportPlugin plugin()
{
    // Shared by both callbacks: the dialog callback stores the user's choices, and the prepare
    // callback hands them to Prepare.
    auto categories = std::make_shared<Categories>();
    return {"TotalCostOfOwnership",
            [] { return createReportWindow<TfrmReport_TotalCostOfOwnership>(); },
            [categories](TfrmReport& window, const QString&) {
                static_cast<TfrmReport_TotalCostOfOwnership&>(window).Prepare(*categories);
            },
            [categories] {
                TdlgTotalCostOfOwnership dialog;
                dialog.exec();
                // Result 2 returns false and leaves the previous choices unchanged; any other
                // result stores the three boxes.
                if (dialog.Result() == 2)
                    return false;
                categories->machines = dialog.chkMachines->isChecked();
                categories->parts = dialog.chkParts->isChecked();
                categories->software = dialog.chkSoftware->isChecked();
                return true;
            },
            false};
}

} // namespace

TY3_REPORT_PLUGIN(TotalCostOfOwnership, plugin())
