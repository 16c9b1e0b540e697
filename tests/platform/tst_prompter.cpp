/*
 * Checks the prompter layer that the programs use for message boxes, questions, text input and
 * file dialogs. ScriptedPrompter answers from a queue that is filled per kind of call and records
 * every ask. When no queued answer fits a call, it gives the box's escape answer, and the queued
 * answer waits for a later call that fits. The current prompter is stored on the application as
 * the "ty3.prompter" property, so a plug-in holding only that name reaches the host's object.
 * QtPrompter shows real modal Qt dialogs, which these tests drive through ModalHandler; it must be
 * built before the call, because the call blocks in exec().
 */
#include "platform/ui/Prompter.h"
#include "platform/ui/QtPrompter.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>

using ty3::Prompter;
using ty3::QtPrompter;
using ty3::ScriptedPrompter;
using Button = QMessageBox::StandardButton;
using Buttons = QMessageBox::StandardButtons;
using Kind = ScriptedPrompter::Kind;

// QTest::addColumn and QFETCH need these enums known to the meta-type system, so the data rows can
// carry them.
Q_DECLARE_METATYPE(Prompter::Icon)
Q_DECLARE_METATYPE(ScriptedPrompter::Kind)

namespace {

// What a report plug-in's own copy of the library does: it knows only the property's name and
// the layout of the interface, nothing of the host's types.
Prompter* prompterAsPluginSeesIt()
{
    // When nothing is registered, the property is invalid, value<quintptr>() gives 0, and the cast
    // yields nullptr.
    const QVariant v = QCoreApplication::instance()->property("ty3.prompter");
    // The property holds the object's address as a plain integer, so casting it back returns the
    // very pointer the host stored, which registrationLivesOnApplication compares against.
    return reinterpret_cast<Prompter*>(v.value<quintptr>());
}

// Handles the next modal dialog from a repeating timer while the code under test sits in exec().
// Should the handler leave the dialog open, or the dialog be of another kind, it is rejected at
// the deadline, so that a test fails instead of hanging.
class ModalHandler {
public:
    // The timer starts here, on the thread's own event loop, which the dialog's exec() keeps
    // turning. With the default 5000 ms and a 10 ms interval there are about 500 polls before the
    // deadline.
    explicit ModalHandler(std::function<void(QWidget*)> handler, int deadlineMs = 5000)
        : m_handler(std::move(handler)), m_deadlineMs(deadlineMs)
    {
        m_clock.start();
        m_timer.setInterval(10);
        // The lambda captures this; the timer is a member and dies with the handler, so no tick
        // can reach a destroyed handler.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    // True as soon as a modal widget was passed to the handler, even if the handler ignored it
    // because it was of another kind.
    bool handled() const { return m_handled; }
    bool timedOut() const { return m_timedOut; }

private:
    // The deadline is checked before the handled flag, so a dialog the handler left open is still
    // closed once time runs out.
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (m_clock.elapsed() > m_deadlineMs) {
            // After the deadline, each tick closes whatever modal is on top. Only when none is
            // left does the timer stop, so nested or follow-up dialogs are cleared too.
            m_timedOut = true;
            // reject() makes the dialog's exec() return Rejected, so the code under test gets its
            // cancel path rather than hanging.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else if (modal)
                modal->close();
            else
                m_timer.stop();
            return;
        }
        // Only the first modal widget goes to the handler; any later one waits for the deadline.
        if (!modal || m_handled)
            return;
        // The flag is set before the handler runs, so a tick that fires while the handler is still
        // working cannot pass the same dialog over a second time.
        m_handled = true;
        m_handler(modal);
    }

