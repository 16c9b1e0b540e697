#pragma once

#include <QWidget>

class QAction;
class QMenu;
class QToolBar;

namespace ty3 {
class DataSet;
class DataSource;
class FormStorage;
class GridView;
} // namespace ty3

/// The list of raised alarms: each with the record it is about, its kind and when it should come
/// back (snoozed with the reminder dialog). The user opens the record, removes the alarm, and
/// may switch that kind of alarm off for everybody. A window of its own that frees itself when
/// closed, and closes when its owner (the main window) goes.
class TfrmDlgAlarms : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDlgAlarms(QObject* AOwner = nullptr);
    ~TfrmDlgAlarms() override;

    /// "Open alarm item": the current alarm's record in its editor.
    void actGoExecute();
    /// "Remove alarm": asks whether alarms of this kind are still wanted; when not, switches the
    /// kind off in `Options` (only the kinds the check raises have a flag there); then deletes
    /// the alarm.
    void actDeleteExecute();
    /// The Remind Me button: the reminder dialog's answer becomes the row's `RemindMe`, saved
    /// when the user posts the row or leaves it.
    void RemindMeButtonClick();
    void dxBarDBNavPostClick();
    void dxBarDBNavCancelClick();
    void dxBarDBNavRefreshClick();

    QToolBar* tbMain;
    QAction* actGo;
    QAction* actDelete;
    QAction* dxBarDBNavPost;
    QAction* dxBarDBNavCancel;
    QAction* dxBarDBNavRefresh;
    QMenu* mnuGrid;
    ty3::DataSet* qryAlarms;
    ty3::DataSource* srcAlarms;
    ty3::GridView* dxDBGrid;
    ty3::FormStorage* FormStorage1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void srcAlarmsDataChange();
    bool m_placed = false;
};
