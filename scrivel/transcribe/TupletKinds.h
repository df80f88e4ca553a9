#pragma once
// Tuplet kinds of the transcription: 3 triplets, 5 quintuplets, 0 none.
namespace KE {

// Notes of the plain value that a tuplet of the kind replaces (3 gives 2, 5 gives 4).
inline int GetTupletNormalCount(int kind) {
    static const int kNormal[] = {1, 1, 2, 2, 4, 4, 4, 8, 8, 8, 8, 8, 16};
    return kind >= 0 && kind < 13 ? kNormal[kind] : 16;
}

}  // namespace KE
