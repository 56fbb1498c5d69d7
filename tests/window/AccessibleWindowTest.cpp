// SPDX-License-Identifier: MIT
// What a screen reader finds walking the window through Qt's accessibility, in this process:
// the list of articles with every name, the article's text through the Text interface, and
// a Russian name on every toolbar button, menu item and dialog control, without one of Qt's
// accessibility warnings on the way. The same walk over AT-SPI, with the events, runs under
// a virtual display in tests/e2e/accessibility.sh.

#include <QAccessible>

#include "tests/window/AppTestSupport.h"

namespace {

// Qt's warnings while a test walks the window.
std::vector<QString>* g_pWarnings = nullptr;
QtMessageHandler g_previousHandler = nullptr;

void RecordWarning(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_pWarnings && type != QtDebugMsg && type != QtInfoMsg)
        g_pWarnings->push_back(text);
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

struct Node {
    QAccessible::Role role;
    QString name;
    QString description;
    QAccessibleInterface* pInterface;
};

// Every node below pInterface, depth first, as a screen reader's walk finds them; each
// child is asked where it stands in its parent, as AT-SPI asks.
void Walk(QAccessibleInterface* pInterface, std::vector<Node>& nodes, int depth = 0)
{
    ASSERT_LT(depth, 30);
    for (int i = 0; i < pInterface->childCount(); ++i) {
        QAccessibleInterface* pChild = pInterface->child(i);
        if (!pChild)
            continue;
        EXPECT_EQ(pInterface->indexOfChild(pChild), i) << pChild->text(QAccessible::Name).toStdString();
        EXPECT_EQ(pChild->parent(), pInterface) << pChild->text(QAccessible::Name).toStdString();
        nodes.push_back({pChild->role(), pChild->text(QAccessible::Name), pChild->text(QAccessible::Description),
                         pChild});
        Walk(pChild, nodes, depth + 1);
    }
}

std::vector<Node> WalkFrom(QWidget* pWidget)
{
    std::vector<Node> nodes;
    Walk(QAccessible::queryAccessibleInterface(pWidget), nodes);
    return nodes;
}

const Node* FindNode(const std::vector<Node>& nodes, QAccessible::Role role, const QString& name)
{
    for (const Node& node : nodes) {
        if (node.role == role && node.name == name)
            return &node;
    }
    return nullptr;
}

class AccessibleWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        g_pWarnings = &m_warnings;
        g_previousHandler = qInstallMessageHandler(RecordWarning);
        m_folder.Write("a.htm", Article("Alpha one", "Alpha two"));
        m_folder.Write("Новости.htm", Article("Новости дня"));
        ASSERT_TRUE(Start());
        ChooseFolder(m_folder.path().string());
        DoubleClickRow(RowOf("Новости.htm"));
    }
    void TearDown() override
    {
        qInstallMessageHandler(g_previousHandler);
        g_pWarnings = nullptr;
        AppTest::TearDown();
    }

    // Qt's accessibility warnings so far ("Fix my children", "invalid child", ...).
    [[nodiscard]] std::vector<QString> AccessibilityWarnings() const
    {
        std::vector<QString> found;
        for (const QString& warning : m_warnings) {
            if (warning.contains("Accessib", Qt::CaseInsensitive) || warning.contains("child", Qt::CaseInsensitive))
                found.push_back(warning);
        }
        return found;
    }

    TempDir m_folder;
    std::vector<QString> m_warnings;
};

TEST_F(AccessibleWindowTest, TheWalkFindsTheListWithEveryNameAndTheArticlesText)
{
    const std::vector<Node> nodes = WalkFrom(Frame()->GetSafeHwnd());

    const Node* pList = FindNode(nodes, QAccessible::List, Q("Статьи выпуска"));
    ASSERT_NE(pList, nullptr);
    QStringList names;
    for (int i = 0; i < pList->pInterface->childCount(); ++i) {
        EXPECT_EQ(pList->pInterface->child(i)->role(), QAccessible::ListItem);
        names << pList->pInterface->child(i)->text(QAccessible::Name);
    }
    EXPECT_EQ(names, QStringList({"a.htm", Q("Новости.htm")}));

    const Node* pText = FindNode(nodes, QAccessible::EditableText, Q("Текст статьи"));
    ASSERT_NE(pText, nullptr);
    QAccessibleTextInterface* pTextInterface = pText->pInterface->textInterface();
    ASSERT_NE(pTextInterface, nullptr);
    int start = 0;
    int end = 0;
    EXPECT_EQ(pTextInterface->textAtOffset(0, QAccessible::LineBoundary, &start, &end), Q("Новости дня\n"));
    EXPECT_TRUE(pText->pInterface->state().readOnly);

    // The empty tree and list that the two panes are made of show as panes holding them.
    EXPECT_EQ(FindNode(nodes, QAccessible::Tree, QString()), nullptr);
    EXPECT_EQ(pList->pInterface->parent()->role(), QAccessible::Pane);
    EXPECT_EQ(pText->pInterface->parent()->role(), QAccessible::Pane);
    EXPECT_EQ(AccessibilityWarnings(), std::vector<QString>());
}

