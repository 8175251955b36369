//! The checks that the derives' compile-time layout proofs call.
//!
//! A derived validator reads each field at an offset it computed from the
//! field types, so each derive also proves, in a constant that rustc
//! evaluates, that the struct is laid out that way. The constant takes the
//! fields' offsets from rustc (`offset_of!`) or, for a struct with a
//! dynamically sized tail, their addresses in a view it made for the
//! purpose, with raw place projections only, and hands them to these
//! functions, which compare and panic with the message of the first
//! difference: the panic is the compile error. Keeping the loop and the
//! panics here, rather than in each constant, leaves each proof a few plain
//! calls for rustc to expand.

/// The end offset of each of a struct's fields laid back to back, from the
/// sizes of its fields in order: the offset chain of the derived validators
/// and encoders, computed in one constant so that no field's offset waits on
/// the evaluation of the one before it.
#[doc(hidden)]
#[must_use]
pub const fn __ends<const N: usize>(sizes: [usize; N]) -> [usize; N] {
    let mut ends = sizes;
    let mut index = 1;
    while index < N {
        ends[index] += ends[index - 1];
        index += 1;
    }
    ends
}

/// The sizes of a wide struct's fields in order, from the arrays of sizes
/// of its runs of fields: a wide struct's sizes come in runs, each an
/// array constant of its own, so that no one body that rustc checks holds a
/// call per field.
#[doc(hidden)]
#[must_use]
pub const fn __join<const N: usize>(runs: &[&[usize]]) -> [usize; N] {
    let mut sizes = [0; N];
    let mut filled = 0;
    let mut run = 0;
    while run < runs.len() {
        let mut index = 0;
        while index < runs[run].len() {
            sizes[filled] = runs[run][index];
            filled += 1;
            index += 1;
        }
        run += 1;
    }
    assert!(
        filled == N,
        "the runs of sizes do not hold one size per field"
    );
    sizes
}

/// The offsets a run of `M - 1` fields of a wide struct is read at, from the
/// struct's `ends` (`__ends`): where the field before the run ends (`0` for
/// the run from the first field on), then the end of each field of the run,
/// from field `first` on.
#[doc(hidden)]
#[must_use]
pub const fn __ends_of_run<const N: usize, const M: usize>(
    ends: &[usize; N],
    first: usize,
) -> [usize; M] {
    let mut run = [0; M];
    if first > 0 {
        run[0] = ends[first - 1];
    }
    let mut index = 1;
    while index < M {
        run[index] = ends[first + index - 1];
        index += 1;
    }
    run
}

/// Panics with `message` unless `holds`.
#[doc(hidden)]
#[track_caller]
pub const fn __prove(holds: bool, message: &str) {
    if !holds {
        panic!("{}", message);
    }
}

/// Panics for the first `i` whose address `fields[i]` does not lie where
/// the fields before it end, `ends[i - 1]` bytes after `base` (`base`
/// itself for the first), with the message `message[0]`, `names[i]`,
/// `message[1]`, which `CAPACITY` bytes hold. A null address is a field
/// that does not exist in this configuration and is skipped. `names` has
/// the length of `fields`, which is at most one more than that of `ends`
/// (a dynamically sized last field, which starts where the others end).
///
/// The struct is named once in `message` rather than in each field's: a
/// long name does not grow the proof by the number of fields.
///
/// # Safety
///
/// `base` and every address in `fields` point into one allocation (the
/// condition of `byte_offset_from`).
#[doc(hidden)]
#[track_caller]
pub const unsafe fn __prove_starts<const CAPACITY: usize>(
    base: *const u8,
    fields: &[*const u8],
    ends: &[usize],
    names: &[&str],
    message: [&str; 3],
) {
    let mut index = 0;
    while index < fields.len() {
        if !fields[index].is_null() {
            let start = if index == 0 { 0 } else { ends[index - 1] };
            // SAFETY: the caller's condition.
            let offset = unsafe { fields[index].byte_offset_from(base) };
            if offset < 0 || offset.unsigned_abs() != start {
                let after = if index < ends.len() {
                    message[1]
                } else {
                    message[2]
                };
                fail::<CAPACITY>([message[0], names[index], after]);
            }
        }
        index += 1;
    }
}

