#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace ty3test {

/// The process's own temporary folder; everything a test writes goes below it.
QString tempRoot();

/// Gives the process a fresh settings folder and a temporary folder of its own. Called by
/// TY3_TEST_MAIN before the application object exists, so QSettings never sees the user's files.
void prepareProcess();

/// The folder for the pictures a person asked for (TY3_SHOT_DIR), made when missing; empty when
/// none were asked for.
QString shotDir();

/// Removes every key and value of the program's settings: a test starts from a first run.
void clearSettings();

/// Cleans up what the tests left outside the process's folder (their server databases).
/// Called by TY3_TEST_MAIN once the tests have run.
void finishProcess();

} // namespace ty3test

#define TY3_TEST_MAIN(TestClass)                                                                   \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        ty3test::prepareProcess();                                                                 \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        const int result = QTest::qExec(&tc, argc, argv);                                          \
        ty3test::finishProcess();                                                                  \
        return result;                                                                             \
    }
