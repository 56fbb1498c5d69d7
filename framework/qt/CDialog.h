// SPDX-License-Identifier: MIT
#pragma once
// CDialog: a modal dialog built from a dialog template of the resources, drawn by a QDialog.
//
// DoModal() builds the dialog afresh each time from the template: caption, font (the
// template's face where it is installed, else the application font, at the template's
// point size), and the controls with their numbers, styles and texts: an edit is a CEdit,
// a button a QPushButton (BS_DEFPUSHBUTTON: the default button), a label a QLabel (with
// SS_NOPREFIX "&" is shown as it is), an icon a QLabel with the icon resource's 32 x 32
// image. A screen reader names a button by its text, an edit by the label that stands
// nearest above it or to its left, and an icon by the application's title. Positions and sizes are in dialog units: x * avgCharWidth / 4 and
// y * charHeight / 8 pixels, from the dialog font (MapDialogRect). Every control is bound
// to a CWnd, so GetDlgItem() finds it while the dialog runs.
//
// A button's click sends WM_COMMAND with its number to the dialog's message map. IDOK goes
// to OnOK() and IDCANCEL to OnCancel(); Esc and the close box are IDCANCEL, and Enter
// presses the default button. The object may run any number of times; its members keep
// their values between runs.
//
// A test answers a running dialog from the event loop: a QTimer that finds
// QApplication::activeModalWidget() (the QDialog) and presses its buttons or keys.

#include <memory>
#include <vector>

#include "framework/qt/CWnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_pDlgWnd(pDlgWnd), m_bSaveAndValidate(bSaveAndValidate) {}

    CWnd* m_pDlgWnd;          // the dialog
    BOOL m_bSaveAndValidate;  // TRUE: from the controls into the members
};

// Binds the dialog's control nIDC to rControl (when rControl has no window yet), so the
// member works as that control while the dialog runs; after the run it has no window.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// Exchanges the whole text of control nIDC with value, through the code page. On saving,
// characters without a Windows-1251 form become HTML numeric character references
// ("&#8364;"), and a multi-line edit's line breaks become LF.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    // The dialog of template nIDTemplate, modal to pParentWnd (the main window when null).
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Builds and runs the dialog; returns the value given to EndDialog (IDOK, IDCANCEL),
    // IDCANCEL when the dialog closed otherwise, or -1 when there is no such template, no
    // QApplication, or the dialog is already running.
    virtual int DoModal();
    // Closes the running dialog; DoModal returns nResult.
    void EndDialog(int nResult);

    // Runs DoDataExchange: TRUE from the controls into the members, FALSE the other way.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Called by DoModal once the controls exist, before the dialog shows. The default
    // fills the controls (UpdateData(FALSE)) and returns TRUE: the first control with
    // WS_TABSTOP then gets the focus (an edit with all its text selected).
    virtual BOOL OnInitDialog();

    // Dialog units to pixels, from the running dialog's font (the template's font before
    // the dialog runs).
    void MapDialogRect(CRect* pRect) const;

protected:
    // The data exchange of the dialog's members; empty here.
    virtual void DoDataExchange(CDataExchange* pDX);
    // IDOK (the OK button, Enter on the default button): UpdateData(TRUE), then
    // EndDialog(IDOK).
    virtual void OnOK();
    // IDCANCEL (the Cancel button, Esc, the close box): EndDialog(IDCANCEL), no exchange.
    virtual void OnCancel();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()

private:
    // Pixels of 4 horizontal and 8 vertical dialog units.
    struct BaseUnits {
        int x = 0;
        int y = 0;
    };
    [[nodiscard]] BaseUnits TemplateBaseUnits() const;
    void CreateControls();
    void NameControlsByTheirLabels();

    std::vector<std::unique_ptr<CWnd>> m_controls;  // the controls' own objects, per run
    BaseUnits m_baseUnits;
    int m_nResult = IDCANCEL;
    bool m_bEnded = false;
};
