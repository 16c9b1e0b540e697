#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace ty3 {

/// Keeps a line edit's text within a number of characters as the database counts them (code
/// points), cutting only between whole characters. QLineEdit's own maximum length counts UTF-16
/// units: it refuses the last character of a full field when that one is an emoji, and cuts a
/// pasted text in the middle of one, leaving half a character that no engine can store.
///
/// Like the maximum length, typing into a full field adds nothing, and a pasted text that does
/// not fit is cut at its end (before the cursor); the text after the cursor stays. Whenever it
/// leaves something out, a note beside the edit says so (charLimitNote()).
class CharLimitValidator final : public QValidator {
    Q_OBJECT
public:
    CharLimitValidator(int maxChars, QObject* parent);

    int maxChars() const { return m_max; }
    void setMaxChars(int maxChars) { m_max = maxChars; }

    State validate(QString& input, int& pos) const override;

private:
    int m_max;
};

/// The note shown beside a full edit.
QString charLimitNote(int maxChars);

/// Limits the edit to `maxChars` characters; 0 or less lifts the limit. Replaces QLineEdit's
/// maximum length, which is set out of the way.
void setCharLimit(QLineEdit* edit, int maxChars);

} // namespace ty3
