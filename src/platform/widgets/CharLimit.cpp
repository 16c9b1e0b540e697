#include "platform/widgets/CharLimit.h"

#include "platform/core/TextLength.h"
#include "platform/widgets/EntryMark.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace ty3 {

namespace {
constexpr int kUnlimited = 32767; // QLineEdit's own default

// Says beside the box that it is full, so that nothing is left out unseen: a note in the look
// of a tool tip below the box, for a few seconds or until the box loses the focus. (A tool tip
// itself would vanish at the release of the very key that filled the box.)
class FullNote final : public QLabel {
public:
    explicit FullNote(QLineEdit* edit) : QLabel(edit, Qt::ToolTip), m_edit(edit)
    {
        setObjectName(QStringLiteral("charLimitNote"));
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setAutoFillBackground(true);
        setFrameShape(QFrame::Box);
        setMargin(2);
        m_timer.setSingleShot(true);
        m_timer.setInterval(5000);
        connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
        edit->installEventFilter(this);
    }

    void say(const QString& text)
    {
        setText(text);
        adjustSize();
        move(m_edit->mapToGlobal(QPoint(0, m_edit->height())));
        show();
        m_timer.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_edit &&
            (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
            hide();
        return QLabel::eventFilter(watched, event);
    }

private:
    QLineEdit* m_edit;
    QTimer m_timer;
};

void note(const QObject* validator, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(validator->parent());
    if (!edit || !edit->isVisible())
        return;
    // The only label of that name an edit has is its note.
    auto* note = static_cast<FullNote*>(
        edit->findChild<QLabel*>(QStringLiteral("charLimitNote"), Qt::FindDirectChildrenOnly));
    if (!note)
        note = new FullNote(edit);
    note->say(text);
}

QString overProblem(int maxChars, qsizetype chars)
{
    return QStringLiteral("the text is %1 characters long; at most %2 fit")
        .arg(chars)
        .arg(maxChars);
}

const char kMarkedOver[] = "ty3CharLimitMarked";

// A text too long for the edit is marked until it fits; the mark is the limit's own.
void markOver(const QObject* validator, int maxChars, qsizetype chars)
{
    auto* edit = qobject_cast<QLineEdit*>(validator->parent());
    if (!edit)
        return;
    markEntry(edit, overProblem(maxChars, chars));
    edit->setProperty(kMarkedOver, true);
}

void unmarkOver(const QObject* validator)
{
    auto* edit = qobject_cast<QLineEdit*>(validator->parent());
    if (!edit || !edit->property(kMarkedOver).toBool())
        return;
    edit->setProperty(kMarkedOver, QVariant());
    unmarkEntry(edit);
}
} // namespace

QString charLimitNote(int maxChars)
{
    return QStringLiteral("At most %1 characters fit here; what did not fit was left out.")
        .arg(maxChars);
}

QString charLimitOverNote(int maxChars, qsizetype chars)
{
    return QStringLiteral("At most %1 characters fit here, and this text has %2: shorten it to "
                          "save it.")
        .arg(maxChars)
        .arg(chars);
}

QString charLimitProblem(const QLineEdit* edit)
{
    const auto* limiter =
        edit ? qobject_cast<const CharLimitValidator*>(edit->validator()) : nullptr;
    if (!limiter || limiter->maxChars() <= 0)
        return {};
    const qsizetype chars = charCount(edit->text());
    return chars > limiter->maxChars() ? overProblem(limiter->maxChars(), chars) : QString();
}

CharLimitValidator::CharLimitValidator(int maxChars, QObject* parent)
    : QValidator(parent), m_max(maxChars)
{
    // Whatever the edit held already: the next key typed is measured against it.
    if (const auto* edit = qobject_cast<const QLineEdit*>(parent))
        m_last = edit->text();
}

QValidator::State CharLimitValidator::validate(QString& input, int& pos) const
{
    const qsizetype chars = charCount(input);
    if (m_max <= 0 || chars <= m_max) {
        m_last = input;
        unmarkOver(this);
        return Acceptable;
    }
    const qsizetype lastChars = charCount(m_last);
    if (chars - lastChars > 1) {
        // More than a key's worth at once (a paste, a drop, a text set): kept whole and marked,
        // never cut unseen; the save refuses it until it is shortened.
        m_last = input;
        markOver(this, m_max, chars);
        note(this, charLimitOverNote(m_max, chars));
        return Acceptable;
    }
    if (lastChars > m_max) {
        // Already too long: a shorter text is taken, a key that would lengthen it is not.
        if (chars > lastChars) {
            pos = std::clamp(pos - int(input.size() - m_last.size()), 0, int(m_last.size()));
            input = m_last;
        }
        m_last = input;
        markOver(this, m_max, charCount(input));
        return Acceptable;
    }
    pos = std::clamp(pos, 0, int(input.size()));
    const QString before = input.left(pos);
    const QString after = input.mid(pos);
    const qsizetype room = m_max - charCount(after);
    if (room >= 0) {
        // What was just typed or pasted sits before the cursor: its end gives way.
        const QString kept = cutToChars(before, room);
        input = kept + after;
        pos = int(kept.size());
    } else {
        input = cutToChars(input, m_max);
        pos = std::min(pos, int(input.size()));
    }
    m_last = input;
    note(this, charLimitNote(m_max));
    return Acceptable;
}

void setCharLimit(QLineEdit* edit, int maxChars)
{
    if (!edit)
        return;
    edit->setMaxLength(kUnlimited);
    auto* limiter = qobject_cast<CharLimitValidator*>(const_cast<QValidator*>(edit->validator()));
    if (maxChars <= 0) {
        if (limiter) {
            edit->setValidator(nullptr);
            delete limiter;
        }
        return;
    }
    if (limiter) {
        limiter->setMaxChars(maxChars);
        return;
    }
    // An edit with a validator of another kind keeps it (those limit what may be typed anyway).
    if (!edit->validator())
        edit->setValidator(new CharLimitValidator(maxChars, edit));
}

} // namespace ty3
