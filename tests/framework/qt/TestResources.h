// SPDX-License-Identifier: MIT
#pragma once
// Small resources for the window tests: dialog templates and an icon. A fixture registers
// them and restores the resources that were registered before.

#include <gtest/gtest.h>

#include "framework/ResourceTables.h"

inline constexpr UINT kTitleDialog = 300;       // the title dialog's layout, font 11
inline constexpr UINT kSmallTitleDialog = 301;  // the same at font 8
inline constexpr UINT kLargeTitleDialog = 302;  // the same at font 16
inline constexpr UINT kAboutDialog = 303;       // an icon, a label without prefix, OK
inline constexpr UINT kLineDialog = 304;        // a single-line edit, OK and Cancel
inline constexpr UINT kMnemonicDialog = 305;    // a label with a mnemonic before an edit
inline constexpr UINT kTestIcon = 128;
inline constexpr int kTitleEdit = 1000;

const ResourceSet& TestResources();

class ResourceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pPrevious = AfxGetResources();
        AfxSetResources(&TestResources());
    }
    void TearDown() override { AfxSetResources(m_pPrevious); }

private:
    const ResourceSet* m_pPrevious = nullptr;
};
