//! The checks that the derives' compile-time layout proofs call.
//!
//! A derived validator reads each field at an offset it computed from the
//! field types, so each derive also emits a constant that proves, when rustc
//! evaluates it, that the struct is laid out that way. The constant takes
//! the fields' addresses in a value it made for the purpose, with raw place
//! projections only, and hands them to these functions, which compare and
//! panic with the message of the first difference: the panic is the compile
//! error. Keeping the loop and the panics here, rather than in each
//! constant, leaves each proof a few plain calls for rustc to expand.

/// Any type, as the pointee of a field address in [`__prove_starts`]: the
/// addresses of fields of different types coerce to one slice type.
#[doc(hidden)]
pub trait __Place {}

impl<T: ?Sized> __Place for T {}

/// Panics with `message` unless `holds`.
#[doc(hidden)]
#[track_caller]
pub const fn __prove(holds: bool, message: &str) {
    if !holds {
        panic!("{}", message);
    }
}

/// Panics with `messages[i]` for the first `i` whose address `fields[i]`
/// does not lie `starts[i]` bytes after `base`. The three slices have the
/// same length.
///
/// # Safety
///
/// `base` and every address in `fields` point into one allocation (the
/// condition of `byte_offset_from`).
#[doc(hidden)]
#[track_caller]
pub const unsafe fn __prove_starts(
    base: *const dyn __Place,
    fields: &[*const dyn __Place],
    starts: &[usize],
    messages: &[&str],
) {
    let mut index = 0;
    while index < fields.len() {
        // SAFETY: the caller's condition.
        let offset = unsafe { fields[index].byte_offset_from(base) };
        if offset < 0 || offset.unsigned_abs() != starts[index] {
            panic!("{}", messages[index]);
        }
        index += 1;
    }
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

    fn starts_of(starts: &[usize]) {
        let bytes = [0u8; 64];
        let view = core::ptr::slice_from_raw_parts(bytes.as_ptr(), 0) as *const Packed;
        let fields: &[*const dyn __Place] = &[
            // SAFETY: the fields of the view lie in the buffer.
            unsafe { &raw const (*view).tag },
            // SAFETY: as above.
            unsafe { &raw const (*view).wide },
            // SAFETY: as above.
            unsafe { &raw const (*view).rest }.cast::<u8>(),
        ];
        // SAFETY: the view and its fields' addresses lie in one buffer.
        unsafe { __prove_starts(bytes.as_ptr(), fields, starts, &["tag", "wide", "rest"]) };
    }

    fn panic_message(run: impl FnOnce() + std::panic::UnwindSafe) -> std::string::String {
        let panic = std::panic::catch_unwind(run).unwrap_err();
        *panic.downcast::<std::string::String>().unwrap()
    }

    #[test]
    fn prove_starts_names_the_first_field_out_of_place() {
        starts_of(&[0, 1, 5]);
        for (starts, first) in [([1, 1, 5], "tag"), ([0, 2, 0], "wide"), ([0, 1, 4], "rest")] {
            assert_eq!(panic_message(move || starts_of(&starts)), first);
        }
    }

    #[test]
    fn prove_panics_with_the_message_unless_it_holds() {
        __prove(true, "unused");
        assert_eq!(panic_message(|| __prove(false, "message")), "message");
    }
}
