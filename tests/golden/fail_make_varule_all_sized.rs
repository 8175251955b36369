// No variable-length field: the last field's message is the whole output.
#[make_varule(PointULE)]
struct Point {
    x: u32,
    y: u32,
}
