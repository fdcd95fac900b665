/* FriBidi's build configuration for the WebAssembly build (emscripten's libc). */
#define HAVE_INTTYPES_H 1
#define HAVE_MEMMOVE 1
#define HAVE_MEMORY_H 1
#define HAVE_MEMSET 1
#define HAVE_STDINT_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRDUP 1
#define HAVE_STRINGIZE 1
#define HAVE_STRINGS_H 1
#define HAVE_STRING_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_UNISTD_H 1
#define HAVE_WCHAR_H 1
#define PACKAGE_NAME "GNU FriBidi"
/* Keep in step with FRIBIDI_VERSION in fribidi-config.h. */
#define PACKAGE_VERSION "1.0.8"
/* Has to equal FRIBIDI_SIZEOF_INT in fribidi-config.h. */
#define SIZEOF_INT 4
#define SIZEOF_SHORT 2
/* Holds for wasm32, whose pointers are 32 bits; a wasm64 build would need 8. */
#define SIZEOF_VOID_P 4
#define SIZEOF_WCHAR_T 4
#define STDC_HEADERS 1
