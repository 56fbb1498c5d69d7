// SPDX-License-Identifier: MIT
#include "framework/qt/ActionCmdUI.h"

#include <QAction>

// Runs the command's enabling handler through a temporary CCmdUI, then carries its answer over to
// the action.
void afx::UpdateActionEnabled(QAction* pAction, UINT nID, CCmdTarget* pTarget)
{
    CCmdUI ui(nID);
    ui.DoUpdate(pTarget);
    if (pAction->isEnabled() != ui.IsEnabled())
        pAction->setEnabled(ui.IsEnabled());
}
