// The explorer data module on both engines: the trees its flat lists give (key, parent, text,
// picture and type columns), the start-up activity list, and the refresh registrations.

#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "platform/data/DataSet.h"
#include "platform/widgets/TreeModel.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "tessaly/Data_Explorer.h"

#include <memory>

using fixtures::S;
using ty3::DataSet;

namespace {

class DataSetRows final : public ty3::TreeRows {
public:
    explicit DataSetRows(const DataSet& ds) : m_ds(ds) {}
    int rowCount() const override { return m_ds.recordCount(); }
    QVariant value(int row, const QString& field) const override
    {
        return m_ds.valueAt(row, m_ds.fieldIndex(field));
    }

private:
    const DataSet& m_ds;
};

/// One node of a built tree: its parent's key (Null at the top), text, picture and type word.
struct Node {
    QVariant parent;
    QString text;
    QVariant image;
    QString type;
};

/// The tree an explorer window would build, by key.
QHash<int, Node> tree(const DataSet& ds, const QString& key, const QString& parent)
{
    ty3::TreeModel model;
    model.setKeyField(key);
    model.setParentField(parent);
    model.setDisplayField(S("Description"));
    model.setImageField(S("ImageIndex"));
    model.build(DataSetRows(ds));
    QHash<int, Node> out;
    for (int row = 0; row < ds.recordCount(); ++row) {
        const int k = ds.valueAt(row, ds.fieldIndex(key)).toInt();
        const QModelIndex index = model.indexOfKey(k);
        if (!index.isValid())
            continue;
        const QModelIndex up = index.parent();
        out.insert(k, {up.isValid() ? model.keyOf(up) : QVariant(),
                       index.data(Qt::DisplayRole).toString(),
                       ds.valueAt(row, ds.fieldIndex(S("ImageIndex"))),
                       ds.valueAt(row, ds.fieldIndex(S("Type"))).toString()});
    }
    return out;
}

/// Every row of a data set as text, column by column, in its order.
QStringList rowsOf(const DataSet& ds)
{
    QStringList out;
    for (int row = 0; row < ds.recordCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < ds.fieldCount(); ++c) {
            const QVariant v = ds.valueAt(row, c);
            cells << (v.isNull() ? S("<Null>") : v.toString());
        }
        out << cells.join(u'|');
    }
    return out;
}

} // namespace

class TestDataExplorer : public QObject {
    Q_OBJECT

    QSqlDatabase m_db;
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmExplorer> m_explorer;

    int record(const char* word, const char* table, const char* description, bool archived = false,
               bool isTemplate = false)
    {
        return fixtures::makeRecord(m_db, S(word), S(table), S(description), isTemplate, archived);
    }
    void set(const char* table, int id, const QStringList& columns, const QVariantList& values)
    {
        fixtures::setColumns(m_db, S(table), id, columns, values);
    }
    /// A machine or part type with its picture.
    void addType(const char* table, const QString& description, const QVariant& image)
    {
        ty3::sql::exec(m_db,
                       S("INSERT INTO %1 (Description, ImageIndex) VALUES (?, ?)").arg(S(table)),
                       {description, image});
    }
    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        m_refresh = std::make_unique<TdmRefresh>();
    }
    void create()
    {
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
    }

