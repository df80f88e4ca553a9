#pragma once
// KE_TEST_ASAN is defined when the tests run under AddressSanitizer, with its
// poisoning interface included.
#if defined(__SANITIZE_ADDRESS__)
#define KE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KE_TEST_ASAN 1
#endif
#endif
#ifdef KE_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif
