// Rows written into PostgreSQL by COPY in text form read back as the values they were made of:
// dates with their milliseconds (years of one to five digits, and before the first), texts with
// every character COPY escapes, Null apart from an empty text, flags and numbers; a row the
// server refuses is reported with the server's reason, and one sent while the client goes on
// is reported when its answer is read.

#include "platform/core/Errors.h"
#include "platform/data/DriverHandles.h"
#include "platform/data/PgCopy.h"
#include "platform/data/Sql.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QTest>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

/// One row of COPY's text form made of the values.
QByteArray copyRow(const QVariantList& values)
{
    QByteArray out;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += '\t';
        ty3::pg::appendCopyValue(out, values.at(i));
    }
    return out + '\n';
}

} // namespace

class TestPgCopy : public QObject {
    Q_OBJECT

private slots:
    void valuesReadBack_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("asText"); // the server's text of the stored value; "null"
        QTest::newRow("time with milliseconds")
            << QVariant(QDateTime(QDate(2021, 3, 14), QTime(13, 45, 10, 7))) << S("timestamp")
            << S("2021-03-14 13:45:10.007");
        QTest::newRow("year of three digits") << QVariant(QDateTime(QDate(987, 1, 2), QTime(0, 0)))
                                              << S("timestamp") << S("0987-01-02 00:00:00");
        QTest::newRow("year of five digits")
            << QVariant(QDateTime(QDate(12345, 12, 31), QTime(23, 59, 59, 999))) << S("timestamp")
            << S("12345-12-31 23:59:59.999");
        QTest::newRow("before the first year")
            << QVariant(QDateTime(QDate(-44, 3, 15), QTime(12, 0))) << S("timestamp")
            << S("0044-03-15 12:00:00 BC");
        QTest::newRow("no date") << QVariant(QMetaType(QMetaType::QDateTime)) << S("timestamp")
                                 << S("null");
        QTest::newRow("escaped characters")
            << QVariant(S("tab\there\nline\rreturn\\back\\N slash")) << S("text")
            << S("tab\there\nline\rreturn\\back\\N slash");
        QTest::newRow("other scripts") << QVariant(S("Zoë „Zed“ 工作站 \U0001F5A5 Ёлка"))
                                       << S("text") << S("Zoë „Zed“ 工作站 \U0001F5A5 Ёлка");
        QTest::newRow("empty text") << QVariant(S("")) << S("text") << S("");
        QTest::newRow("null text")
            << QVariant(QMetaType(QMetaType::QString)) << S("text") << S("null");
        QTest::newRow("flag") << QVariant(true) << S("boolean") << S("true");
        QTest::newRow("whole number")
            << QVariant(qint64(-9000000000LL)) << S("bigint") << S("-9000000000");
        QTest::newRow("fraction") << QVariant(0.1) << S("double precision") << S("0.1");
    }
    void valuesReadBack()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, type);
        QFETCH(QString, asText);
        TY3_REQUIRE_ENGINE(S("postgres"));
        const QSqlDatabase db = ty3test::emptyDatabase(ty3::Engine::Postgres, S("copy"));
        ty3::sql::exec(db, S("CREATE TABLE t (id integer, v %1)").arg(type));
        ty3::pg::copyIn(ty3::postgresHandle(db), "COPY t (id, v) FROM STDIN", copyRow({1, value}));
        const QVariant stored = ty3::sql::scalar(
            db, S("SELECT CASE WHEN v IS NULL THEN 'null' ELSE %1 END FROM t WHERE id=1")
                    .arg(type == QLatin1String("timestamp")
                             ? S("to_char(v, 'YYYY-MM-DD HH24:MI:SS') || CASE WHEN "
                                 "extract(milliseconds FROM v)::integer % 1000 = 0 THEN '' ELSE "
                                 "to_char(v, '.MS') END || CASE WHEN v < '0001-01-01' THEN ' BC' "
                                 "ELSE '' END")
                             : S("v::text")));
        QCOMPARE(stored.toString(), asText);
        // Where the driver can bind it, the value bound reads back the same.
        if (value.typeId() != QMetaType::QDateTime || value.toDateTime().date().year() > 0) {
            ty3::sql::exec(db, S("INSERT INTO t (id, v) VALUES (2, ?)"), {value});
            QCOMPARE(ty3::sql::scalar(db, S("SELECT COUNT(*) FROM t a JOIN t b ON a.v IS NOT "
                                            "DISTINCT FROM b.v WHERE a.id=1 AND b.id=2"))
                         .toInt(),
                     1);
        }
    }

    // The server's reason for a refused row; the connection is usable again afterwards, and a
    // COPY sent while the client goes on reports its refusal when its answer is read.
    void refusalsAreReported()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        const QSqlDatabase db = ty3test::emptyDatabase(ty3::Engine::Postgres, S("copy"));
        ty3::sql::exec(db, S("CREATE TABLE t (n integer CONSTRAINT small CHECK (n < 10))"));
        PGconn* conn = ty3::postgresHandle(db);
        const auto refusal = [](auto&& copy) {
            try {
                copy();
            } catch (const ty3::DatabaseError& e) {
                return e.message();
            }
            return QString();
        };
        const QString refused =
            refusal([&] { ty3::pg::copyIn(conn, "COPY t (n) FROM STDIN", "1\n20\n3\n"); });
        QVERIFY2(refused.contains(QLatin1String("small")), qPrintable(refused));
        ty3::pg::sendCopy(conn, "COPY t (n) FROM STDIN", "4\n");
        ty3::pg::copyDone(conn);
        QCOMPARE(ty3::sql::scalar(db, S("SELECT string_agg(n::text, ',') FROM t")).toString(),
                 S("4"));
        ty3::pg::sendCopy(conn, "COPY t (n) FROM STDIN", "5\n99\n");
        const QString late = refusal([&] { ty3::pg::copyDone(conn); });
        QVERIFY2(late.contains(QLatin1String("small")), qPrintable(late));
        QCOMPARE(ty3::sql::scalar(db, S("SELECT COUNT(*) FROM t")).toInt(), 1);
        // Not a text COPY reads: the statement itself is refused.
        const QString wrong =
            refusal([&] { ty3::pg::copyIn(conn, "COPY nosuchtable (n) FROM STDIN", "1\n"); });
        QVERIFY(!wrong.isEmpty());
    }
};

TY3_TEST_MAIN(TestPgCopy)
#include "tst_pgcopy.moc"
