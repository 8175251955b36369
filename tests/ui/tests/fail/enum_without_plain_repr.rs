use kestvec_derive::ULE;

// The repr check comes first, so an enum gets the repr message.
#[derive(ULE)]
#[repr(u8)]
enum Level {
    Low,
    High,
}

fn main() {}
