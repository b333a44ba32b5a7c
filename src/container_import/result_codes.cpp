#include "container_import/result_codes.h"

namespace {

struct code_text {
    int code;
    const char *text;
};

// One row a number; the text names every meaning the number carries.
constexpr code_text code_texts[] = {
    {KC_OK, "success"},
    {KC_NO_RECORD, "a required record or output is missing"},
    {KC_NO_PATH, "no container file path"},
    {KC_FILE_OPEN, "the container file cannot be opened or read"},
    {KC_FILE_WRITE, "the container file cannot be written whole"},
    {KC_NO_READER, "no reader state"},
    {KC_CIPHER_UNSUITED, "the cipher kind or protection type does not suit the operation"},
    {KC_NO_KEY_NAME, "no key name"},
    {KC_NO_PROTECTION, "no protection record or no key"},
    {KC_KEY_FILE_UNNAMED, "a key file that is not named or cannot be used"},
    {KC_KEY_FILE_OPEN, "a key file that cannot be opened or created"},
    {KC_KEY_FILE_SHORT, "a key file that is too short or not written whole"},
    {KC_NO_DATA, "no data"},
    {KC_NO_ENCRYPT_OUTPUT, "no output for an encryption"},
    {KC_NO_DECRYPT_OUTPUT, "no output for a decryption"},
    {KC_BASE64_ENCODE, "base64 encoding failed"},
    {KC_RANDOM_FAILED, "the random source failed"},
    {KC_BAD_CIPHER_TEXT, "a cipher text that is not base64 or of a wrong length"},
    {KC_BAD_PLAIN_VALUE, "a value that does not decode"},
    {KC_NO_MAC_OUTPUT, "no output for a value MAC"},
    {KC_MAC_MISMATCH, "a value MAC that does not match, or no value-MAC key"},
    {KC_BAD_CERTIFICATE, "a certificate that cannot be read or is not RSA"},
    {KC_BAD_PRIVATE_KEY, "the private key cannot be read"},
    {KC_KEY_NOT_CERTIFIED, "the private key does not belong to the certificate"},
    {KC_RSA_ENCRYPT, "RSA encryption failed"},
    {KC_RSA_DECRYPT, "RSA decryption failed"},
    {KC_BAD_VALUE_SIZE, "a decrypted value of a wrong size, or the value decryptor failed"},
    {KC_READER_CREATE, "the XML reader cannot be created"},
    {KC_NOT_OF_KIND, "the document is not of the reader's kind"},
    {KC_NEST_ENCRYPTION_KEY, "a faulty or misplaced encryption key"},
    {KC_NEST_KEY_PROPERTIES, "wrong nesting inside KeyProperties"},
    {KC_NEST_DEVICE, "wrong nesting inside a package, or the callback stopped the read"},
    {KC_NEST_DEVICE_INFO, "wrong nesting inside DeviceInfo"},
    {KC_NEST_KEY, "wrong nesting inside a key or its policy"},
    {KC_NEST_DATA, "wrong nesting inside Data, or a value given twice"},
    {KC_NEST_USAGE, "wrong nesting inside Usage or AlgorithmParameters"},
    {KC_NEST_ENCRYPTED_VALUE, "wrong nesting inside EncryptedValue or MACKey"},
    {KC_NEST_VALUE, "wrong nesting inside a value element, or a value in two forms"},
    {KC_NEST_OTHER, "wrong nesting"},
    {KC_BAD_VERSION, "a container version that is missing or cannot be written"},
    {KC_MODE_UNSUPPORTED, "a protection mode the operation does not support"},
    {KC_BAD_MAC_ALGORITHM, "a faulty or misplaced MAC algorithm, or a tokenxml attribute missing"},
    {KC_BAD_KEY_PROPERTIES, "faulty or missing key properties"},
    {KC_NO_DEVICE, "no device or token to write"},
    {KC_BAD_KEY, "a faulty key, format, PIN policy or text"},
    {KC_BAD_ENC_METHOD, "a missing, unknown or changed encryption method"},
    {KC_NO_PROPERTIES_ID, "key properties without id"},
    {KC_NO_ALGORITHM_ID, "an algorithm kind without identifier"},
    {KC_BAD_FORMAT, "a challenge or response format that cannot be written"},
    {KC_NO_RECORDS, "no record list, or no records"},
    {KC_FILTER_STOPPED, "the record filter stopped the import"},
};

} // namespace

const char *kc_result_text(int code)
{
    for (const code_text &row : code_texts)
        if (row.code == code)
            return row.text;
    return "unknown result code";
}
