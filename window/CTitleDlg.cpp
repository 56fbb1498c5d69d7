// SPDX-License-Identifier: MIT
#include "window/CTitleDlg.h"

#include "res/ResourceIds.h"

CTitleDlg::CTitleDlg(CWnd* pParent) : CDialog(IDD_TITLE, pParent)
{
}

void CTitleDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TITLE, m_editTitle);
    // Characters without a Windows-1251 form come back as numeric character references.
    DDX_Text(pDX, IDC_TITLE, m_strTitle);
}

void CTitleDlg::OnOK()
{
    CDialog::OnOK();
}
