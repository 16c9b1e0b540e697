/*
 * Exercises a field binder that ties Qt editors to the fields of an in-memory data set through a
 * data source, along with the date, number and lookup editors on their own. Most tests build a
 * Page, whose constructor fills two data sets and binds one editor per field. They then drive it
 * with simulated keys, clicks and emitted signals, and check what the editors show, what the data
 * set holds and whether it is in Browse or Edit state. Tests that depend on focus first make the
 * form the active window with showActive. Each data-driven test pairs a _data method that fills
 * rows with a method of the same name that reads them through QFETCH.
 */
#include "platform/core/Errors.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemDataSet.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/CharLimit.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/DisplayFormat.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/NumberBox.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using ty3::DataSet;
using ty3::FieldType;
using ty3::Money;
using State = ty3::DataSet::State;

namespace {

// Values go to fields by position: the first to field 0, the second to field 1, and so on. The
// list therefore follows the order the fields were added in, and fields past the end of the list
// get no setValue call. The row is posted at once.
void addRow(ty3::MemDataSet& ds, const QVariantList& values)
{
    ds.append();
    for (int i = 0; i < values.size(); ++i)
        ds.setValue(i, values.at(i));
    ds.post();
}

// How many characters an edit takes (0: no limit).
int charLimit(const QLineEdit* edit)
{
    // qobject_cast yields null both when the edit has no validator and when its validator is of
    // another type, and either case reads as no limit.
    const auto* limit = qobject_cast<const ty3::CharLimitValidator*>(edit->validator());
    return limit ? limit->maxChars() : 0;
}

// Focus, and so the editors' focus behaviour, needs an active window.
bool showActive(QWidget& form)
{
    // Showing the form does not by itself make it the active window, so it is activated explicitly
    // and the wait reports whether that happened before the timeout. Callers wrap the call in
    // QVERIFY, so a test stops rather than checking focus on an inactive window.
    form.show();
    QApplication::setActiveWindow(&form);
    return QTest::qWaitForWindowActive(&form);
}

// A machine page: every kind of editor on one data source, over two rows.
struct Page {
    // Members are built in declaration order: the data sets before the sources that point at them,
    // the widgets before the binder. The binder, declared last, is destroyed first. The editors
    // are owned by form through their parent.
    ty3::MemDataSet machines{QStringLiteral("qryMachines"), nullptr};
    ty3::MemDataSet locations{QStringLiteral("qryLocations"), nullptr};
    ty3::DataSource src{QStringLiteral("srcItem"), &machines, nullptr};
    ty3::DataSource srcLocations{QStringLiteral("srcLocations"), &locations, nullptr};
    QWidget form;
    QLineEdit* ebDescription = new QLineEdit(&form);
    QPlainTextEdit* memNotes = new QPlainTextEdit(&form);
    QCheckBox* chkActive = new QCheckBox(QStringLiteral("Active"), &form);
    QCheckBox* chkFlag = new QCheckBox(QStringLiteral("Flag"), &form);
    ty3::DateBox* deAcquired = new ty3::DateBox(&form);
    ty3::NumberBox* cePrice = new ty3::NumberBox(&form);
    ty3::NumberBox* ceRate = new ty3::NumberBox(&form);
    QComboBox* cboMake = new QComboBox(&form);
    ty3::LookupCombo* cboLocation = new ty3::LookupCombo(&form);
    // The binder starts with only the source; each editor is attached to a field by name in the
    // constructor body, after both data sets hold their rows.
    ty3::FieldBinder binder{&src};

