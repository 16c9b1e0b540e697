#pragma once

#include "common/DlgMenuTemplate.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QAction>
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

} // namespace ty3test
