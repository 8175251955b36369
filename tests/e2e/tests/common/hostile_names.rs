hostile_names! {
    Container ENDS FIELD_SIZE Flags_ULE_SIZE GetType LabelULE_ULE_SIZE Message_ULE_SIZE Owned
    OwnedType PairULE_ULE_SIZE PersonULE_ULE_SIZE RecordULE_ULE_SIZE Slice TagULE_ULE_SIZE ULE
    ULE_SIZE __KestvecD __KestvecH __KestvecR __KestvecS __KestvecT __KestvecTailWasValidatedAs
    __kestvec a bool buffer byte bytes bytes_all bytes_one char cmp de depth deserialize
    deserialized deserializer dst encode_var_ule_as_slices encode_var_ule_len encode_var_ule_write
    end_0 end_1 end_2 ends entire_struct_as_slice eq field_0 field_1 field_2 field_bytes fields
    fields_have_byte_forms fmt formatter from from_bytes_unchecked from_unaligned hash i16
    kest_from last_field_bytes lengths metadata multi new_from_u8 other out partial_cmp parts_depth
    raw serialize serializer state str tail tail_is tail_len this to_owned to_unaligned
    try_encode_var_ule_len u16 u32 u8 unaligned unsized_bytes unsized_ref usize validate_bytes
    validate_bytes_at value whole
}
hostile_methods! {
    as_ptr chunks_exact field_1 field_2 get get_unchecked is_empty len set_field_at
    validate_field_at
}
