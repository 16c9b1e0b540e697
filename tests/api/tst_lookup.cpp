/*
 * Tests the lookup module TdmLookup against a fresh database for each engine row. Records are
 * inserted directly through SQL, then a TdmRefresh bus and the module are created in that order.
 * The tests check four things: what each list holds, which lists stay closed until their first
 * user, which bus speakers the lists register with, and how a failing query is reported. cleanup()
 * destroys the module before the bus and then closes the connection. Because of that order, the
 * module's destruction can still remove its registrations from a live bus, and the next data row
 * starts with no connection globals left over.
 */
#include "api/Connection.h"
#include "api/Data_Lookup.h"
#include "api/Schema.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QTest>

#include <memory>

using ty3::DataSet;
namespace sql = ty3::sql;

namespace {

// Takes a new ID registered under `word` and inserts one row into `table` holding ID, Description
// and each `extra` column. Extra column names are quoted through the dialect, and every value is
// bound with one "?" per column. For example, one extra entry gives the columns
// ID,Description,"ServiceVendor" with the marks ?,?,?. The ID is returned so that later rows can
// refer to it, as the contacts refer to their organisation.
int newRecord(const QString& table, const QString& word, const QString& description,
              const QVariantMap& extra = {})
{
    const int id = TY3_API_Data_NewID(word);
    QStringList cols{QStringLiteral("ID"), QStringLiteral("Description")};
    QVariantList binds{id, description};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        cols.append(TY3_Dialect().quoteIdentifier(it.key()));
        binds.append(it.value());
    }
    QStringList marks;
    for (qsizetype i = 0; i < cols.size(); ++i)
        marks.append(QStringLiteral("?"));
    sql::exec(ty3::mainConnection(),
              QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
              binds);
    return id;
}

// Reads `field` from every row in the data set's current order and returns the values as text, so
// a whole list can be compared in one step. The field index is looked up again on each row.
QStringList column(DataSet* ds, const QString& field)
{
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->valueAt(r, ds->fieldIndex(field)).toString();
    return out;
}

} // namespace

