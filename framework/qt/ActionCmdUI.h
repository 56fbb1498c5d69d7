// SPDX-License-Identifier: MIT
#pragma once
// The enabling of a menu item or toolbar button, from its command's enabling handler.

#include "framework/CCmdTarget.h"

class QAction;

namespace afx {

// Asks pTarget's routing for the enabling handler of nID and enables or greys the action
// accordingly; enabled when no handler answers. Only a change touches the action.
void UpdateActionEnabled(QAction* pAction, UINT nID, CCmdTarget* pTarget);

}  // namespace afx
