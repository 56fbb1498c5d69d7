// SPDX-License-Identifier: MIT
// Articles in other character sets in the real window: the pane shows their characters, the
// copy takes them, and a set that cannot be read is said in a message box.

#include "tests/window/AppTestSupport.h"

namespace {

class DeclaredCharsetWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(Start());
    }
};

TEST_F(DeclaredCharsetWindowTest, TheTextPaneShowsAndCopiesTheArticlesCharacters)
{
    TempDir folder;
    folder.Write("utf8.htm", "<meta charset=\"utf-8\">\n<p>Глина — «руки» и 日</p>\n");
    folder.Write("plain.htm", Article("Обычная статья"));
    OpenFromList(folder, "utf8.htm");
    EXPECT_TRUE(Text()->toPlainText().startsWith(Q("Глина — «руки» и &#26085;")));
    EXPECT_TRUE(messages.empty());

    SelectText(0, 5);
    QGuiApplication::clipboard()->setText("before");
    ModalAnswer choose(ModalAnswer::popup, [](QWidget* pWidget) {
        auto* pMenu = qobject_cast<QMenu*>(pWidget);
        ASSERT_NE(pMenu, nullptr);
        QTest::mouseClick(pMenu, Qt::LeftButton, {}, pMenu->actionGeometry(pMenu->actions().value(0)).center());
    });
    RightClickText();
    EXPECT_TRUE(choose.answered());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Q("Глина"));

    // A Windows-1251 article after it is as it always was.
    DoubleClickRow(RowOf("plain.htm"));
    EXPECT_TRUE(Text()->toPlainText().startsWith(Q("Обычная статья")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(DeclaredCharsetWindowTest, ASetThatCannotBeReadIsSaidAndTheArticleShownAsWindows1251)
{
    TempDir folder;
    folder.Write("bad.htm", "<meta charset=\"utf-8\">\n<p>Да \xFF</p>\n");
    OpenFromList(folder, "bad.htm");

    ASSERT_EQ(messages.size(), 1U);
    const std::string text = MessageTexts()[0];
    EXPECT_NE(text.find((folder / "bad.htm").string()), std::string::npos) << text;
    EXPECT_NE(text.find("UTF-8"), std::string::npos) << text;
    EXPECT_NE(text.find("прочитана как Windows-1251"), std::string::npos) << text;
    EXPECT_EQ(U(messages[0].caption), "Korvalent");
    EXPECT_EQ(messages[0].nType & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
    // The article is open, as Windows-1251, and the commands act on it.
    EXPECT_TRUE(Text()->toPlainText().startsWith(Q("Р”Р° я")));
    EXPECT_TRUE(Left()->m_bFileSelected);
    EXPECT_EQ(WorkingPath(), (folder / "bad.htm").string());
}

}  // namespace
