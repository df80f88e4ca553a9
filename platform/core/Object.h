#pragma once
// Run-time class information and dynamic creation by class name.
//
// Class names are part of the stored file formats: a class record in an archive
// names the class exactly as the macro spells it, without any namespace.
#include <string_view>

class CObject;
class CArchive;

struct CRuntimeClass {
    const char* m_lpszClassName;
    unsigned m_wSchema;               // 0xFFFF: not stored; may carry VERSIONABLE_SCHEMA
    CObject* (*m_pfnCreateObject)();  // null: cannot be created by name
    const CRuntimeClass* m_pBaseClass;

    bool IsDerivedFrom(const CRuntimeClass* base) const;
    bool IsSerializable() const { return m_wSchema != 0xFFFF && m_pfnCreateObject; }
    CObject* CreateObject() const;

    // Only classes that were registered (IMPLEMENT_SERIAL / IMPLEMENT_DYNCREATE) are found.
    static const CRuntimeClass* FromName(std::string_view name);
    static void Register(const CRuntimeClass* cls);
};

// Schema flag as the stored-class macros take it; the schema number written is
// the low word. A class without the flag refuses records of any other schema.
constexpr unsigned VERSIONABLE_SCHEMA = 0x80000000u;

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* cls) const;
    bool IsExactly(const CRuntimeClass* cls) const { return GetRuntimeClass() == cls; }

    static const CRuntimeClass classCObject;
    static const CRuntimeClass* GetThisClass() { return &classCObject; }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)

#define DECLARE_DYNAMIC(cls)                                           \
public:                                                                \
    static const CRuntimeClass class##cls;                             \
    static const CRuntimeClass* GetThisClass() { return &class##cls; } \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls) \
    DECLARE_DYNAMIC(cls)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(cls) DECLARE_DYNCREATE(cls)

namespace platform_detail {
struct ClassRegistrar {
    explicit ClassRegistrar(const CRuntimeClass* cls) { CRuntimeClass::Register(cls); }
};
}  // namespace platform_detail

#define KE_IMPLEMENT_RUNTIMECLASS(cls, base, schema, create)                               \
    const CRuntimeClass cls::class##cls = {#cls, (schema), (create), RUNTIME_CLASS(base)}; \
    const CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }

#define IMPLEMENT_DYNAMIC(cls, base) KE_IMPLEMENT_RUNTIMECLASS(cls, base, 0xFFFFu, nullptr)

#define IMPLEMENT_DYNCREATE(cls, base)                                \
    CObject* cls::CreateObject() { return new cls; }                  \
    KE_IMPLEMENT_RUNTIMECLASS(cls, base, 0xFFFFu, &cls::CreateObject) \
    static const platform_detail::ClassRegistrar ke_register_##cls{RUNTIME_CLASS(cls)};

#define IMPLEMENT_SERIAL(cls, base, schema)                            \
    CObject* cls::CreateObject() { return new cls; }                   \
    KE_IMPLEMENT_RUNTIMECLASS(cls, base, (schema), &cls::CreateObject) \
    static const platform_detail::ClassRegistrar ke_register_##cls{RUNTIME_CLASS(cls)};

template <class T>
T* DYNAMIC_DOWNCAST_impl(CObject* p) {
    return (p && p->IsKindOf(T::GetThisClass())) ? static_cast<T*>(p) : nullptr;
}
#define DYNAMIC_DOWNCAST(cls, p) DYNAMIC_DOWNCAST_impl<cls>(p)
