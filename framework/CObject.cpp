// SPDX-License-Identifier: MIT
#include "framework/CObject.h"

const CRuntimeClass CObject::classCObject = {"CObject", nullptr, nullptr};

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBase) const
{
    // Starts at this record, so a class counts as derived from itself; compares record addresses,
    // not names.
    for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass) {
        if (p == pBase)
            return true;
    }
    return false;
}
