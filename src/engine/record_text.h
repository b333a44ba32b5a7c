// Small helpers for the token record's text fields.
#ifndef VARNOK_ENGINE_RECORD_TEXT_H
#define VARNOK_ENGINE_RECORD_TEXT_H

#include <cstddef>

// Copies at most cap - 1 characters of src into dst and zero-fills the rest
// of the field; a NULL src empties dst. cap is the field's full size.
void copy_text_field(char *dst, std::size_t cap, const char *src);

#endif