    std::function<void(QWidget*)> m_handler;
    int m_deadlineMs;
    // Measures from construction, so the deadline also counts the time the code under test takes
    // before it opens its dialog.
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_handled = false;
    bool m_timedOut = false;
};

// What a shown message box looked like.
struct SeenBox {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Buttons buttons;
    // Stays NoButton when the box has no default button.
    Button defaultButton = QMessageBox::NoButton;
    // Compared with the active window in qtBoxIsParentedToActiveWindow.
    QWidget* parent = nullptr;
};

// Reads the box and closes it by clicking `click`, or with Escape when `click` is NoButton.
std::function<void(QWidget*)> readAndClick(SeenBox& seen, Button click)
{
    // The lambda keeps a reference to seen, so the SeenBox must outlive the ModalHandler holding
    // it; the tests declare it first for that reason.
    return [&seen, click](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // A dialog of another kind is left open. ModalHandler has already counted it as handled,
        // so it is closed at the deadline and the test sees timedOut().
        if (!box)
            return;
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        // defaultButton() gives the push button widget; standardButton() maps it back to the enum,
        // so it can be compared with the data rows.
        seen.defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton())
                                                  : QMessageBox::NoButton;
        seen.parent = box->parentWidget();
        // Escape picks the box's own escape button. In the rows of qtQuestionShowsBox,
        // Yes/No/Cancel gives Cancel and Yes/No gives No.
        if (click == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else if (QAbstractButton* b = box->button(click))
            QTest::mouseClick(b, Qt::LeftButton);
    };
}

} // namespace

class TestPrompter : public QObject {
    Q_OBJECT

private slots:
    // When a caption is empty, the title shown is this display name, as the empty-caption rows of
    // qtMessageShowsBox and qtInput expect.
    void initTestCase() { QGuiApplication::setApplicationDisplayName(QStringLiteral("Tessaly")); }