class TestLookup : public QObject {
    Q_OBJECT

private:
    // Created before m_lookup in every test, because the module registers its lists with this bus
    // while it is being created.
    std::unique_ptr<TdmRefresh> m_bus;
    std::unique_ptr<TdmLookup> m_lookup;

private slots:
    // Order matters. The module goes first, while the bus it registered with still exists. Then
    // the bus goes, then the "adoMain" connection and the connection globals.
    void cleanup()
    {
        m_lookup.reset();
        m_bus.reset();
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    // The role lists, the servicors' union and the union of every record table.
    void lists_data() { ty3test::addEngineRows(); }
    void lists()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        // Each engine row gets its own empty database, so the counts below start from zero.
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        // Fixit is the only service vendor. Tess is a technician and a user who belongs to Fixit,
        // and Mo is only a manager. Gone is an archived technician, so it must stay out of every
        // role list.
        const int vendor =
            newRecord(QStringLiteral("Organisations"), QStringLiteral("ORGANISATION"),
                      QStringLiteral("Fixit"), {{QStringLiteral("ServiceVendor"), true}});
        newRecord(QStringLiteral("Contacts"), QStringLiteral("CONTACT"), QStringLiteral("Tess"),
                  {{QStringLiteral("Technician"), true},
                   {QStringLiteral("User"), true},
                   {QStringLiteral("OrganisationID"), vendor}});
        newRecord(QStringLiteral("Contacts"), QStringLiteral("CONTACT"), QStringLiteral("Mo"),
                  {{QStringLiteral("Manager"), true}});
        newRecord(QStringLiteral("Contacts"), QStringLiteral("CONTACT"), QStringLiteral("Gone"),
                  {{QStringLiteral("Technician"), true}, {QStringLiteral("Archive"), true}});

        // One record of every record table, an archived one and a template among them.
        QStringList expected;
        int n = 0;
        // Adds one record to every table that has an item type, skipping the two role tables
        // already filled. The second record added is archived and the third is a template, so the
        // list of every record must include both kinds.
        for (const ty3::schema::Table& t : ty3::schema::tables()) {
            if (t.itemType.isEmpty() || t.name == QLatin1String("Contacts") ||
                t.name == QLatin1String("Organisations"))
                continue;
            QVariantMap extra;
            if (n == 1)
                extra.insert(QStringLiteral("Archive"), true);
            if (n == 2)
                extra.insert(QStringLiteral("Template"), true);
            newRecord(t.name, t.itemType, QStringLiteral("rec %1").arg(t.name), extra);
            expected << t.itemType;
            ++n;
        }
        // The count is fixed by the schema, so adding a record table to the schema changes it.
        QCOMPARE(n, 12); // with Contacts and Organisations: fourteen
        // A row without its Items row is left out.
        sql::exec(
            ty3::mainConnection(),
            QStringLiteral("INSERT INTO Networks (ID, Description) VALUES (999999, 'orphan')"));

        m_bus = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        QVERIFY(dmLookup == m_lookup.get());
        m_lookup->dbLookupCreate();
        TdmLookup& l = *m_lookup;

        // The lists no window shows at start are read by their first user.
        for (DataSet* ds : {l.qryIndividuals, l.qryManagers, l.qryServiceVendors, l.qryServicors}) {
            QVERIFY2(!ds->isOpen(), qPrintable(ds->objectName()));
            QVERIFY(ds->openForUse());
        }
        // Gone is a technician too but is archived, so Tess is the only technician left.
        QCOMPARE(column(l.qryTechnicians, QStringLiteral("Description")), QStringList{"Tess"});
        QCOMPARE(column(l.qryUsers, QStringLiteral("Description")), QStringList{"Tess"});
        QCOMPARE(column(l.qryManagers, QStringLiteral("Description")), QStringList{"Mo"});
        // Mo and Tess appear in that order, and Gone is absent even though it is a contact.
        QCOMPARE(column(l.qryIndividuals, QStringLiteral("Description")),
                 QStringList({"Mo", "Tess"}));
        // The servicors union holds service-vendor organisations and technician contacts. Its Type
        // column carries each row's item word: the organisation Fixit comes first in row 0, and
        // Tess follows.
        QCOMPARE(column(l.qryServicors, QStringLiteral("Description")),
                 QStringList({"Fixit", "Tess"}));
        QCOMPARE(column(l.qryServicors, QStringLiteral("Type")),
                 QStringList({"ORGANISATION", "CONTACT"}));
        // Row 0 is the organisation itself, so its OrganisationID is Null.
        QVERIFY(l.qryServicors->valueAt(0, l.qryServicors->fieldIndex("OrganisationID")).isNull());
        QCOMPARE(column(l.qryServiceVendors, QStringLiteral("Description")), QStringList{"Fixit"});
        // No organisation was flagged as a sales vendor, so that list has no rows.
        QVERIFY(l.qrySalesVendors->isEmpty());
        // The type lists hold only the rows the fresh database already contains, because this test
        // adds no types.
        QCOMPARE(l.qryMachineTypes->recordCount(), 9);
        QCOMPARE(l.qryPartTypes->recordCount(), 8);
        // The source that lookup controls bind to must point at the list of every record.
        QCOMPARE(l.srcItems->dataSet(), l.qryItems);

        // The list of every record is read on first use.
        QVERIFY(!l.qryItems->isOpen());
        QVERIFY(l.qryItems->openForUse());
        QStringList types = column(l.qryItems, QStringLiteral("ItemType"));
        // The role tables add four records: Tess, Mo and the archived Gone as contacts, and Fixit
        // as an organisation. Both lists are sorted so the check does not depend on the order of
        // the union.
        expected << QStringLiteral("CONTACT") << QStringLiteral("CONTACT")
                 << QStringLiteral("CONTACT") << QStringLiteral("ORGANISATION");
        types.sort();
        expected.sort();
        QCOMPARE(types, expected);
        // The orphan Networks row has no Items row, so it must not be listed.
        QVERIFY(!column(l.qryItems, QStringLiteral("Description")).contains("orphan"));
        // Archive must come back typed as a flag on every engine, not as a number.
        QCOMPARE(l.qryItems->field(l.qryItems->fieldIndex("Archive")).type,
                 ty3::FieldType::Boolean);
        QVERIFY(l.qryItems->isReadOnly());
    }

