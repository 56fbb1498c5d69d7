// SPDX-License-Identifier: MIT
// Qt's own dialogs speak Russian once the translations are loaded, whatever the locale.
#include "framework/qt/WindowLanguage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "framework/qt/Shell.h"
#include "tests/support/ModalHelpers.h"

namespace {

// Sets an English default locale, loads Qt's translations and reads the texts back from a real
// folder chooser and a message box, which must be Russian all the same. The chooser is modal, so a
// callback installed beforehand collects its texts while it is open and then closes it; LabelText
// fetches a label by its object name, and a missing one becomes an empty string that fails the
// final comparison.
QString LabelText(QWidget* pDialog, const char* pszName)
{
    const auto* pLabel = pDialog->findChild<QLabel*>(QString::fromLatin1(pszName));
    return pLabel ? pLabel->text() : QString();
}

TEST(WindowLanguage, TheFolderChooserAndTheMessageBoxesSpeakRussianInAnEnglishLocale)
{
    // A default-constructed QLocale copies the current default, so it must be taken before
    // setDefault; the last line puts it back for later tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(AfxLoadQtTranslations()) << "Qt's Russian translations (qt6-translations-l10n) are missing";
    EXPECT_TRUE(AfxLoadQtTranslations()) << "a second call finds the translator";

    // The real folder chooser, as the frame's folder command shows it.
    QStringList texts;
    {
        // Must exist before AfxBrowseForFolder is called, since that call returns only when the
        // dialog closes.
        ModalAnswer answer(ModalAnswer::dialog, [&texts](QWidget* pDialog) {
            ASSERT_NE(qobject_cast<QFileDialog*>(pDialog), nullptr);
            texts << LabelText(pDialog, "lookInLabel") << LabelText(pDialog, "fileNameLabel");
            const auto* pButtons = pDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_NE(pButtons, nullptr);
            for (QAbstractButton* pButton : pButtons->buttons())
                texts << pButton->text();
            static_cast<QDialog*>(pDialog)->reject();
        });
        EXPECT_EQ(AfxBrowseForFolder(nullptr, CString("title")), std::nullopt);
    }
    EXPECT_EQ(texts, QStringList({QString::fromUtf8("Перейти к:"), QString::fromUtf8("Каталог:"),
                                  QString::fromUtf8("&Выбрать"), QString::fromUtf8("Отмена")}));

    // The box is never shown: its standard buttons have their texts as soon as they are created.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Korvalent"), QStringLiteral("text"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("Отмена"));
    QLocale::setDefault(previous);
}

}  // namespace
