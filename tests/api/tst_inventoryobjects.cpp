/*
 * Tests the inventory record classes and their three-state Value fields, which tell unassigned,
 * null and a present value apart. Most tests run once per database engine on a fresh database,
 * since making a record reads the generic fields and links defined for its type from that
 * database. The tests cover field defaults, the factory that makes a record from its type word, a
 * cache that lets records share one reading of the generic lists while it lives, and the list
 * setters. cleanup closes the main connection and clears the connection globals, so each row opens
 * its own engine's database anew.
 */
#include "RecordFixtures.h"

#include "api/TY3_API_InventoryObjects.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QTest>

using namespace fixtures;

class TestInventoryObjects : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Closing the connection and clearing its globals keeps the next row from reaching the
        // previous engine's database.
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    // The three states are told apart, also where Qt's own variant would blur them.
    void valueStates()
    {
        const ty3::Value<QString> unassigned;
        const ty3::Value<QString> null(ty3::kNull);
        const ty3::Value<QString> empty(QStringLiteral(""));
        // QString() is Qt's null string, yet wrapped here it is a present value, equal to the
        // empty one below.
        const ty3::Value<QString> nullText{QString()};
        QVERIFY(unassigned.isUnassigned() && !unassigned.isNull() && !unassigned.hasValue());
        QVERIFY(null.isNull() && !null.hasValue());
        QVERIFY(empty.hasValue() && empty.value().isEmpty());
        QVERIFY(!(unassigned == null));
        QVERIFY(!(null == empty));
        QVERIFY(!(unassigned == empty));
        QCOMPARE(empty, nullText); // an empty text is a value, however Qt holds it
        ty3::Value<int> n(5);
        // setNull turns a present value into null, so valueOr then falls back to the given 7.
        n.setNull();
        QCOMPARE(n, ty3::Value<int>(ty3::kNull));
        QCOMPARE(n.valueOr(7), 7);
        // QCOMPARE treats null and empty QStrings as equal, so this shows only that a null gives
        // no text.
        QCOMPARE(ty3::textOf(null), QString());
    }

    void defaults_data() { ty3test::addEngineRows(); }
    // Needs a fresh database because constructing a record reads its type's generic lists.
    void defaults()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));

        TMachine m;
        QVERIFY(m.FMake.isUnassigned());
        QVERIFY(m.FSerialNumber.isUnassigned());
        // Fields that refer to other records, and prices and dates, start null, while the record's
        // own text fields start unassigned.
        QVERIFY(m.FUserID.isNull());
        QVERIFY(m.FPurchasePrice.isNull());
        QVERIFY(m.FWarrantyExpires.isNull());
        QVERIFY(m.FDescription.isUnassigned());
        QVERIFY(m.FId.isUnassigned());
        QVERIFY(!m.FSystem && !m.FTemplate);
        QVERIFY(m.FParts.isEmpty() && m.FPeripherals.isEmpty() && m.FInstalledSoftware.isEmpty() &&
                m.FNetworkInstallations.isEmpty());
        QVERIFY(m.FNotes.isEmpty());

        TMedium medium;
        // A medium starts with one licence rather than none.
        QCOMPARE(medium.FLicenses, ty3::Value<int>(1));
        QVERIFY(medium.FBarcodeNumber.isUnassigned());
        QVERIFY(medium.FSoftwareID.isNull());

        TServiceLog log;
        // Cost and hours of a service log start as zero values, not null; the actual cost alone
        // starts null.
        QCOMPARE(log.FEstimatedCost, ty3::Value<ty3::Money>(ty3::Money()));
        QCOMPARE(log.FLabourHours, ty3::Value<double>(0.0));
        QVERIFY(!log.FClosed);
        QVERIFY(log.FActualCost.isNull());

        TMiscellany misc;
        // Stock counts start at zero so a new item has a defined total and minimum.
        QCOMPARE(misc.FTotal, ty3::Value<int>(0));
        QCOMPARE(misc.FMinimum, ty3::Value<int>(0));
        QVERIFY(misc.FLocationID.isNull());

        TContact contact;
        QVERIFY(!contact.FManager && !contact.FTechnician && !contact.FUser);
        QVERIFY(contact.FFirstName.isUnassigned());
        QVERIFY(contact.FOrganisationId.isNull());

        TOrganisation org;
        QVERIFY(!org.FSalesVendor && !org.FServiceVendor);
        QVERIFY(org.FPostalAddress.isEmpty() && org.FPhysicalAddress.isEmpty());
        QVERIFY(org.FPhone.isUnassigned());

        TTask task;
        QVERIFY(!task.FClosed);
        QVERIFY(task.FPriority.isUnassigned());
        QVERIFY(task.FEstimatedCost.isNull());
    }

    // The virtual constructor: an object of the right class for every word, with the generic
    // fields and links of its own type only, carrying no ID, item or value yet.
    void constructorsLoadGenericFields_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("word");
        // Builds one row for each engine and each type word, named like sqlite/MACHINE.
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const char* word : {"CONTACT", "JOURNAL", "MACHINE", "MEDIUM", "MISCELLANY",
                                     "NETWORK", "NETWORK_INSTALL", "ORGANISATION", "PART",
                                     "SERVICE", "SOFTWARE_INSTALL", "SOFTWARE", "TASK"}) {
                ty3test::newEngineRow(S(engine), qPrintable(S(engine) + u'/' + S(word))) << S(word);
            }
        }
    }
    void constructorsLoadGenericFields()
    {
        QFETCH(QString, engine);
        QFETCH(QString, word);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // A second type gets a field and link of its own, so counts of one prove the object took
        // only its own type's lists; PART uses MACHINE, since it cannot be its own other type.
        const QString other = word == u"PART" ? S("MACHINE") : S("PART");
        for (const QString& w : {word, other}) {
            ty3::sql::exec(db, S("INSERT INTO GenericFields (ItemType, Description) VALUES (?, ?)"),
                           {w, QStringLiteral("Asset Tag of ") + w});
            ty3::sql::exec(db, S("INSERT INTO GenericLinks (ItemType, Description) VALUES (?, ?)"),
                           {w, QStringLiteral("Manual of ") + w});
        }

        // Create returns an owning pointer, null when the word names no type.
        std::unique_ptr<TInventoryItem> item = TInventoryItem::Create(word);
        QVERIFY(item);
        QCOMPARE(item->ItemType(), word);
        QCOMPARE(item->FCustomFields.Count(), 1);
        const TCustomField* f = item->FCustomFields.Items(0);
        QCOMPARE(f->FDescription, ty3::Value<QString>(QStringLiteral("Asset Tag of ") + word));
        // The copies carry only the description; ID, owning item and value stay unassigned until
        // the object is saved or filled.
        QVERIFY(!f->FId.hasValue() && !f->FItemId.hasValue() && !f->FValue.hasValue());
        QCOMPARE(item->FHyperlinks.Count(), 1);
        const THyperlink* l = item->FHyperlinks.Items(0);
        QCOMPARE(l->FDescription, ty3::Value<QString>(QStringLiteral("Manual of ") + word));
        QVERIFY(!l->FId.hasValue() && !l->FItemId.hasValue() && !l->FHyperlink.hasValue());
    }

    // While a cache of the generic lists lives, objects take the lists read when it first
    // needed them; once it ends, each object reads them again.
    void genericListsCacheReadsOnce_data() { ty3test::addEngineRows(); }
    void genericListsCacheReadsOnce()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const QString addField =
            S("INSERT INTO GenericFields (ItemType, Description) VALUES (?, ?)");
        ty3::sql::exec(db, addField, {S("MACHINE"), S("Asset Tag")});
        ty3::sql::exec(db, S("INSERT INTO GenericLinks (ItemType, Description) VALUES (?, ?)"),
                       {S("MACHINE"), S("Manual")});
        {
            // While this cache lives, every TMachine made takes the lists as first read, so the
            // field inserted next is not seen by the second machine.
            const TGenericListsCache cache;
            TMachine first;
            ty3::sql::exec(db, addField, {S("MACHINE"), S("Room")});
            TMachine second;
            for (const TMachine* m : {&first, &second}) {
                QCOMPARE(m->FCustomFields.Count(), 1);
                QCOMPARE(m->FCustomFields.Items(0)->FDescription,
                         ty3::Value<QString>(S("Asset Tag")));
                QVERIFY(!m->FCustomFields.Items(0)->FValue.hasValue());
                QCOMPARE(m->FHyperlinks.Count(), 1);
                QCOMPARE(m->FHyperlinks.Items(0)->FDescription, ty3::Value<QString>(S("Manual")));
            }
            // Each object owns copies: changing one leaves the next as read.
            second.FCustomFields.Items(0)->FDescription = S("changed");
            TMachine third;
            QCOMPARE(third.FCustomFields.Items(0)->FDescription,
                     ty3::Value<QString>(S("Asset Tag")));
        }
        TMachine after;
        // With the cache gone, the new object reads again and finds both fields.
        QCOMPARE(after.FCustomFields.Count(), 2);
    }

    void createOfPackageAndUnknownWord_data() { ty3test::addEngineRows(); }
    void createOfPackageAndUnknownWord()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        ty3::sql::exec(db, S("INSERT INTO GenericFields (ItemType, Description) VALUES "
                             "('SOFTWARE_PACKAGE', 'x')"));
        // This word makes a plain item with no type word, so the field inserted for it above is
        // never read.
        std::unique_ptr<TInventoryItem> package = TInventoryItem::Create(S("SOFTWARE_PACKAGE"));
        QVERIFY(package);
        QVERIFY(package->ItemType().isEmpty());
        QVERIFY(package->FCustomFields.isEmpty()); // a plain item reads nothing
        // Type words are matched exactly; the lower-case form gives no object.
        QVERIFY(!TInventoryItem::Create(S("machine")));
        QVERIFY(!TInventoryItem::Create(S("GADGET")));
    }

    // Handing a list its own object keeps it; a new list replaces the old one.
    void settersKeepTheirOwnList_data() { ty3test::addEngineRows(); }
    void settersKeepTheirOwnList()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));

        TMachine m;
        m.FParts.AddItem(std::make_unique<TPart>());
        m.FParts.AddItem(std::make_unique<TPart>());
        const TPart* first = m.FParts.GetPart(0);
        // Handing SetParts its own moved-from list must keep the same items, shown by the first
        // part's address staying the same.
        m.SetParts(std::move(m.FParts));
        QCOMPARE(m.FParts.Count(), 2);
        QCOMPARE(m.FParts.GetPart(0), first);

        m.FCustomFields.AddItem(std::make_unique<TCustomField>());
        m.SetCustomFields(std::move(m.FCustomFields));
        QCOMPARE(m.FCustomFields.Count(), 1);

        TParts other;
        other.AddItem(std::make_unique<TPart>());
        // A different list replaces the old one, so the count drops from two to one.
        m.SetParts(std::move(other));
        QCOMPARE(m.FParts.Count(), 1);

        // The setters over all elements reach every element.
        TMachines peripherals;
        for (int i = 0; i < 3; ++i)
            peripherals.AddItem(std::make_unique<TMachine>());
        // Each collection setter writes every element, checked across all three machines below.
        peripherals.SetAttachmentIDs(42);
        peripherals.SetTemplates(true);
        for (const auto& p : peripherals) {
            QCOMPARE(p->FAttachmentID, ty3::Value<int>(42));
            QVERIFY(p->FTemplate);
        }
    }
};

TY3_TEST_MAIN(TestInventoryObjects)
#include "tst_inventoryobjects.moc"
