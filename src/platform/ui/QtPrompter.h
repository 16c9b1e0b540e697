#pragma once

#include "platform/ui/Prompter.h"

#include <QObject>

class QWidget;

namespace ty3 {

/// The prompter of a running program: QMessageBox, QInputDialog, QFileDialog and
/// QApplication::beep, each modal and parented to the active window. An empty caption of a box or
/// input means the application's display name; file dialogs keep Qt's own title then.
///
/// Without a QApplication (a console tool) nothing can be shown: messages go to standard error,
/// questions take the Escape answer, inputs and file dialogs count as cancelled.
class QtPrompter : public QObject, public Prompter {
public:
    explicit QtPrompter(QObject* parent = nullptr);
    ~QtPrompter() override;

    /// What the boxes are shown over: the active modal dialog, else the active window.
    static QWidget* dialogParent();
    static QMessageBox::Icon toMessageBoxIcon(Icon icon);

protected:
    void doMessage(const QString& text, const QString& caption, Icon icon) override;
    QMessageBox::StandardButton doQuestion(const QString& text, const QString& caption,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton,
                                           Icon icon) override;
    std::optional<QString> doInput(const QString& caption, const QString& label,
                                   const QString& initial) override;
    QString doOpenFileName(const QString& caption, const QString& dir,
                           const QString& filter) override;
    QString doSaveFileName(const QString& caption, const QString& dir,
                           const QString& filter) override;
    void doBeep() override;
};

} // namespace ty3
