// SPDX-License-Identifier: MIT
#include "framework/qt/CCommandLineInfo.h"

#include "framework/CodePage.h"

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL)
{
    if (bFlag || m_nShellCommand == FileOpen || m_bFileNameInvalid)
        return;  // switches are not the program's; further parameters are ignored
    if (std::optional<CString> name = codepage::FromUtf8(pszParam)) {
        m_strFileName = *name;
        m_nShellCommand = FileOpen;
    } else {
        // Kept for the message only: readable, with references for what has no form.
        m_bFileNameInvalid = true;
        m_strFileName = codepage::FromUtf8(pszParam, codepage::Unmappable::NumericReference)
                            .value_or(CString("(a name that is not UTF-8)"));
    }
}
