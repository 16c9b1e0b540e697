#pragma once

#include "common/DlgMenuTemplate.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/EditGrid.h"
#include "support/FormInput.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QToolBar>

namespace ty3test {

/// Saves the editor as its user would, by `how`: "Save and Close" or "Save and New" clicked on
/// its tool bar, or "close, Yes" (the editor closed, Yes queued on `prompter` for the save
/// question). The focus and the editor of a cell stay where they are until then.
inline void saveEditorBy(TfrmDlgMenu* editor, const QString& how, ty3::ScriptedPrompter& prompter)
{
    if (how == QLatin1String("close, Yes")) {
        prompter.answerButton(QMessageBox::Yes);
        editor->close();
        return;
    }
    QAction* action =
        how == QLatin1String("Save and New") ? editor->actSaveAndNew : editor->actSaveAndClose;
    QTest::mouseClick(editor->dxBarManager1->widgetForAction(action), Qt::LeftButton);
}

/// Opens the grid's current row's cell of `column` (shown first) and types `text` into it, the
/// cell left open; nullptr when no cell of the grid's own opened with the focus.
inline QLineEdit* typeIntoCell(ty3::EditGrid* grid, const QString& column, const QString& text)
{
    grid->setColumnVisible(column, true);
    const QModelIndex cell = grid->currentCell(column);
    if (!cell.isValid())
        return nullptr;
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!box || box->parentWidget() != grid->viewport())
        return nullptr;
    type(box, text);
    return box;
}

} // namespace ty3test
