// Reads an object graph of toy classes from arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Archive.h"

namespace {
class CFuzzNode : public CObject {
    DECLARE_SERIAL(CFuzzNode)
public:
    std::string text;
    std::vector<CObject*> children;
    void Serialize(CArchive& ar) override {
        ar.GetObjectSchema();
        text = ar.ReadString();
        size_t n = ar.ReadCount(2);
        for (size_t i = 0; i < n; ++i) children.push_back(ar.ReadObject(RUNTIME_CLASS(CFuzzNode)));
        ar.ReadDWord();
    }
};
IMPLEMENT_SERIAL(CFuzzNode, CObject, VERSIONABLE_SCHEMA | 600)
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CArchive ar(data, size);
    try {
        ar.ReadObject(RUNTIME_CLASS(CFuzzNode));
    } catch (const CArchiveException&) {
    }
    // The archive knows every object it created, owned or not.
    for (CObject* o : ar.LoadedObjects()) delete o;
    return 0;
}
