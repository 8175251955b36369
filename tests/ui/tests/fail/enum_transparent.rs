use kestvec_derive::ULE;

#[derive(ULE, Clone, Copy)]
#[repr(transparent)]
enum Wrapped {
    Only(u8),
}

fn main() {}
