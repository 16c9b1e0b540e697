#include "platform/core/Money.h"
#include "platform/data/DataSetSupport.h"
#include "platform/data/RowStore.h"
#include "support/TestMain.h"

#include <QByteArray>
#include <QDateTime>
#include <QPoint>
#include <QTest>
#include <QTimeZone>

#include <bit>
#include <limits>
#include <memory>

using ty3::FieldType;
using ty3::Money;
using ty3::RowStore;

Q_DECLARE_METATYPE(ty3::FieldType)

namespace {

QVariant money(qint64 units)
{
    return QVariant::fromValue(Money::fromUnits(units));
}

/// The same value in every respect a caller can see: type, Null, contents, and for dates the
/// kind of time (local, UTC, offset) and the wall-clock reading as well as the instant.
void compareExactly(const QVariant& got, const QVariant& want)
{
    QCOMPARE(got.isValid(), want.isValid());
    QCOMPARE(got.metaType(), want.metaType());
    QCOMPARE(got.isNull(), want.isNull());
    if (want.isNull() || !want.isValid())
        return;
    if (want.typeId() == QMetaType::QString) {
        QCOMPARE(got.toString().isNull(), want.toString().isNull());
        QCOMPARE(got.toString(), want.toString());
    } else if (want.typeId() == QMetaType::QDateTime) {
        const QDateTime g = got.toDateTime();
        const QDateTime w = want.toDateTime();
        QCOMPARE(g.isValid(), w.isValid());
        QCOMPARE(g.timeSpec(), w.timeSpec());
        QCOMPARE(g.date(), w.date());
        QCOMPARE(g.time(), w.time());
        QCOMPARE(g.toMSecsSinceEpoch(), w.toMSecsSinceEpoch());
    } else if (want.metaType() == QMetaType::fromType<Money>()) {
        QCOMPARE(got.value<Money>().units(), want.value<Money>().units());
    } else if (want.typeId() == QMetaType::Double) {
        QCOMPARE(qint64(std::bit_cast<quint64>(got.toDouble())),
                 qint64(std::bit_cast<quint64>(want.toDouble())));
    } else {
        QCOMPARE(got, want);
    }
}

} // namespace

class TestRowStore : public QObject {
    Q_OBJECT

private slots:
    // A value set into a row comes back exactly, and the rows around it keep their Null.
    void keepsValuesExactly_data()
    {
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QVariant>("value");
        const QDateTime local(QDate(2023, 1, 2), QTime(3, 4, 5, 678));
        QTest::newRow("integer") << FieldType::Integer << QVariant(42);
        QTest::newRow("integer smallest")
            << FieldType::Integer << QVariant(std::numeric_limits<int>::min());
        QTest::newRow("integer Null") << FieldType::Integer << ty3::nullValue(FieldType::Integer);
        QTest::newRow("integer as long long, kept as such")
            << FieldType::Integer << QVariant(qlonglong(1) << 40);
        QTest::newRow("flag true") << FieldType::Boolean << QVariant(true);
        QTest::newRow("flag false") << FieldType::Boolean << QVariant(false);
        QTest::newRow("flag Null") << FieldType::Boolean << ty3::nullValue(FieldType::Boolean);
        QTest::newRow("double") << FieldType::Double << QVariant(-1234.5678);
        QTest::newRow("negative zero") << FieldType::Double << QVariant(-0.0);
        QTest::newRow("money") << FieldType::Money << money(-123456789);
        QTest::newRow("money Null") << FieldType::Money << ty3::nullValue(FieldType::Money);
        QTest::newRow("text") << FieldType::Text << QVariant(QStringLiteral("Grüße, 東京"));
        QTest::newRow("empty text") << FieldType::Text << QVariant(QStringLiteral(""));
        QTest::newRow("long text") << FieldType::Text << QVariant(QString(40000, u'x'));
        QTest::newRow("null string, not a Null value") << FieldType::Text << QVariant(QString());
        QTest::newRow("text Null") << FieldType::Text << ty3::nullValue(FieldType::Text);
        QTest::newRow("text longer than a block")
            << FieldType::Text << QVariant(QString(70000, QLatin1Char('x')));
        QTest::newRow("text in an integer column")
            << FieldType::Integer << QVariant(QStringLiteral("7"));
        QTest::newRow("text in a flag column")
            << FieldType::Boolean << QVariant(QStringLiteral("yes"));
        QTest::newRow("local date") << FieldType::DateTime << QVariant(local);
        QTest::newRow("date in UTC keeps its zone")
            << FieldType::DateTime << QVariant(QDateTime(local.date(), local.time(), Qt::UTC));
        QTest::newRow("date with an offset")
            << FieldType::DateTime
            << QVariant(QDateTime(local.date(), local.time(), QTimeZone(3600)));
        QTest::newRow("invalid date, not Null") << FieldType::DateTime << QVariant(QDateTime());
        QTest::newRow("date Null") << FieldType::DateTime << ty3::nullValue(FieldType::DateTime);
        QTest::newRow("blob") << FieldType::Blob << QVariant(QByteArray("\0\1\2", 3));
        QTest::newRow("unknown") << FieldType::Unknown << QVariant(QPoint(1, 2));
        QTest::newRow("unknown, unassigned") << FieldType::Unknown << QVariant();
    }
    void keepsValuesExactly()
    {
        QFETCH(FieldType, type);
        QFETCH(QVariant, value);
        RowStore store({FieldType::Integer, type});
        store.insertRow(0, {QVariant(1), ty3::nullValue(type)});
        store.insertRow(1, {QVariant(2), ty3::nullValue(type)});
        store.insertRow(2, {QVariant(3), ty3::nullValue(type)});
        store.setValue(1, 1, value);
        compareExactly(store.value(1, 1), value);
        compareExactly(store.value(0, 1), ty3::nullValue(type));
        compareExactly(store.value(2, 1), ty3::nullValue(type));
        for (int r = 0; r < 3; ++r)
            QCOMPARE(store.value(r, 0), QVariant(r + 1));
        // Read without a QVariant: Null as value() says it, a flag only where one is held.
        QCOMPARE(store.isNullAt(1, 1), value.isNull());
        QVERIFY(store.isNullAt(0, 1));
        QVERIFY(!store.isNullAt(0, 0));
        bool flag = !value.toBool();
        const bool isFlag = store.flagAt(1, 1, &flag);
        QCOMPARE(isFlag, type == FieldType::Boolean && value.typeId() == QMetaType::Bool &&
                             !value.isNull());
        if (isFlag)
            QCOMPARE(flag, value.toBool());
        QVERIFY(!store.flagAt(1, 0, &flag));
        // A second value after the first, so that a column turned into QVariants stays right.
        store.setValue(2, 1, value);
        compareExactly(store.value(2, 1), value);
        compareExactly(store.value(1, 1), value);
    }

