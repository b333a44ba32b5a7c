// The PSKC writer of the draft dialect: a key container as a KeyContainer
// document in urn:ietf:params:xml:ns:keyprov:pskc:<version>, with the
// KeyProperties that keys refer to, Device elements holding their keys,
// and the maker's Usage flags, formats, suites and Data values. The draft
// reader reads back everything written here.
//
// Layout: lines end with a line feed (none after the final
// "</KeyContainer>"), indentation is blanks. Every text and attribute value
// is written XML-escaped; a text holding a character XML cannot carry makes
// its writer answer KC_TEXT_UNWRITABLE. Element writers replace the content
// of their output text and answer a kc_result code; they may store the
// format defaults (Min 4, Max 8, Length 6) into the model they write.
#ifndef VARNOK_CONTAINER_EXPORT_PSKC_WRITER_H
#define VARNOK_CONTAINER_EXPORT_PSKC_WRITER_H

#include "container_import/kc_model.h"
#include "container_import/xml_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the container to path as a whole new file for the owner alone
// (0600, through a temporary file and a rename): either the whole document
// or nothing. KC_NO_RECORD (no container), KC_NO_PATH, the codes of
// check_key_container, the code of the first element writer that fails
// (KeyProperties, Device and their children), KC_DOCUMENT_TOO_LARGE for a
// document of more than max_size bytes (by default the most the import
// reads), KC_FILE_OPEN or KC_FILE_WRITE when the file cannot be written;
// nothing is written on any failure. The document's texts are wiped.
int write_pskc_file(key_container *kc, const char *path, std::size_t max_size = XML_MAX_DOCUMENT);

// KC_VERSION_UNWRITABLE for a version that cannot be written, KC_MODE_UNSUPPORTED
// for protection modes other than 0, 1 and 3, KC_BAD_MAC_ALGORITHM for a
// MAC algorithm above 1; else KC_OK.
int check_key_container(const key_container *kc);

// The EncryptionKey block of modes 1 (ds:KeyName) and 3 (ds:X509Data), empty
// for mode 0; KC_MODE_UNSUPPORTED for any other mode. No final line feed.
int write_encryption_key(const key_container *kc, std::string &out);
// The MACAlgorithm block of MAC algorithm 1, empty for 0;
// KC_BAD_MAC_ALGORITHM otherwise. No final line feed.
int write_mac_algorithm(const key_container *kc, std::string &out);

// KC_NO_KEY_PROPERTIES (none), KC_NO_PROPERTIES_ID, KC_NO_ALGORITHM_ID,
// KC_BAD_FORMAT (its Usage block), and the codes of its Data and PIN policy.
int write_key_properties(const kc_protection *p, key_properties *kp, std::string &out);
// KC_NO_DEVICE, and the codes of its keys.
int write_pskc_device(const kc_protection *p, pskc_device *device, std::string &out,
                      const key_properties_list *properties);
// A key that refers to one of properties: what it inherits is left out (its
// Data values equal to the profile's are dropped from the model). Without
// such a profile, write_key. KC_BAD_KEY, KC_NO_ALGORITHM_ID and the codes
// of its children.
int write_key_with_properties(const kc_protection *p, pskc_key *key, std::string &out,
                              const key_properties_list *properties);
// A key on its own, always with a Usage block.
int write_key(const kc_protection *p, pskc_key *key, std::string &out);
// The Data elements of a list (empty text for none).
int write_data_item(const kc_protection *p, const data_list *list, std::string &out);
// One value element named name; empty text for a value without text.
// KC_MODE_UNSUPPORTED for an encrypted value under mode 2 or 127,
// KC_BAD_ENC_METHOD for a cipher without identifier.
int write_data_value(const kc_protection *p, const data_value *value, const char *name,
                     std::string &out);
// "<Usage" with an attribute per set flag, ">" and a line feed, without
// indentation; KC_FORMAT_UNWRITABLE for non-zero flags none of which is
// known.
int write_usage(uint32_t flags, std::string &out);
// One line each, without indentation; KC_FORMAT_UNWRITABLE for an unknown
// encoding or a Min above the Max.
int write_challenge_format(challenge_format *format, std::string &out);
int write_response_format(response_format *format, std::string &out, int ha);
// The PINPolicy block (empty for usage-mode flags 0); KC_FORMAT_UNWRITABLE
// without PINKeyId.
int write_pin_policy(const pin_policy *policy, std::string &out);

// The KeyAlgorithm identifier of a kind, "" for a kind without one.
const char *algorithm_uri(uint32_t kind);
// The XML-Enc identifier of a cipher kind 1 to 5, "" otherwise.
const char *enc_method_uri(int cipher);
// "DECIMAL", "HEXADECIMAL", "ALPHANUMERIC", "BASE64", "BINARY", "ALPHA" for
// 0 to 5, "" otherwise.
const char *encoding_name(uint32_t encoding);

// When both values are present with the same encrypted flag, releases the
// key value's text when it equals the profile's, and its ValueMAC when that
// equals the profile's.
void drop_inherited_key_fields(data_value *key_value, const data_value *profile_value);

#endif
