// SPDX-License-Identifier: MIT
#pragma once
// The right pane: the text of the article opened last, in a read-only text control that
// covers the pane. The text arrives through the hand-off file "Temp.tmp" in the program's
// private directory, which the document writes while loading and this pane streams in and
// deletes at its next initial update.
//
// The class derives from CListView, yet the list stays empty: an article is one read-only
// text with scroll bars, which a list control cannot show, so the rich edit m_wndText covers
// the whole view (OnSize keeps it so) and the list is only the pane's frame.

#include "window/CArticleEdit.h"
#include "framework/qt/CView.h"

class CKorvalentView : public CListView {
    DECLARE_DYNCREATE(CKorvalentView)
public:
    CKorvalentView();
    ~CKorvalentView() override;

    // Only calls the base; kept as the place where the pane's window style would change.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // Creates the text control the first time; then streams the hand-off file in, replacing
    // the text, and deletes the file, whether or not it could be opened.
    void OnInitialUpdate() override;
    // The base's repaint; a document that holds no article (untitled, as after a load that
    // failed once it had begun) shows no text.
    void OnUpdate(CDocView* pSender, LPARAM lHint, CObject* pHint) override;

    CArticleEdit m_wndText;
    bool m_bTextCreated = false;

    DECLARE_MESSAGE_MAP()
protected:
    // Only calls the base, since the text control is made at the first initial update
    // (OnInitialUpdate); kept in the map beside OnSize, where a creation step would go.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSize(UINT nType, int cx, int cy);
};

// Reads up to cb bytes from the file descriptor in dwCookie into pbBuff; 0 bytes at the end
// and after a failed read. Always 0.
DWORD StreamInCallback(DWORD_PTR dwCookie, BYTE* pbBuff, LONG cb, LONG* pcb);
