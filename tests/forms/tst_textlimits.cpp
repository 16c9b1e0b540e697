// Width limits in the editors on both engines: a text field takes as many characters as the
// engines' CHECK counts (code points). A key typed into a full field adds nothing, and what is cut
// is cut between whole characters, never inside a surrogate pair or between a letter and its
// accent. A pasted text that does not fit is not cut at all: the box keeps it whole, marked, and
// the row refuses it until it is shortened. Line edits of a page, the text of a pick list and the
// cells of an editable grid alike.

#include "api/RecordFixtures.h"
#include "platform/core/Errors.h"
#include "platform/core/TextLength.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/EditGrid.h"
#include "platform/widgets/EntryMark.h"
#include "platform/widgets/FieldBinder.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using fixtures::S;

namespace {

enum class Editor { Line, PickList, GridCell };
enum class How { Type, Paste };

const QString kEmoji = S("\U0001F600"); // one character, two UTF-16 units
const QString kAccented = S("e\u0301"); // a letter and its combining accent
const QString kX = S("x");

/// What a user does in a line edit: typing a key with that text, or pasting at the cursor.
void enter(QLineEdit* edit, How how, const QString& text)
{
    if (how == How::Paste) {
        edit->insert(text);
        return;
    }
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &release);
}

} // namespace

Q_DECLARE_METATYPE(Editor)
Q_DECLARE_METATYPE(How)

class TestTextLimits : public QObject {
    Q_OBJECT

private slots:
    void editorsCutAtWholeCharacters_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<Editor>("editor");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>("cursor"); // -1: at the end
        QTest::addColumn<How>("how");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("kept"); // too long: kept whole and marked, the row refusing it

