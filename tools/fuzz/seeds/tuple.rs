#[repr(transparent)]
pub(crate) struct Flag(pub bool);
