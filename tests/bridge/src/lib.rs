//! The bridge under failure: see `tests/faults.rs`.
