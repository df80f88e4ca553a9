#pragma once
// The 21 spelling positions of a pitch class relative to a key's tonic, named
// as they read with tonic C: B-sharp, C, C-sharp, D-flat, D, D-sharp,
// E-flat, E, F-flat, E-sharp, F, F-sharp, G-flat, G, G-sharp, A-flat, A,
// A-sharp, B-flat, B, C-flat. Accidental codes: 1 sharp, 2 double sharp,
// 3 natural, 4 flat, 5 double flat.

namespace KE {

constexpr int kSpellingPositionCount = 21;
// A list of positions ends with this value.
constexpr int kSpellingPositionEnd = 21;

// Letter step above the tonic letter (C 0 .. B 6) of each position.
constexpr int kPositionLetterStep[kSpellingPositionCount] = {6, 0, 0, 1, 1, 1, 2, 2, 3, 2, 3,
                                                             3, 4, 4, 4, 5, 5, 5, 6, 6, 0};
// Accidental of each position with tonic C.
constexpr int kPositionBaseAccidental[kSpellingPositionCount] = {1, 3, 1, 4, 3, 1, 4, 3, 4, 1, 3,
                                                                 1, 4, 3, 1, 4, 3, 1, 4, 3, 4};
// Semitones above the tonic of each position.
constexpr int kPositionSemitones[kSpellingPositionCount] = {0, 0, 1, 1, 2, 3, 3,  4,  4,  5, 5,
                                                            6, 6, 7, 8, 8, 9, 10, 10, 11, 11};
// First and second position of each relative pitch class (-1: none).
constexpr int kPitchClassPositions[12][2] = {{0, 1},   {2, 3},   {4, -1},  {5, 6},   {7, 8},   {9, 10},
                                             {11, 12}, {13, -1}, {14, 15}, {16, -1}, {17, 18}, {19, 20}};

}  // namespace KE
