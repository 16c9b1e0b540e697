// The calculator of the calculator boxes, worked by its keys as a user works it: what the
// display shows, and what OK types into the box, in the locale's digits.

#include "platform/widgets/CalcBox.h"
#include "support/TestMain.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
QString S(const char* s)
{
    return QString::fromUtf8(s);
}
} // namespace

class TestCalcBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    // Keys typed into a calculator that starts from `start`, then what it shows.
    void keys_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::newRow("start") << 1250.5 << QString() << S("1250.5");
        QTest::newRow("digits replace the start") << 7.0 << S("42") << S("42");
        QTest::newRow("operation on the start") << 7.0 << S("*3=") << S("21");
        QTest::newRow("left to right") << 0.0 << S("2+3*4=") << S("20");
        QTest::newRow("subtract below zero") << 0.0 << S("3-5=") << S("-2");
        QTest::newRow("division") << 0.0 << S("1/8=") << S("0.125");
        QTest::newRow("division by zero") << 0.0 << S("5/0=") << S("Error");
        QTest::newRow("error until cleared") << 0.0 << S("5/0=7+1=") << S("Error");
        QTest::newRow("cleared after error") << 0.0 << S("5/0=C7+1=") << S("8");
        QTest::newRow("second operation replaces the first") << 0.0 << S("6+*2=") << S("12");
        QTest::newRow("one decimal point") << 0.0 << S("1..5") << S("1.5");
        QTest::newRow("comma as the point") << 0.0 << S("2,5*2=") << S("5");
        QTest::newRow("sums of tenths") << 0.0 << S("0.1+0.2=") << S("0.3");
        QTest::newRow("large sum keeps its digits")
            << 0.0 << S("123456789.1+0.2=") << S("123456789.3");
        QTest::newRow("fifteen digits at most")
            << 0.0 << S("12345678901234567") << S("123456789012345");
        QTest::newRow("result after result") << 0.0 << S("2+3=*2=") << S("10");
    }
    void keys()
    {
        QFETCH(double, start);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        ty3::Calculator calc;
        calc.setValue(start);
        QTest::keyClicks(&calc, keys);
        QCOMPARE(calc.displayText(), shown);
        QCOMPARE(calc.edtDisplay->text(), shown);
    }

    // Backspace takes the last digit typed; Delete starts over.
    void editing()
    {
        ty3::Calculator calc;
        QTest::keyClicks(&calc, S("123"));
        QTest::keyClick(&calc, Qt::Key_Backspace);
        QCOMPARE(calc.displayText(), S("12"));
        QTest::keyClick(&calc, Qt::Key_Backspace);
        QTest::keyClick(&calc, Qt::Key_Backspace);
        QCOMPARE(calc.displayText(), S("0"));
        QTest::keyClicks(&calc, S("9+1"));
        QTest::keyClick(&calc, Qt::Key_Delete);
        QCOMPARE(calc.displayText(), S("0"));
        QTest::keyClicks(&calc, S("4="));
        QCOMPARE(calc.displayText(), S("4"));
    }

    // OK finishes the pending operation and hands over the result; after an error nothing.
    void okAndCancel()
    {
        ty3::Calculator calc;
        QSignalSpy accepted(&calc, &ty3::Calculator::accepted);
        QSignalSpy rejected(&calc, &ty3::Calculator::rejected);
        QTest::keyClicks(&calc, S("1234.5*2"));
        QTest::keyClick(&calc, Qt::Key_Return);
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(accepted.first().first().toString(), S("2469"));
        QTest::keyClicks(&calc, S("1/0"));
        calc.btnOK->click();
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(calc.displayText(), S("Error"));
        QTest::keyClick(&calc, Qt::Key_Escape);
        QCOMPARE(rejected.size(), 1);
    }

    // Where the locale writes a decimal comma the display and the result do too, and the box
    // reads the result as the number it is.
    void decimalComma()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ty3::CalcBox box;
        box.setKind(ty3::NumberBox::Kind::Number);
        box.setValue(2.5);
        box.show();
        box.showCalculator();
        ty3::Calculator* calc = box.calculator();
        QCOMPARE(calc->displayText(), S("2,5"));
        QTest::keyClicks(calc, S("*1,5"));
        QCOMPARE(calc->displayText(), S("1,5"));
        QTest::keyClicks(calc, S("+0.25"));
        QCOMPARE(calc->displayText(), S("0,25"));
        QTest::keyClick(calc, Qt::Key_Return);
        QLocale::setDefault(before);
        QVERIFY(!box.isCalculatorVisible());
        QCOMPARE(box.value().toDouble(), 4.0);
        QVERIFY(box.isAcceptable());
    }

    // A result too large for an amount of money is not stored as another: the box keeps it,
    // marked, and says why.
    void resultTooLargeForMoney()
    {
        ty3::CalcBox box;
        box.setKind(ty3::NumberBox::Kind::Money);
        box.setValue(1000000);
        box.show();
        box.showCalculator();
        QTest::keyClicks(box.calculator(), S("*1000000000="));
        QTest::keyClick(box.calculator(), Qt::Key_Return);
        QCOMPARE(box.text(), S("1000000000000000"));
        QVERIFY(!box.isAcceptable());
        QVERIFY(box.isMarked());
        QCOMPARE(box.problem(), S("'1000000000000000' is too large (at most 922,337,203,685,477)"));
        QCOMPARE(box.value().value<ty3::Money>().toString(), S("1000000.0000"));
    }

    // A read-only box opens no calculator.
    void readOnly()
    {
        ty3::CalcBox box;
        box.setReadOnly(true);
        box.show();
        QTest::keyClick(&box, Qt::Key_F4);
        QVERIFY(!box.isCalculatorVisible());
        box.setReadOnly(false);
        QTest::keyClick(&box, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(box.isCalculatorVisible());
    }
};

TY3_TEST_MAIN(TestCalcBox)

#include "tst_calcbox.moc"
