// SPDX-License-Identifier: MIT
#include "framework/MessageBox.h"

#include <cstdio>

#include "framework/CodePage.h"
#include "framework/ResourceTables.h"

namespace {

// The handler in force until another is set. It ignores nType and answers IDOK even where the
// caller offered other buttons.
int WriteToStandardError(const MessageBoxRequest& request)
{
    const std::string text = codepage::ToUtf8(request.caption) + ": " + codepage::ToUtf8(request.text) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    return IDOK;
}

MessageBoxHandler& Handler()
{
    // Built on the first call, so code that runs during static initialization can already set or
    // use a handler.
    static MessageBoxHandler handler = WriteToStandardError;
    return handler;
}

}  // namespace

MessageBoxHandler AfxSetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = std::move(Handler());
    // The move above leaves the slot's content unspecified, so it is refilled at once; an empty
    // handler brings back the standard error one, and AfxShowMessageBox can call the slot without
    // a test.
    Handler() = handler ? std::move(handler) : MessageBoxHandler(WriteToStandardError);
    return previous;
}

int AfxShowMessageBox(const CString& strText, const CString& strCaption, UINT nType, const void* pOwner)
{
    MessageBoxRequest request;
    request.text = strText;
    request.caption = strCaption.IsEmpty() ? AfxLoadString(AFX_IDS_APP_TITLE) : strCaption;
    request.nType = nType;
    request.pOwner = pOwner;
    // Copy, so that a handler may replace itself while it runs.
    MessageBoxHandler handler = Handler();
    return handler(request);
}

int AfxMessageBox(const CString& strText, UINT nType)
{
    // The empty caption selects the application title.
    return AfxShowMessageBox(strText, CString(), nType, nullptr);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType)
{
    return AfxMessageBox(AfxLoadString(nIDPrompt), nType);
}