    // Values read from a driver come out as the support's conversion makes them.
    void readsAsTheSupportConverts_data()
    {
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QVariant>("raw");
        QTest::newRow("integer") << FieldType::Integer << QVariant(qlonglong(-5));
        QTest::newRow("integer from real") << FieldType::Integer << QVariant(3.0);
        QTest::newRow("integer from text") << FieldType::Integer << QVariant(QStringLiteral("12"));
        QTest::newRow("flag from integer") << FieldType::Boolean << QVariant(qlonglong(2));
        QTest::newRow("flag from zero") << FieldType::Boolean << QVariant(qlonglong(0));
        QTest::newRow("flag") << FieldType::Boolean << QVariant(true);
        QTest::newRow("flag from text") << FieldType::Boolean << QVariant(QStringLiteral("true"));
        QTest::newRow("double") << FieldType::Double << QVariant(0.1);
        QTest::newRow("double from integer") << FieldType::Double << QVariant(qlonglong(7));
        QTest::newRow("money from real") << FieldType::Money << QVariant(1234.5);
        QTest::newRow("money from integer") << FieldType::Money << QVariant(qlonglong(-3));
        QTest::newRow("money from an integer too large")
            << FieldType::Money << QVariant(qlonglong(1) << 62);
        QTest::newRow("money from text")
            << FieldType::Money << QVariant(QStringLiteral("123456789012345.6789"));
        QTest::newRow("text") << FieldType::Text << QVariant(QStringLiteral("Machine 7"));
        QTest::newRow("empty text") << FieldType::Text << QVariant(QStringLiteral(""));
        QTest::newRow("long text") << FieldType::Text << QVariant(QString(40000, u'x'));
        QTest::newRow("text from integer") << FieldType::Text << QVariant(qlonglong(7));
        QTest::newRow("date text")
            << FieldType::DateTime << QVariant(QStringLiteral("2023-01-02T03:04:05.000"));
        QTest::newRow("date text without milliseconds")
            << FieldType::DateTime << QVariant(QStringLiteral("2023-01-02T03:04:05"));
        QTest::newRow("not a date") << FieldType::DateTime << QVariant(QStringLiteral("soon"));
        QTest::newRow("date") << FieldType::DateTime
                              << QVariant(QDateTime(QDate(2020, 2, 29), QTime(23, 59)));
        QTest::newRow("blob") << FieldType::Blob << QVariant(QByteArray("abc"));
        QTest::newRow("unknown") << FieldType::Unknown << QVariant(qlonglong(9));
        for (FieldType t :
             {FieldType::Integer, FieldType::Boolean, FieldType::Double, FieldType::Money,
              FieldType::Text, FieldType::DateTime, FieldType::Blob, FieldType::Unknown}) {
            QTest::addRow("driver Null, type %d", int(t))
                << t << QVariant(QMetaType::fromType<QString>());
            QTest::addRow("unassigned, type %d", int(t)) << t << QVariant();
        }
    }
    void readsAsTheSupportConverts()
    {
        QFETCH(FieldType, type);
        QFETCH(QVariant, raw);
        const ty3::DataSetSupport& support = ty3::DataSetSupport::instance();
        RowStore store({type, FieldType::Integer});
        for (int r = 0; r < 2; ++r) {
            store.appendRaw(0, raw, support);
            store.appendRaw(1, QVariant(qlonglong(r)), support);
            store.endRow();
        }
        QCOMPARE(store.rowCount(), 2);
        compareExactly(store.value(0, 0), support.fromDb(type, raw));
        compareExactly(store.value(1, 0), support.fromDb(type, raw));
        QCOMPARE(store.value(1, 1), QVariant(1));
        // A row copied to another store is the same there, before and after the source goes.
        auto copy = std::make_unique<RowStore>(std::vector<FieldType>{type, FieldType::Integer});
        copy->appendRowOf(store, 1);
        copy->appendRowOf(store, 0);
        // A row taken out and put back is unchanged.
        const std::vector<QVariant> row = store.row(1);
        store.setRow(0, row);
        compareExactly(store.value(0, 0), support.fromDb(type, raw));
        store = RowStore();
        QCOMPARE(copy->rowCount(), 2);
        compareExactly(copy->value(0, 0), support.fromDb(type, raw));
        compareExactly(copy->value(1, 0), support.fromDb(type, raw));
        QCOMPARE(copy->value(0, 1), QVariant(1));
        QCOMPARE(copy->value(1, 1), QVariant(0));
    }

