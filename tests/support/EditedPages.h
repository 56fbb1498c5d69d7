// SPDX-License-Identifier: MIT
#pragma once
// Contents pages as an editor leaves them after editing by hand, and what each command makes
// of them: one row a case, the old page's entries, the command and the page after. The batch
// tool's tests (tests/cli/) run every row through korvalent-cli, the window's tests
// (tests/window/) the rows of the window's two commands through its menu commands and the
// title dialog. Texts are UTF-8; the page's bytes are their Windows-1251 form.

#include <string>
#include <utility>
#include <vector>

namespace edited_pages {

enum class Command {
    Contents,     // korvalent-cli contents; the window's "Автоматически"
    KeepOrder,    // korvalent-cli contents --keep-order
    Retitle,      // korvalent-cli retitle; the window: a double-click, "Корректировать", the title, Enter
    TitlesApply,  // korvalent-cli titles --apply
};

struct Case {
    const char* name;
    // The articles' names as the file system holds them, each with its text.
    std::vector<std::pair<std::string, std::string>> articles;
    std::string oldEntries;  // the old page's lines between the page writer's head and closing
    Command command;
    std::string article;     // Retitle: the article, as the list shows it
    std::string title;       // Retitle: the title typed
    std::string shown;       // Retitle: what title prints and the dialog shows before
    std::string entriesAfter;
};

// Every case, in the order the tests run them.
[[nodiscard]] std::vector<Case> Cases();

// The Windows-1251 bytes of UTF-8 text.
[[nodiscard]] std::string W1251(const std::string& utf8);

}  // namespace edited_pages