TEST_F(AccessibleWindowTest, EveryToolbarButtonAndMenuItemHasItsRussianName)
{
    const std::vector<Node> nodes = WalkFrom(Frame()->GetSafeHwnd());
    const struct {
        QAccessible::Role role;
        const char* name;
        const char* description;  // for the buttons: the status bar's prompt
    } expected[] = {
        {QAccessible::Button, "Выбрать папку", "Выбрать папку с номером журнала"},
        {QAccessible::Button, "Автоматически", "Создать файл оглавления автоматически"},
        {QAccessible::Button, "Коррекция", "Откорректировать существующее название статьи"},
        {QAccessible::Button, "HTML", "Просмотр файла как HTML"},
        {QAccessible::Button, "О программе", "Просмотр сведений о программе"},
        {QAccessible::MenuItem, "Режим работы", nullptr},
        {QAccessible::MenuItem, "Автоматически", nullptr},
        {QAccessible::MenuItem, "Корректировать", nullptr},
        {QAccessible::MenuItem, "Как HTML", nullptr},
        {QAccessible::MenuItem, "Помощь", nullptr},
        {QAccessible::MenuItem, "Инструкция", nullptr},
        {QAccessible::MenuItem, "О программе", nullptr},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const Node* pNode = FindNode(nodes, e.role, Q(e.name));
        ASSERT_NE(pNode, nullptr);
        if (e.description) {
            EXPECT_EQ(pNode->description, Q(e.description));
        }
    }
    // No button or menu item goes without a name, Qt's own button for the buttons that do
    // not fit the toolbar included.
    for (const Node& node : nodes) {
        if (node.role == QAccessible::Button || node.role == QAccessible::CheckBox ||
            node.role == QAccessible::MenuItem) {
            EXPECT_FALSE(node.name.isEmpty()) << "a " << node.role << " without a name";
        }
    }
    EXPECT_NE(FindNode(nodes, QAccessible::CheckBox, Q("Другие кнопки панели")), nullptr);
    EXPECT_EQ(AccessibilityWarnings(), std::vector<QString>());
}

// The dialogs' controls: buttons by their text, the title's edit by its label, the About
// box's icon by the program's name.
TEST_F(AccessibleWindowTest, EveryDialogControlHasItsRussianName)
{
    struct Row {
        const char* name;
        UINT nCommand;
        std::vector<std::pair<QAccessible::Role, const char*>> controls;
    };
    const Row rows[] = {
        {"the title dialog", ID_MODE_CORRECT,
         {{QAccessible::EditableText, "Введите новое название статьи:"},
          {QAccessible::Button, "Ввести"},
          {QAccessible::Button, "Отменить"},
          {QAccessible::StaticText, "Введите новое название статьи:"}}},
        {"the About box", ID_APP_ABOUT,
         {{QAccessible::Graphic, "Korvalent"}, {QAccessible::StaticText, "Korvalent версия 1.0"},
          {QAccessible::Button, "OK"}}},
    };
    Press(List(), Qt::Key_Home);
    Frame()->ExecuteCommand(ID_MODE_AUTO);
    DoubleClickRow(RowOf("Новости.htm"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::pair<QAccessible::Role, QString>> found;
        ModalAnswer look(ModalAnswer::dialog, [&](QWidget* pDialog) {
            // The dialog's controls, not the parts of a control (an edit's scroll bars).
            QAccessibleInterface* pInterface = QAccessible::queryAccessibleInterface(pDialog);
            for (const Node& node : WalkFrom(pDialog)) {
                if (node.pInterface->parent() == pInterface)
                    found.emplace_back(node.role, node.name);
            }
            QTest::keyClick(pDialog, Qt::Key_Escape);
        });
        Frame()->ExecuteCommand(row.nCommand);
        EXPECT_TRUE(look.answered());
        for (const auto& [role, name] : row.controls) {
            SCOPED_TRACE(name);
            EXPECT_NE(std::find(found.begin(), found.end(), std::pair(role, Q(name))), found.end());
        }
        for (const auto& [role, name] : found)
            EXPECT_FALSE(name.isEmpty()) << "a " << role << " without a name";
    }
    EXPECT_EQ(AccessibilityWarnings(), std::vector<QString>());
}

}  // namespace