    // Many rows: blocks fill up, rows are inserted and removed in the middle, a copy is separate.
    void manyRowsInsertRemoveAndCopy()
    {
        const int n = 70000; // more rows than one block of flags holds
        const ty3::DataSetSupport& support = ty3::DataSetSupport::instance();
        RowStore store({FieldType::Integer, FieldType::Text, FieldType::Boolean});
        for (int i = 0; i < n; ++i) {
            store.appendRaw(0, QVariant(qlonglong(i)), support);
            store.appendRaw(1,
                            i % 10 == 3 ? QVariant(QMetaType::fromType<QString>())
                                        : QVariant(QStringLiteral("row %1").arg(i)),
                            support);
            store.appendRaw(2, QVariant(qlonglong(i % 2)), support);
            store.endRow();
        }
        auto expectRow = [&](const RowStore& s, int at, int i) {
            QCOMPARE(s.value(at, 0), QVariant(i));
            if (i % 10 == 3)
                QVERIFY(s.value(at, 1).isNull());
            else
                QCOMPARE(s.value(at, 1), QVariant(QStringLiteral("row %1").arg(i)));
            QCOMPARE(s.value(at, 2), QVariant(i % 2 == 1));
        };
        for (int i : {0, 1, 8191, 8192, 32767, 65535, 65536, n - 1})
            expectRow(store, i, i);

        store.insertRow(8192, {QVariant(-1), QVariant(QStringLiteral("inserted"))});
        QCOMPARE(store.rowCount(), n + 1);
        QCOMPARE(store.value(8192, 1), QVariant(QStringLiteral("inserted")));
        QVERIFY(store.value(8192, 2).isNull());
        expectRow(store, 8191, 8191);
        expectRow(store, 8193, 8192);
        expectRow(store, n, n - 1);
        store.removeRow(0);
        store.removeRow(store.rowCount() - 1);
        QCOMPARE(store.rowCount(), n - 1);
        expectRow(store, 0, 1);
        expectRow(store, 8190, 8191);
        QCOMPARE(store.value(8191, 0), QVariant(-1));
        expectRow(store, 65536, 65536);
        expectRow(store, n - 2, n - 2);

        QUtf8StringView text;
        QVERIFY(store.textAt(5, 1, &text));
        QCOMPARE(text.toString(), QStringLiteral("row 6"));
        QVERIFY(!store.textAt(2, 1, &text)); // the row of 3: Null
        QVERIFY(!store.textAt(5, 0, &text));

        RowStore copy = store;
        copy.setValue(100, 1, QVariant(QStringLiteral("changed")));
        copy.removeRow(0);
        expectRow(store, 0, 1);
        expectRow(store, 100, 101);
        QCOMPARE(copy.value(99, 1), QVariant(QStringLiteral("changed")));
        expectRow(copy, 0, 2);
        QCOMPARE(copy.rowCount(), n - 2);
    }

