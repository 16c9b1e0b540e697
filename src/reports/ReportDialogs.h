#pragma once

#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>

class QCheckBox;
class QGroupBox;
class QToolButton;

namespace ty3 {
class FormStorage;
}

/// The parameter dialog of a report: three check boxes in a group, "OK" (enabled while at least
/// one box is checked) and "Cancel". Shown modally before the report connects to anything. The
/// boxes are kept per user under the calling program's folder, so that programs in one folder
/// share the choices: restored when the dialog is shown, saved when it goes.
///
/// Result(): 0 until a button is pressed (also after the window was closed by its frame, which
/// runs the report), 1 after OK, 2 after Cancel (or Esc), which runs nothing.
class TdlgReportChoices : public QDialog {
    Q_OBJECT
public:
    ~TdlgReportChoices() override;

    int Result() const { return FResult; }

    QGroupBox* const grpItems;
    QToolButton* const btnOK;
    QToolButton* const btnCancel;
    ty3::FormStorage* const FormStorage1;

    /// The settings key the check boxes live under for a dialog section ("Dialog_Barcodes").
    static QString storageKeyPath();

    void btnOKClick();
    void btnCancelClick();

protected:
    struct Choice {
        const char* name;
        const char* caption;
    };
    TdlgReportChoices(const QString& objectName, const QString& caption, QSize designSize,
                      const QString& groupCaption, const QList<Choice>& choices,
                      const QString& section);

    QCheckBox* choice(int index) const { return m_choices.at(index); }
    /// A box was clicked (or restored): OK follows whether any box is checked.
    void choicesClick();

    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    QList<QCheckBox*> m_choices;
    int FResult = 0;
};

/// Which activities the work-in-progress report lists.
class TdlgInProgress final : public TdlgReportChoices {
    Q_OBJECT
public:
    TdlgInProgress();

    QCheckBox* const chkServicing;
    QCheckBox* const chkTasks;
    QCheckBox* const chkAlarms;
};

/// Which assets get bar-code labels.
class TdlgBarcodes final : public TdlgReportChoices {
    Q_OBJECT
public:
    TdlgBarcodes();

    QCheckBox* const chkMachines;
    QCheckBox* const chkParts;
    QCheckBox* const chkSoftware;
};

/// Which asset categories the total-cost-of-ownership report covers.
class TdlgTotalCostOfOwnership final : public TdlgReportChoices {
    Q_OBJECT
public:
    TdlgTotalCostOfOwnership();

    QCheckBox* const chkMachines;
    QCheckBox* const chkParts;
    QCheckBox* const chkSoftware;
};
