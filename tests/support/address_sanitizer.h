#pragma once

// Whether AddressSanitizer is built in: g++ says so with __SANITIZE_ADDRESS__, clang 14 only
// through __has_feature. Its allocator keeps what is freed, so resident memory says nothing.
#if defined(__SANITIZE_ADDRESS__)
#define KORVATH_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVATH_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KORVATH_ADDRESS_SANITIZER
#define KORVATH_ADDRESS_SANITIZER 0
#endif
