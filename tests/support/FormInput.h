#pragma once

// What the window tests do to a form as its user would: type into a box, choose from a list,
// and let the windows closed with deleteLater() go.

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

namespace ty3test {

/// Replaces the text of the box by typing `text` into it.
inline void type(QLineEdit* e, const QString& text)
{
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

/// Chooses the entry of the list that reads `text`, as a click on it would; fails the test when
/// there is none.
inline void choose(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    emit box->activated(index);
}

/// Deletes what was left to deleteLater() and handles what its going posted.
inline void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace ty3test
