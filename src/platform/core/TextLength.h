#pragma once

#include <QString>
#include <QStringView>

namespace ty3 {

/// The length of a text as the database engines count it for a width limit: in characters (code
/// points), so that a character outside the Basic Multilingual Plane, such as an emoji, counts
/// once, not as the two UTF-16 units it takes in a QString.
qsizetype charCount(QStringView text);

/// The UTF-16 position at which the character `chars` characters into the text starts (the
/// text's size when it holds fewer): where a text may be split after so many characters.
qsizetype charOffset(QStringView text, qsizetype chars);

/// The longest start of the text that holds at most `maxChars` characters and ends between two
/// whole characters: never inside a surrogate pair, nor between a letter and the accent that goes
/// with it. The text itself when it fits.
QString cutToChars(const QString& text, qsizetype maxChars);

} // namespace ty3