    // Registrations. The list of every record is not read at start, nor when a record changes
    // while nobody uses it; a lookup field reads it, and after a change of a record it shows the
    // new description (the list is dropped and read again by its next user). The module's
    // destruction removes every registration.
    void registrationsAndChanges_data() { ty3test::addEngineRows(); }
    void registrationsAndChanges()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        const int machine =
            newRecord(QStringLiteral("Machines"), QStringLiteral("MACHINE"), QStringLiteral("PC"));
        newRecord(QStringLiteral("Journal"), QStringLiteral("JOURNAL"), QStringLiteral("Moved"),
                  {{QStringLiteral("ItemID"), machine}});
        m_bus = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        TdmRefresh& r = *m_bus;
        // Each count is the number of the module's data sets listening to that speaker. qryItems
        // must be the first listener of each of the ten speakers checked below, and the last five
        // speakers get no listener from the module.
        QCOMPARE(r.FrsOrganisations.Count(), 5); // four lists and qryItems
        QCOMPARE(r.FrsIndividuals.Count(), 6);
        QCOMPARE(r.FrsSoftware.Count(), 2);
        QCOMPARE(r.FrsNetworks.Count(), 2);
        for (TRefreshSpeaker* s : {&r.FrsNetworkInstalls, &r.FrsMachines, &r.FrsParts, &r.FrsTasks,
                                   &r.FrsService, &r.FrsSoftwareInstalls, &r.FrsSoftwareMedia,
                                   &r.FrsSoftwarePackages, &r.FrsMiscellany, &r.FrsJournals})
            QCOMPARE(s->ListenerIndex(m_lookup->qryItems), 0);
        QCOMPARE(r.FrsAlarms.Count() + r.FrsCustom.Count() + r.FrsLinks.Count() +
                     r.FrsMiscUses.Count() + r.FrsAliases.Count(),
                 0);
        DataSet* items = m_lookup->qryItems;
        QVERIFY(!items->isOpen());

        // A machine saved through an edited list, as the programs save one.
        DataSet machines(QStringLiteral("qryMachines"), nullptr);
        machines.setSql(QStringLiteral("Select * From Machines"));
        machines.open();
        r.FrsMachines.AddListener(&machines);
        machines.setValue(QStringLiteral("Description"), QStringLiteral("PC 1"));
        machines.post();
        QVERIFY(!items->isOpen());

        // A list showing the record's name reads the list of every record when it shows one.
        DataSet journal(QStringLiteral("qryJournal"), nullptr);
        journal.setSql(QStringLiteral("Select * From Journal"));
        // The lookup field resolves ItemID through qryItems. Its type is Text even though qryItems
        // has not been read yet.
        journal.addLookupField(QStringLiteral("Item"), QStringLiteral("ItemID"), items);
        journal.open();
        QCOMPARE(journal.field(journal.fieldIndex(QStringLiteral("Item"))).type,
                 ty3::FieldType::Text);
        QVERIFY(!items->isOpen());
        // Reading the lookup value is the first use of qryItems, and that use opens it.
        QCOMPARE(journal.value(QStringLiteral("Item")), QVariant(QStringLiteral("PC 1")));
        QVERIFY(items->isOpen());

        // Renamed and saved: the name shown follows.
        machines.setValue(QStringLiteral("Description"), QStringLiteral("PC 2"));
        // The post drops the open qryItems. The next lookup then reads it again and shows the new
        // description.
        machines.post();
        QVERIFY(!items->isOpen());
        QCOMPARE(journal.value(QStringLiteral("Item")), QVariant(QStringLiteral("PC 2")));

