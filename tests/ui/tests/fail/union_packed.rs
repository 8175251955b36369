use kestvec_derive::ULE;

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
union Either {
    byte: u8,
    pair: [u8; 2],
}

fn main() {}
