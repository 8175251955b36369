/* The C ABI between the Rust bridge and the core.
 *
 * One call per use of a macro. Token streams cross in the wire format of
 * entry/wire.hpp. The core allocates the output buffer and only
 * `kestvec_derive_free` releases it. Neither a C++ exception nor anything
 * else escapes these functions. */
#ifndef KESTVEC_ENTRY_C_API_H_
#define KESTVEC_ENTRY_C_API_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the macro the user writes as `name` (`name_len` bytes of UTF-8, no
 * terminating NUL: `ULE`, `VarULE`, `make_ule`, `make_varule`) on the
 * encoded streams `attr` (the attribute's argument; empty for derives) and
 * `item`.
 *
 * Returns 0 with `*out` holding the encoded output stream: the expansion, or
 * a `compile_error!` for a user error (including input that does not decode,
 * and a name that is no macro of the core).
 * Returns 1 after an internal failure, with `*out` holding a UTF-8 message
 * that already names the macro, ready to be shown as a compile error; then
 * `*out` may be NULL (with `*out_len` 0) if not even the message could be
 * allocated. A NULL `name`, `attr` or `item` is accepted when its length is
 * 0. */
int32_t kestvec_derive_expand(const char* name, size_t name_len, const uint8_t* attr,
                              size_t attr_len, const uint8_t* item, size_t item_len, uint8_t** out,
                              size_t* out_len);

/* Releases a buffer returned by `kestvec_derive_expand`; `len` is its
 * `*out_len`. NULL is ignored. */
void kestvec_derive_free(uint8_t* ptr, size_t len);

#ifdef __cplusplus
}
#endif

#endif /* KESTVEC_ENTRY_C_API_H_ */
