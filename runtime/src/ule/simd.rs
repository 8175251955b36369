//! Which vector code the slice validators of `bool` and `CharULE` run.
//!
//! Both validators are written once, in portable code over arrays of a
//! given number of lanes, which the compiler turns into vector instructions
//! of that width. The baseline runs on 16 lanes: SSE2 on x86-64, which every
//! x86-64 processor has, and the matching vectors (or scalar code) on other
//! targets. On x86 the same code also runs on 32 lanes inside a function
//! compiled with AVX2 enabled, called only when the processor has AVX2:
//! found at run time with `std` (`is_x86_feature_detected!`, which caches
//! its answer), and at compile time without it, when the target enables
//! AVX2 (`-C target-feature=+avx2` or a `target-cpu` that has it).
//!
//! Slices too short for one block of the wide code never ask: the check of
//! the one field of a derived struct stays a few instructions.

use super::UleError;

/// A code path of the `bool` and `CharULE` slice validators, so that tests
/// can run each one whatever the processor would choose.
///
/// Not part of the API: the validators choose the path themselves.
#[doc(hidden)]
#[derive(Copy, Clone, Debug, PartialEq, Eq)]
pub enum SimdPath {
    /// 16-byte vectors, on every target (SSE2 on x86-64).
    Baseline,
    /// 32-byte vectors, on x86 processors with AVX2.
    Avx2,
}

impl SimdPath {
    /// Every path, available here or not.
    pub const ALL: [Self; 2] = [Self::Baseline, Self::Avx2];

    /// Whether this path can run on this processor.
    pub fn is_available(self) -> bool {
        match self {
            Self::Baseline => true,
            Self::Avx2 => has_avx2(),
        }
    }

    /// `<bool as ULE>::validate_bytes` on this path.
    ///
    /// # Errors
    ///
    /// As `<bool as ULE>::validate_bytes`.
    ///
    /// # Panics
    ///
    /// When the path is not available.
    pub fn validate_bools(self, bytes: &[u8]) -> Result<(), UleError> {
        match self {
            Self::Baseline => super::plain::validate_bools(bytes),
            Self::Avx2 => {
                assert!(has_avx2(), "the processor has no AVX2");
                #[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
                {
                    // SAFETY: the processor has AVX2, checked above.
                    unsafe { super::plain::validate_bools_avx2(bytes) }
                }
                #[cfg(not(any(target_arch = "x86", target_arch = "x86_64")))]
                unreachable!()
            }
        }
    }

    /// `<CharULE as ULE>::validate_bytes` on this path.
    ///
    /// # Errors
    ///
    /// As `<CharULE as ULE>::validate_bytes`.
    ///
    /// # Panics
    ///
    /// When the path is not available.
    pub fn validate_chars(self, bytes: &[u8]) -> Result<(), UleError> {
        match self {
            Self::Baseline => super::chars::validate_chars(bytes),
            Self::Avx2 => {
                assert!(has_avx2(), "the processor has no AVX2");
                #[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
                {
                    // SAFETY: the processor has AVX2, checked above.
                    unsafe { super::chars::validate_chars_avx2(bytes) }
                }
                #[cfg(not(any(target_arch = "x86", target_arch = "x86_64")))]
                unreachable!()
            }
        }
    }
}

/// Whether the processor has AVX2: known at compile time when the target
/// enables it, asked at run time with `std`, and otherwise taken as no.
#[inline]
pub(super) fn has_avx2() -> bool {
    #[cfg(all(
        any(target_arch = "x86", target_arch = "x86_64"),
        target_feature = "avx2"
    ))]
    {
        true
    }
    #[cfg(all(
        any(target_arch = "x86", target_arch = "x86_64"),
        not(target_feature = "avx2"),
        feature = "std"
    ))]
    {
        std::is_x86_feature_detected!("avx2")
    }
    #[cfg(not(any(
        all(
            any(target_arch = "x86", target_arch = "x86_64"),
            target_feature = "avx2"
        ),
        all(any(target_arch = "x86", target_arch = "x86_64"), feature = "std")
    )))]
    {
        false
    }
}
