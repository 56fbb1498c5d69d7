// SPDX-License-Identifier: MIT
#pragma once
// Runs the real application, frame and panes offscreen, with the seams answering the folder
// chooser and recording message boxes, the shell's "open" and help.

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CKorvalentApp.h"
#include "document/CKorvalentDoc.h"
#include "window/CKorvalentView.h"
#include "window/CLeftView.h"
#include "window/CMainFrame.h"
#include "framework/CodePage.h"
#include "framework/MessageBox.h"
#include "framework/qt/QtText.h"
#include "framework/qt/TextView.h"
#include "res/ProgramResources.h"
#include "framework/qt/Shell.h"
#include "res/ResourceIds.h"

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetResources(&res::ProgramResources());
        AfxSetMessageBoxHandler([this](const MessageBoxRequest& request) {
            messages.push_back(request);
            return IDOK;
        });
        m_prevChooser = AfxSetFolderChooser([this](QWidget*, const QString& title, const QString& start) {
            chooserTitles.push_back(title);
            chooserStarts.push_back(start);
            return folderAnswer;
        });
        m_prevOpener = AfxSetShellOpener([this](const QString& path) {
            opened.push_back(path);
            return true;
        });
        m_prevHelp = AfxSetHelpViewer([this](const QString& path) { helpShown.push_back(path); });
    }

    void TearDown() override
    {
        Close();
        AfxSetFolderChooser(m_prevChooser);
        AfxSetShellOpener(m_prevOpener);
        AfxSetHelpViewer(m_prevHelp);
        AfxSetMessageBoxHandler({});
    }

    // Starts the application with these arguments after the program's name, as the entry
    // routine does; the result of InitInstance.
    BOOL Start(const std::vector<std::string>& args = {})
    {
        m_args = {"korvalent"};
        m_args.insert(m_args.end(), args.begin(), args.end());
        m_argv.clear();
        for (std::string& a : m_args)
            m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
        app = std::make_unique<CKorvalentApp>();
        app->m_argc = static_cast<int>(m_args.size());
        app->m_argv = m_argv.data();
        const BOOL ok = app->InitInstance();
        QApplication::processEvents();
        return ok;
    }

    // Closes the main window as the user does, and ends the application object.
    void Close()
    {
        if (app && app->m_pMainWnd && app->m_pMainWnd->GetSafeHwnd()) {
            app->m_pMainWnd->GetSafeHwnd()->close();
            QApplication::processEvents();
        }
        app.reset();
        QApplication::processEvents();
    }

    [[nodiscard]] CMainFrame* Frame() const { return app ? static_cast<CMainFrame*>(app->m_pMainWnd) : nullptr; }
    [[nodiscard]] CLeftView* Left() const { return Frame()->m_pLeftView; }
    [[nodiscard]] CKorvalentView* Right() const
    {
        return static_cast<CKorvalentView*>(Frame()->m_wndSplitter.GetPane(0, 1));
    }
    [[nodiscard]] CKorvalentDoc* Doc() const { return static_cast<CKorvalentDoc*>(Left()->GetDocument()); }
    [[nodiscard]] QListWidget* List() const { return static_cast<QListWidget*>(Left()->m_wndList.GetSafeHwnd()); }
    [[nodiscard]] TextView* Text() const
    {
        return static_cast<TextView*>(Right()->m_wndText.GetSafeHwnd());
    }
    [[nodiscard]] QString Caption() const { return Frame()->GetSafeHwnd()->windowTitle(); }

    // The folder chooser answers with the folder (UTF-8), then the command runs as the
    // toolbar's first button runs it.
    void ChooseFolder(const std::optional<std::string>& folder)
    {
        folderAnswer = folder;
        Frame()->ExecuteCommand(ID_FILE_OPEN);
        QApplication::processEvents();
    }

    // A double-click on the list's row, as the user makes it.
    void DoubleClickRow(int row)
    {
        QListWidget* pList = List();
        const QRect rect = pList->visualItemRect(pList->item(row));
        QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(pList->viewport(), Qt::LeftButton, {}, rect.center());
        // mouseDClick leaves the button down for QTest; a later move would be a drag.
        QTest::mouseRelease(pList->viewport(), Qt::LeftButton, {}, rect.center());
        QApplication::processEvents();
    }

    // The texts of the message boxes shown so far, in UTF-8.
    [[nodiscard]] std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& m : messages)
            texts.push_back(codepage::ToUtf8(m.text));
        return texts;
    }

    std::unique_ptr<CKorvalentApp> app;
    std::vector<MessageBoxRequest> messages;
    std::vector<QString> chooserTitles;
    std::vector<QString> chooserStarts;  // where the chooser was to open
    std::vector<QString> opened;
    std::vector<QString> helpShown;
    std::optional<std::string> folderAnswer;

private:
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
    AfxFolderChooser m_prevChooser;
    AfxShellOpener m_prevOpener;
    AfxHelpViewer m_prevHelp;
};