private slots:
    void cleanup()
    {
        m_explorer.reset();
        m_refresh.reset();
        m_db = QSqlDatabase();
    }

    void networkAndMachineTrees_data() { ty3test::addEngineRows(); }
    void networkAndMachineTrees()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int lan = record("NETWORK", "Networks", "LAN");
        record("NETWORK", "Networks", "Gone", true);
        const int host = record("MACHINE", "Machines", "Host");
        set("Machines", host, {S("Type")}, {S("Server")});
        const int printer = record("MACHINE", "Machines", "Printer");
        set("Machines", printer, {S("AttachmentID"), S("Type")}, {host, S("No such type")});
        record("MACHINE", "Machines", "Template", false, true);
        const int card = record("PART", "Parts", "Card");
        set("Parts", card, {S("AttachmentID"), S("Type")}, {host, S("Expansion Card")});
        record("PART", "Parts", "Loose part");
        const int onLan = record("NETWORK_INSTALL", "NetworkInstalls", "x");
        set("NetworkInstalls", onLan, {S("MachineID"), S("NetworkID")}, {host, lan});
        // An installation whose machine row is missing.
        const int orphan = record("NETWORK_INSTALL", "NetworkInstalls", "y");
        set("NetworkInstalls", orphan, {S("MachineID"), S("NetworkID")}, {999999, lan});
        create();

        const QHash<int, Node> net =
            tree(*m_explorer->qryNetworkExplorer, S("KeyID"), S("AttachmentID"));
        QCOMPARE(net.size(), 3);
        QVERIFY(net[lan].parent.isNull());
        QCOMPARE(net[lan].type, S("NETWORK"));
        QCOMPARE(net[lan].image.toInt(), 0);
        QCOMPARE(net[onLan].parent.toInt(), lan);
        QCOMPARE(net[onLan].text, S("Host"));
        QCOMPARE(net[onLan].type, S("NETWORK_INSTALL"));
        QCOMPARE(net[onLan].image.toInt(), 1);
        QCOMPARE(net[orphan].parent.toInt(), lan);
        QCOMPARE(net[orphan].text, QString());
        QVERIFY(m_explorer->qryNetworkExplorer->locate(S("KeyID"), onLan));
        QCOMPARE(m_explorer->qryNetworkExplorer->value(S("ID")).toInt(), host);

        const QHash<int, Node> mac =
            tree(*m_explorer->qryMachineExplorer, S("ID"), S("AttachmentID"));
        QCOMPARE(mac.size(), 3);
        QVERIFY(mac[host].parent.isNull());
        QCOMPARE(mac[host].type, S("MACHINE"));
        QCOMPARE(mac[host].image.toInt(), 4);
        QCOMPARE(mac[printer].parent.toInt(), host);
        QVERIFY(mac[printer].image.isNull());
        QCOMPARE(mac[card].parent.toInt(), host);
        QCOMPARE(mac[card].type, S("PART"));
        QCOMPARE(mac[card].image.toInt(), 10);

        // A post in Parts reaches the machine tree through the bus.
        const int added = record("PART", "Parts", "Memory");
        set("Parts", added, {S("AttachmentID")}, {printer});
        dmRefresh->Parts()->Refresh();
        QCOMPARE(
            tree(*m_explorer->qryMachineExplorer, S("ID"), S("AttachmentID"))[added].parent.toInt(),
            printer);
    }

    // The machine tree built from the main list of machines gives the statement's own rows in
    // its order: descriptions that differ only in case, that share their first bytes, that are
    // Null or not ASCII; a type with two pictures or none; fitted, archived and template rows.
    void machineTreeFromTheList_data() { ty3test::addEngineRows(); }
    void machineTreeFromTheList()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        addType("MachineTypes", S("server"), 12);
        addType("MachineTypes", S("Pictureless"), QVariant(QMetaType::fromType<int>()));
        const char* const descriptions[] = {"beta",
                                            "Alpha",
                                            "alpha",
                                            "ALPHA",
                                            "Workstation 10",
                                            "workstation 9",
                                            "Workstation 1",
                                            "Ärger",
                                            "zz",
                                            "Zebra crossing printer",
                                            "zebra",
                                            "",
                                            "b"};
        const char* const types[] = {"Server", "Desktop", "No such type", "Pictureless"};
        QList<int> machines;
        int i = 0;
        for (const char* d : descriptions) {
            const int id = record("MACHINE", "Machines", d);
            set("Machines", id, {S("Type")}, {S(types[i++ % 4])});
            machines << id;
        }
        const int unnamed = record("MACHINE", "Machines", "x");
        set("Machines", unnamed, {S("Description"), S("Type")},
            {QVariant(QMetaType::fromType<QString>()), S("SERVER")});
        const int fitted = record("MACHINE", "Machines", "alpha");
        set("Machines", fitted, {S("AttachmentID"), S("Type")}, {machines[0], S("Server")});
        const int card = record("PART", "Parts", "Alpha");
        set("Parts", card, {S("AttachmentID"), S("Type")}, {machines[1], S("Expansion Card")});
        record("PART", "Parts", "loose");
        record("MACHINE", "Machines", "archived", true);
        record("MACHINE", "Machines", "template", false, true);

        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->AwaitMachineList();
        m_explorer->DataModuleCreate();
        QVERIFY(!m_explorer->qryMachineExplorer->isOpen());
        DataSet list(S("qryMachines"), nullptr);
        list.setSql(TY3_ApplyPlaceholders(
            S("Select * From Machines Where Archive=:SQLFalse AND Template=:SQLFalse AND "
              "AttachmentID Is Null")));
        list.open();
        m_explorer->UseMachineList(&list);
        DataSet& explorer = *m_explorer->qryMachineExplorer;
        QVERIFY(explorer.isOpen());

        // The statement run as it stands.
        DataSet direct(S("direct"), nullptr);
        direct.setSql(explorer.sql());
        direct.open();
        const QStringList want = rowsOf(direct);
        // 13 machines at the top, the four of type Server once more (it has two pictures), the
        // unnamed one and the fitted one twice each (Server too), the card.
        QCOMPARE(want.size(), 13 + 4 + 2 + 2 + 1);
        const auto check = [&](const char* when) {
            const QStringList got = rowsOf(explorer);
            // Rows that tie on the description may come in either order.
            QStringList sortedGot = got;
            QStringList sortedWant = rowsOf(direct);
            sortedGot.sort();
            sortedWant.sort();
            QVERIFY2(sortedGot == sortedWant, when);
            const int d = explorer.fieldIndex(S("Description"));
            for (int row = 0; row < explorer.recordCount(); ++row) {
                const QVariant a = explorer.valueAt(row, d);
                const QVariant b = direct.valueAt(row, d);
                QVERIFY2(a.isNull() == b.isNull(), when);
                QVERIFY2(a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0, when);
            }
        };
        check("at the open");

        // A machine added, one fitted elsewhere and one renamed, then the bus: the list is read
        // again first, the tree from it.
        const int added = record("MACHINE", "Machines", "Aardvark");
        set("Machines", machines[2], {S("AttachmentID")}, {machines[3]});
        set("Machines", machines[4], {S("Description")}, {S("ALPHA")});
        list.requery();
        explorer.requery();
        direct.requery();
        check("after a refresh");
        const int t = explorer.fieldIndex(S("ID"));
        QVERIFY(explorer.locate(S("ID"), added));
        QCOMPARE(explorer.valueAt(explorer.currentRow(), t).toInt(), added);

        // A list being edited is not taken: the statement is run.
        QVERIFY(list.locate(S("ID"), machines[5]));
        list.setValue(S("Description"), S("edited, not saved"));
        explorer.requery();
        direct.requery();
        check("while the list is edited");
        list.cancel();
    }

    // Many machines whose descriptions begin alike for more than the first bytes, differ in case
    // or only after a while, repeat, or are Null: the tree built from the list orders them as the
    // statement does, and keeps its texts when the list changes or goes.
    void machineTreeOrderOfManyMachines_data() { ty3test::addEngineRows(); }
    void machineTreeOrderOfManyMachines()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        addType("MachineTypes", S("Server"), 3);
        addType("MachineTypes", S("server"), 4);
        const QStringList heads{S("Workstation "),
                                S("workstation of the east wing, desk "),
                                S("WORKSTATION OF THE EAST WING, DESK "),
                                S("Workstation of the east wing, desk 1"),
                                S("Poste de travail n° "),
                                S("poste de travail N° "),
                                S("工作站 "),
                                S("Ärger im Büro "),
                                S("ärger im büro "),
                                S("Printer"),
                                S("printer "),
                                S("")};
        QVERIFY(m_db.transaction());
        const int n = 4000;
        for (int i = 0; i < n; ++i) {
            QVariant description = heads[i % heads.size()] + QString::number((i * 7919) % 997);
            if (i % 97 == 0)
                description = QVariant(QMetaType::fromType<QString>());
            else if (i % 89 == 0)
                description = S("");
            else if (i % 50 == 0)
                description = heads[0] + S("0"); // the same as others
            ty3::sql::exec(
                m_db,
                S("INSERT INTO Machines (ID, Description, Type, Template, Archive) "
                  "VALUES (?, ?, ?, ?, ?)"),
                {500000 + i, description, i % 7 == 0 ? S("Server") : S("Desktop"), false, false});
        }
        QVERIFY(m_db.commit());

        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->AwaitMachineList();
        m_explorer->DataModuleCreate();
        auto list = std::make_unique<DataSet>(S("qryMachines"), nullptr);
        list->setSql(TY3_ApplyPlaceholders(
            S("Select * From Machines Where Archive=:SQLFalse AND Template=:SQLFalse AND "
              "AttachmentID Is Null")));
        list->open();
        QCOMPARE(list->recordCount(), n);
        m_explorer->UseMachineList(list.get());
        DataSet& explorer = *m_explorer->qryMachineExplorer;
        QVERIFY(explorer.isOpen());
        DataSet direct(S("direct"), nullptr);
        direct.setSql(explorer.sql());

        // The descriptions row by row as the file engine's case-blind order compares them (only
        // ASCII letters folded), and every row whole.
        const auto folded = [](const QVariant& v) {
            if (v.isNull())
                return QByteArray("<Null>");
            QByteArray b = v.toString().toUtf8();
            for (char& c : b) {
                if (c >= 'A' && c <= 'Z')
                    c = char(c + ('a' - 'A'));
            }
            return b;
        };
        const auto check = [&](const char* when) {
            direct.close();
            direct.open();
            QVERIFY2(explorer.recordCount() == direct.recordCount(), when);
            const int d = explorer.fieldIndex(S("Description"));
            const int dd = direct.fieldIndex(S("Description"));
            for (int row = 0; row < explorer.recordCount(); ++row) {
                const QByteArray a = folded(explorer.valueAt(row, d));
                const QByteArray b = folded(direct.valueAt(row, dd));
                QVERIFY2(a == b, qPrintable(QStringLiteral("%1, row %2: %3 / %4")
                                                .arg(QLatin1String(when))
                                                .arg(row)
                                                .arg(QString::fromUtf8(a), QString::fromUtf8(b))));
            }
            QStringList got = rowsOf(explorer);
            QStringList want = rowsOf(direct);
            got.sort();
            want.sort();
            QVERIFY2(got == want, when);
        };
        check("at the open");

        // A description changed through the list, then the tree read again from it.
        QVERIFY(list->locate(S("ID"), 500000 + 123));
        list->setValue(S("Description"), S("workstation 0"));
        list->post();
        explorer.requery();
        check("after a change in the list");

        // The tree keeps what it shows when the list goes.
        const QStringList before = rowsOf(explorer);
        list.reset();
        QCOMPARE(rowsOf(explorer), before);
    }

    // At start-up the tree is built from the list on a thread of its own while the program goes
    // on: it gives the very rows a tree built at once gives, in the same order; a list read
    // again or edited meanwhile is not built from as it was; another statement is not answered
    // with what was built; a module that goes while it builds leaves nothing running. On the
    // server the tree is opened at once, as before.
    void machineTreeBuiltAhead_data() { ty3test::addEngineRows(); }
    void machineTreeBuiltAhead()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const bool file = engine == QLatin1String("sqlite");
        addType("MachineTypes", S("Server"), 3);
        addType("MachineTypes", S("server"), 4);
        QVERIFY(m_db.transaction());
        const int n = 3000;
        for (int i = 0; i < n; ++i) {
            QVariant description = (i % 3 ? S("Workstation ") : S("workstation ")) +
                                   QString::number((i * 7919) % 997);
            if (i % 97 == 0)
                description = QVariant(QMetaType::fromType<QString>());
            ty3::sql::exec(
                m_db,
                S("INSERT INTO Machines (ID, Description, Name, Type, Template, Archive) "
                  "VALUES (?, ?, ?, ?, ?, ?)"),
                {700000 + i, description, S("N%1").arg((i * 31) % 101),
                 i % 5 == 0 ? S("Server") : S("Desktop"), false, false});
        }
        QVERIFY(m_db.commit());
        const int host = 700000 + 10;
        const int fitted = record("MACHINE", "Machines", "workstation 5");
        set("Machines", fitted, {S("AttachmentID")}, {host});
        const int card = record("PART", "Parts", "Workstation 5");
        set("Parts", card, {S("AttachmentID")}, {host});

        DataSet list(S("qryMachines"), nullptr);
        list.setSql(TY3_ApplyPlaceholders(
            S("Select * From Machines Where Archive=:SQLFalse AND Template=:SQLFalse AND "
              "AttachmentID Is Null")));
        list.open();
        const auto sortedRowsOf = [](const DataSet& ds) {
            QStringList rows = rowsOf(ds);
            rows.sort();
            return rows;
        };
        const auto statementRows = [&](const QString& sql) {
            DataSet direct(S("direct"), nullptr);
            direct.setSql(sql);
            direct.open();
            return sortedRowsOf(direct);
        };
        const auto startUp = [&] {
            auto e = std::make_unique<TdmExplorer>();
            e->AwaitMachineList();
            e->DataModuleCreate();
            e->BuildMachineTreeAhead(&list);
            e->UseMachineList(&list);
            return e;
        };
        TdmExplorer atOnce;
        atOnce.AwaitMachineList();
        atOnce.DataModuleCreate();
        atOnce.UseMachineList(&list);
        QVERIFY(atOnce.qryMachineExplorer->isOpen());
        const QStringList want = rowsOf(*atOnce.qryMachineExplorer);
        // A server comes once for each of its type's two pictures; the fitted machine and card.
        QCOMPARE(want.size(), n + n / 5 + 2);

        {
            const auto e = startUp();
            QCOMPARE(e->qryMachineExplorer->isOpen(), !file);
            DataSet* tree = e->MachineTree();
            QVERIFY(tree->isOpen());
            QCOMPARE(rowsOf(*tree), want);
            QCOMPARE(e->MachineTree(), tree);
        }
        {
            // The list read again with a machine more: the tree is the list's as it is now.
            const auto e = startUp();
            const int added = record("MACHINE", "Machines", "Aardvark");
            list.requery();
            atOnce.qryMachineExplorer->requery();
            DataSet* tree = e->MachineTree();
            if (!file)
                tree->requery(); // read at once, before the machine came: the bus reads it again
            QCOMPARE(rowsOf(*tree), rowsOf(*atOnce.qryMachineExplorer));
            QVERIFY(tree->locate(S("ID"), added));
        }
        {
            // The list being edited: the statement is run, as for any list being edited.
            const auto e = startUp();
            QVERIFY(list.locate(S("ID"), 700000 + 42));
            list.setValue(S("Description"), S("edited, not saved"));
            const QStringList got = sortedRowsOf(*e->MachineTree());
            QCOMPARE(got, statementRows(e->qryMachineExplorer->sql()));
            QVERIFY(!got.join(u'\n').contains(S("edited, not saved")));
            list.cancel();
        }
        {
            // Opened with the names: the descriptions built are not taken.
            const auto e = startUp();
            e->qryMachineExplorer->close();
            e->qryMachineExplorer->setSql(TdmExplorer::MachineTreeSql(true));
            e->qryMachineExplorer->open();
            DataSet* tree = e->MachineTree();
            QCOMPARE(sortedRowsOf(*tree), statementRows(TdmExplorer::MachineTreeSql(true)));
            QVERIFY(tree->locate(S("ID"), 700000 + 1));
            QCOMPARE(tree->value(S("Description")).toString(), S("N31"));
        }
        // The module goes, or the build is waited for and the list goes, while nothing opened
        // the tree: nothing is left reading the list.
        { const auto e = startUp(); }
        {
            const auto e = startUp();
            e->FinishMachineTree();
            list.close();
            QCOMPARE(sortedRowsOf(*e->MachineTree()), sortedRowsOf(*atOnce.qryMachineExplorer));
        }
        {
            // The fitted rows cannot be read: the tree is left to be opened as it would be,
            // which says what failed.
            list.open();
            ty3::sql::exec(m_db, S("DROP TABLE PartTypes"));
            auto e = std::make_unique<TdmExplorer>();
            e->AwaitMachineList();
            e->DataModuleCreate();
            e->BuildMachineTreeAhead(&list);
            QVERIFY(!e->qryMachineExplorer->isOpen());
            QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, e->UseMachineList(&list));
            QVERIFY(!e->qryMachineExplorer->isOpen());
        }
    }

    // Tens of thousands of rows whose descriptions tie for their first 16, 32 or 256 bytes and
    // differ after (in case only, too), are the beginning of one another, repeat, or are Null;
    // types with two pictures, none, or Null; fitted machines and parts among them; and rows the
    // list holds as posted after they were archived, made templates or fitted elsewhere. Every
    // row of the tree comes exactly where the file engine puts it when told to order by every
    // column (the order it keeps for rows of one description); on the server the statement is run.
    void machineTreeOrderOfAlikeDescriptions_data() { ty3test::addEngineRows(); }
    void machineTreeOrderOfAlikeDescriptions()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        addType("MachineTypes", S("Server"), 3);
        addType("MachineTypes", S("server"), 4);
        addType("MachineTypes", S("Pictureless"), QVariant(QMetaType::fromType<int>()));
        // Types listed twice with one picture: the joins give their rows twice, the statement
        // once.
        addType("MachineTypes", S("SERVER"), 3);
        addType("PartTypes", S("Twice Listed"), 7);
        addType("PartTypes", S("twice listed"), 7);
        const QString accents = QString(130, QChar(0xe9)); // 260 bytes alike
        const QStringList heads{S("Workstation of the east wing, desk "),
                                S("WORKSTATION OF THE EAST WING, DESK "),
                                S("abcdefghijklmnop"),
                                S("ABCDEFGHIJKLMNOP"),
                                S("abcdefghijklmnopabcdefghijklmnop"),
                                S("Poste de travail numéro quarante-deux, bâtiment "),
                                accents + S(" desk "),
                                accents + S(" DESK "),
                                S("Printer"),
                                S("printer "),
                                S("P"),
                                S("")};
        const QStringList types{S("Server"), S("Desktop"), S("SERVER"), S("Pictureless")};
        const int n = 36000;
        const int first = 700000;
        const auto description = [&](int i) -> QVariant {
            if (i % 101 == 0)
                return QVariant(QMetaType::fromType<QString>());
            const QString& head = heads[i % heads.size()];
            // Some heads alone, some with a number that many rows share.
            return i % 13 == 0 ? head : head + QString::number((i * 7919) % 1009);
        };
        QVERIFY(m_db.transaction());
        for (int at = 0; at < n; at += 100) {
            QStringList marks;
            QVariantList values;
            for (int i = at; i < std::min(n, at + 100); ++i) {
                marks << S("(?, ?, ?, ?, ?, ?)");
                // Every 37th machine is fitted in the one before it.
                const QVariant attachment =
                    i % 37 == 36 ? QVariant(first + i - 1) : QVariant(QMetaType::fromType<int>());
                const QVariant type =
                    i % 11 == 5 ? QVariant(QMetaType::fromType<QString>()) : types[i % 4];
                values << first + i << description(i) << type << attachment << false << false;
            }
            ty3::sql::exec(m_db,
                           S("INSERT INTO Machines (ID, Description, Type, AttachmentID, Template, "
                             "Archive) VALUES ") +
                               marks.join(u','),
                           values);
        }
        for (int i = 0; i < 600; ++i) {
            ty3::sql::exec(m_db,
                           S("INSERT INTO Parts (ID, Description, Type, AttachmentID, Template, "
                             "Archive) VALUES (?, ?, ?, ?, ?, ?)"),
                           {900000 + i, description(i * 3),
                            i % 2 ? S("Expansion Card") : S("Twice Listed"), first + (i * 53) % n,
                            false, false});
        }
        QVERIFY(m_db.commit());

        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->AwaitMachineList();
        m_explorer->DataModuleCreate();
        DataSet list(S("qryMachines"), nullptr);
        list.setSql(TY3_ApplyPlaceholders(
            S("Select * From Machines Where Archive=:SQLFalse AND Template=:SQLFalse AND "
              "AttachmentID Is Null")));
        list.open();
        QCOMPARE(list.recordCount(), n - n / 37);
        m_explorer->UseMachineList(&list);
        DataSet& explorer = *m_explorer->qryMachineExplorer;
        QVERIFY(explorer.isOpen());

        const bool file = ty3test::engineFromName(engine) == ty3::Engine::Sqlite;
        QString ordered = explorer.sql();
        if (file) {
            QVERIFY(ordered.endsWith(S("ORDER BY Description;")));
            ordered.chop(1);
            ordered += S(", 1, 2, 4, 5, 6;"); // ID, AttachmentID, Type, ItemType, ImageIndex
        }
        DataSet direct(S("direct"), nullptr);
        direct.setSql(ordered);
        const auto check = [&](const char* when) {
            direct.close();
            direct.open();
            const QStringList got = rowsOf(explorer);
            const QStringList want = rowsOf(direct);
            QVERIFY2(got.size() == want.size(), when);
            // Every Server machine comes twice (two pictures), so there are more rows than rows
            // of the list: the sort runs on several threads.
            QVERIFY2(got.size() > n, when);
            if (file) {
                for (qsizetype row = 0; row < got.size(); ++row)
                    QVERIFY2(got[row] == want[row], qPrintable(QStringLiteral("%1, row %2: %3 / %4")
                                                                   .arg(QLatin1String(when))
                                                                   .arg(row)
                                                                   .arg(got[row], want[row])));
                return;
            }
            const int d = explorer.fieldIndex(S("Description"));
            for (int row = 0; row < explorer.recordCount(); ++row)
                QVERIFY2(explorer.valueAt(row, d).toString().compare(
                             direct.valueAt(row, d).toString(), Qt::CaseInsensitive) == 0,
                         when);
            QStringList sortedGot = got;
            QStringList sortedWant = want;
            sortedGot.sort();
            sortedWant.sort();
            QVERIFY2(sortedGot == sortedWant, when);
        };
        check("at the open");

        // Rows changed through the list, which holds them as posted: archived, made a template,
        // fitted in another machine, renamed to tie with others.
        const auto change = [&](int id, const char* field, const QVariant& value) {
            QVERIFY(list.locate(S("ID"), first + id));
            list.setValue(S(field), value);
            list.post();
        };
        change(1, "Archive", true);
        change(2, "Template", true);
        change(3, "AttachmentID", first + 4);
        change(6, "Description", S("workstation OF the east wing, desk 7"));
        change(7, "Description", QVariant(QMetaType::fromType<QString>()));
        change(8, "Type", S("server"));
        QCOMPARE(list.recordCount(), n - n / 37);
        explorer.requery();
        check("with rows held as posted");
    }

    void softwareAndContactTrees_data() { ty3test::addEngineRows(); }
    void softwareAndContactTrees()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int editor = record("SOFTWARE", "Software", "Editor");
        const int disc = record("MEDIUM", "Media", "Disc");
        set("Media", disc, {S("SoftwareID")}, {editor});
        const int acme = record("ORGANISATION", "Organisations", "Acme");
        set("Organisations", acme, {S("ServiceVendor")}, {true});
        const int jo = record("CONTACT", "Contacts", "Jo");
        set("Contacts", jo, {S("OrganisationID"), S("Technician")}, {acme, true});
        const int solo = record("CONTACT", "Contacts", "Solo");
        record("CONTACT", "Contacts", "Left", true);
        create();

        const QHash<int, Node> soft =
            tree(*m_explorer->qrySoftwareExplorer, S("ID"), S("SoftwareID"));
        QCOMPARE(soft.size(), 2);
        QCOMPARE(soft[disc].parent.toInt(), editor);
        QCOMPARE(soft[disc].type, S("MEDIUM"));
        QCOMPARE(soft[editor].type, S("SOFTWARE"));

        const QHash<int, Node> people =
            tree(*m_explorer->qryContactExplorer, S("ID"), S("OrganisationID"));
        QCOMPARE(people.size(), 3);
        QCOMPARE(people[jo].parent.toInt(), acme);
        QVERIFY(people[solo].parent.isNull());
        QCOMPARE(people[acme].type, S("ORGANISATION"));

        const QHash<int, Node> servicors =
            tree(*m_explorer->qryServicors, S("ID"), S("OrganisationID"));
        QCOMPARE(servicors.size(), 2);
        QCOMPARE(servicors[jo].parent.toInt(), acme);
    }

    void activityAtStart_data() { ty3test::addEngineRows(); }
    void activityAtStart()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const ty3::Dialect& d = ty3::Dialect::forDatabase(m_db);
        const QDateTime now = QDateTime::currentDateTime();
        const int openLog = record("SERVICE", "Service", "open log");
        const int closedLog = record("SERVICE", "Service", "closed log");
        set("Service", closedLog, {S("Closed")}, {true});
        const int noDate = record("TASK", "Tasks", "no date");
        set("Tasks", noDate, {S("ServiceID")}, {openLog});
        const int past = record("TASK", "Tasks", "past");
        set("Tasks", past, {S("ActivationDate")}, {d.dateTimeValue(now.addDays(-2))});
        const int future = record("TASK", "Tasks", "future");
        set("Tasks", future, {S("ActivationDate")}, {d.dateTimeValue(now.addDays(2))});
        const int closedTask = record("TASK", "Tasks", "closed");
        set("Tasks", closedTask, {S("Closed")}, {true});
        create();

        const QHash<int, Node> act = tree(*m_explorer->qryActivityExplorer, S("ID"), S("ParentID"));
        QCOMPARE(QSet<int>(act.keyBegin(), act.keyEnd()), (QSet<int>{openLog, noDate, past}));
        QCOMPARE(act[noDate].parent.toInt(), openLog);
        QCOMPARE(act[noDate].type, S("TASK"));
        QCOMPARE(act[openLog].type, S("SERVICE"));
        QVERIFY(m_explorer->qryActivityExplorer->sql().contains(SQL_DATE()));

        // Closing the log reaches the tree through the bus.
        set("Service", openLog, {S("Closed")}, {true});
        dmRefresh->Service()->Refresh();
        QVERIFY(!tree(*m_explorer->qryActivityExplorer, S("ID"), S("ParentID")).contains(openLog));

        // Destroying the module takes its registrations back.
        const int before = dmRefresh->Parts()->Count();
        m_explorer.reset();
        QCOMPARE(dmRefresh->Parts()->Count(), before - 1);
    }
};

TY3_TEST_MAIN(TestDataExplorer)
#include "tst_dataexplorer.moc"