        // Archived elsewhere: the list read again after the refresh holds the archive flag.
        sql::exec(ty3::mainConnection(),
                  QStringLiteral("UPDATE Machines SET Archive=%1 WHERE ID=?").arg(SQL_TRUE()),
                  {machine});
        r.FrsMachines.Refresh();
        QVERIFY(items->openForUse());
        QVERIFY(items->locate(QStringLiteral("ID"), machine));
        QCOMPARE(items->value(QStringLiteral("Archive")), QVariant(true));

        // The test removes its own listener first, so the counts below reflect only what the
        // module's destruction removed.
        r.FrsMachines.RemoveListener(&machines);
        m_lookup.reset();
        // Destroying the module clears the global pointer it set when it was created.
        QVERIFY(dmLookup == nullptr);
        QCOMPARE(r.FrsOrganisations.Count() + r.FrsIndividuals.Count() + r.FrsMachines.Count(), 0);
    }

    // The individuals, managers, service vendors and servicors: not read at start, nor by a
    // refresh while nobody has read them; read by their first user (openForUse(), a lookup
    // field, a lookup box) and from then on refreshed like any list, never dropped. A lookup
    // field over one of them has the type of the list's own column, read or not.
    void listsKeptAfterFirstUse_data()
    {
        // Each row combines one of two engines, one of four lists and one of two ways of first
        // reading the list: 16 rows, tagged as "engine list reader".
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("reader");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            for (const char* list :
                 {"qryIndividuals", "qryManagers", "qryServiceVendors", "qryServicors"}) {
                for (const char* reader : {"openForUse", "lookup field"}) {
                    const QByteArray tag =
                        QStringLiteral("%1 %2 %3")
                            .arg(engine, QLatin1String(list), QLatin1String(reader))
                            .toUtf8();
                    ty3test::newEngineRow(engine, tag.constData())
                        << QString::fromLatin1(list) << QString::fromLatin1(reader);
                }
            }
        }
    }
    void listsKeptAfterFirstUse()
    {
        QFETCH(QString, engine);
        QFETCH(QString, list);
        QFETCH(QString, reader);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        const QVariantMap contact{{QStringLiteral("Manager"), true},
                                  {QStringLiteral("Technician"), true}};
        const QVariantMap vendor{{QStringLiteral("ServiceVendor"), true}};
        // The service vendors list is fed by an organisation flagged ServiceVendor. The other
        // three lists are fed by a contact flagged as both manager and technician.
        const bool organisation = list == QLatin1String("qryServiceVendors");
        const QString table =
            organisation ? QStringLiteral("Organisations") : QStringLiteral("Contacts");
        const QString word =
            organisation ? QStringLiteral("ORGANISATION") : QStringLiteral("CONTACT");
        const QVariantMap flags = organisation ? vendor : contact;
        const int first = newRecord(table, word, QStringLiteral("Ada"), flags);
        // A task assigned to Ada gives the lookup field a row to resolve.
        const int taskID =
            newRecord(QStringLiteral("Tasks"), QStringLiteral("TASK"), QStringLiteral("Call"),
                      {{QStringLiteral("AssignedToID"), first}});
        m_bus = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        auto* ds = m_lookup->findChild<DataSet*>(list);
        QVERIFY(ds);
        // The speaker the chosen list listens to. Organisations feed only the vendor list here.
        TRefreshSpeaker& speaker = organisation ? m_bus->FrsOrganisations : m_bus->FrsIndividuals;
        QVERIFY(speaker.ListenerIndex(ds) >= 0);
        // A refresh that arrives before anyone has read the list must not read it.
        speaker.Refresh();
        QVERIFY(!ds->isOpen());

        DataSet tasks(QStringLiteral("qryTasks"), nullptr);
        tasks.setSql(QStringLiteral("Select * From Tasks"));
        // The field is added while the list is still closed. Its type is compared later with the
        // type of the list's own column.
        tasks.addLookupField(QStringLiteral("AssignedTo"), QStringLiteral("AssignedToID"), ds);
        tasks.open();
        QCOMPARE(tasks.recordCount(), 1);
        QCOMPARE(tasks.value(QStringLiteral("ID")).toInt(), taskID);
        // Either an explicit openForUse or the first lookup value must open the list.
        if (reader == QLatin1String("openForUse")) {
            QVERIFY(ds->openForUse());
        } else {
            QVERIFY(!ds->isOpen());
            QCOMPARE(tasks.value(QStringLiteral("AssignedTo")), QVariant(QStringLiteral("Ada")));
        }
        QVERIFY(ds->isOpen());
        QCOMPARE(column(ds, QStringLiteral("Description")), QStringList{"Ada"});
        QCOMPARE(tasks.field(tasks.fieldIndex(QStringLiteral("AssignedTo"))).type,
                 ds->field(ds->fieldIndex(QStringLiteral("Description"))).type);

        // Read once, a change is read again at once and the list stays open.
        const int second = newRecord(table, word, QStringLiteral("Bo"), flags);
        // Once read, the list is refreshed in place rather than dropped, so it stays open and
        // already holds Bo.
        speaker.Refresh();
        QVERIFY(ds->isOpen());
        QCOMPARE(column(ds, QStringLiteral("Description")), QStringList({"Ada", "Bo"}));
        QVERIFY(ds->locate(QStringLiteral("ID"), second));
        QCOMPARE(tasks.value(QStringLiteral("AssignedTo")), QVariant(QStringLiteral("Ada")));
    }

    // A type without a description is not posted and stays in edit; with one it is.
    void typeWithoutDescription_data() { ty3test::addEngineRows(); }
    void typeWithoutDescription()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        m_bus = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        // Each type list gets a new row with only an image index. The post is refused with
        // UserCancelled, and so is a post with an empty description. The row stays in Insert and
        // the table keeps its row count. Once a description is set, the post succeeds and a
        // requery shows one more row.
        for (DataSet* types : {m_lookup->qryMachineTypes, m_lookup->qryPartTypes}) {
            const int before = types->recordCount();
            types->append();
            types->setValue(QStringLiteral("ImageIndex"), 3);
            QVERIFY_THROWS_EXCEPTION(ty3::UserCancelled, types->post());
            types->setValue(QStringLiteral("Description"), QString());
            QVERIFY_THROWS_EXCEPTION(ty3::UserCancelled, types->post());
            QCOMPARE(types->state(), DataSet::State::Insert);
            QCOMPARE(sql::scalar(ty3::mainConnection(),
                                 QStringLiteral("SELECT COUNT(*) FROM ") + types->updateTable())
                         .toInt(),
                     before);
            types->setValue(QStringLiteral("Description"), QStringLiteral("Drone"));
            types->post();
            types->requery();
            QCOMPARE(types->recordCount(), before + 1);
        }
    }

    // A query that fails to open: the others open and register, the failure is thrown after.
    void failingQuery()
    {
        // Runs on SQLite only. Dropping PartTypes makes that one query fail, while every other
        // query in dbLookupCreate still has its table.
        ty3test::freshDatabase(ty3::Engine::Sqlite);
        sql::exec(ty3::mainConnection(), QStringLiteral("DROP TABLE PartTypes"));
        m_bus = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        // The error is thrown only after the other lists have opened and registered. The open
        // machine types and the registered qryItems show that one failure did not stop the rest.
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, m_lookup->dbLookupCreate());
        QVERIFY(!m_lookup->qryPartTypes->isOpen());
        QVERIFY(m_lookup->qryMachineTypes->isOpen());
        QCOMPARE(m_bus->FrsMachines.ListenerIndex(m_lookup->qryItems), 0);
    }
};

TY3_TEST_MAIN(TestLookup)
#include "tst_lookup.moc"