    // Columns that are Null in the first rows of a long result (or in all of them) and take
    // values from some row on, numbers that grow wider than the first rows' were: read at any
    // row, copied, set and moved, every value comes back as it went in.
    void columnsNullUntilLate_data()
    {
        QTest::addColumn<int>("first");
        QTest::newRow("from the first row") << 0;
        QTest::newRow("from row 100") << 100;
        QTest::newRow("after the first block") << 3000;
        QTest::newRow("in the last row") << 5999;
        QTest::newRow("never") << -1;
    }

    void columnsNullUntilLate()
    {
        QFETCH(int, first);
        const int n = 6000;
        const ty3::DataSetSupport& support = ty3::DataSetSupport::instance();
        const std::vector<FieldType> types{
            FieldType::Integer,  FieldType::Integer, FieldType::Text,
            FieldType::DateTime, FieldType::Money,   FieldType::Double,
            FieldType::DateTime, FieldType::Boolean, FieldType::Integer};
        // The value a driver gives for column c of row i; Null before `first` (and always in
        // the last column).
        auto raw = [&](int i, std::size_t c) -> QVariant {
            if (c == 0)
                return QVariant(qlonglong(i));
            if (first < 0 || i < first || c == 8)
                return QVariant();
            switch (c) {
            case 1: // small numbers, then ones wider than the first rows needed
                if (i == n - 1)
                    return QVariant(qlonglong(std::numeric_limits<std::int32_t>::min()));
                return QVariant(i < 2500 ? qlonglong(i) - 1200 : qlonglong(i) * 300000);
            case 2:
                return QVariant(i % 3 ? QStringLiteral("same") : QStringLiteral("Текст %1").arg(i));
            case 3:
                return QVariant(QDate(2020, 1, 1).addDays(i).toString(Qt::ISODate) +
                                QStringLiteral("T10:20:30.400"));
            case 4:
                return QVariant(i == n - 1 ? -123456789012.5 : double(i) / 4.0);
            case 5:
                return QVariant(double(i) + 0.5);
            case 6:
                return QVariant(QStringLiteral("2021-03-04 05:06:07"));
            default:
                return QVariant(qlonglong(i % 2));
            }
        };
        auto want = [&](int i, std::size_t c) {
            const QVariant r = raw(i, c);
            return r.isValid() ? support.fromDb(types[c], r) : ty3::nullValue(types[c]);
        };
        RowStore store(types);
        for (int i = 0; i < n; ++i) {
            for (std::size_t c = 0; c < types.size(); ++c) {
                const QVariant r = raw(i, c);
                if (r.isValid())
                    store.appendRaw(int(c), r, support);
            }
            store.endRow();
        }
        auto expectRow = [&](const RowStore& s, int at, int i) {
            for (std::size_t c = 0; c < types.size(); ++c)
                compareExactly(s.value(at, int(c)), want(i, c));
        };
        for (int i = 0; i < n; ++i)
            expectRow(store, i, i);

        // A copy, and rows appended from it to a store of its own and back.
        const RowStore copy = store;
        RowStore other(types);
        for (int i : {0, n - 1, 3000})
            other.appendRowOf(copy, i);
        expectRow(other, 0, 0);
        expectRow(other, 1, n - 1);
        expectRow(other, 2, 3000);
        store.appendRowOf(other, 1);
        expectRow(store, n, n - 1);

        // Values set in a column that never had one, rows inserted and removed.
        store.setValue(5, 8, QVariant(42));
        store.setValue(6, 3, QVariant(QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::LocalTime)));
        QCOMPARE(store.value(5, 8), QVariant(42));
        compareExactly(store.value(6, 3),
                       QVariant(QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::LocalTime)));
        compareExactly(store.value(4, 8), ty3::nullValue(FieldType::Integer));
        store.insertRow(0, {QVariant(-1), QVariant(-2), QVariant(QStringLiteral("new")),
                            ty3::nullValue(FieldType::DateTime), money(12345)});
        QCOMPARE(store.value(0, 1), QVariant(-2));
        QCOMPARE(store.value(0, 2), QVariant(QStringLiteral("new")));
        compareExactly(store.value(0, 3), ty3::nullValue(FieldType::DateTime));
        compareExactly(store.value(0, 4), money(12345));
        QCOMPARE(store.value(6, 8), QVariant(42));
        store.removeRow(1);
        expectRow(store, 1, 1);
        expectRow(store, n - 1, n - 1);
        expectRow(copy, 5, 5);
    }

    // Columns a result does not fill (calculated ones) are Null in every row read, and take
    // values afterwards; so does a column that turned into QVariants while it was read.
    void columnsNotReadAreNull()
    {
        const ty3::DataSetSupport& support = ty3::DataSetSupport::instance();
        RowStore store(
            {FieldType::Integer, FieldType::DateTime, FieldType::Integer, FieldType::Unknown});
        const QVariant text(QStringLiteral("2023-01-02T03:04:05.000"));
        // A date in UTC in the middle: the column holds QVariants from there on.
        const QVariant utc(QDateTime(QDate(2023, 1, 2), QTime(3, 4), Qt::UTC));
        const QVariant raws[] = {text, utc, text};
        for (int i = 0; i < 3; ++i) {
            store.appendRaw(0, QVariant(qlonglong(i)), support);
            store.appendRaw(1, raws[i], support);
            store.endRow();
        }
        QCOMPARE(store.rowCount(), 3);
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(store.value(r, 0), QVariant(r));
            compareExactly(store.value(r, 1), support.fromDb(FieldType::DateTime, raws[r]));
            compareExactly(store.value(r, 2), ty3::nullValue(FieldType::Integer));
            QVERIFY(!store.value(r, 3).isValid());
        }
        store.setValue(1, 2, QVariant(7));
        store.setValue(2, 3, QVariant(QPoint(3, 4)));
        QCOMPARE(store.value(1, 2), QVariant(7));
        QCOMPARE(store.value(2, 3), QVariant(QPoint(3, 4)));
        compareExactly(store.value(0, 2), ty3::nullValue(FieldType::Integer));
    }

    // A column added later is Null in the rows there are; clear() keeps the columns.
    void addColumnAndClear()
    {
        RowStore store({FieldType::Text});
        store.insertRow(0, {QVariant(QStringLiteral("a"))});
        store.insertRow(1, {QVariant(QStringLiteral("b"))});
        store.addColumn(FieldType::Money);
        store.addColumn(FieldType::Unknown);
        QCOMPARE(store.columnCount(), 3);
        compareExactly(store.value(1, 1), ty3::nullValue(FieldType::Money));
        QVERIFY(!store.value(1, 2).isValid());
        store.setValue(0, 1, money(5));
        compareExactly(store.value(0, 1), money(5));
        store.clear();
        QCOMPARE(store.rowCount(), 0);
        QCOMPARE(store.columnCount(), 3);
        store.insertRow(0, {QVariant(QStringLiteral("c")), money(7)});
        QCOMPARE(store.value(0, 0), QVariant(QStringLiteral("c")));
        compareExactly(store.value(0, 1), money(7));

        // A column added to a long list read with narrowed cells, its state in a byte of its own.
        RowStore wide({FieldType::Text, FieldType::Boolean, FieldType::Integer, FieldType::Money});
        const int n = 5000;
        const ty3::DataSetSupport& support = ty3::DataSetSupport::instance();
        for (int i = 0; i < n; ++i) {
            wide.appendRaw(0, QVariant(QStringLiteral("r%1").arg(i)), support);
            wide.appendRaw(1, QVariant(qlonglong(i % 2 == 0)), support);
            wide.appendRaw(2, QVariant(qlonglong(i % 100)), support);
            wide.appendRaw(3, QVariant(double(i)), support);
            wide.endRow();
        }
        wide.addColumn(FieldType::Integer);
        for (const int i : {0, 1, n / 2, n - 1}) {
            QCOMPARE(wide.value(i, 0), QVariant(QStringLiteral("r%1").arg(i)));
            QCOMPARE(wide.value(i, 1), QVariant(i % 2 == 0));
            QCOMPARE(wide.value(i, 2), QVariant(i % 100));
            compareExactly(wide.value(i, 3), support.fromDb(FieldType::Money, QVariant(double(i))));
            compareExactly(wide.value(i, 4), ty3::nullValue(FieldType::Integer));
        }
        wide.setValue(n - 1, 4, QVariant(123456789));
        QCOMPARE(wide.value(n - 1, 4), QVariant(123456789));
        compareExactly(wide.value(n - 1, 3),
                       support.fromDb(FieldType::Money, QVariant(double(n - 1))));
    }

    // A list read again takes the blocks of its previous rows that come out the same: both
    // stores read every value as it went in, a change to either leaves the other as it was, and
    // either outlives the other; the rows read again hold little memory of their own.
    void readAgainSharesWhatIsTheSame()
    {
        const int n = 70000;
        const ty3::DataSetSupport& support = ty3::DataSetSupport::instance();
        const auto text = [](int i, int changed) {
            return i == changed ? QStringLiteral("changed %1").arg(i)
                                : QStringLiteral("machine %1 of the list").arg(i);
        };
        const auto fill = [&](RowStore& s, int changed) {
            for (int i = 0; i < n; ++i) {
                s.appendRaw(0, QVariant(qlonglong(i == changed ? -i : i)), support);
                s.appendRaw(1, QVariant(text(i, changed)), support);
                s.appendRaw(2, QVariant(QStringLiteral("Desktop")), support);
                s.endRow();
            }
        };
        const auto expect = [&](const RowStore& s, int changed) {
            QCOMPARE(s.rowCount(), n);
            for (int i = 0; i < n; i += 997) {
                QCOMPARE(s.value(i, 0), QVariant(i == changed ? -i : i));
                QCOMPARE(s.value(i, 1), QVariant(text(i, changed)));
            }
            QCOMPARE(s.value(changed, 0), QVariant(-changed));
            QCOMPARE(s.value(changed, 1), QVariant(text(changed, changed)));
            QCOMPARE(s.value(n - 1, 2), QVariant(QStringLiteral("Desktop")));
        };
        // The store's own count of the blocks in use, kept blocks included.
        const auto inUse = [] { return RowStore::blockBytes(); };
        const std::vector<FieldType> types{FieldType::Integer, FieldType::Text, FieldType::Text};

        RowStore::releaseSpareBlocks();
        const std::size_t start = inUse();
        auto first = std::make_unique<RowStore>(types);
        fill(*first, 50000);
        const std::size_t own = inUse() - start;
        auto again = std::make_unique<RowStore>(types);
        again->reuseBlocksOf(first.get());
        fill(*again, 60000);
        again->reuseBlocksOf(nullptr);
        const std::size_t both = inUse() - start;
        // The rows before the changed one are held once (blocks kept for later included).
        QVERIFY2(both < own * 3 / 2, qPrintable(QStringLiteral("%1 %2").arg(both).arg(own)));
        expect(*first, 50000);
        expect(*again, 60000);

        // A change to either store is its own.
        again->setValue(10, 1, QVariant(QStringLiteral("set")));
        again->removeRow(0);
        again->insertRow(0, {QVariant(7)});
        first->setValue(20, 0, QVariant(-20));
        QCOMPARE(first->value(10, 1), QVariant(text(10, 50000)));
        QCOMPARE(first->value(0, 0), QVariant(0));
        QCOMPARE(again->value(10, 1), QVariant(QStringLiteral("set")));
        QCOMPARE(again->value(0, 0), QVariant(7));
        QCOMPARE(again->value(20, 0), QVariant(20));
        QCOMPARE(again->value(1, 0), QVariant(1));

        // Either outlives the other.
        first.reset();
        QCOMPARE(again->value(20, 0), QVariant(20));
        QCOMPARE(again->value(n - 1, 1), QVariant(text(n - 1, 60000)));
        QCOMPARE(again->value(60000, 1), QVariant(text(60000, 60000)));
        auto third = std::make_unique<RowStore>(types);
        third->reuseBlocksOf(again.get());
        fill(*third, -1);
        third->reuseBlocksOf(nullptr);
        again.reset();
        QCOMPARE(third->value(n - 1, 1), QVariant(text(n - 1, -1)));
        QCOMPARE(third->value(60000, 0), QVariant(60000));
        QCOMPARE(third->value(1, 2), QVariant(QStringLiteral("Desktop")));
        third.reset();
        RowStore::releaseSpareBlocks();
    }

    // A column whose values need more bytes late in a list (a large key, a price) is read again
    // as wide from its first row, so the records are still held once; a list read again whose
    // values need more than its previous rows did still reads every value as it went in.
    void readAgainWhenAColumnWidens_data()
    {
        QTest::addColumn<int>("wideAt");    // the row of the wide value in the list read first
        QTest::addColumn<int>("wideAgain"); // ... and in the list read again (-1: none)
        QTest::addColumn<bool>("heldOnce");
        QTest::newRow("late in both") << 60000 << 60000 << true;
        QTest::newRow("early in both") << 2000 << 2000 << true;
        QTest::newRow("only in the first") << 60000 << -1 << true;
        QTest::newRow("only in the second") << -1 << 60000 << false;
        QTest::newRow("in the second earlier") << 60000 << 30000 << false;
    }
    void readAgainWhenAColumnWidens()
    {
        QFETCH(int, wideAt);
        QFETCH(int, wideAgain);
        QFETCH(bool, heldOnce);
        const int n = 70000;
        const ty3::DataSetSupport& support = ty3::DataSetSupport::instance();
        const auto valueAt = [](int i, int wide) {
            return i == wide ? qint64(1) << 29 : qint64(i % 100);
        };
        const auto fill = [&](RowStore& s, int wide) {
            for (int i = 0; i < n; ++i) {
                s.appendInteger(0, valueAt(i, wide), support);
                s.appendInteger(1, i, support);
                s.endRow();
            }
        };
        const auto expect = [&](const RowStore& s, int wide) {
            QCOMPARE(s.rowCount(), n);
            for (int i = 0; i < n; i += 991) {
                QCOMPARE(s.value(i, 0), QVariant(int(valueAt(i, wide))));
                QCOMPARE(s.value(i, 1), QVariant(i));
            }
            if (wide >= 0)
                QCOMPARE(s.value(wide, 0), QVariant(1 << 29));
            QCOMPARE(s.value(n - 1, 1), QVariant(n - 1));
        };
        // The store's own count of the blocks in use, kept blocks included.
        const auto inUse = [] { return RowStore::blockBytes(); };
        const std::vector<FieldType> types{FieldType::Integer, FieldType::Integer};

        RowStore::releaseSpareBlocks();
        const std::size_t start = inUse();
        auto first = std::make_unique<RowStore>(types);
        fill(*first, wideAt);
        // What a widening let go of is not counted as the list's own.
        RowStore::releaseSpareBlocks();
        const std::size_t own = inUse() - start;
        auto again = std::make_unique<RowStore>(types);
        again->reuseBlocksOf(first.get());
        fill(*again, wideAgain);
        again->reuseBlocksOf(nullptr);
        const std::size_t both = inUse() - start;
        if (heldOnce)
            QVERIFY2(both < own * 5 / 4, qPrintable(QStringLiteral("%1 %2").arg(both).arg(own)));
        expect(*first, wideAt);
        expect(*again, wideAgain);
        first.reset();
        expect(*again, wideAgain);
        again.reset();
        RowStore::releaseSpareBlocks();
    }

    // The blocks of a store that is gone are taken by the next one, and can be freed.
    void blocksAreKeptForTheNextStore()
    {
        RowStore::releaseSpareBlocks();
        QCOMPARE(RowStore::spareBytes(), std::size_t(0));
        const ty3::DataSetSupport& support = ty3::DataSetSupport::instance();
        auto fill = [&](RowStore& s) {
            for (int i = 0; i < 50000; ++i) {
                s.appendRaw(0, QVariant(qlonglong(i)), support);
                s.endRow();
            }
        };
        std::size_t kept = 0;
        {
            RowStore store({FieldType::Integer});
            fill(store);
        }
        kept = RowStore::spareBytes();
        QVERIFY(kept > 0);
        {
            RowStore store({FieldType::Integer});
            fill(store);
            QVERIFY(RowStore::spareBytes() < kept);
        }
        QCOMPARE(RowStore::spareBytes(), kept);
        RowStore::releaseSpareBlocks();
        QCOMPARE(RowStore::spareBytes(), std::size_t(0));
    }

    // Blocks freed go back to the system, and the next store is given them again.
    void blocksGoBack()
    {
        RowStore::releaseSpareBlocks();
        const std::size_t start = RowStore::blockBytes();
        const ty3::DataSetSupport& support = ty3::DataSetSupport::instance();
        const auto fill = [&](RowStore& s, int n, int salt) {
            for (int i = 0; i < n; ++i) {
                s.appendRaw(0, QVariant(qlonglong(i * salt)), support);
                s.appendRaw(1, QVariant(QStringLiteral("text %1 of %2").arg(i).arg(salt)), support);
                s.endRow();
            }
        };
        const std::vector<FieldType> types{FieldType::Integer, FieldType::Text};
        {
            RowStore a(types);
            fill(a, 100000, 3);
            QVERIFY(RowStore::blockBytes() > start + (std::size_t(1) << 20));
        }
        RowStore::releaseSpareBlocks();
        QCOMPARE(RowStore::blockBytes(), start);
        // The blocks given back are filled again: what a store holds is its own values.
        RowStore b(types);
        fill(b, 100000, 7);
        RowStore c(types);
        fill(c, 50000, 11);
        for (int i = 0; i < 100000; i += 911) {
            QCOMPARE(b.value(i, 0), QVariant(i * 7));
            QCOMPARE(b.value(i, 1), QVariant(QStringLiteral("text %1 of 7").arg(i)));
        }
        for (int i = 0; i < 50000; i += 499)
            QCOMPARE(c.value(i, 1), QVariant(QStringLiteral("text %1 of 11").arg(i)));
    }

    // A store that orders the rows of another takes their texts without a copy, and keeps them
    // whatever becomes of the other.
    void sharesTheTextsOfAnother()
    {
        const ty3::DataSetSupport& support = ty3::DataSetSupport::instance();
        const int n = 30000;
        const QString huge(70000, QLatin1Char('h')); // longer than a block: held on its own
        const auto description = [&](int i) -> QVariant {
            if (i % 101 == 0)
                return QVariant(QMetaType::fromType<QString>());
            if (i == 777)
                return huge;
            return QStringLiteral("Workstation %1 – Büro 工作站").arg(i);
        };
        RowStore::releaseSpareBlocks();
        auto list = std::make_unique<RowStore>(
            std::vector<FieldType>{FieldType::Integer, FieldType::Text, FieldType::Text});
        std::size_t textBytes = 0;
        for (int i = 0; i < n; ++i) {
            textBytes += std::size_t(description(i).toString().toUtf8().size());
            list->appendRaw(0, QVariant(qlonglong(i)), support);
            list->appendRaw(1, description(i), support);
            list->appendRaw(2, QVariant(QStringLiteral("Desktop")), support);
            list->endRow();
        }
        // The rows backwards, each description taken from the list, then one of its own.
        auto tree = std::make_unique<RowStore>(
            std::vector<FieldType>{FieldType::Integer, FieldType::Text, FieldType::Integer});
        const std::size_t before = RowStore::blockBytes();
        tree->shareTextsOf(*list);
        for (int i = n - 1; i >= 0; --i) {
            tree->appendValueOf(0, *list, i, 0, support);
            tree->appendValueOf(1, *list, i, 1, support);
            tree->appendValueOf(2, *list, i, 0, support);
            tree->endRow();
        }
        tree->appendRaw(1, QVariant(QStringLiteral("a part")), support);
        tree->endRow();
        const auto expect = [&](const RowStore& t, const char* when) {
            QVERIFY2(t.rowCount() == n + 1, when);
            for (int r = 0; r < n; ++r) {
                const int i = n - 1 - r;
                if (r % 97 != 0 && i != 777 && i % 101 != 0)
                    continue;
                QVERIFY2(t.value(r, 0) == QVariant(i), when);
                compareExactly(t.value(r, 1), description(i));
                QVERIFY2(t.value(r, 2) == QVariant(i), when);
            }
            QVERIFY2(t.value(n, 1) == QVariant(QStringLiteral("a part")), when);
            QVERIFY2(t.value(n, 0).isNull(), when);
        };
        // The tree's own blocks hold its records and few texts.
        const std::size_t grown = RowStore::blockBytes() - before;
        QVERIFY2(grown < textBytes, qPrintable(QStringLiteral("%1 %2").arg(grown).arg(textBytes)));
        expect(*tree, "at first");

        // The list changes and grows: the tree's texts stay as they were.
        list->setValue(5, 1, QVariant(QStringLiteral("renamed")));
        list->removeRow(0);
        for (int i = 0; i < 5000; ++i) {
            list->appendRaw(1, QVariant(QStringLiteral("more %1").arg(i)), support);
            list->endRow();
        }
        expect(*tree, "after the list changed");
        // A copy of the tree, then the list gone.
        const RowStore copy(*tree);
        list.reset();
        expect(*tree, "after the list went");
        expect(copy, "the copy");
        tree->setValue(0, 1, QVariant(QStringLiteral("set")));
        QCOMPARE(tree->value(0, 1), QVariant(QStringLiteral("set")));
        QCOMPARE(tree->value(1, 1), description(n - 2));
        tree.reset();
        RowStore::releaseSpareBlocks();
    }
};

TY3_TEST_MAIN(TestRowStore)
#include "tst_rowstore.moc"