        struct Case {
            const char* name;
            QString initial;
            int cursor;
            How how;
            QString input;
            QString shown;
            bool kept;
        };
        const QString x47 = kX.repeated(47), x48 = kX.repeated(48), x49 = kX.repeated(49),
                      x50 = kX.repeated(50);
        const QString end = S("END");
        const Case cases[] = {
            {"emoji fills the last place", x49, -1, How::Type, kEmoji, x49 + kEmoji, false},
            {"emoji into a full field", x50, -1, How::Type, kEmoji, x50, false},
            {"pasted emoji at the end", QString(), -1, How::Paste, x49 + kEmoji, x49 + kEmoji,
             false},
            {"letter and accent fit", QString(), -1, How::Paste, x47 + kAccented + S("y"),
             x47 + kAccented + S("y"), false},
            {"paste past the width, ending in emojis", QString(), -1, How::Paste,
             x49 + kEmoji + kEmoji, x49 + kEmoji + kEmoji, true},
            {"paste of emojis only", x48, -1, How::Paste, kEmoji.repeated(3),
             x48 + kEmoji.repeated(3), true},
            {"paste past the width, ending in an accent", QString(), -1, How::Paste,
             x49 + kAccented, x49 + kAccented, true},
            {"other scripts", QString(), -1, How::Paste, S("\u8868").repeated(60),
             S("\u8868").repeated(60), true},
            {"paste before text that stays", kX.repeated(40) + end, 40, How::Paste,
             kEmoji.repeated(10), kX.repeated(40) + kEmoji.repeated(10) + end, true},
        };
        const std::pair<Editor, const char*> editors[] = {
            {Editor::Line, "line"}, {Editor::PickList, "pick list"}, {Editor::GridCell, "grid"}};
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const auto& [editor, editorName] : editors) {
                for (const Case& c : cases) {
                    QTest::addRow("%s, %s: %s", engine, editorName, c.name)
                        << S(engine) << editor << c.initial << c.cursor << c.how << c.input
                        << c.shown << c.kept;
                }
            }
        }
    }

    void editorsCutAtWholeCharacters()
    {
        QFETCH(QString, engine);
        QFETCH(Editor, editor);
        QFETCH(QString, initial);
        QFETCH(int, cursor);
        QFETCH(How, how);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QFETCH(bool, kept);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scoped(prompter);
        // Name, Make and Model are 50 characters wide.
        const QString field = editor == Editor::Line       ? S("Name")
                              : editor == Editor::PickList ? S("Make")
                                                           : S("Model");
        const int id = fixtures::makeRecord(db, S("MACHINE"), S("Machines"), S("Lathe"));
        fixtures::setColumns(db, S("Machines"), id, {field}, {initial});

        ty3::DataSet machines(S("qryMachines"), nullptr);
        machines.setSql(S("Select * From Machines"));
        ty3::DataSource source(S("srcItem"), &machines, nullptr);
        machines.open();
        QWidget form;
        ty3::FieldBinder binder(&source);
        QLineEdit* edit = nullptr;
        auto* combo = new QComboBox(&form);
        auto* grid = new ty3::EditGrid(&source, &form);
        if (editor == Editor::Line) {
            edit = new QLineEdit(&form);
            binder.text(edit, field);
        } else if (editor == Editor::PickList) {
            binder.pickList(combo, field, {S("Dell"), S("HP")});
            edit = combo->lineEdit();
        } else {
            ty3::GridColumn c;
            c.field = field;
            grid->setColumns({c});
        }
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (editor == Editor::GridCell) {
            const QModelIndex cell = grid->currentCell(field);
            QVERIFY(cell.isValid());
            grid->setCurrentIndex(cell);
            grid->edit(cell);
            edit = grid->findChild<QLineEdit*>();
        }
        QVERIFY(edit);
        QCOMPARE(edit->text(), initial);
        edit->setCursorPosition(cursor < 0 ? int(edit->text().size()) : cursor);

        enter(edit, how, input);
        QCOMPARE(edit->text(), shown);
        QCOMPARE(ty3::isEntryMarked(edit), kept);
        const QModelIndex cell = grid->currentCell(field);
        if (kept) {
            // Nothing of it reaches the row, cut or whole, and the row refuses to be written
            // past it, naming the field.
            const QString problem =
                S("the text is %1 characters long; at most 50 fit").arg(ty3::charCount(shown));
            if (editor == Editor::GridCell) {
                grid->itemDelegateForIndex(cell)->setModelData(edit, grid->model(), cell);
                QCoreApplication::processEvents();
                QCOMPARE(prompter.asks().size(), 1);
                QCOMPARE(prompter.asks().first().text, S("Model: ") + problem);
                QCOMPARE(grid->commitOpenEditor(), S("Model: ") + problem);
            } else {
                QVERIFY(machines.isEditing());
                QString refusal;
                try {
                    machines.post();
                } catch (const ty3::InputError& e) {
                    refusal = e.message();
                }
                QCOMPARE(refusal, field + S(": ") + problem);
                QCOMPARE(edit->text(), shown);
            }
            QCOMPARE(machines.value(field).toString(), initial);
            const QString back =
                ty3::sql::scalar(db, S("SELECT %1 FROM Machines WHERE ID=?").arg(field), {id})
                    .toString();
            QCOMPARE(back, initial);
            return;
        }
        if (editor == Editor::GridCell) {
            // What ending the cell's editing does: the delegate hands the text to the row.
            grid->itemDelegateForIndex(cell)->setModelData(edit, grid->model(), cell);
        }
        QCOMPARE(machines.value(field).toString(), shown);
        machines.post();
        QVERIFY(prompter.asks().isEmpty());

        // What the database holds: the whole text, every character whole.
        const QString back =
            ty3::sql::scalar(db, S("SELECT %1 FROM Machines WHERE ID=?").arg(field), {id})
                .toString();
        QCOMPARE(back, shown);
        QVERIFY(ty3::charCount(back) <= 50);
        for (qsizetype i = 0; i < back.size(); ++i) {
            if (back[i].isHighSurrogate())
                QVERIFY(i + 1 < back.size() && back[i + 1].isLowSurrogate());
            else if (back[i].isLowSurrogate())
                QVERIFY(i > 0 && back[i - 1].isHighSurrogate());
        }
        if (engine == QLatin1String("sqlite")) {
            // Not the bytes of half a character (ED A0 .. ED BF ..).
            const QString hex =
                ty3::sql::scalar(db, S("SELECT hex(%1) FROM Machines WHERE ID=?").arg(field), {id})
                    .toString();
            QVERIFY2(!hex.contains(S("EDA0")) && !hex.contains(S("EDBF")), qPrintable(hex));
        }
    }

    // The counting and cutting the editors and imports share.
    void countingAndCutting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("cut");
        QTest::newRow("plain") << S("abcdef") << 4 << 6 << S("abcd");
        QTest::newRow("fits") << S("ab") << 4 << 2 << S("ab");
        QTest::newRow("emoji counts once")
            << kX.repeated(3) + kEmoji << 4 << 4 << kX.repeated(3) + kEmoji;
        QTest::newRow("emoji not split") << kX.repeated(4) + kEmoji << 4 << 5 << kX.repeated(4);
        QTest::newRow("accent not parted") << S("ab") + kAccented << 3 << 4 << S("ab");
        QTest::newRow("lone surrogate counts once")
            << S("a") + QChar(0xD83D) << 2 << 2 << S("a") + QChar(0xD83D);
        QTest::newRow("nothing allowed") << S("abc") << 0 << 3 << QString();
    }
    void countingAndCutting()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(int, count);
        QFETCH(QString, cut);
        QCOMPARE(ty3::charCount(text), qsizetype(count));
        QCOMPARE(ty3::cutToChars(text, limit), cut);
        // The offset after `limit` characters never falls inside a pair.
        const qsizetype at = ty3::charOffset(text, limit);
        QVERIFY(at == text.size() || !text[at].isLowSurrogate() || !text[at - 1].isHighSurrogate());
    }
};

TY3_TEST_MAIN(TestTextLimits)
#include "tst_textlimits.moc"
