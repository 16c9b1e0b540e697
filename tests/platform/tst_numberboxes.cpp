// The number boxes with something of their own: the spin box (arrows, keys and wheel step a
// whole number, within its bounds or an int's, never stepping text that is no number) and the
// money box (thousands grouped as the digits are typed, the cursor behind the digit typed, a
// separator the user typed left where it is and read as typed).

#include "platform/core/Money.h"
#include "platform/widgets/MoneyBox.h"
#include "platform/widgets/SpinNumberBox.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <climits>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

/// A window with the box and a button to take the focus away, shown and active.
struct Window {
    QWidget window;
    QWidget* other;

    explicit Window(QWidget* box)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

} // namespace

class TestNumberBoxes : public QObject {
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Keys typed into an empty money box, one by one (a '<' is Backspace, a '{' moves the cursor
    // to the start, a '}' one to the left): the text while the box has the focus, the amount it
    // holds, and the text once the focus has left.
    void moneyBoxGroupsAsTyped_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("value"); // empty: the text is no amount
        QTest::addColumn<QString>("left");
        const auto row = [](const char* tag, const char* keys, const char* shown, const char* value,
                            const char* left) {
            QTest::newRow(tag) << S(keys) << S(shown) << S(value) << S(left);
        };
        row("few digits", "123", "123", "123", "123.00");
        row("thousands", "1234", "1,234", "1234", "1,234.00");
        row("millions and cents", "1234567.891", "1,234,567.891", "1234567.891", "1,234,567.891");
        row("negative", "-12345", "-12,345", "-12345", "-12,345.00");
        row("a digit taken back", "12345<", "1,234", "1234", "1,234.00");
        row("a digit put in front", "2345{1", "12,345", "12345", "12,345.00");
        row("a digit put in the middle", "1234}}9", "12,934", "12934", "12,934.00");
        row("the user's groups kept", "1,234,567", "1,234,567", "1234567", "1,234,567.00");
        row("the user's groups of two refused", "12,34", "12,34", "", "12,34");
        row("a comma after grouping refused", "1234,5", "1,234,5", "", "1,234,5");
        row("a currency sign", "$1234", "$1234", "1234", "1,234.00");
        row("letters", "12x45", "12x45", "", "12x45");
        row("ten-thousandths", "0.0001", "0.0001", "0.0001", "0.0001");
    }
    void moneyBoxGroupsAsTyped()
    {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(QString, value);
        QFETCH(QString, left);
        auto* box = new ty3::MoneyBox;
        box->setDisplayFormat(S(",0.00##"));
        Window w(box);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QVERIFY(box->isMoney());
        box->setFocus();
        for (const QChar c : keys) {
            if (c == u'<')
                QTest::keyClick(box, Qt::Key_Backspace);
            else if (c == u'{')
                QTest::keyClick(box, Qt::Key_Home);
            else if (c == u'}')
                QTest::keyClick(box, Qt::Key_Left);
            else
                QTest::keyClick(box, c.toLatin1());
        }
        QCOMPARE(box->text(), shown);
        QCOMPARE(box->isAcceptable(), !value.isEmpty());
        if (!value.isEmpty())
            QCOMPARE(box->value().value<ty3::Money>(), *ty3::Money::parse(value));
        w.other->setFocus();
        QCOMPARE(box->text(), left);
        QCOMPARE(box->isMarked(), value.isEmpty());
    }

    // Typed in the middle of a grouped amount, the cursor stays behind the digit typed, so the
    // next digit goes where the user means.
    void moneyBoxKeepsTheCursor()
    {
        auto* box = new ty3::MoneyBox;
        Window w(box);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        box->setFocus();
        QTest::keyClicks(box, S("123456"));
        QCOMPARE(box->text(), S("123,456"));
        box->setCursorPosition(1); // behind the 1
        QTest::keyClick(box, '9');
        QCOMPARE(box->text(), S("1,923,456"));
        QCOMPARE(box->text().left(box->cursorPosition()), S("1,9"));
        QTest::keyClick(box, '8');
        QCOMPARE(box->text(), S("19,823,456"));
        QCOMPARE(box->text().left(box->cursorPosition()), S("19,8"));
        QTest::keyClick(box, Qt::Key_Delete); // the 2 after the cursor
        QCOMPARE(box->text(), S("1,983,456"));
    }

