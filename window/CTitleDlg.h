// SPDX-License-Identifier: MIT
#pragma once
// The title dialog of the title correction: one edit for the article's new link text. The
// left pane keeps one instance, so the text survives from one correction to the next.

#include "framework/qt/CDialog.h"
#include "framework/qt/CEdit.h"

class CTitleDlg : public CDialog {
public:
    explicit CTitleDlg(CWnd* pParent = nullptr);

    CEdit m_editTitle;
    CString m_strTitle;  // shown when the dialog opens; the confirmed text after OK

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // The data exchange into m_strTitle, then the dialog closes with IDOK.
    void OnOK() override;
};
