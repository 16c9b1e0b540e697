/*
 * Plays a queue of scripted answers against a test's prompter calls and logs every call as an Ask.
 * Each do*() function builds an Ask and takes the front answer only when its variant matches the
 * call, and for a question only when it names an offered button. Otherwise the Ask is marked
 * unexpected and gets the Escape answer. Every Ask then goes through record(), which warns about
 * unexpected ones and appends it. describe() turns the asks into one line each for failure
 * messages.
 */
#include "platform/ui/ScriptedPrompter.h"

#include <QMetaEnum>

namespace ty3 {

ScriptedPrompter::ScriptedPrompter() = default;
ScriptedPrompter::~ScriptedPrompter() = default;

ScriptedPrompter& ScriptedPrompter::answerButton(QMessageBox::StandardButton button)
{
    // Answers are used strictly in order. A queued answer of the wrong kind blocks all those
    // behind it until a matching call comes.
    m_answers.push_back(ButtonAnswer{button});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::answerInput(const std::optional<QString>& text)
{
    m_answers.push_back(InputAnswer{text});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::answerFile(const QString& fileName)
{
    m_answers.push_back(FileAnswer{fileName});
    return *this;
}

// Keeps the calls in their order; these asks also stay in m_asks.
QList<ScriptedPrompter::Ask> ScriptedPrompter::unexpected() const
{
    QList<Ask> result;
    for (const Ask& ask : m_asks) {
        if (ask.unexpected)
            result.append(ask);
    }
    return result;
}

void ScriptedPrompter::clear()
{
    m_answers.clear();
    m_asks.clear();
    m_beeps = 0;
}

void ScriptedPrompter::doMessage(const QString& text, const QString& caption, Icon icon)
{
    Ask ask;
    ask.kind = Kind::Message;
    ask.caption = caption;
    ask.text = text;
    // A message takes no queued answer and is never unexpected; OK is recorded both as offered and
    // as returned.
    ask.buttons = QMessageBox::Ok;
    ask.icon = icon;
    ask.button = QMessageBox::Ok;
    record(std::move(ask));
}

QMessageBox::StandardButton ScriptedPrompter::doQuestion(const QString& text,
                                                         const QString& caption,
                                                         QMessageBox::StandardButtons buttons,
                                                         QMessageBox::StandardButton defaultButton,
                                                         Icon icon)
{
    // A box asked for with no buttons shows OK.
    const QMessageBox::StandardButtons offered =
        buttons == QMessageBox::NoButton ? QMessageBox::StandardButtons(QMessageBox::Ok) : buttons;
    Ask ask;
    ask.kind = Kind::Question;
    ask.caption = caption;
    ask.text = text;
    // The buttons are recorded as asked, so a question with no buttons lists none in describe(),
    // even though the check below uses OK.
    ask.buttons = buttons;
    ask.defaultButton = defaultButton;
    ask.icon = icon;
    const auto* next = m_answers.empty() ? nullptr : std::get_if<ButtonAnswer>(&m_answers.front());
    // NoButton is never taken as an answer. For example, a queued Yes against Ok|Cancel is not
    // offered, so the call is unexpected, returns Cancel, and Yes stays queued.
    if (next && next->button != QMessageBox::NoButton && offered.testFlag(next->button)) {
        ask.button = next->button;
        m_answers.pop_front();
    } else {
        ask.unexpected = true;
        ask.button = escapeButton(offered);
    }
    const QMessageBox::StandardButton result = ask.button;
    record(std::move(ask));
    return result;
}

std::optional<QString> ScriptedPrompter::doInput(const QString& caption, const QString& label,
                                                 const QString& initial)
{
    Ask ask;
    ask.kind = Kind::Input;
    ask.caption = caption;
    ask.text = label;
    ask.initial = initial;
    const auto* next = m_answers.empty() ? nullptr : std::get_if<InputAnswer>(&m_answers.front());
    // Any InputAnswer fits, including a queued cancel. It returns nullopt just like an unexpected
    // call, but without the warning.
    if (next) {
        ask.reply = next->text;
        m_answers.pop_front();
    } else {
        ask.unexpected = true;
    }
    std::optional<QString> result = ask.reply;
    record(std::move(ask));
    return result;
}

QString ScriptedPrompter::doOpenFileName(const QString& caption, const QString& dir,
                                         const QString& filter)
{
    return fileName(Kind::OpenFile, caption, dir, filter);
}

QString ScriptedPrompter::doSaveFileName(const QString& caption, const QString& dir,
                                         const QString& filter)
{
    return fileName(Kind::SaveFile, caption, dir, filter);
}

void ScriptedPrompter::doBeep()
{
    ++m_beeps;
}

// Shared by open and save dialogs. A FileAnswer fits either kind, so the queue cannot require one
// over the other.
QString ScriptedPrompter::fileName(Kind kind, const QString& caption, const QString& dir,
                                   const QString& filter)
{
    Ask ask;
    ask.kind = kind;
    ask.caption = caption;
    ask.dir = dir;
    ask.filter = filter;
    const auto* next = m_answers.empty() ? nullptr : std::get_if<FileAnswer>(&m_answers.front());
    if (next) {
        ask.reply = next->fileName;
        m_answers.pop_front();
    } else {
        ask.unexpected = true;
        // Set explicitly so that reply always holds a value and the dereference below is defined.
        ask.reply = QString();
    }
    QString result = *ask.reply;
    record(std::move(ask));
    return result;
}

void ScriptedPrompter::record(Ask ask)
{
    // The warning is logged at the moment of the call, so it appears in the test output next to
    // the step that caused it.
    if (ask.unexpected)
        qWarning("ScriptedPrompter: %s", qUtf8Printable(describe(ask)));
    m_asks.append(std::move(ask));
}

QString ScriptedPrompter::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Message:
        return QStringLiteral("message");
    case Kind::Question:
        return QStringLiteral("question");
    case Kind::Input:
        return QStringLiteral("input");
    case Kind::OpenFile:
        return QStringLiteral("open file");
    case Kind::SaveFile:
        return QStringLiteral("save file");
    }
    // Reached only by a value outside the enum.
    return {};
}

QString ScriptedPrompter::buttonNames(QMessageBox::StandardButtons buttons)
{
    // Buttons in the order of their values, which is how QMessageBox lays out Yes/No/Cancel too.
    const QMetaEnum meta = QMetaEnum::fromType<QMessageBox::StandardButtons>();
    QStringList names;
    int seen = 0;
    for (int i = 0; i < meta.keyCount(); ++i) {
        // Aliases (FirstButton, YesAll...) repeat a value; Default and Escape are flags.
        const int value = meta.value(i);
        // The value < Ok test drops NoButton and the Default and Escape flags. The single-bit test
        // drops combined masks, and seen keeps only the first key of each value. For example,
        // Yes|No|Cancel gives "Yes|No|Cancel".
        if (value < QMessageBox::Ok || (value & (value - 1)) != 0 || (seen & value) != 0 ||
            !buttons.testFlag(QMessageBox::StandardButton(value)))
            continue;
        seen |= value;
        names.append(QLatin1String(meta.key(i)));
    }
    // No offered button gives an empty string, which describe() shows as [].
    return names.join(QLatin1Char('|'));
}

QString ScriptedPrompter::describe(const Ask& ask)
{
    QString line = kindName(ask.kind);
    // Quotes are added without escaping, so a quote inside the text appears as is.
    const auto quoted = [](const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); };
    // File dialogs have no text; their folder and filter are added below instead.
    if (ask.kind == Kind::Message || ask.kind == Kind::Question || ask.kind == Kind::Input)
        line += QLatin1Char(' ') + quoted(ask.text);
    if (!ask.caption.isEmpty())
        line += QStringLiteral(" caption ") + quoted(ask.caption);
    switch (ask.kind) {
    case Kind::Message:
        break;
    case Kind::Question:
        line += QStringLiteral(" [") + buttonNames(ask.buttons) + QLatin1Char(']');
        if (ask.defaultButton != QMessageBox::NoButton)
            line += QStringLiteral(" default ") + buttonNames(ask.defaultButton);
        line += QStringLiteral(" -> ") + buttonNames(ask.button);
        break;
    case Kind::Input:
        if (!ask.initial.isEmpty())
            line += QStringLiteral(" initial ") + quoted(ask.initial);
        line += QStringLiteral(" -> ") +
                (ask.reply ? quoted(*ask.reply) : QStringLiteral("(cancelled)"));
        break;
    case Kind::OpenFile:
    case Kind::SaveFile:
        line += QStringLiteral(" in ") + quoted(ask.dir) + QStringLiteral(" filter ") +
                quoted(ask.filter) + QStringLiteral(" -> ") + quoted(ask.reply.value_or(QString()));
        break;
    }
    // The marker is put in front only after the line is built, giving for example: UNEXPECTED
    // question "Quit?" [Ok|Cancel] -> Cancel.
    if (ask.unexpected)
        line.prepend(QStringLiteral("UNEXPECTED "));
    return line;
}

QString ScriptedPrompter::describe() const
{
    QStringList lines;
    for (const Ask& ask : m_asks)
        lines.append(describe(ask));
    // The lines are joined with no trailing newline, so no asks give an empty string.
    return lines.join(QLatin1Char('\n'));
}

} // namespace ty3
