// Result codes of the key-container import and generation. Every function
// of both that can fail answers one of these, KC_OK for success; callbacks
// that only stop a read answer -1 and keep their reason in a context.
#ifndef VARNOK_CONTAINER_IMPORT_RESULT_CODES_H
#define VARNOK_CONTAINER_IMPORT_RESULT_CODES_H

enum kc_result {
    KC_OK = 0,
    // a required record or output is missing (no key container or tokenxml
    // context given to a reader, no output pointer for a new container, no
    // container to write)
    KC_NO_RECORD = 1,
    // the container file path is missing or empty
    KC_NO_PATH = 2,
    // the container file cannot be opened (for reading, or for writing)
    KC_FILE_OPEN = 3,
    // the container file could not be written completely; a generated
    // document longer than the import reads, which is not written at all
    KC_FILE_WRITE = 4,
    // no reader state
    KC_NO_READER = 5,
    // the cipher kind does not suit the operation
    KC_CIPHER_UNSUITED = 7,
    // no key name (key set-up of the generator)
    KC_NO_KEY_NAME = 8,
    // no protection record, or no key for a value MAC
    KC_NO_PROTECTION = 9,
    // a key, password, private-key or certificate file is not named (empty
    // path, and for modes 1 and 2 also no key name), is empty, or the
    // cryptographic library cannot open it; a private key that is not RSA
    KC_KEY_FILE_UNNAMED = 10,
    // a key, password, private-key or certificate file cannot be opened or
    // created (a generated one also when its place holds a file that is not
    // the key of the container being rewritten)
    KC_KEY_FILE_OPEN = 11,
    // a key file shorter than the key, an empty password file, or a key or
    // password file not written completely
    KC_KEY_FILE_SHORT = 12,
    // no data to encrypt, decrypt or MAC
    KC_NO_DATA = 13,
    // no output pointer for an encryption
    KC_NO_ENCRYPT_OUTPUT = 14,
    // no output pointer for a decryption
    KC_NO_DECRYPT_OUTPUT = 15,
    // base64 encoding failed
    KC_BASE64_ENCODE = 16,
    // the random source failed
    KC_RANDOM_FAILED = 17,
    // a cipher text that is not base64, is empty, or has a length that its
    // cipher cannot produce
    KC_BAD_CIPHER_TEXT = 18,
    // a plain Secret that is not valid base64, a number value that is not
    // wholly a decimal of its field, or wrong block padding after decryption
    KC_BAD_PLAIN_VALUE = 19,
    // no output pointer for a value MAC
    KC_NO_MAC_OUTPUT = 20,
    // a value MAC does not match, or the MAC key cannot be set up
    KC_MAC_MISMATCH = 21,
    // a certificate that cannot be decoded or read, or whose key is not RSA
    KC_BAD_CERTIFICATE = 22,
    // the private key cannot be read (PEM read, PKCS#12 decoding, MAC check
    // or parsing failed)
    KC_BAD_PRIVATE_KEY = 23,
    // the private key does not belong to the container's certificate
    KC_KEY_NOT_CERTIFIED = 24,
    // RSA encryption failed
    KC_RSA_ENCRYPT = 25,
    // RSA decryption failed
    KC_RSA_DECRYPT = 26,
    // a decrypted value has the wrong size for its element, or the value
    // decryptor failed
    KC_BAD_VALUE_SIZE = 27,
    // the XML reader could not be created
    KC_READER_CREATE = 32,
    // the document is not of the reader's kind: unknown root or root child,
    // unknown element, XML that is not well-formed, a document or element
    // text too large, or a reader failure that set no code of its own; the
    // import then tries the next format
    KC_NOT_OF_KIND = 33,
    // wrong nesting inside EncryptionKey and its key-derivation elements; an
    // empty key name, certificate, salt, iteration count, key length, master
    // key name or tokenxml MAC-key text; a salt that is not base64
    KC_NEST_ENCRYPTION_KEY = 34,
    // wrong nesting inside KeyProperties
    KC_NEST_KEY_PROPERTIES = 35,
    // wrong nesting inside Device or KeyPackage; the per-package callback
    // stopped the read
    KC_NEST_DEVICE = 36,
    // wrong nesting inside DeviceInfo
    KC_NEST_DEVICE_INFO = 37,
    // wrong nesting inside Key, PINPolicy, PINUsageMode or Policy
    KC_NEST_KEY = 38,
    // wrong nesting inside Data
    KC_NEST_DATA = 39,
    // wrong nesting inside Usage or AlgorithmParameters
    KC_NEST_USAGE = 40,
    // wrong nesting inside EncryptedValue or MACKey
    KC_NEST_ENCRYPTED_VALUE = 41,
    // wrong nesting inside a value element of Data (Secret, Counter, ...)
    KC_NEST_VALUE = 42,
    // any other wrong nesting (an element that may hold no children, or
    // CipherData holding anything but CipherValue)
    KC_NEST_OTHER = 64,
    // a container root (KeyContainer, tokenxml) without its version
    // attribute; a container version that cannot be written
    KC_BAD_VERSION = 65,
    // a protection mode that the operation does not support
    KC_MODE_UNSUPPORTED = 66,
    // MAC algorithm missing or not the XML-DSig hmac-sha1 identifier; a value
    // MAC asked for with another algorithm; a tokenxml cipher, profile id,
    // serial number or physical type attribute that is missing
    KC_BAD_MAC_ALGORITHM = 67,
    // KeyProperties without xml:id or KeyAlgorithm, or with an unknown
    // algorithm; no key properties to write
    KC_BAD_KEY_PROPERTIES = 69,
    // no device to write
    KC_NO_DEVICE = 80,
    // a Key without Id or with an unknown algorithm; a value element outside
    // Data; a ChallengeFormat, ResponseFormat, HARespFormat or PIN policy
    // attribute or value that is missing, not a decimal number, or names an
    // unknown encoding; a format or PIN policy that cannot be written
    KC_BAD_KEY = 81,
    // EncryptionMethod without Algorithm or with an unknown one; a cipher
    // kind without identifier when writing
    KC_BAD_ENC_METHOD = 82,
    // key properties without id when writing
    KC_NO_PROPERTIES_ID = 83,
    // an algorithm kind without identifier when writing (in the RFC 6030
    // form every kind but hotp and totp)
    KC_NO_ALGORITHM_ID = 84,
    // a challenge or response format that cannot be written
    KC_BAD_FORMAT = 85,
    // no output list (import), or no records to write (generators)
    KC_NO_RECORDS = 86,
    // the record filter stopped the import
    KC_FILTER_STOPPED = 96,
};

#endif
