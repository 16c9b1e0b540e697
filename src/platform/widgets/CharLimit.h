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
/// Like the maximum length, typing into a full field adds nothing, and a note beside the edit
/// says so (charLimitNote()). A text pasted (or dropped, or set) that does not fit is never cut:
/// the edit keeps it whole, marked, with a note, until the user shortens it; meanwhile
/// charLimitProblem() says what is wrong, for the save that must refuse it, and a key typed
/// into it adds nothing.
class CharLimitValidator final : public QValidator {
    Q_OBJECT
public:
    CharLimitValidator(int maxChars, QObject* parent);

    int maxChars() const { return m_max; }
    void setMaxChars(int maxChars) { m_max = maxChars; }

    State validate(QString& input, int& pos) const override;

private:
    int m_max;
    mutable QString m_last; // the text as it stood after the last change
};

/// The note shown beside a full edit.
QString charLimitNote(int maxChars);
/// The note shown beside an edit that holds a text too long for it.
QString charLimitOverNote(int maxChars, qsizetype chars);
/// "the text is 70 characters long; at most 50 fit" while the edit holds more characters than
/// its limit; empty otherwise (and for an edit without a limit).
QString charLimitProblem(const QLineEdit* edit);

/// Limits the edit to `maxChars` characters; 0 or less lifts the limit. Replaces QLineEdit's
/// maximum length, which is set out of the way.
void setCharLimit(QLineEdit* edit, int maxChars);

} // namespace ty3
