// The copy into a fixed-size text field of the token record.
#ifndef VARNOK_ENGINE_COPY_TEXT_FIELD_H
#define VARNOK_ENGINE_COPY_TEXT_FIELD_H

#include <cstddef>

// Copies at most cap - 1 characters of src into dst and zero-fills the rest
// of the field; a NULL src empties dst. cap is the field's full size.
void copy_text_field(char *dst, std::size_t cap, const char *src);

#endif