    Page()
    {
        machines.addField(QStringLiteral("ID"), FieldType::Integer);
        // A field's width becomes its editor's character limit:
        // editorsShowTheCurrentRowAndFollowMoves reads 20 from the description box and 10 from the
        // make combo's line edit.
        machines.addField(QStringLiteral("Description"), FieldType::Text, 20);
        machines.addField(QStringLiteral("Notes"), FieldType::Text);
        machines.addField(QStringLiteral("Active"), FieldType::Boolean);
        // Flag is a text field bound to a check box: "True" shows checked and "false" unchecked,
        // and clicking writes "True" or "False".
        machines.addField(QStringLiteral("Flag"), FieldType::Text, 5);
        machines.addField(QStringLiteral("DateAcquired"), FieldType::DateTime);
        // Money is held in whole units: 12345000 units shows as $1,234.50 and reads back as
        // 1234.5000, so one unit is a ten-thousandth.
        machines.addField(QStringLiteral("PurchasePrice"), FieldType::Money);
        machines.addField(QStringLiteral("DepreciationRate"), FieldType::Double);
        machines.addField(QStringLiteral("Make"), FieldType::Text, 10);
        machines.addField(QStringLiteral("LocationID"), FieldType::Integer);
        machines.open();
        addRow(machines,
               {1, QStringLiteral("Drill press"), QStringLiteral("Bay 4\nserviced"), true,
                QStringLiteral("True"), QDateTime(QDate(2021, 3, 9), QTime(0, 0)),
                QVariant::fromValue(Money::fromUnits(12345000)), 12.5, QStringLiteral("Bosch"), 2});
        // The second row leaves the optional fields null or empty, so moving to it checks that
        // each editor clears rather than keeping the first row's text.
        addRow(machines, {2, QStringLiteral("Lathe"), QString(), false, QStringLiteral("false"),
                          QVariant(), QVariant(), QVariant(), QString(), QVariant()});
        machines.first();

        locations.addField(QStringLiteral("ID"), FieldType::Integer);
        locations.addField(QStringLiteral("Description"), FieldType::Text, 50);
        locations.open();
        addRow(locations, {1, QStringLiteral("Head office")});
        addRow(locations, {2, QStringLiteral("Workshop")});

        // The comma in these formats asks for grouping, and # decimals drop when zero: 1234.5
        // shows as $1,234.50, 12.5 as 12.5 %, and 1250.125 as 1,250.13 %.
        cePrice->setDisplayFormat(QStringLiteral(",$0.00"));
        ceRate->setDisplayFormat(QStringLiteral(",0.## %"));
        binder.text(ebDescription, QStringLiteral("Description"));
        binder.memo(memNotes, QStringLiteral("Notes"));
        binder.check(chkActive, QStringLiteral("Active"));
        binder.check(chkFlag, QStringLiteral("Flag"));
        binder.date(deAcquired, QStringLiteral("DateAcquired"));
        binder.number(cePrice, QStringLiteral("PurchasePrice"));
        binder.number(ceRate, QStringLiteral("DepreciationRate"));
        binder.pickList(cboMake, QStringLiteral("Make"),
                        {QStringLiteral("Bosch"), QStringLiteral("Makita")});
        // The combo lists each location's Description and writes the chosen row's ID into
        // LocationID: ID 2 shows as Workshop, and choosing Head office writes 1. The last argument
        // is the hint given through the prompter when the list is empty and the user tries to open
        // it.
        binder.lookup(cboLocation, QStringLiteral("LocationID"), &srcLocations,
                      QStringLiteral("Description"),
                      QStringLiteral("Record a location first (Ctrl+Alt+O)."));
    }
};

} // namespace

class TestFieldBinder : public QObject {
    Q_OBJECT

private slots:
    // UK English puts the day first, which every expected date text here, such as 09/03/2021,
    // relies on.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void editorsShowTheCurrentRowAndFollowMoves()
    {
        Page p;
        QCOMPARE(p.ebDescription->text(), QStringLiteral("Drill press"));
        QCOMPARE(charLimit(p.ebDescription), 20);
        QCOMPARE(p.memNotes->toPlainText(), QStringLiteral("Bay 4\nserviced"));
        QVERIFY(p.chkActive->isChecked());
        QVERIFY(p.chkFlag->isChecked());
        // The field holds a QDateTime at midnight, but the box shows only the date.
        QCOMPARE(p.deAcquired->text(), QStringLiteral("09/03/2021"));
        QCOMPARE(p.cePrice->text(), QStringLiteral("$1,234.50"));
        QCOMPARE(p.ceRate->text(), QStringLiteral("12.5 %"));
        QCOMPARE(p.cboMake->currentText(), QStringLiteral("Bosch"));
        QCOMPARE(charLimit(p.cboMake->lineEdit()), 10);
        // LocationID 2 matches the second location row, so the combo shows that row's description
        // rather than the key.
        QCOMPARE(p.cboLocation->currentText(), QStringLiteral("Workshop"));

        p.machines.next();
        QCOMPARE(p.ebDescription->text(), QStringLiteral("Lathe"));
        QCOMPARE(p.memNotes->toPlainText(), QString());
        QVERIFY(!p.chkActive->isChecked());
        QVERIFY(!p.chkFlag->isChecked()); // "false" in any case
        // A null date shows an empty box and a null QDate, not a default date.
        QCOMPARE(p.deAcquired->text(), QString());
        QVERIFY(p.deAcquired->date().isNull());
        QCOMPARE(p.cePrice->text(), QString());
        QCOMPARE(p.cboMake->currentText(), QString());
        QCOMPARE(p.cboLocation->currentIndex(), -1);
        // Filling the editors from a row does not put the data set into edit state.
        QCOMPARE(p.machines.state(), State::Browse);

        // Another data set behind the source; then none: empty and read-only.
        p.src.setDataSet(nullptr);
        // Without a data set, the editors are cleared and made read-only or disabled, depending on
        // the kind of editor.
        QCOMPARE(p.ebDescription->text(), QString());
        QVERIFY(p.ebDescription->isReadOnly());
        QVERIFY(!p.chkActive->isEnabled());
        QVERIFY(!p.cboLocation->isEnabled());
        // Reattaching shows the data set's current row again, still the second, and lifts the
        // read-only state.
        p.src.setDataSet(&p.machines);
        QCOMPARE(p.ebDescription->text(), QStringLiteral("Lathe"));
        QVERIFY(!p.ebDescription->isReadOnly());
    }

