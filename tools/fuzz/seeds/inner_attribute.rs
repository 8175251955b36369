#! // an inner attribute, not a shebang
[allow(dead_code)]
#[repr(C, packed)]
struct Unit;
