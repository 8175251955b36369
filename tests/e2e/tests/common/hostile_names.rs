hostile_names! {
    OFFSET_0 OFFSET_1 OFFSET_2 SIZE_0 SIZE_1 SIZE_2 ULE_SIZE ZERO bytes_all bytes_one field_bytes
    validate_bytes value
}
