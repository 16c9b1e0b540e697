/*
 * Shows the Prompter's boxes and dialogs as modal Qt widgets placed over dialogParent(). Each call
 * first checks for a QApplication. Without one, messages and questions print their caption and
 * text to standard error, questions return escapeButton() of the offered buttons, inputs return
 * nullopt, file dialogs return an empty name, and beeps are dropped. Captions of boxes and inputs
 * fall back through boxCaption() to the application's name.
 */
#include "platform/ui/QtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>

#include <cstdio>

namespace ty3 {

namespace {

bool hasWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QString boxCaption(const QString& caption)
{
    if (!caption.isEmpty())
        return caption;
    // With widgets this is the display name; otherwise it is the core application name.
    return hasWidgets() ? QGuiApplication::applicationDisplayName()
                        : QCoreApplication::applicationName();
}

void toStandardError(const QString& caption, const QString& text)
{
    // Prints one line per call, for example "Tool: Disk full" for the caption "Tool". The text is
    // neither wrapped nor escaped.
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(boxCaption(caption)), qUtf8Printable(text));
}

} // namespace

QtPrompter::QtPrompter(QObject* parent) : QObject(parent)
{}

QtPrompter::~QtPrompter() = default;

QWidget* QtPrompter::dialogParent()
{
    if (!hasWidgets())
        return nullptr;
    // A dialog opened from a modal one sits over it, so it is not hidden behind it. With neither a
    // modal widget nor an active window, nullptr makes a top-level box.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QMessageBox::Icon QtPrompter::toMessageBoxIcon(Icon icon)
{
    switch (icon) {
    case Icon::None:
        return QMessageBox::NoIcon;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    }
    // Reached only by a value outside the enum, such as one cast from an int.
    return QMessageBox::NoIcon;
}

void QtPrompter::doMessage(const QString& text, const QString& caption, Icon icon)
{
    if (!hasWidgets()) {
        toStandardError(caption, text);
        return;
    }
    QMessageBox box(toMessageBoxIcon(icon), boxCaption(caption), text, QMessageBox::Ok,
                    dialogParent());
    box.exec();
}

QMessageBox::StandardButton QtPrompter::doQuestion(const QString& text, const QString& caption,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton,
                                                   Icon icon)
{
    // No buttons means a box with OK, so escapeButton() below then gives OK as well.
    if (buttons == QMessageBox::NoButton)
        buttons = QMessageBox::Ok;
    if (!hasWidgets()) {
        toStandardError(caption, text);
        return escapeButton(buttons);
    }
    QMessageBox box(toMessageBoxIcon(icon), boxCaption(caption), text, buttons, dialogParent());
    // A default button that is not among the offered ones is ignored rather than added to the box.
    if (defaultButton != QMessageBox::NoButton && buttons.testFlag(defaultButton))
        box.setDefaultButton(defaultButton);
    box.exec();
    // Closed without a button (a window manager's close on a box that has no Escape button):
    // answer as Escape would.
    const QMessageBox::StandardButton chosen =
        box.clickedButton() ? box.standardButton(box.clickedButton()) : QMessageBox::NoButton;
    return chosen != QMessageBox::NoButton ? chosen : escapeButton(buttons);
}

std::optional<QString> QtPrompter::doInput(const QString& caption, const QString& label,
                                           const QString& initial)
{
    if (!hasWidgets())
        return std::nullopt;
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(boxCaption(caption));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    // Cancel, Escape and closing the window all give nullopt. An accepted empty text returns an
    // empty string, not nullopt.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString QtPrompter::doOpenFileName(const QString& caption, const QString& dir,
                                   const QString& filter)
{
    if (!hasWidgets())
        return {};
    // The caption is passed as is, so an empty one keeps Qt's own title. A cancelled dialog
    // returns an empty string.
    return QFileDialog::getOpenFileName(dialogParent(), caption, dir, filter);
}

QString QtPrompter::doSaveFileName(const QString& caption, const QString& dir,
                                   const QString& filter)
{
    if (!hasWidgets())
        return {};
    return QFileDialog::getSaveFileName(dialogParent(), caption, dir, filter);
}

void QtPrompter::doBeep()
{
    if (hasWidgets())
        QApplication::beep();
}

} // namespace ty3
