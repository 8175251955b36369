// The struct generator's error stands between the re-emitted struct and the
// map glue, so only the companion is missing.
#[make_ule(EmptyULE)]
#[derive(Copy, Clone)]
pub struct Empty {}
