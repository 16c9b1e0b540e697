/*
 * Builds the SQL text and data-set fields that reports use: a union over the item tables, per-item
 * custom field and hyperlink queries bound to :ID, and column lists that leave out any Password
 * column. It also adds alarm type descriptions to an alarm data set as a calculated field.
 */
#include "reports/ReportQueries.h"

#include "api/Dialect.h"
#include "api/Schema.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSet.h"

#include <QStringList>

namespace ty3::reports {

QString inventorySql()
{
    static const char* const tables[] = {
        "Contacts",        "Journal",          "Machines",         "Media", "Miscellany",
        "NetworkInstalls", "Networks",         "Organisations",    "Parts", "Service",
        "Software",        "SoftwareInstalls", "SoftwarePackages", "Tasks"};
    QStringList lines;
    for (const char* table : tables) {
        const QString t = QString::fromLatin1(table);
        // The first table starts with SELECT and each later one with UNION SELECT. Every table is
        // joined to Items on ID to get ItemType. The parts are joined by newlines.
        lines.append(
            (lines.isEmpty() ? QStringLiteral("SELECT ") : QStringLiteral("UNION SELECT ")) + t +
            QStringLiteral(".ID, Description, Archive, Items.ItemType FROM ") + t +
            QStringLiteral(" INNER JOIN Items ON ") + t + QStringLiteral(".ID = Items.ID"));
    }
    return lines.join(QLatin1Char('\n'));
}

QString customFieldsSql()
{
    // :ID is a named parameter bound to the current item.
    return QStringLiteral("Select * From CustomFields\nWhere ItemID = :ID\nOrder By Description");
}

QString hyperlinksSql()
{
    return QStringLiteral("Select * From Hyperlinks\nWhere ItemID = :ID\nOrder By Description");
}

QString columnsWithoutPassword(const QString& view, const QSqlDatabase& db)
{
    const schema::View* v = schema::findView(view);
    // Throws when the schema has no such view, before any SQL is built.
    if (!v)
        throw Error(QStringLiteral("The view \"%1\" is not part of the database.").arg(view));
    const Dialect& dialect = Dialect::forDatabase(db);
    QStringList columns;
    for (const QString& c : v->columnNames()) {
        // The comparison ignores case, so "password" and "PASSWORD" are dropped too. The columns
        // that remain are quoted for the database's dialect.
        if (c.compare(QLatin1String("Password"), Qt::CaseInsensitive) != 0)
            columns.append(dialect.quoteIdentifier(c));
    }
    return columns.join(QStringLiteral(", "));
}

QString selectWithoutPassword(const QString& view, const QSqlDatabase& db)
{
    // Only the column names are quoted; the view name goes into the SQL as given.
    return QStringLiteral("Select ") + columnsWithoutPassword(view, db) + QStringLiteral(" From ") +
           view;
}

QString alarmTypeDescription(const QString& alarmType)
{
    static const struct {
        const char* type;
        const char* text;
    } kTypes[] = {
        {"Alarm_Overdue_Task", "Task overdue"},
        {"Alarm_Overdue_Service", "Servicing overdue"},
        {"Alarm_Overdue_Miscellany", "Miscellany overdue"},
        {"Alarm_UnderStock_Miscellany", "Below minimum stock level"},
        {"Alarm_NoWarranty_Machine", "Machine warranty expired"},
        {"Alarm_NoWarranty_Part", "Part warranty expired"},
        // "maintenence": the spelling these texts have always had; reports and searches match it.
        {"Alarm_ContractExpired", "Maintenence contract expired"},
    };
    // Matches exactly and with case; an unknown type gives an empty string.
    for (const auto& t : kTypes) {
        if (alarmType == QLatin1String(t.type))
            return QString::fromLatin1(t.text);
    }
    return {};
}

void addAlarmFields(DataSet& alarms, DataSet* inventory)
{
    alarms.addLookupField(QStringLiteral("Item"), QStringLiteral("ItemID"), inventory);
    alarms.addCalculatedField(QStringLiteral("TypeDescription"), FieldType::Text);
    // The hook sets TypeDescription from the current row's AlarmType each time calculated fields
    // are computed.
    alarms.hooks().onCalcFields = [](DataSet& ds) {
        ds.setValue(QStringLiteral("TypeDescription"),
                    alarmTypeDescription(ds.value(QStringLiteral("AlarmType")).toString()));
    };
}

} // namespace ty3::reports