/// Panics unless each field `i` starts where the fields before it end:
/// `offsets[i]` (where the compiler put it) is `ends[i - 1]`, `0` for the
/// first, with the message `message[0]`, `names[i]`, `message[1]`; then
/// unless the struct's `align` is 1 (`message[2]`) and its `size` is the end
/// of its last field (`message[3]`). An offset of `usize::MAX` is a field
/// that does not exist in this configuration and is skipped. The messages
/// fit in `CAPACITY` bytes.
///
/// The struct is named once in `message` rather than in each field's: a
/// long name does not grow the proof by the number of fields. The arrays
/// are taken by value: a slice would cost each proof its coercions and
/// promoted constants.
#[doc(hidden)]
#[track_caller]
pub const fn __prove_layout<const N: usize, const CAPACITY: usize>(
    offsets: [usize; N],
    ends: [usize; N],
    size: usize,
    align: usize,
    names: [&str; N],
    message: [&str; 4],
) {
    let mut index = 0;
    while index < N {
        let start = if index == 0 { 0 } else { ends[index - 1] };
        if offsets[index] != usize::MAX && offsets[index] != start {
            fail::<CAPACITY>([message[0], names[index], message[1]]);
        }
        index += 1;
    }
    __prove(align == 1, message[2]);
    __prove(size == if N == 0 { 0 } else { ends[N - 1] }, message[3]);
}

/// Panics with the concatenation of `parts`, which `CAPACITY` bytes hold
/// (what does not fit is left out, at a character boundary).
#[track_caller]
const fn fail<const CAPACITY: usize>(parts: [&str; 3]) -> ! {
    let mut buffer = [0u8; CAPACITY];
    let mut len = 0;
    let mut part = 0;
    while part < parts.len() {
        let bytes = parts[part].as_bytes();
        let mut at = 0;
        while at < bytes.len() && len < CAPACITY {
            buffer[len] = bytes[at];
            len += 1;
            at += 1;
        }
        part += 1;
    }
    // A character cut short at the end of the buffer is left out whole.
    while len > 0 && core::str::from_utf8(first(&buffer, len)).is_err() {
        len -= 1;
    }
    // SAFETY: the bytes up to `len` were checked to be UTF-8 above.
    panic!("{}", unsafe {
        core::str::from_utf8_unchecked(first(&buffer, len))
    });
}

/// The first `len` bytes of `bytes` (`len` at most its length).
const fn first(bytes: &[u8], len: usize) -> &[u8] {
    bytes.split_at(len).0
}

/// A byte followed by a `T`: in a `repr(C)` struct the `T` starts at the
/// first multiple of its alignment after the byte, which is its alignment.
#[repr(C)]
struct AlignProbe<T: ?Sized>(u8, T);

/// The alignment of the dynamically sized value that `view` points to,
/// measured on the pointer alone: `align_of_val` would need a reference,
/// which is undefined behaviour when the alignment is not what the
/// allocation has.
///
/// # Safety
///
/// The allocation `view` points into extends at least the value's
/// alignment past `view`.
#[doc(hidden)]
pub const unsafe fn __align_of_view<T: ?Sized>(view: *const T) -> usize {
    let probe = view as *const AlignProbe<T>;
    // SAFETY: the probe's second field lies within the allocation by the
    // caller's condition, and only its address is taken.
    let after = unsafe { &raw const (*probe).1 };
    // SAFETY: both addresses are in the one allocation.
    unsafe { after.byte_offset_from(probe) }.unsigned_abs()
}

#[cfg(test)]
mod tests {
    use super::*;

    #[repr(C, packed)]
    struct Packed {
        tag: u8,
        wide: u32,
        rest: [u16],
    }

    #[repr(C)]
    struct Padded {
        tag: u8,
        rest: [u16],
    }

