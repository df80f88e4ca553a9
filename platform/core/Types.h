#pragma once
// Fixed-width names for the stored widths the song and configuration formats use.
// `long` is 64 bits here, so nothing stored may be declared with it.
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using BOOL = std::int32_t;

// Message parameters are pointer-sized, as on 64-bit Windows.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

// A wait without time limit.
constexpr DWORD INFINITE = 0xFFFFFFFFu;
