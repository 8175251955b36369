/* The C ABI between the Rust bridge and the core.
 *
 * One call per use of a macro. Token streams cross in the wire format
 * described below. The core allocates the output buffer and only
 * `kestvec_derive_free` releases it. Neither a C++ exception nor anything
 * else escapes these functions. */
// The wire format: token streams as bytes, for the C ABI between the bridge
// and the core. This is its one description; the bridge's half
// (bridge-lib/src/wire.rs) and the core's (src/syntax/tokens.hpp decodes the
// input, src/syntax/writer.hpp writes the output) follow it, and the sample
// streams in tests/fixtures/wire/, which the tests of both sides read, pin
// the bytes.
//
// Input streams (the bridge to the core) are a flat, pre-order sequence of
// records. Integers are little endian; text is UTF-8, never empty.
//
//   0x01 Ident    u32 span, u32 len, bytes   the spelling (`r#` for raw)
//   0x02 Punct    u32 span, u8 char, u8 spacing (0 alone, 1 joint)
//   0x03 Literal  u32 span, u32 len, bytes   the literal as written
//   0x04 Open     u32 span, u8 delimiter (0 paren, 1 brace, 2 bracket, 3 none)
//   0x05 Close
//
// A span is an index into the bridge's table of the tokens it received, or
// `kWireCallSite` (0xFFFFFFFF) for the call site; the bridge reads any id
// past its table as the call site too. The bridge numbers its tokens in
// pre-order, the attribute's first, from 0.
//
// The output stream (the core to the bridge) is shaped so that the bridge
// makes a handful of calls into the compiler, not one per token. Its trees
// come in runs of source text, all lexed by the compiler at once, between
// the few trees that text cannot carry:
//
//   0x06 Text     u32 count, u32 len, bytes  every distinct run of the
//                                            stream, each in parentheses:
//                                            `count` runs (the text may be
//                                            empty); first, once
//   then the stream in pre-order, as Ident, Punct, Literal, Open and Close
//   records as above, and
//   0x07 Run      u32 index                  the trees of run `index` of the
//                                            text, counted from 0; a run
//                                            that recurs is named again
//   0x09 LastRun  u32 index                  the same, named for the last
//                                            time: each run's last Run
//                                            record is a LastRun (so the
//                                            bridge can let go of it there)
//   0x0A Keep                                the Handles or Ident record
//                                            right after it is kept as the
//                                            next piece, counted from 0
//   0x0B Piece    u32 index                  the trees of that piece again
//   0x0C LastPiece u32 index                 the same, named for the last
//                                            time
//
// A Handles or Ident record that recurs in the stream is written once, with
// Keep before it, and named again by Piece records, the last one a
// LastPiece; one that does not recur is written as it is.
//   0x08 Handles  u32 span, u32 count        the very tokens the bridge
//                                            received with span ids `span`
//                                            to `span + count - 1`
//
// A run holds trees that have the call-site span and lex back to
// themselves, spacing included. The user's own tokens go back as the
// handles the compiler gave us, which keeps their spans exact and takes any
// spelling the compiler has (`$crate`); a token the core made with a user's
// span (`__KESTVEC_SIZE_0` at a field) is spelled out with that span; a
// group that holds either is an Open record, its trees, and a Close record.
//
// Decoding accepts only well-formed buffers: anything else, truncated,
// unbalanced or nested deeper than `kMaxDepth`, is an error value,
// never a crash.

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
