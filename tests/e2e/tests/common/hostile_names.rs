hostile_names! {
    Container GetType H OFFSET_0 OFFSET_1 OFFSET_2 OwnedType SIZE_0 SIZE_1 SIZE_2 Slice ULE
    ULE_SIZE ZERO a byte bytes bytes_all bytes_one cmp field_bytes fmt formatter from_unaligned
    hash new_from_u8 other partial_cmp state this to_unaligned unaligned validate_bytes value
}