    // Six answers are queued, but seven asks are recorded: the message is an ask that takes no
    // answer, while beeps are only counted.
    void scriptedAnswersInOrder()
    {
        ScriptedPrompter p;
        // Each answer method returns the prompter, so answers chain. cancelInput queues the
        // nullopt answer of a cancelled input, and answerFile(QString()) stands for a cancelled
        // file dialog.
        p.answerButton(QMessageBox::Yes)
            .answerInput(QStringLiteral("Drill press"))
            .answerFile(QStringLiteral("/data/machines.csv"))
            .cancelInput()
            .answerButton(QMessageBox::No)
            .answerFile(QString());

        // The message consumes nothing, so the queued Yes is still first in line for the question
        // that follows.
        p.message(QStringLiteral("Saved."));
        QCOMPARE(p.question(QStringLiteral("Delete the machine?"), QStringLiteral("Confirm"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
                 QMessageBox::Yes);
        QCOMPARE(p.input(QStringLiteral("New machine"), QStringLiteral("Name:"),
                         QStringLiteral("Machine")),
                 std::optional<QString>(QStringLiteral("Drill press")));
        p.beep();
        QCOMPARE(p.openFileName(QStringLiteral("Import"), QStringLiteral("/data"),
                                QStringLiteral("Text files (*.csv *.txt)")),
                 QStringLiteral("/data/machines.csv"));
        QCOMPARE(p.input(QStringLiteral("Rename"), QStringLiteral("Name:")), std::nullopt);
        // The answer is No even though the default is Yes: a queued answer wins over the default.
        QCOMPARE(p.question(QStringLiteral("Save changes?"), QString(),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                            QMessageBox::Yes, Prompter::Icon::Warning),
                 QMessageBox::No);
        QCOMPARE(p.saveFileName(QStringLiteral("Export"), QStringLiteral("/out"), QString()),
                 QString());
        p.beep();

        QVERIFY2(p.unexpected().isEmpty(), qPrintable(p.describe()));
        QCOMPARE(p.pendingAnswers(), 0);
        QCOMPARE(p.beeps(), 2);

        const auto& a = p.asks();
        QCOMPARE(a.size(), 7);
        QCOMPARE(a[0].kind, Kind::Message);
        QCOMPARE(a[0].text, QStringLiteral("Saved."));
        QCOMPARE(a[0].caption, QString());
        // With no icon given, a message is recorded with Information and a question with Question,
        // as a[1] shows.
        QCOMPARE(a[0].icon, Prompter::Icon::Information);

        QCOMPARE(a[1].kind, Kind::Question);
        QCOMPARE(a[1].text, QStringLiteral("Delete the machine?"));
        QCOMPARE(a[1].caption, QStringLiteral("Confirm"));
        QCOMPARE(a[1].buttons, Buttons(QMessageBox::Yes | QMessageBox::No));
        QCOMPARE(a[1].defaultButton, QMessageBox::No);
        QCOMPARE(a[1].icon, Prompter::Icon::Question);
        QCOMPARE(a[1].button, QMessageBox::Yes);

        QCOMPARE(a[2].kind, Kind::Input);
        QCOMPARE(a[2].caption, QStringLiteral("New machine"));
        QCOMPARE(a[2].text, QStringLiteral("Name:"));
        QCOMPARE(a[2].initial, QStringLiteral("Machine"));

        QCOMPARE(a[3].kind, Kind::OpenFile);
        QCOMPARE(a[3].caption, QStringLiteral("Import"));
        QCOMPARE(a[3].dir, QStringLiteral("/data"));
        QCOMPARE(a[3].filter, QStringLiteral("Text files (*.csv *.txt)"));

        QCOMPARE(a[4].kind, Kind::Input);
        // The cancelled input is recorded with a nullopt reply, not an empty string.
        QCOMPARE(a[4].reply, std::nullopt);

        QCOMPARE(a[5].buttons, Buttons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
        QCOMPARE(a[5].defaultButton, QMessageBox::Yes);
        QCOMPARE(a[5].icon, Prompter::Icon::Warning);
        QCOMPARE(a[5].button, QMessageBox::No);

        QCOMPARE(a[6].kind, Kind::SaveFile);
        QCOMPARE(a[6].dir, QStringLiteral("/out"));

        // clear() empties both the ask record and the beep count.
        p.clear();
        QVERIFY(p.asks().isEmpty());
        QCOMPARE(p.beeps(), 0);
    }

    // The rows fix the escape answer for a question: Cancel when offered, else No, else Abort,
    // else Ok. For example, Yes/No gives No, Retry/Cancel gives Cancel, and a call naming no
    // buttons gives Ok. Calls of the other kinds give no button; their expected column is unused.
    void unexpectedCallGetsEscapeAnswer_data()
    {
        QTest::addColumn<Kind>("call");
        QTest::addColumn<QString>("queued");
        QTest::addColumn<Buttons>("buttons");
        QTest::addColumn<Button>("expected");
        const auto q = Kind::Question;
        const Buttons none = QMessageBox::NoButton;
        QTest::newRow("nothing queued, yes/no")
            << q << "" << Buttons(QMessageBox::Yes | QMessageBox::No) << QMessageBox::No;
        QTest::newRow("nothing queued, yes/no/cancel")
            << q << "" << Buttons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
            << QMessageBox::Cancel;
        QTest::newRow("nothing queued, ok/cancel")
            << q << "" << Buttons(QMessageBox::Ok | QMessageBox::Cancel) << QMessageBox::Cancel;
        QTest::newRow("nothing queued, abort/retry/ignore")
            << q << "" << Buttons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore)
            << QMessageBox::Abort;
        QTest::newRow("nothing queued, retry/cancel")
            << q << "" << Buttons(QMessageBox::Retry | QMessageBox::Cancel) << QMessageBox::Cancel;
        QTest::newRow("nothing queued, ok only")
            << q << "" << Buttons(QMessageBox::Ok) << QMessageBox::Ok;
        QTest::newRow("nothing queued, no buttons named") << q << "" << none << QMessageBox::Ok;
        // Yes is queued, but only Ok and Cancel are offered, so the call counts as unexpected,
        // returns Cancel, and Yes stays queued.
        QTest::newRow("button not offered")
            << q << "button" << Buttons(QMessageBox::Ok | QMessageBox::Cancel)
            << QMessageBox::Cancel;
        QTest::newRow("text queued for a question")
            << q << "input" << Buttons(QMessageBox::Yes | QMessageBox::No) << QMessageBox::No;
        QTest::newRow("file queued for a question")
            << q << "file" << Buttons(QMessageBox::Yes | QMessageBox::No) << QMessageBox::No;
        QTest::newRow("nothing queued, input")
            << Kind::Input << "" << none << QMessageBox::NoButton;
        QTest::newRow("button queued for an input")
            << Kind::Input << "button" << none << QMessageBox::NoButton;
        QTest::newRow("file queued for an input")
            << Kind::Input << "file" << none << QMessageBox::NoButton;
        QTest::newRow("nothing queued, open file")
            << Kind::OpenFile << "" << none << QMessageBox::NoButton;
        QTest::newRow("text queued for an open file")
            << Kind::OpenFile << "input" << none << QMessageBox::NoButton;
        QTest::newRow("button queued for a save file")
            << Kind::SaveFile << "button" << none << QMessageBox::NoButton;
    }
    void unexpectedCallGetsEscapeAnswer()
    {
        QFETCH(Kind, call);
        QFETCH(QString, queued);
        QFETCH(Buttons, buttons);
        QFETCH(Button, expected);

        ScriptedPrompter p;
        if (queued == QLatin1String("button"))
            p.answerButton(QMessageBox::Yes);
        else if (queued == QLatin1String("input"))
            p.answerInput(QStringLiteral("typed"));
        else if (queued == QLatin1String("file"))
            p.answerFile(QStringLiteral("/tmp/picked.txt"));
        // The answer that did not fit is expected to stay queued, so the count after the call
        // equals the count before it.
        const int queuedCount = queued.isEmpty() ? 0 : 1;

        // Each unexpected call logs a warning with this prefix. ignoreMessage also makes the test
        // fail if that warning is missing.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ScriptedPrompter: UNEXPECTED "));
        switch (call) {
        case Kind::Question:
            QCOMPARE(p.question(QStringLiteral("Go on?"), QString(), buttons), expected);
            break;
        case Kind::Input:
            QCOMPARE(p.input(QString(), QStringLiteral("Name:")), std::nullopt);
            break;
        case Kind::OpenFile:
            QCOMPARE(p.openFileName(QString(), QString(), QString()), QString());
            break;
        case Kind::SaveFile:
            QCOMPARE(p.saveFileName(QString(), QString(), QString()), QString());
            break;
        // No data row uses Message; this case only makes the switch cover every kind.
        case Kind::Message:
            QFAIL("messages take no answer");
        }

        QCOMPARE(p.asks().size(), 1);
        QCOMPARE(p.asks().first().kind, call);
        QVERIFY(p.asks().first().unexpected);
        QCOMPARE(p.unexpected().size(), 1);
        QVERIFY2(p.describe().startsWith(QLatin1String("UNEXPECTED ")), qPrintable(p.describe()));
        // The answer that did not fit waits for the call it was meant for.
        QCOMPARE(p.pendingAnswers(), queuedCount);
    }

    // The queued text outlasts an unexpected question and a message, then serves the first input.
    // All three calls are recorded as asks, but only the question counts as unexpected.
    void leftAnswerServesNextFittingCall()
    {
        ScriptedPrompter p;
        p.answerInput(QStringLiteral("Lathe"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("UNEXPECTED question"));
        QCOMPARE(
            p.question(QStringLiteral("Extra?"), QString(), QMessageBox::Yes | QMessageBox::No),
            QMessageBox::No);
        p.message(QStringLiteral("A message takes no answer."));
        QCOMPARE(p.input(QString(), QStringLiteral("Name:")),
                 std::optional<QString>(QStringLiteral("Lathe")));
        QCOMPARE(p.unexpected().size(), 1);
        QCOMPARE(p.unexpected().first().text, QStringLiteral("Extra?"));
        QCOMPARE(p.asks().size(), 3);
        QCOMPARE(p.pendingAnswers(), 0);
    }

    // The rows show that names come out in ascending order of the flag values, whatever order the
    // flags were combined in. For example, Cancel|No|Yes gives "Yes|No|Cancel", and an empty set
    // gives an empty string. RestoreDefaults is the highest standard button.
    void buttonNames_data()
    {
        QTest::addColumn<Buttons>("buttons");
        QTest::addColumn<QString>("names");
        QTest::newRow("none") << Buttons(QMessageBox::NoButton) << "";
        QTest::newRow("ok") << Buttons(QMessageBox::Ok) << "Ok";
        QTest::newRow("yes/no/cancel")
            << Buttons(QMessageBox::Cancel | QMessageBox::No | QMessageBox::Yes) << "Yes|No|Cancel";
        QTest::newRow("to all") << Buttons(QMessageBox::YesToAll | QMessageBox::NoToAll)
                                << "YesToAll|NoToAll";
        QTest::newRow("abort/retry/ignore")
            << Buttons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore)
            << "Abort|Retry|Ignore";
        QTest::newRow("last button") << Buttons(QMessageBox::RestoreDefaults) << "RestoreDefaults";
    }
    void buttonNames()
    {
        QFETCH(Buttons, buttons);
        QFETCH(QString, names);
        QCOMPARE(ScriptedPrompter::buttonNames(buttons), names);
    }

    void registrationLivesOnApplication()
    {
        ScriptedPrompter outer;
        ScriptedPrompter inner;
        {
            // ScopedPrompter takes a reference here and a pointer below. Each scope restores on
            // exit whatever was current before it.
            ty3::ScopedPrompter scope(outer);
            QCOMPARE(&ty3::prompter(), static_cast<Prompter*>(&outer));
            QCOMPARE(prompterAsPluginSeesIt(), static_cast<Prompter*>(&outer));
            {
                ty3::ScopedPrompter nested(&inner);
                QCOMPARE(&ty3::prompter(), static_cast<Prompter*>(&inner));
                // The message reaches inner through the plug-in's view, so it shows up in inner's
                // record, not outer's.
                prompterAsPluginSeesIt()->message(QStringLiteral("from the plug-in"));
            }
            QCOMPARE(&ty3::prompter(), static_cast<Prompter*>(&outer));
            // Both prompters get an answer, but only outer's Ignore is used, because outer is
            // current again; inner keeps Retry queued.
            inner.answerButton(QMessageBox::Retry);
            outer.answerButton(QMessageBox::Ignore);
            // A call through the pointer the plug-in reads lands in the host's object.
            QCOMPARE(prompterAsPluginSeesIt()->question(QStringLiteral("Failed."), QString(),
                                                        QMessageBox::Abort | QMessageBox::Retry |
                                                            QMessageBox::Ignore),
                     QMessageBox::Ignore);
        }
        QCOMPARE(inner.asks().size(), 1);
        QCOMPARE(inner.asks().first().text, QStringLiteral("from the plug-in"));
        QCOMPARE(outer.asks().size(), 1);
        QCOMPARE(outer.asks().first().text, QStringLiteral("Failed."));
        // After both scopes, the prompter from before outer is current again, not outer itself.
        QVERIFY(&ty3::prompter() != static_cast<Prompter*>(&outer));
        QVERIFY(prompterAsPluginSeesIt() != static_cast<Prompter*>(&outer));
    }

    void defaultIsQtPrompterOwnedByApplication()
    {
        // setPrompter returns the prompter it replaces, and nullptr clears the registration; this
        // is checked through the property.
        Prompter* before = ty3::setPrompter(nullptr);
        QVERIFY(!QCoreApplication::instance()->property("ty3.prompter").isValid());
        // With none registered, prompter() makes a QtPrompter owned by the application and
        // registers it, so the plug-in's view finds it at once.
        Prompter& first = ty3::prompter();
        auto* qt = dynamic_cast<QtPrompter*>(&first);
        QVERIFY(qt);
        QCOMPARE(qt->parent(), QCoreApplication::instance());
        QCOMPARE(prompterAsPluginSeesIt(), &first);

        ScriptedPrompter scripted;
        QCOMPARE(ty3::setPrompter(&scripted), &first);
        QCOMPARE(ty3::setPrompter(nullptr), static_cast<Prompter*>(&scripted));
        // Back to the same default, not a second one.
        QCOMPARE(&ty3::prompter(), &first);
        // Puts back what was current before the test, so later tests find the same registration.
        ty3::setPrompter(before);
    }

    // The ok/cancel row names no default button, so qtQuestionShowsBox skips the default-button
    // check for it.
    void qtQuestionShowsBox_data()
    {
        QTest::addColumn<Buttons>("buttons");
        QTest::addColumn<Button>("defaultButton");
        QTest::addColumn<Button>("click");
        QTest::addColumn<Button>("expected");
        const Button escape = QMessageBox::NoButton;
        const Buttons yesNo = QMessageBox::Yes | QMessageBox::No;
        const Buttons yesNoCancel = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        const Buttons ari = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
        QTest::newRow("yes clicked")
            << yesNo << QMessageBox::No << QMessageBox::Yes << QMessageBox::Yes;
        QTest::newRow("no clicked")
            << yesNoCancel << QMessageBox::Yes << QMessageBox::No << QMessageBox::No;
        QTest::newRow("escape on yes/no/cancel")
            << yesNoCancel << QMessageBox::Yes << escape << QMessageBox::Cancel;
        QTest::newRow("escape on yes/no") << yesNo << QMessageBox::Yes << escape << QMessageBox::No;
        QTest::newRow("retry clicked")
            << ari << QMessageBox::Retry << QMessageBox::Retry << QMessageBox::Retry;
        QTest::newRow("ok/cancel escape") << Buttons(QMessageBox::Ok | QMessageBox::Cancel)
                                          << QMessageBox::NoButton << escape << QMessageBox::Cancel;
    }
    void qtQuestionShowsBox()
    {
        QFETCH(Buttons, buttons);
        QFETCH(Button, defaultButton);
        QFETCH(Button, click);
        QFETCH(Button, expected);

        // QtPrompter shows a real QMessageBox. The question call blocks until the handler clicks
        // or presses Escape, which is why the handler is made first.
        QtPrompter p;
        SeenBox seen;
        ModalHandler handler(readAndClick(seen, click));
        const Button answer =
            p.question(QStringLiteral("Delete 3 machines?"), QStringLiteral("Machines"), buttons,
                       defaultButton, Prompter::Icon::Warning);
        QVERIFY(handler.handled());
        // handled and not timed out together mean the handler closed the box itself, not the
        // deadline.
        QVERIFY(!handler.timedOut());
        QCOMPARE(answer, expected);
        QCOMPARE(seen.text, QStringLiteral("Delete 3 machines?"));
        QCOMPARE(seen.title, QStringLiteral("Machines"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.buttons, buttons);
        if (defaultButton != QMessageBox::NoButton)
            QCOMPARE(seen.defaultButton, defaultButton);
    }

    void qtMessageShowsBox_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<Prompter::Icon>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QMessageBox::Icon>("boxIcon");
        // The lambda's typed parameters turn the plain literals into the column types before they
        // are streamed into the row.
        const auto row = [](const char* tag, const QString& caption, Prompter::Icon icon,
                            const QString& title, QMessageBox::Icon boxIcon) {
            QTest::newRow(tag) << caption << icon << title << boxIcon;
        };
        row("own caption", "Alarms", Prompter::Icon::Information, "Alarms",
            QMessageBox::Information);
        // An empty caption makes the title fall back to the application's display name set in
        // initTestCase.
        row("empty caption is the program", "", Prompter::Icon::Critical, "Tessaly",
            QMessageBox::Critical);
        row("warning", "X", Prompter::Icon::Warning, "X", QMessageBox::Warning);
        row("no icon", "X", Prompter::Icon::None, "X", QMessageBox::NoIcon);
    }
    void qtMessageShowsBox()
    {
        QFETCH(QString, caption);
        QFETCH(Prompter::Icon, icon);
        QFETCH(QString, title);
        QFETCH(QMessageBox::Icon, boxIcon);

        QtPrompter p;
        SeenBox seen;
        ModalHandler handler(readAndClick(seen, QMessageBox::Ok));
        p.message(QStringLiteral("The file could not be read."), caption, icon);
        QVERIFY(handler.handled());
        QVERIFY(!handler.timedOut());
        QCOMPARE(seen.text, QStringLiteral("The file could not be read."));
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.icon, boxIcon);
        QCOMPARE(seen.buttons, Buttons(QMessageBox::Ok));
    }

    void qtBoxIsParentedToActiveWindow()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Main"));
        window.show();
        window.activateWindow();
        // QtPrompter parents its box to the active window, so the window must really be active
        // before the message is shown.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        SeenBox seen;
        ModalHandler handler(readAndClick(seen, QMessageBox::Ok));
        // Through the default prompter, as the programs reach it.
        Prompter* before = ty3::setPrompter(nullptr);
        ty3::prompter().message(QStringLiteral("Done."));
        ty3::setPrompter(before);
        QVERIFY(handler.handled());
        QCOMPARE(seen.text, QStringLiteral("Done."));
        QCOMPARE(seen.parent, &window);
    }

