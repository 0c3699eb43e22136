/* VD_ASAN is defined when this file is compiled with AddressSanitizer. GCC
 * says so with __SANITIZE_ADDRESS__; clang 14 (the sanitizer build's
 * compiler) only through __has_feature, so a check of the GCC macro alone
 * silently dropped the runtime options meant for that build. Plain C: the
 * tools' launcher includes it too. */
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VD_ASAN 1
#endif
#endif
