/*
 * Answers class questions by walking records linked from class to base, and finds records by name
 * in a map guarded by a lock. Registered records must stay alive, since the map keeps only
 * pointers.
 */
#include "platform/core/Object.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace {
struct Registry {
    std::mutex lock;
    std::unordered_map<std::string, const CRuntimeClass*> byName;
};
Registry& registry() {
    // Built on first use, because registrars in other source files may run before this file's own
    // globals are set up.
    static Registry r;
    return r;
}
}  // namespace

const CRuntimeClass CObject::classCObject = {"CObject", 0xFFFFu, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    // Starts at the class itself, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return true;
    return false;
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

void CRuntimeClass::Register(const CRuntimeClass* cls) {
    auto& r = registry();
    std::lock_guard g(r.lock);
    // A second class of the same name replaces the first.
    r.byName[cls->m_lpszClassName] = cls;
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name) {
    auto& r = registry();
    std::lock_guard g(r.lock);
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}
