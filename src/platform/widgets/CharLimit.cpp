#include "platform/widgets/CharLimit.h"

#include "platform/core/TextLength.h"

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

void noteFull(const QObject* validator, int maxChars)
{
    auto* edit = qobject_cast<QLineEdit*>(validator->parent());
    if (!edit || !edit->isVisible())
        return;
    // The only label of that name an edit has is its note.
    auto* note = static_cast<FullNote*>(
        edit->findChild<QLabel*>(QStringLiteral("charLimitNote"), Qt::FindDirectChildrenOnly));
    if (!note)
        note = new FullNote(edit);
    note->say(charLimitNote(maxChars));
}
} // namespace

QString charLimitNote(int maxChars)
{
    return QStringLiteral("At most %1 characters fit here; what did not fit was left out.")
        .arg(maxChars);
}

CharLimitValidator::CharLimitValidator(int maxChars, QObject* parent)
    : QValidator(parent), m_max(maxChars)
{}

QValidator::State CharLimitValidator::validate(QString& input, int& pos) const
{
    if (m_max <= 0 || charCount(input) <= m_max)
        return Acceptable;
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
    noteFull(this, m_max);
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