    // The grouping of a typed amount in the locale's own separators.
    void moneyBoxGroupsInTheLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto grouped = [](const char* text) {
            return ty3::MoneyBox::groupedAsTyped(S(text)).value_or(S("<none>"));
        };
        QCOMPARE(grouped("1234567,5"), S("1.234.567,5"));
        QCOMPARE(grouped("-1.2345"), S("-12.345"));
        QCOMPARE(grouped("12a"), S("<none>"));
        QCOMPARE(grouped("-"), S("<none>"));
        auto* box = new ty3::MoneyBox;
        Window w(box);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        box->setFocus();
        QTest::keyClicks(box, S("12345,5"));
        QCOMPARE(box->text(), S("12.345,5"));
        QCOMPARE(box->value().value<ty3::Money>(), *ty3::Money::parse(S("12345.5")));
    }

    // Steps of the spin box from what it shows: keys, arrows, the wheel while it has the focus,
    // the bounds of an int when it has none of its own, and its own bounds.
    void spinBoxSteps()
    {
        auto* box = new ty3::SpinNumberBox;
        Window w(box);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QCOMPARE(box->kind(), ty3::NumberBox::Kind::WholeNumber);
        QCOMPARE(box->minimum(), 0);
        QCOMPARE(box->maximum(), 0);
        QVERIFY(box->btnUp->isVisible());
        QVERIFY(box->btnDown->isVisible());
        QVERIFY(box->btnUp->geometry().right() <= box->rect().right());
        box->setFocus();
        QVariantList edited;
        connect(box, &ty3::NumberBox::valueEdited, this, [&](const QVariant& v) { edited << v; });

        QTest::keyClick(box, Qt::Key_Up); // from nothing: 1
        QCOMPARE(box->text(), S("1"));
        QCOMPARE(box->value(), QVariant(1));
        QTest::keyClick(box, Qt::Key_PageDown);
        QCOMPARE(box->value(), QVariant(-9));
        box->btnUp->click();
        QCOMPARE(box->value(), QVariant(-8));
        QWheelEvent down(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(),
                         QPoint(0, -2 * QWheelEvent::DefaultDeltasPerStep), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &down);
        QCOMPARE(box->value(), QVariant(-10));
        QCOMPARE(edited, (QVariantList{1, -9, -8, -10}));

        // Not at the edges of an int: it stops there.
        box->selectAll();
        QTest::keyClicks(box, QString::number(INT_MAX - 1));
        QTest::keyClick(box, Qt::Key_PageUp);
        QCOMPARE(box->value(), QVariant(INT_MAX));
        QVERIFY(!box->stepBy(1));
        QCOMPARE(box->text(), QString::number(INT_MAX));

        // Text that is no whole number is left for the user to mend, never stepped over.
        box->selectAll();
        QTest::keyClicks(box, S("2.5"));
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->text(), S("2.5"));
        QVERIFY(!box->isAcceptable());

        // Bounds of its own.
        box->setRange(3, -2);
        QCOMPARE(box->minimum(), -2);
        QCOMPARE(box->maximum(), 3);
        box->setValue(2);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_PageUp);
        QCOMPARE(box->value(), QVariant(3));
        QTest::keyClick(box, Qt::Key_PageDown);
        QCOMPARE(box->value(), QVariant(-2));

        // Read-only: no step, and the arrows are off.
        box->setReadOnly(true);
        QVERIFY(!box->btnUp->isEnabled());
        QVERIFY(!box->stepBy(1));
        QCOMPARE(box->value(), QVariant(-2));
    }
};

TY3_TEST_MAIN(TestNumberBoxes)
#include "tst_numberboxes.moc"
