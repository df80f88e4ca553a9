#pragma once
// COndrelRuntimeClassList: a list of run-time classes of drawn objects in
// which a class covers the classes below it in the page tree: adding a class
// first drops every class it covers.
#include <vector>

#include "platform/core/Object.h"

namespace KE {

class COndrelRuntimeClassList {
public:
    void AddClass(const CRuntimeClass* cls);
    void RemoveClass(const CRuntimeClass* cls);
    const std::vector<const CRuntimeClass*>& GetClasses() const { return m_classes; }
    // Whether the entry covers the class (itself, or a class below it); a
    // class outside the page tree is an internal error.
    static bool Covers(const CRuntimeClass* entry, const CRuntimeClass* cls);

private:
    std::vector<const CRuntimeClass*> m_classes;
};

}  // namespace KE
