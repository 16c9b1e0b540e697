#include "platform/widgets/CharLimit.h"

#include "platform/core/TextLength.h"

#include <QLineEdit>

namespace ty3 {

namespace {
constexpr int kUnlimited = 32767; // QLineEdit's own default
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
