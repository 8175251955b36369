// Owned variable-length fields and no lifetime: no conversions back, and
// a single-field struct's companion is transparent.
#[make_varule(LabelULE)]
#[kestvec::skip_derive(Ord)]
pub struct Label {
    pub text: String,
}
