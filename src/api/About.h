#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>

class QFrame;
class QLabel;
class QToolButton;

enum TAboutShowStyle : std::uint8_t { assNormal = 0, assStartUp = 1, assShutDown = 2 };

/// The small borderless window that is the About box and the splash shown while a program starts
/// ("Loading...") or ends ("Exiting..."). It frees itself when closed.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    QFrame* Panel1;
    QLabel* Image1;
    QFrame* Shape1;
    QLabel* labVersion;
    QToolButton* btnOK;
    QLabel* labLoading;

private:
    void FormCreate();
};

/// The last About window created; null once it has been freed.
extern QPointer<TfrmAbout> frmAbout;

/// Creates a new About window and shows it: modally with its OK button (assNormal), or as the
/// start-up or shut-down splash, painted before this returns and left open for the program to
/// close.
void TY3_About_ShowAbout(TAboutShowStyle AShowStyle);
