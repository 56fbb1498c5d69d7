#include "AppFixture.h"

namespace {

const std::string kSample = std::string(KORVALENT_SOURCE_DIR) + "/examples/sample-issue";

TEST_F(AppFixture, StartsUntitledWithTheLeftPaneActive)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Caption(), QString("Untitled - Korvalent"));
    EXPECT_EQ(Frame()->GetActiveView(), Left());
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(Text()->toPlainText().isEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(AppFixture, StartsWithAnArticleNamedOnTheCommandLine)
{
    ASSERT_TRUE(Start({kSample + "/editorial.htm"}));
    EXPECT_EQ(Caption(), QString("editorial.htm - Korvalent"));
    EXPECT_TRUE(Text()->toPlainText().contains(QString::fromUtf8("Дорогие читатели!")));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
