#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QToolButton;

/// The question an editor asks before a new record may leave its first tab: save it now, or stay.
/// `UserSelection` is 1 for "OK" (or Enter), 2 for "Cancel" (or Escape), 0 when the box was closed
/// another way.
class TfrmDlgConfirmNew : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDlgConfirmNew(QWidget* parent = nullptr);
    ~TfrmDlgConfirmNew() override;

    QLabel* Label1;
    QToolButton* btnCreate;
    QToolButton* btnCancel;
    QCheckBox* chkDontAsk;
    int UserSelection = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int selection);
};
