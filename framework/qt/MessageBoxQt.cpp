// SPDX-License-Identifier: MIT
#include "framework/qt/MessageBoxQt.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "framework/qt/CWinApp.h"
#include "framework/qt/CWnd.h"
#include "framework/qt/QtText.h"

namespace {

// Routes the framework's message boxes to QMessageBox. InstallMessageBoxes registers a handler
// that picks the icon with IconOf and the parent with OwnerWindow for each request, then blocks in
// exec() until the box is closed; the box answers IDOK however it is closed.
QMessageBox::Icon IconOf(UINT nType)
{
    switch (nType & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QWidget* OwnerWindow(const void* pOwner)
{
    const CWnd* pWnd = static_cast<const CWnd*>(pOwner);
    if (!pWnd || !pWnd->GetSafeHwnd())
        pWnd = AfxGetMainWnd();
    return pWnd && pWnd->GetSafeHwnd() ? pWnd->GetSafeHwnd()->window() : nullptr;
}

}  // namespace

namespace afx {

MessageBoxHandler InstallMessageBoxes()
{
    // The lambda has to exist before AfxSetMessageBoxHandler can return the old handler, so both
    // share a slot that is filled afterwards. If it stays empty, the lambda answers IDOK where it
    // cannot show a box.
    auto previous = std::make_shared<MessageBoxHandler>();
    *previous = AfxSetMessageBoxHandler([previous](const MessageBoxRequest& request) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return *previous ? (*previous)(request) : IDOK;
        QMessageBox box(IconOf(request.nType), ToQString(request.caption), ToQString(request.text), QMessageBox::Ok,
                        OwnerWindow(request.pOwner));
        // File names may hold "<": the text is never taken for markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return IDOK;
    });
    return *previous;
}

}  // namespace afx
