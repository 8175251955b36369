#[repr(C, packed)]
struct Wrapper<'a, T: Copy + 'static, const N: usize = 4>
where
    T: ::core::marker::Copy,
{
    r#type: [T; N],
    other: &'a dyn Fn(u8) -> Option<u16>,
}