    void qtInput_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<std::optional<QString>>("expected");
        // The expected column holds std::optional<QString>, so each value goes through the typed
        // parameter to become an optional before streaming.
        const auto row = [](const char* tag, const QString& initial, const QString& typed,
                            bool accept, const std::optional<QString>& expected) {
            QTest::newRow(tag) << initial << typed << accept << expected;
        };
        row("typed and accepted", "Machine", "Bench 4", true, QStringLiteral("Bench 4"));
        // A null typed value leaves the field as offered, so accepting returns the initial text.
        row("accepted as offered", "Machine", QString(), true, QStringLiteral("Machine"));
        row("cancelled", "Machine", "Bench 4", false, std::nullopt);
    }
    void qtInput()
    {
        QFETCH(QString, initial);
        QFETCH(QString, typed);
        QFETCH(bool, accept);
        QFETCH(std::optional<QString>, expected);

        QString label;
        QString title;
        QString shownInitial;
        ModalHandler handler([&](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            if (!dialog)
                return;
            label = dialog->labelText();
            title = dialog->windowTitle();
            shownInitial = dialog->textValue();
            // isNull() tells QString() apart from an empty string: an empty typed value would
            // clear the field, while a null one leaves it untouched.
            if (!typed.isNull())
                dialog->setTextValue(typed);
            // Rejecting the dialog makes input() return nullopt instead of an empty string.
            accept ? dialog->accept() : dialog->reject();
        });
        // The caption is empty, so the title checked below is the display name.
        const auto answer = QtPrompter().input(QString(), QStringLiteral("Name:"), initial);
        QVERIFY(handler.handled());
        QVERIFY(!handler.timedOut());
        QCOMPARE(answer, expected);
        QCOMPARE(label, QStringLiteral("Name:"));
        QCOMPARE(title, QStringLiteral("Tessaly"));
        QCOMPARE(shownInitial, initial);
    }

    void qtFileDialogs_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("accept");
        QTest::newRow("open chosen") << false << true;
        QTest::newRow("open cancelled") << false << false;
        QTest::newRow("save chosen") << true << true;
        QTest::newRow("save cancelled") << true << false;
    }
    void qtFileDialogs()
    {
        QFETCH(bool, save);
        QFETCH(bool, accept);

        // A real file is made in a real folder, so that the open dialog can accept an existing
        // name; the save target does not exist yet.
        const QString dir = ty3test::tempRoot() + QStringLiteral("/files");
        QVERIFY(QDir().mkpath(dir));
        const QString existing = dir + QStringLiteral("/machines.csv");
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString target = save ? dir + QStringLiteral("/export.csv") : existing;

        QString title;
        QString shownDir;
        ModalHandler handler([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog)
                return;
            title = dialog->windowTitle();
            // Checks that the dialog opens in the folder passed in as dir.
            shownDir = dialog->directory().absolutePath();
            if (!accept) {
                dialog->reject();
                return;
            }
            // selectFile() leaves the name field alone while it has the focus.
            if (QWidget* focused = dialog->focusWidget())
                focused->clearFocus();
            // For open, the target is the existing file; for save, it is a new name in the same
            // folder.
            dialog->selectFile(target);
            // QFileDialog hides accept(); QDialog's public one runs its override.
            static_cast<QDialog*>(dialog)->accept();
        });
        QtPrompter p;
        const QString filter = QStringLiteral("CSV files (*.csv);;All files (*)");
        const QString chosen = save ? p.saveFileName(QStringLiteral("Export"), dir, filter)
                                    : p.openFileName(QStringLiteral("Import"), dir, filter);
        QVERIFY(handler.handled());
        QVERIFY(!handler.timedOut());
        // A cancelled dialog, whether open or save, gives an empty string.
        QCOMPARE(chosen, accept ? target : QString());
        QCOMPARE(title, save ? QStringLiteral("Export") : QStringLiteral("Import"));
        QCOMPARE(shownDir, QDir(dir).absolutePath());
    }
};

TY3_TEST_MAIN(TestPrompter)
#include "tst_prompter.moc"
