// SPDX-License-Identifier: MIT
// Must not compile: COther's table names a handler of CTarget, which is neither COther nor
// a base of it. The framework tests compile this file and expect the table's message.

#include "framework/CCmdTarget.h"

namespace {

class CTarget : public CCmdTarget {
public:
    void OnCommand() {}
};

class COther : public CCmdTarget {
    DECLARE_MESSAGE_MAP()
};

const AFX_MSGMAP* COther::GetThisMessageMap()
{
    static constexpr auto kEntries = afxmsg::Rows<COther>(afxmsg::Command<&CTarget::OnCommand>(1));
    static constexpr AFX_MSGMAP kMap{&CCmdTarget::GetThisMessageMap, kEntries};
    return &kMap;
}

}  // namespace
