#pragma once

// The inventory the list benchmarks run over: 50 organisations, 200 users and `machines` machines
// that refer to them, written in one transaction on an empty database with the full schema.
#include "api/Connection.h"
#include "api/DataSetSchemaSupport.h"
#include "api/Schema.h"
#include "api/TY3_Constants.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace bench {

inline void fillMachines(const QSqlDatabase& db, int machines)
{
    ty3::Transaction tx(db);
    QSqlQuery item(db);
    item.prepare(QStringLiteral("INSERT INTO Items (ItemType) VALUES (?) RETURNING ID"));
    auto newId = [&](const char* word) {
        item.addBindValue(QString::fromLatin1(word));
        item.exec();
        item.next();
        const int id = item.value(0).toInt();
        item.finish();
        return id;
    };
    QList<int> orgs;
    QList<int> users;
    QSqlQuery org(db);
    org.prepare(QStringLiteral(
        "INSERT INTO Organisations (ID, Description, SalesVendor) VALUES (?, ?, 1)"));
    for (int i = 0; i < 50; ++i) {
        const int id = newId("ORGANISATION");
        org.addBindValue(id);
        org.addBindValue(QStringLiteral("Organisation %1").arg(i));
        org.exec();
        orgs << id;
    }
    QSqlQuery person(db);
    person.prepare(
        QStringLiteral("INSERT INTO Contacts (ID, Description, \"User\") VALUES (?, ?, 1)"));
    for (int i = 0; i < 200; ++i) {
        const int id = newId("CONTACT");
        person.addBindValue(id);
        person.addBindValue(QStringLiteral("User %1").arg(i));
        person.exec();
        users << id;
    }
    QSqlQuery m(db);
    m.prepare(QStringLiteral(
        "INSERT INTO Machines (ID, Description, Type, Name, UserID, VendorID, LocationID, Make, "
        "Model, SerialNumber, DateAcquired, PurchasePrice, Notes) "
        "VALUES (?, ?, 'Desktop', ?, ?, ?, ?, 'Make', 'Model 7', ?, "
        "'2023-01-02T03:04:05.000', 1234.5, 'Some notes about this machine')"));
    for (int i = 0; i < machines; ++i) {
        const int id = newId("MACHINE");
        m.addBindValue(id);
        m.addBindValue(QStringLiteral("Machine %1").arg(i));
        m.addBindValue(QStringLiteral("PC-%1").arg(i));
        m.addBindValue(users[i % users.size()]);
        m.addBindValue(orgs[i % orgs.size()]);
        m.addBindValue(orgs[(i + 7) % orgs.size()]);
        m.addBindValue(QStringLiteral("SN%1").arg(i, 8, 10, QLatin1Char('0')));
        m.exec();
    }
    tx.commit();
}

/// Opens `file` as the main connection "adoMain", makes the full schema in it with the data sets'
/// column types installed, and fills it with the inventory above.
inline QSqlDatabase openInventory(const QString& file, int machines)
{
    QSqlDatabase db = ty3::openSqlite(QStringLiteral("adoMain"), file, false, false);
    ty3::schema::createDatabase(db);
    DBType = QStringLiteral("Access");
    ty3::installDataSetSupport();
    fillMachines(db, machines);
    return db;
}

} // namespace bench
