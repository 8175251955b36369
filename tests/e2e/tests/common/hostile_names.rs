hostile_names! {
    Container Flags_ULE_SIZE GetType H Message_ULE_SIZE OFFSET_0 OFFSET_1 OFFSET_2 OwnedType SIZE_0
    SIZE_1 SIZE_2 Slice ULE ULE_SIZE ZERO a buffer byte bytes bytes_all bytes_one cmp
    entire_struct_as_slice field_bytes fmt formatter from_bytes_unchecked from_unaligned hash
    last_field_bytes metadata new_from_u8 other partial_cmp state tail this to_unaligned unaligned
    unsized_bytes unsized_ref validate_bytes value whole
}