    // A text longer than its box shows its start, on every row; the user typing keeps the
    // cursor where the typing is.
    void longTextShowsItsStart()
    {
        Page p;
        const QString longText = QStringLiteral("A very long description of the drill press");
        // The 60-pixel cap makes 20 characters overflow the box, so which part is visible depends
        // on the cursor position.
        p.ebDescription->setMaximumWidth(60);
        p.machines.edit();
        p.machines.setValue(QStringLiteral("Description"), longText.left(20));
        p.machines.post();
        // The user is in another box.
        p.memNotes->setFocus();
        // While another editor has the focus, a value set into the box leaves its cursor at 0, so
        // the start of the text is what shows.
        QVERIFY(showActive(p.form));
        QVERIFY(!p.ebDescription->hasFocus());
        QCOMPARE(p.ebDescription->text(), longText.left(20));
        QCOMPARE(p.ebDescription->cursorPosition(), 0);
        p.machines.next();
        // Leaving the row and coming back reloads the text, again with the cursor at the start.
        p.machines.prior();
        QCOMPARE(p.ebDescription->cursorPosition(), 0);

        p.ebDescription->setFocus();
        // end(false) moves the cursor to the end without selecting, so Backspace removes the last
        // character. The cursor then stays at 19 rather than going back to 0 as a reload does.
        p.ebDescription->end(false);
        QTest::keyClick(p.ebDescription, Qt::Key_Backspace);
        QCOMPARE(p.ebDescription->text(), longText.left(19));
        QCOMPARE(p.ebDescription->cursorPosition(), 19);
    }

    // Each keystroke is written into the field at once and starts an edit; post keeps what was
    // typed, and cancel brings back the last posted values.
    void typingEditsPostWritesCancelRestores()
    {
        Page p;
        QVERIFY(showActive(p.form));
        p.ebDescription->setFocus();
        p.ebDescription->selectAll();
        QTest::keyClicks(p.ebDescription, QStringLiteral("Band saw"));
        QCOMPARE(p.machines.state(), State::Edit);
        QCOMPARE(p.machines.value(QStringLiteral("Description")).toString(),
                 QStringLiteral("Band saw"));
        // keyClicks sends the key straight to the memo, whose cursor is at the start, so the x
        // goes before the existing notes.
        QTest::keyClicks(p.memNotes, QStringLiteral("x"));
        // Each click toggles: Active goes from true to false, and Flag, a text field, from True to
        // the text False.
        QTest::mouseClick(p.chkActive, Qt::LeftButton);
        QTest::mouseClick(p.chkFlag, Qt::LeftButton);
        p.machines.post();
        QCOMPARE(p.machines.state(), State::Browse);
        QCOMPARE(p.machines.value(QStringLiteral("Description")).toString(),
                 QStringLiteral("Band saw"));
        QCOMPARE(p.machines.value(QStringLiteral("Notes")).toString(),
                 QStringLiteral("xBay 4\nserviced"));
        QCOMPARE(p.machines.value(QStringLiteral("Active")), QVariant(false));
        QCOMPARE(p.machines.value(QStringLiteral("Flag")), QVariant(QStringLiteral("False")));

        // The width holds: the 21st character is not taken.
        p.ebDescription->setFocus();
        p.ebDescription->selectAll();
        // Twenty-five characters are typed, but the field ends up with only twenty.
        QTest::keyClicks(p.ebDescription, QString(25, QLatin1Char('a')));
        QCOMPARE(p.machines.value(QStringLiteral("Description")).toString().size(), 20);
        // This toggle writes True within the same edit; cancel then undoes it along with the
        // twenty a's.
        QTest::mouseClick(p.chkFlag, Qt::LeftButton);
        QCOMPARE(p.machines.value(QStringLiteral("Flag")), QVariant(QStringLiteral("True")));
        p.machines.cancel();
        QCOMPARE(p.ebDescription->text(), QStringLiteral("Band saw"));
        QVERIFY(!p.chkFlag->isChecked());
        QCOMPARE(p.machines.state(), State::Browse);

        // Two editors of one field stay in step.
        auto* second = new QLineEdit(&p.form);
        // An editor bound after construction is filled at once with the current text, so typing !
        // appends to Band saw, and the first editor follows.
        p.binder.text(second, QStringLiteral("Description"));
        QTest::keyClicks(second, QStringLiteral("!"));
        QCOMPARE(p.ebDescription->text(), QStringLiteral("Band saw!"));
        p.machines.cancel();

        // Picking from the pick list, and typing a make of its own.
        p.cboMake->setCurrentIndex(-1);
        // With no entry selected and the line emptied, a make that is not in the list is still
        // written, so the pick list does not restrict the field to its entries.
        p.cboMake->lineEdit()->clear();
        QTest::keyClicks(p.cboMake->lineEdit(), QStringLiteral("Festool"));
        QCOMPARE(p.machines.value(QStringLiteral("Make")).toString(), QStringLiteral("Festool"));
        // Emitting activated stands for the user choosing index 1, Makita; the choice replaces the
        // typed text in the field.
        emit p.cboMake->activated(1);
        QCOMPARE(p.machines.value(QStringLiteral("Make")).toString(), QStringLiteral("Makita"));
        p.machines.post();
        QCOMPARE(p.cboMake->currentText(), QStringLiteral("Makita"));
    }

