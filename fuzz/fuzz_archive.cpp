// Reads an object graph of two small stored classes from arbitrary bytes.
// Anything but a CArchiveException is a fault; so is a graph that, once read,
// does not write, read and write again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/Archive.h"

namespace {

class CFuzzNode : public CObject {
    DECLARE_SERIAL(CFuzzNode)
public:
    BYTE flags = 0;
    std::string text;
    std::vector<CObject*> children;
    CObject* link = nullptr;
    const CRuntimeClass* recordClass = nullptr;
    DWORD dw = 0;
    std::int16_t sh = 0;
    double real = 0;

    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << flags;
            if (flags & 1) ar.WriteString(text);
            if (flags & 2) {
                ar.WriteCount(children.size());
                for (CObject* c : children) ar.WriteObject(c);
            }
            if (flags & 4) ar.WriteObject(link);
            if (flags & 8) ar.WriteClass(recordClass);
            if (flags & 16) ar << dw << sh << real;
            return;
        }
        ar.GetObjectSchema();
        ar >> flags;
        if (flags & 1) text = ar.ReadString();
        if (flags & 2) {
            size_t n = ar.ReadCount(2);
            for (size_t i = 0; i < n; ++i) children.push_back(ar.ReadObject(RUNTIME_CLASS(CFuzzNode)));
        }
        if (flags & 4) link = ar.ReadObject(nullptr);
        if (flags & 8) {
            recordClass = ar.ReadClass(RUNTIME_CLASS(CFuzzNode));
            ar.GetObjectSchema();
        }
        if (flags & 16) ar >> dw >> sh >> real;
    }
};
IMPLEMENT_SERIAL(CFuzzNode, CObject, VERSIONABLE_SCHEMA | 600)

// A fixed schema: records of any other schema are refused.
class CFuzzLeaf : public CFuzzNode {
    DECLARE_SERIAL(CFuzzLeaf)
public:
    std::string extra;
    void Serialize(CArchive& ar) override {
        CFuzzNode::Serialize(ar);
        if (ar.IsStoring())
            ar.WriteString(extra);
        else
            extra = ar.ReadString();
    }
};
IMPLEMENT_SERIAL(CFuzzLeaf, CFuzzNode, 1)

struct Loaded {
    CArchive ar;
    Loaded(const void* data, size_t size) : ar(data, size) {}
    ~Loaded() {
        for (CObject* o : ar.LoadedObjects()) delete o;
    }
};

std::vector<std::uint8_t> Store(const CObject* root) {
    std::vector<std::uint8_t> out;
    CArchive ar(out);
    ar.WriteObject(root);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Loaded first(data, size);
    CObject* root = nullptr;
    try {
        root = first.ar.ReadObject(RUNTIME_CLASS(CFuzzNode));
    } catch (const CArchiveException&) {
        return 0;
    }
    // What was read must store and read back stably.
    std::vector<std::uint8_t> once = Store(root);
    Loaded second(once.data(), once.size());
    CObject* again = nullptr;
    try {
        again = second.ar.ReadObject(RUNTIME_CLASS(CFuzzNode));
    } catch (const CArchiveException&) {
        std::abort();
    }
    if (second.ar.BytesLeft() != 0 || Store(again) != once) std::abort();
    return 0;
}
