// SPDX-License-Identifier: MIT
#pragma once
// CObject and run-time class records: a class's name, its base's record and a factory, so
// that the framework can create a document, a frame or a view from its record alone.

#include "framework/WinTypes.h"

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;
    CObject* (*m_pfnCreateObject)();  // null for classes that cannot be created by record

    // A new object of the class, or null when the class has no factory.
    [[nodiscard]] CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    [[nodiscard]] bool IsDerivedFrom(const CRuntimeClass* pBase) const;
};

class CObject {
public:
    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
    virtual ~CObject() = default;

    static const CRuntimeClass classCObject;
    [[nodiscard]] virtual const CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
    [[nodiscard]] bool IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// In the class: the record and its query. DECLARE_DYNCREATE adds the factory.
#define DECLARE_DYNAMIC(class_name)                                                    \
public:                                                                                \
    static const CRuntimeClass class##class_name;                                      \
    [[nodiscard]] const CRuntimeClass* GetRuntimeClass() const override { return &class##class_name; }

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject() { return new class_name; }

// In the .cpp, once per class.
#define IMPLEMENT_DYNAMIC(class_name, base_name) \
    const CRuntimeClass class_name::class##class_name = {#class_name, RUNTIME_CLASS(base_name), nullptr};

#define IMPLEMENT_DYNCREATE(class_name, base_name) \
    const CRuntimeClass class_name::class##class_name = {#class_name, RUNTIME_CLASS(base_name), &class_name::CreateObject};