    // What a date box reads from what is typed, in the locale's order: two-digit years by the
    // import's century rule, ISO dates whatever the order, nothing that is no whole date.
    void typedDates_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date"); // invalid: no date
        // The formats set only the order of the parts. The typed separators need not match, as the
        // dots-and-dashes and blanks rows show.
        const QString dmy = QStringLiteral("dd/MM/yyyy");
        const QString mdy = QStringLiteral("M/d/yyyy");
        const QString ymd = QStringLiteral("yyyy-MM-dd");
        QTest::newRow("four digits") << dmy << "03/01/2024" << QDate(2024, 1, 3);
        QTest::newRow("short day and month") << dmy << "3/1/2024" << QDate(2024, 1, 3);
        // Two-digit years 00 to 29 read as 2000 to 2029, and 30 to 99 as 1930 to 1999.
        QTest::newRow("two digits, 00") << dmy << "3/1/00" << QDate(2000, 1, 3);
        QTest::newRow("two digits, 29") << dmy << "3/1/29" << QDate(2029, 1, 3);
        QTest::newRow("two digits, 30") << dmy << "3/1/30" << QDate(1930, 1, 3);
        QTest::newRow("two digits, 99") << dmy << "3/1/99" << QDate(1999, 1, 3);
        QTest::newRow("dots and dashes") << dmy << "3.1-24" << QDate(2024, 1, 3);
        QTest::newRow("blanks around") << dmy << " 3 / 1 / 24 " << QDate(2024, 1, 3);
        QTest::newRow("month first") << mdy << "1/3/24" << QDate(2024, 1, 3);
        // Year first with two digits: 24 goes through the same century rule.
        QTest::newRow("year first") << ymd << "24-1-3" << QDate(2024, 1, 3);
        // A four-digit leading part is read as an ISO date, even though the format puts the day
        // first.
        QTest::newRow("ISO in a day-first locale") << dmy << "2024-01-03" << QDate(2024, 1, 3);
        // February 2024 has 29 days, so 31 is refused rather than rolled into March.
        QTest::newRow("no such day") << dmy << "31/2/2024" << QDate();
        QTest::newRow("no such month") << dmy << "1/13/2024" << QDate();
        // A year must have two or four digits, and a four-digit year must be at least 1000.
        QTest::newRow("one-digit year") << dmy << "3/1/4" << QDate();
        QTest::newRow("three-digit year") << dmy << "3/1/202" << QDate();
        QTest::newRow("five-digit year") << dmy << "3/1/20245" << QDate();
        QTest::newRow("year before 1000") << dmy << "3/1/0999" << QDate();
        QTest::newRow("two parts") << dmy << "3/1" << QDate();
        QTest::newRow("four parts") << dmy << "3/1/24/5" << QDate();
        QTest::newRow("a letter") << dmy << "3/1/2O24" << QDate();
        QTest::newRow("words") << dmy << "tomorrow" << QDate();
        // Day and month parts take at most two digits.
        QTest::newRow("three-digit day") << dmy << "003/1/2024" << QDate();
    }

    void typedDates()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // parseTypedDate gives an empty optional for text that is no date, and otherwise an
        // optional holding the date; blank text yields an optional holding a null QDate.
        const auto read = ty3::parseTypedDate(text, format);
        // An invalid date in the table stands for refused text, so has_value must match the date's
        // validity.
        QCOMPARE(read.has_value(), date.isValid());
        if (read)
            QCOMPARE(*read, date);
        // Nothing typed is a Null date.
        QCOMPARE(ty3::parseTypedDate(QStringLiteral("  "), format), std::optional(QDate()));
    }

    // Covers a date box on a nullable DateTime field: clearing writes null, partial text writes
    // nothing, a calendar click writes its date, and text that is no date is kept, marked, and
    // blocks both post and moving to another row.
    void nullableDate()
    {
        Page p;
        QVERIFY(showActive(p.form));
        p.deAcquired->setFocus();
        p.deAcquired->selectAll();
        // Deleting the whole selection starts an edit, and the post stores null.
        QTest::keyClick(p.deAcquired, Qt::Key_Delete);
        QCOMPARE(p.machines.state(), State::Edit);
        p.machines.post();
        QVERIFY(p.machines.isNull(QStringLiteral("DateAcquired")));

        // A year still being typed writes nothing; two digits are read with the import's
        // century rule, four as they stand.
        QTest::keyClicks(p.deAcquired, QStringLiteral("05/11/2"));
        // At 05/11/2 the year has one digit, which parseTypedDate refuses, so the field stays null
        // and the box reports its text as not acceptable.
        QVERIFY(p.machines.isNull(QStringLiteral("DateAcquired")));
        QVERIFY(!p.deAcquired->isAcceptable());
        // The added 0 makes the year 20, read by the century rule as 2020.
        QTest::keyClicks(p.deAcquired, QStringLiteral("0"));
        QCOMPARE(p.machines.value(QStringLiteral("DateAcquired")).toDateTime(),
                 QDateTime(QDate(2020, 11, 5), QTime(0, 0)));
        // Two more digits make a four-digit year, 2023, taken as typed.
        QTest::keyClicks(p.deAcquired, QStringLiteral("23"));
        QCOMPARE(p.machines.value(QStringLiteral("DateAcquired")).toDateTime(),
                 QDateTime(QDate(2023, 11, 5), QTime(0, 0)));
        p.machines.post();

        // The calendar drops down and a click takes its date.
        QTest::keyClick(p.deAcquired, Qt::Key_Down, Qt::AltModifier);
        // Alt+Down opens the calendar, which starts on the date the field holds.
        QVERIFY(p.deAcquired->isCalendarVisible());
        QCOMPARE(p.deAcquired->calendar()->selectedDate(), QDate(2023, 11, 5));
        // A click closes the calendar, shows the date day first and writes it into the field.
        emit p.deAcquired->calendar()->clicked(QDate(2024, 2, 29));
        QVERIFY(!p.deAcquired->isCalendarVisible());
        QCOMPARE(p.deAcquired->text(), QStringLiteral("29/02/2024"));
        QCOMPARE(p.machines.value(QStringLiteral("DateAcquired")).toDate(), QDate(2024, 2, 29));
        // Cancel restores 5 November 2023, the value of the last post.
        p.machines.cancel();
        QCOMPARE(p.deAcquired->text(), QStringLiteral("05/11/2023"));

        // Text that is no date stays when the focus leaves, marked; the row cannot be posted
        // with it, and giving up the edit shows the date held again.
        p.deAcquired->setFocus();
        p.deAcquired->selectAll();
        // 31 February is no date, yet typing it still starts an edit and marks the row modified.
        QTest::keyClicks(p.deAcquired, QStringLiteral("31/02/2024"));
        QCOMPARE(p.machines.state(), State::Edit);
        QVERIFY(p.machines.isModified());
        // Moving the focus away leaves the text in place; the box keeps it, marked, with the
        // reason in problem().
        p.ebDescription->setFocus();
        QCOMPARE(p.deAcquired->text(), QStringLiteral("31/02/2024"));
        QVERIFY(p.deAcquired->isMarked());
        QCOMPARE(p.deAcquired->problem(), QStringLiteral("'31/02/2024' is not a date"));
        // A form without captions names the field.
        QString refused;
        // post throws InputError; its message is caught so its text can be compared.
        try {
            p.machines.post();
        } catch (const ty3::InputError& e) {
            refused = e.message();
        }
        QCOMPARE(refused, QStringLiteral("DateAcquired: '31/02/2024' is not a date"));
        // After the refused post the set is still editing, and the field keeps the last date that
        // was read, not the refused text.
        QCOMPARE(p.machines.state(), State::Edit);
        QCOMPARE(p.machines.value(QStringLiteral("DateAcquired")).toDate(), QDate(2023, 11, 5));
        // Moving to another row does not pass over it either.
        QVERIFY_THROWS_EXCEPTION(ty3::InputError, p.machines.next());
        // The failed move leaves the data set on the first row and the refused text in the box.
        QCOMPARE(p.machines.currentRow(), 0);
        QCOMPARE(p.deAcquired->text(), QStringLiteral("31/02/2024"));
        // Cancel both restores the text and clears the mark.
        p.machines.cancel();
        QCOMPARE(p.deAcquired->text(), QStringLiteral("05/11/2023"));
        QVERIFY(!p.deAcquired->isMarked());
    }

    // Covers typed money stored as exact Money units, a Double field keeping every digit typed
    // though shown with two decimals, and a cleared box writing null.
    void moneyIsExact()
    {
        Page p;
        QVERIFY(showActive(p.form));
        p.cePrice->setFocus();
        QCOMPARE(p.cePrice->text(), QStringLiteral("1234.5")); // plain while typing
        p.cePrice->selectAll();
        // The currency sign and group separators are accepted while typing; the fifth decimal goes
        // past what is kept.
        QTest::keyClicks(p.cePrice, QStringLiteral("$9,876,543.21987"));
        QCOMPARE(p.machines.state(), State::Edit);
        p.ebDescription->setFocus();
        // Leaving the box shows the display format, rounded to two decimals.
        QCOMPARE(p.cePrice->text(), QStringLiteral("$9,876,543.22"));
        p.machines.post();
        const QVariant stored = p.machines.value(QStringLiteral("PurchasePrice"));
        QCOMPARE(stored.metaType(), QMetaType::fromType<Money>());
        // 9,876,543.21987 is held as 98765432199 units: the fifth decimal rounds the fourth up, so
        // .21987 becomes .2199.
        QCOMPARE(stored.value<Money>().units(), Q_INT64_C(98765432199));

        p.ceRate->setFocus();
        p.ceRate->selectAll();
        QTest::keyClicks(p.ceRate, QStringLiteral("7.125"));
        p.cePrice->setFocus();
        // The text shows 7.13 %, per the two-decimal format, while the field keeps the 7.125
        // typed.
        QCOMPARE(p.ceRate->text(), QStringLiteral("7.13 %"));
        QCOMPARE(p.machines.value(QStringLiteral("DepreciationRate")).toDouble(), 7.125);

        p.cePrice->selectAll();
        // Clearing the box and posting leaves the field null rather than zero.
        QTest::keyClick(p.cePrice, Qt::Key_Delete);
        p.machines.post();
        QVERIFY(p.machines.isNull(QStringLiteral("PurchasePrice")));
    }

    // A box that formats while editing keeps its format with the focus, reads what is typed in
    // it and shows it formatted again on Enter; a plain box shows the number while edited.
    void formatWhileEditing()
    {
        // Three boxes with no binder; their values are set directly with setValue.
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* price = new ty3::NumberBox;
        price->setMoney(true);
        price->setDisplayFormat(QStringLiteral(",$0.00"));
        price->setFormatWhileEditing(true);
        auto* rate = new ty3::NumberBox;
        rate->setDisplayFormat(QStringLiteral(",0.## %"));
        // No range is set on the rate box, so 1250.125 is accepted.
        rate->setFormatWhileEditing(true);
        auto* plain = new ty3::NumberBox;
        plain->setMoney(true);
        plain->setDisplayFormat(QStringLiteral(",$0.00"));
        for (ty3::NumberBox* b : {price, rate, plain})
            layout->addWidget(b);
        price->setValue(QVariant::fromValue(Money::fromUnits(12345000)));
        rate->setValue(12.5);
        plain->setValue(QVariant::fromValue(Money::fromUnits(1000000)));
        QVERIFY(showActive(form));

        price->setFocus();
        // Because this box formats while editing, taking the focus leaves the formatted text in
        // place.
        QCOMPARE(price->text(), QStringLiteral("$1,234.50"));
        price->selectAll();
        QTest::keyClicks(price, QStringLiteral("$2,500.5"));
        // The value follows the typed text before Enter: $2,500.5 is 25005000 units.
        QCOMPARE(price->value().value<Money>().units(), Q_INT64_C(25005000));
        // Enter reformats the text to two decimals while the focus stays in the box.
        QTest::keyClick(price, Qt::Key_Return);
        QVERIFY(price->hasFocus());
        QCOMPARE(price->text(), QStringLiteral("$2,500.50"));

        rate->setFocus();
        QCOMPARE(rate->text(), QStringLiteral("12.5 %"));
        rate->selectAll();
        QTest::keyClicks(rate, QStringLiteral("1,250.125"));
        QTest::keyClick(rate, Qt::Key_Return);
        QCOMPARE(rate->text(), QStringLiteral("1,250.13 %"));
        QCOMPARE(rate->value().toDouble(), 1250.125);

        plain->setFocus();
        // Without format-while-editing, focus shows the bare number (100 for 1000000 units), and
        // leaving shows $100.00 again.
        QCOMPARE(plain->text(), QStringLiteral("100"));
        price->setFocus();
        QCOMPARE(plain->text(), QStringLiteral("$100.00"));
    }

    // What a number box takes from what is typed, by the kind of its column; what it does not
    // take is never read as another number: the value stays, the text stays with the reason.
    void numberBoxKinds_data()
    {
        using Kind = ty3::NumberBox::Kind;
        // The kind is stored in the table as an int and cast back to NumberBox::Kind when read.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value"); // as value() holds it; refused: the text stays
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("percent"); // the box's range: 0 to 100
        // problem defaults to empty and percent to false, so accepted rows without a range need
        // only three texts.
        const auto row = [](const char* tag, Kind kind, const char* text, const char* value,
                            const char* problem = "", bool percent = false) {
            QTest::newRow(tag) << int(kind) << QString::fromUtf8(text) << QString::fromUtf8(value)
                               << QString::fromUtf8(problem) << percent;
        };
        row("money", Kind::Money, "1,234.5", "1234.5000");
        // The Money limits are the largest and smallest qint64 divided by ten thousand, cut toward
        // zero: 922337203685477 is accepted, and one more is refused.
        row("money, largest", Kind::Money, "922337203685477", "922337203685477.0000");
        row("money, too large", Kind::Money, "922337203685478", "",
            "'922337203685478' is too large (at most 922,337,203,685,477)");
        row("money, far too large", Kind::Money, "99999999999999999999", "",
            "'99999999999999999999' is too large (at most 922,337,203,685,477)");
        row("money, too small", Kind::Money, "-1000000000000000", "",
            "'-1000000000000000' is too small (at least -922,337,203,685,477)");
        row("money, a letter", Kind::Money, "12x", "", "'12x' is not a number");
        // Whole numbers take the 32-bit int range. A fraction of only zeros is accepted, and any
        // other fraction is refused.
        row("whole", Kind::WholeNumber, "12", "12");
        row("whole with zero decimals", Kind::WholeNumber, "12.00", "12");
        row("whole, a fraction", Kind::WholeNumber, "2.5", "", "'2.5' is not a whole number");
        row("whole, largest", Kind::WholeNumber, "2,147,483,647", "2147483647");
        row("whole, too large", Kind::WholeNumber, "2147483648", "",
            "'2147483648' is too large (at most 2,147,483,647)");
        row("whole, too small", Kind::WholeNumber, "-2147483649", "",
            "'-2147483649' is too small (at least -2,147,483,648)");
        row("number", Kind::Number, "12.5 %", "12.5");
        row("number, exponent", Kind::Number, "1e5", "", "'1e5' is not a number");
        // The limit for Number is 2 to the 53rd, up to which a double holds every whole number
        // exactly; 400 nines go past even the largest double.
        row("number, past a double", Kind::Number, qPrintable(QStringLiteral("9").repeated(400)),
            "7",
            qPrintable(QStringLiteral("'%1' is too large (at most 9,007,199,254,740,992)")
                           .arg(QStringLiteral("9").repeated(400))));
        // Past the whole numbers a double keeps exactly, the digits typed would be lost.
        row("number, past its whole digits", Kind::Number, "99999999999999999999999", "",
            "'99999999999999999999999' is too large (at most 9,007,199,254,740,992)");
        // A long fraction is accepted and held as the nearest double, whose shortest text is
        // 0.12345678901234568.
        row("number, a fraction of many digits", Kind::Number, "0.123456789012345678",
            "0.12345678901234568");
        // A rate's per cent.
        row("rate", Kind::Number, "12.5 %", "12.5", "", true);
        row("rate, the whole value", Kind::Number, "100", "100", "", true);
        row("rate, none", Kind::Number, "0", "0", "", true);
        row("rate, past its range", Kind::Number, "100.5", "", "'100.5' is too large (at most 100)",
            true);
        row("rate, far past its range", Kind::Number, "99999999999999999999999", "",
            "'99999999999999999999999' is too large (at most 100)", true);
        row("rate, below its range", Kind::Number, "-0.5", "", "'-0.5' is too small (at least 0)",
            true);
        // The range applies to a Money box too, and the message quotes the range's limit, 100.
        row("money in a range", Kind::Money, "150", "", "'150' is too large (at most 100)", true);
    }

    void numberBoxKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(QString, problem);
        QFETCH(bool, percent);
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* box = new ty3::NumberBox;
        auto* other = new QLineEdit;
        layout->addWidget(box);
        layout->addWidget(other);
        box->setKind(ty3::NumberBox::Kind(kind));
        if (percent)
            box->setRange(0, 100);
        // The box starts at 7, and every row selects all of it before typing, so each typed text
        // replaces an existing value.
        box->setValue(7);
        QVERIFY(showActive(form));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        // The checks follow a focus change to the other edit, as when a user leaves the box.
        other->setFocus();
        // An empty problem means accepted and unmarked; any other problem means not acceptable and
        // marked.
        QCOMPARE(box->problem(), problem);
        QCOMPARE(box->isAcceptable(), problem.isEmpty());
        QCOMPARE(box->isMarked(), !problem.isEmpty());
        if (!problem.isEmpty()) {
            // A refused text stays as typed.
            QCOMPARE(box->text(), text);
            return;
        }
        const QVariant held = box->value();
        // A Money value is compared through Money::toString, which gives four decimals, as in
        // 1234.5000; any other value goes through QVariant::toString.
        const QString heldText = held.metaType() == QMetaType::fromType<Money>()
                                     ? held.value<Money>().toString()
                                     : held.toString();
        QCOMPARE(heldText, value);
        QVERIFY(!box->isMarked());
    }

    // Covers the lookup combo bound to LocationID: clearing and choosing, following changes to the
    // location rows, and the hint for an empty list given through the prompter.
    void lookupCombo()
    {
        Page p;
        ty3::ScriptedPrompter prompts;
        // While the scope lives, prompts go to the scripted prompter, and asks() lists them for
        // the checks below.
        const ty3::ScopedPrompter scope(prompts);
        const ty3test::FailOnUnanswered answered(prompts);
        QVERIFY(showActive(p.form));
        QCOMPARE(p.cboLocation->count(), 2);

        p.cboLocation->setFocus();
        // Delete clears the selection, starts an edit and writes null; the post keeps the null.
        QTest::keyClick(p.cboLocation, Qt::Key_Delete);
        QCOMPARE(p.cboLocation->currentIndex(), -1);
        QCOMPARE(p.machines.state(), State::Edit);
        QVERIFY(p.machines.isNull(QStringLiteral("LocationID")));
        p.machines.post();
        QVERIFY(p.machines.isNull(QStringLiteral("LocationID")));

        // activated(0) stands for choosing Head office, whose ID 1 is written.
        emit p.cboLocation->activated(0);
        QCOMPARE(p.machines.value(QStringLiteral("LocationID")).toInt(), 1);
        p.machines.post();

        // The list grows: the new entry is offered at once, the shown one stays.
        addRow(p.locations, {3, QStringLiteral("Store room")});
        // The added row appears in the combo without any refresh call, and the shown entry stays
        // Head office.
        QCOMPARE(p.cboLocation->count(), 3);
        QCOMPARE(p.cboLocation->currentText(), QStringLiteral("Head office"));

        // An empty list shows its hint and does not open.
        p.locations.clear();
        // Clearing the location rows empties the combo and leaves no entry selected.
        QCOMPARE(p.cboLocation->count(), 0);
        QCOMPARE(p.cboLocation->currentIndex(), -1);
        // With no entries, showPopup does not open the list; it asks the prompter once, with the
        // hint given to the binder.
        p.cboLocation->showPopup();
        QVERIFY(!p.cboLocation->view()->isVisible());
        QCOMPARE(prompts.asks().size(), 1);
        QCOMPARE(prompts.asks().first().text,
                 QStringLiteral("Record a location first (Ctrl+Alt+O)."));
        QCOMPARE(p.machines.value(QStringLiteral("LocationID")).toInt(), 1); // untouched

        // A list with entries opens without a word.
        addRow(p.locations, {1, QStringLiteral("Head office")});
        // Once Head office, ID 1, is listed again, the combo shows it again for the field's key.
        QCOMPARE(p.cboLocation->currentText(), QStringLiteral("Head office"));
        // With entries the list opens, and no further prompt is added, so the count stays at one.
        p.cboLocation->showPopup();
        QVERIFY(p.cboLocation->view()->isVisible());
        p.cboLocation->hidePopup();
        QCOMPARE(prompts.asks().size(), 1);
    }

    // Which entry a key shows: the first listed with the same key (keys compare as text), also
    // after rows were put in by other means than setEntries(); nothing for a key not listed.
    void lookupComboShowsTheFirstEntryOfAKey_data()
    {
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<bool>("addAtTop");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        // In the entries below, key 4 sits at indices 1 and 3, and key 7 at index 2.
        QTest::newRow("listed once") << QVariant(7) << false << 2 << QStringLiteral("Workshop");
        QTest::newRow("listed twice") << QVariant(4) << false << 1 << QStringLiteral("Annexe");
        // The text "7" finds the integer key 7, since keys compare as text.
        QTest::newRow("text key") << QVariant(QStringLiteral("7")) << false << 2
                                  << QStringLiteral("Workshop");
        QTest::newRow("not listed") << QVariant(99) << false << -1 << QString();
        // A null key shows no entry, even though the first entry's key is null.
        QTest::newRow("null") << QVariant() << false << -1 << QString();
        // The inserted Gate carries key 4 at index 0, so it comes before Annexe and moves Workshop
        // from index 2 to 3.
        QTest::newRow("added at the top") << QVariant(4) << true << 0 << QStringLiteral("Gate");
        QTest::newRow("moved down by the top")
            << QVariant(7) << true << 3 << QStringLiteral("Workshop");
    }

    void lookupComboShowsTheFirstEntryOfAKey()
    {
        QFETCH(QVariant, key);
        QFETCH(bool, addAtTop);
        QFETCH(int, index);
        QFETCH(QString, text);
        ty3::LookupCombo box;
        // Each entry pairs a key with a text; the first entry's key is null.
        box.setEntries({{QVariant(), QStringLiteral("(none)")},
                        {4, QStringLiteral("Annexe")},
                        {7, QStringLiteral("Workshop")},
                        {4, QStringLiteral("Annexe again")},
                        {12, QStringLiteral("Store")}});
        QCOMPARE(box.count(), 5);
        if (addAtTop)
            box.insertItem(0, QStringLiteral("Gate"), 4);
        box.setCurrentKey(key);
        QCOMPARE(box.currentIndex(), index);
        QCOMPARE(box.currentText(), text);
        // The entries replaced: the key shown stays where it is still listed.
        box.setEntries({{12, QStringLiteral("Store")}, {7, QStringLiteral("Workshop")}});
        // Only key 7 is still listed, so only a key whose text is "7" keeps a shown entry.
        QCOMPARE(box.currentText(),
                 key.toString() == QLatin1String("7") ? QStringLiteral("Workshop") : QString());
        // Workshop is at index 1 in every row, so the inserted Gate does not survive setEntries.
        QCOMPARE(box.itemData(1).toInt(), 7);
    }

    // Covers read-only state reaching the editors through refresh, and a number box on an Integer
    // field refusing a fraction only when the row is posted.
    void refusedValueShowsTheErrorBox()
    {
        Page p;
        ty3::ScriptedPrompter prompts;
        const ty3::ScopedPrompter scope(prompts);
        const ty3test::FailOnUnanswered answered(prompts);
        p.machines.setReadOnly(true);
        // refresh() is called after each setReadOnly change, before the editors are checked.
        p.binder.refresh();
        QVERIFY(p.ebDescription->isReadOnly());
        QVERIFY(p.cePrice->isReadOnly());
        // The pick-list combo is checked through isEnabled rather than a read-only flag.
        QVERIFY(!p.cboMake->isEnabled());
        p.machines.setReadOnly(false);
        p.binder.refresh();

        // An integer field edited through a number box: the box reads whole numbers, so a
        // fraction is neither written nor rounded nor met with a box at every key; the post
        // says what is wrong.
        auto* box = new ty3::NumberBox(&p.form);
        // Binding to the Integer field LocationID gives the box the WholeNumber kind.
        p.binder.number(box, QStringLiteral("LocationID"));
        QCOMPARE(box->kind(), ty3::NumberBox::Kind::WholeNumber);
        QVERIFY(showActive(p.form));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("3.5"));
        QVERIFY(prompts.asks().isEmpty());
        // After typing 3.5 the field holds 3 and the box keeps the text 3.5; no prompt is raised.
        QCOMPARE(p.machines.value(QStringLiteral("LocationID")).toInt(), 3);
        QCOMPARE(box->text(), QStringLiteral("3.5"));
        // The post throws InputError and leaves the set in edit state.
        QVERIFY_THROWS_EXCEPTION(ty3::InputError, p.machines.post());
        QCOMPARE(p.machines.state(), State::Edit);
        // Cancel returns the field to the posted key, 2, and the box shows it again.
        p.machines.cancel();
        QCOMPARE(p.machines.value(QStringLiteral("LocationID")).toInt(), 2);
        QCOMPARE(box->text(), QStringLiteral("2"));
    }
};

TY3_TEST_MAIN(TestFieldBinder)

#include "tst_fieldbinder.moc"