    // The alignment measured on a view with an empty tail at the start of a
    // buffer, as the proofs make one.
    fn align_of<T: ?Sized>(make: fn(*const [u8]) -> *const T) -> usize {
        let bytes = [0u8; 64];
        let view = make(core::ptr::slice_from_raw_parts(bytes.as_ptr(), 0));
        // SAFETY: the buffer extends past the view by more than any
        // alignment here.
        unsafe { __align_of_view(view) }
    }

    #[test]
    fn align_of_view_is_the_alignment_of_the_pointee() {
        assert_eq!(align_of(|p| p as *const Packed), 1);
        assert_eq!(align_of(|p| p as *const Padded), 2);
        assert_eq!(align_of(|p| p as *const str), 1);
        assert_eq!(align_of(|p| p as *const Wide), 8);
    }

    #[repr(transparent)]
    struct Wide([u64]);

    fn starts_of(ends: &[usize]) {
        let bytes = [0u8; 64];
        let view = core::ptr::slice_from_raw_parts(bytes.as_ptr(), 0) as *const Packed;
        let fields: &[*const u8] = &[
            // SAFETY: the fields of the view lie in the buffer.
            unsafe { &raw const (*view).tag },
            // A field that does not exist: skipped.
            core::ptr::null(),
            // SAFETY: as above.
            unsafe { &raw const (*view).wide }.cast::<u8>(),
            // SAFETY: as above.
            unsafe { &raw const (*view).rest }.cast::<u8>(),
        ];
        // SAFETY: the view and its fields' addresses lie in one buffer.
        unsafe {
            __prove_starts::<16>(
                bytes.as_ptr(),
                fields,
                ends,
                &["tag", "gone", "wide", "rest"],
                ["field ", " is out", " is late"],
            );
        };
    }

    fn panic_message(run: impl FnOnce() + std::panic::UnwindSafe) -> std::string::String {
        let panic = std::panic::catch_unwind(run).unwrap_err();
        *panic.downcast::<std::string::String>().unwrap()
    }

    #[test]
    fn prove_starts_names_the_first_field_out_of_place() {
        // The ends of `tag`, of the missing field (size 0) and of `wide`.
        starts_of(&[1, 1, 5]);
        // A message longer than its capacity is cut short; the tail has
        // its own text after its name.
        for (ends, message) in [
            ([1, 2, 5], "field wide is ou"),
            ([1, 1, 4], "field rest is la"),
        ] {
            assert_eq!(panic_message(move || starts_of(&ends)), message);
        }
        // It is cut at the last whole character that fits.
        assert_eq!(
            panic_message(|| fail::<8>(["ab", "cdefg\u{e9}", ""])),
            "abcdefg"
        );
        assert_eq!(
            panic_message(|| fail::<8>(["ab", "cdef\u{e9}", "z"])),
            "abcdef\u{e9}"
        );
    }

    #[test]
    fn prove_layout_checks_offsets_then_alignment_then_size() {
        let layout = |offsets: [usize; 3], size: usize, align: usize| {
            move || {
                __prove_layout::<3, 16>(
                    offsets,
                    [1, 1, 5],
                    size,
                    align,
                    ["a", "gone", "wide"],
                    ["field ", " is out", "align", "size"],
                );
            }
        };
        // The missing field's offset is skipped.
        layout([0, usize::MAX, 1], 5, 1)();
        for (run, message) in [
            (layout([0, usize::MAX, 2], 5, 1), "field wide is ou"),
            (layout([1, usize::MAX, 1], 5, 1), "field a is out"),
            (layout([0, usize::MAX, 1], 5, 2), "align"),
            (layout([0, usize::MAX, 1], 6, 1), "size"),
        ] {
            assert_eq!(panic_message(run), message);
        }
    }

    #[test]
    fn ends_add_up_the_sizes() {
        assert_eq!(__ends([]), [0usize; 0]);
        assert_eq!(__ends([2, 0, 3, 1]), [2, 2, 5, 6]);
    }

    #[test]
    fn prove_panics_with_the_message_unless_it_holds() {
        __prove(true, "unused");
        assert_eq!(panic_message(|| __prove(false, "message")), "message");
    }
}
