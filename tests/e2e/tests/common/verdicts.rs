// Helpers of the hostile-scope tests, which compare the verdicts of the
// same validators compiled in different scopes.

/// The error without the type it names (the modules differ only in the
/// type's path): the rejected length, or `None` for bytes that do not parse.
fn kind(error: kestvec::ule::UleError) -> Option<usize> {
    match error.kind() {
        kestvec::ule::UleErrorKind::InvalidLength => error.rejected_len(),
        kestvec::ule::UleErrorKind::ParseError => None,
        _ => panic!("unexpected error {error:?}"),
    }
}

/// The empty slice, then for every length up to `max_len` a few slices
/// mixing `bytes` (`seeds` of them), all zeros and all ones.
fn inputs(max_len: usize, bytes: &[u8], seeds: usize) -> Vec<Vec<u8>> {
    let mut out = vec![Vec::new()];
    for len in 1..=max_len {
        for seed in 0..seeds {
            out.push(
                (0..len)
                    .map(|i| bytes[(seed * 7 + i * (seed + 3)) % bytes.len()])
                    .collect(),
            );
        }
        out.push(vec![0; len]);
        out.push(vec![1; len]);
    }
    out
}
