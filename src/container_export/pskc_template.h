// The RFC 6030 PSKC writer: a key container rendered through a built-in
// template of the template engine. HOTP and TOTP keys only: every device
// whose first key is hotp or totp becomes one KeyPackage with that key; other
// devices are left out (the generator refuses records of other kinds rather
// than lose them). The RFC 6030 reader reads back what is written here.
#ifndef VARNOK_CONTAINER_EXPORT_PSKC_TEMPLATE_H
#define VARNOK_CONTAINER_EXPORT_PSKC_TEMPLATE_H

#include "container_import/kc_model.h"
#include "container_import/xml_reader.h"

#include <cstddef>
#include <cstdint>

// The built-in template.
extern const char pskc_template_text[];

// Writes the container to path as a whole new file for the owner alone
// (0600, through a temporary file and a rename). The container stays the
// caller's; an empty version becomes "1.0" in it, and under protection
// modes 1 and 2 its MAC algorithm becomes hmac-sha1. Every text goes in
// XML-escaped.
//
// KC_NO_RECORD (no container), KC_NO_PATH, KC_VERSION_UNWRITABLE (a version
// that cannot be written), KC_MODE_UNSUPPORTED (a protection mode other than 0
// to 3), KC_BAD_MAC_ALGORITHM (above 1), KC_TEXT_UNWRITABLE (a text XML
// cannot carry), KC_DOCUMENT_TOO_LARGE (more than max_size bytes, by
// default the most the import reads), KC_FILE_WRITE (the file could not be
// written). Nothing is written on any failure. The document's texts are
// wiped.
int write_pskc_template(key_container *kc, const char *path,
                        std::size_t max_size = XML_MAX_DOCUMENT);

// Whether the form has a Key for the algorithm kind: hotp and totp only.
bool pskc_template_carries(uint32_t kind);

#endif
