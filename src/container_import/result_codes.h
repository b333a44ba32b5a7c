// Result codes of the key-container import and generation. Every function
// of both that can fail answers one of these, KC_OK for success. Where one
// number carries several meanings, each meaning has its own name for the
// same number: the places that raise it say which they mean, and the
// answer stays the number.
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
    // reading the container file failed part way
    KC_FILE_READ = KC_FILE_OPEN,
    // the container file could not be written completely
    KC_FILE_WRITE = 4,
    // a generated document longer than the import reads (XML_MAX_DOCUMENT
    // bytes): refused before any file is touched, as a file that cannot be
    // written whole
    KC_DOCUMENT_TOO_LARGE = KC_FILE_WRITE,
    // no reader state
    KC_NO_READER = 5,
    // the cipher kind does not suit the operation
    KC_CIPHER_UNSUITED = 7,
    // a generator protection type of 10 or above
    KC_BAD_PROTECTION_TYPE = KC_CIPHER_UNSUITED,
    // a tokenxml secret under a cipher of another key length than the
    // container key loaded for the run
    KC_CIPHER_CHANGED = KC_CIPHER_UNSUITED,
    // no key name (key set-up of the generator)
    KC_NO_KEY_NAME = 8,
    // no protection record
    KC_NO_PROTECTION = 9,
    // no key: for a value MAC, or to open an encrypted value with
    KC_NO_KEY = KC_NO_PROTECTION,
    // a key, password, private-key or certificate file is not named (empty
    // path, and for modes 1 and 2 also no usable key name beside the
    // container)
    KC_KEY_FILE_UNNAMED = 10,
    // such a file that is missing or empty, longer than the reader takes,
    // or that the cryptographic library cannot open
    KC_KEY_FILE_UNUSABLE = KC_KEY_FILE_UNNAMED,
    // a private key that is not RSA
    KC_KEY_NOT_RSA = KC_KEY_FILE_UNNAMED,
    // a key, password, private-key or certificate file cannot be opened or
    // created
    KC_KEY_FILE_OPEN = 11,
    // a generator's key or password file would replace a file that is not
    // the key of the container it rewrites: the key of another container
    // whose name gives the same key-file name (batch.xml and batch.pskcxml),
    // or any other file of the caller's. The key file "cannot be created";
    // nothing is written, and the caller may name a key path instead.
    KC_KEY_PLACE_TAKEN = KC_KEY_FILE_OPEN,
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
    // a plain value that does not decode (a Secret that is not valid base64,
    // a tokenxml value with a cipher word under no protection)
    KC_BAD_PLAIN_VALUE = 19,
    // a number value that is not wholly a decimal of its field's range
    KC_BAD_NUMBER_VALUE = KC_BAD_PLAIN_VALUE,
    // wrong block padding after decryption
    KC_BAD_PADDING = KC_BAD_PLAIN_VALUE,
    // no output pointer for a value MAC
    KC_NO_MAC_OUTPUT = 20,
    // a value MAC does not match, or is missing where one is due
    KC_MAC_MISMATCH = 21,
    // the value-MAC key cannot be set up (no mode 1 or 2, or its cipher text
    // does not decrypt)
    KC_NO_MAC_KEY = KC_MAC_MISMATCH,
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
    // a decrypted value has the wrong size for its element
    KC_BAD_VALUE_SIZE = 27,
    // the caller's value decryptor failed
    KC_DECRYPTOR_FAILED = KC_BAD_VALUE_SIZE,
    // the XML reader could not be created
    KC_READER_CREATE = 32,
    // the document is not of the reader's kind: unknown root or root child,
    // unknown or misplaced element, XML that is not well-formed, a document
    // too large, or a reader failure that set no code of its own; the import
    // then tries the next format
    KC_NOT_OF_KIND = 33,
    // a text buffer that cannot grow to an element's text: the XML reader
    // then fails, and the document is not of the reader's kind (so the
    // number stays)
    KC_TEXT_TOO_LONG = KC_NOT_OF_KIND,
    // wrong nesting inside EncryptionKey and its key-derivation elements
    KC_NEST_ENCRYPTION_KEY = 34,
    // an EncryptionKey after the first package: the key is loaded there
    KC_ENCRYPTION_KEY_AFTER_PACKAGE = KC_NEST_ENCRYPTION_KEY,
    // an empty key name, certificate, salt, key length, master key name or
    // tokenxml MAC-key text
    KC_EMPTY_KEY_TEXT = KC_NEST_ENCRYPTION_KEY,
    // an iteration count that is empty, not a decimal or above
    // KC_MAX_ITERATIONS
    KC_BAD_ITERATION_COUNT = KC_NEST_ENCRYPTION_KEY,
    // a salt that is not base64
    KC_BAD_SALT = KC_NEST_ENCRYPTION_KEY,
    // the key derivation refused its parameters
    KC_KEY_DERIVATION_FAILED = KC_NEST_ENCRYPTION_KEY,
    // wrong nesting inside KeyProperties
    KC_NEST_KEY_PROPERTIES = 35,
    // wrong nesting inside Device, KeyPackage or CryptoModuleInfo
    KC_NEST_DEVICE = 36,
    // the per-package (or per-token) callback stopped the read; the reason
    // is in the callback's context
    KC_CALLBACK_STOPPED = KC_NEST_DEVICE,
    // wrong nesting inside DeviceInfo
    KC_NEST_DEVICE_INFO = 37,
    // wrong nesting inside Key, PINPolicy, PINUsageMode or Policy
    KC_NEST_KEY = 38,
    // wrong nesting inside Data
    KC_NEST_DATA = 39,
    // a value element (Secret, Counter, ...) given twice in one Data
    KC_REPEATED_VALUE = KC_NEST_DATA,
    // wrong nesting inside Usage or AlgorithmParameters
    KC_NEST_USAGE = 40,
    // wrong nesting inside EncryptedValue or MACKey
    KC_NEST_ENCRYPTED_VALUE = 41,
    // wrong nesting inside a value element of Data (Secret, Counter, ...)
    KC_NEST_VALUE = 42,
    // a value element holding both, or two, of PlainValue and
    // EncryptedValue
    KC_REPEATED_VALUE_FORM = KC_NEST_VALUE,
    // any other wrong nesting (an element that may hold no children, or
    // CipherData holding anything but CipherValue)
    KC_NEST_OTHER = 64,
    // a container root (KeyContainer, tokenxml) without its version attribute
    KC_BAD_VERSION = 65,
    // a container version that cannot be written
    KC_VERSION_UNWRITABLE = KC_BAD_VERSION,
    // a protection mode that the operation does not support
    KC_MODE_UNSUPPORTED = 66,
    // a secret in the clear where key material is given or the container
    // names a key
    KC_CLEAR_SECRET_REFUSED = KC_MODE_UNSUPPORTED,
    // a tokenxml secret under another protection than the one its container
    // key was loaded for
    KC_PROTECTION_CHANGED = KC_MODE_UNSUPPORTED,
    // MAC algorithm missing or not the XML-DSig hmac-sha1 identifier; a value
    // MAC asked for with another algorithm; one that cannot be written
    KC_BAD_MAC_ALGORITHM = 67,
    // a MACMethod (MACAlgorithm) after the first package
    KC_MAC_METHOD_AFTER_PACKAGE = KC_BAD_MAC_ALGORITHM,
    // a tokenxml encryptionkey without its cipher attribute
    KC_NO_CIPHER_WORD = KC_BAD_MAC_ALGORITHM,
    // a tokenxml spec without id
    KC_NO_SPEC_ID = KC_BAD_MAC_ALGORITHM,
    // a tokenxml token without serial number (sn)
    KC_NO_TOKEN_SERIAL = KC_BAD_MAC_ALGORITHM,
    // a tokenxml token without physicaltype
    KC_NO_PHYSICAL_TYPE = KC_BAD_MAC_ALGORITHM,
    // KeyProperties without xml:id or KeyAlgorithm, or with an unknown
    // algorithm
    KC_BAD_KEY_PROPERTIES = 69,
    // no key properties to write
    KC_NO_KEY_PROPERTIES = KC_BAD_KEY_PROPERTIES,
    // no device to write
    KC_NO_DEVICE = 80,
    // a tokenxml token without serial number to write (the reader would
    // refuse it)
    KC_TOKEN_UNWRITABLE = KC_NO_DEVICE,
    // a Key without Id or with an unknown algorithm; a key to write without
    // Id or with usage or PIN usage-mode flags that cannot be written
    KC_BAD_KEY = 81,
    // a value element outside Data
    KC_VALUE_OUTSIDE_DATA = KC_BAD_KEY,
    // a ChallengeFormat, ResponseFormat, HARespFormat or PIN policy
    // attribute or value that is missing, not a decimal number, or names an
    // unknown encoding
    KC_BAD_FORMAT_VALUE = KC_BAD_KEY,
    // a usage, format or PIN policy that cannot be written
    KC_FORMAT_UNWRITABLE = KC_BAD_KEY,
    // the answer of every writer for a text that XML cannot carry (a control
    // character other than tab, line feed and carriage return, or bytes
    // that are not UTF-8): the document is refused before any file is
    // touched
    KC_TEXT_UNWRITABLE = KC_BAD_KEY,
    // EncryptionMethod without Algorithm or with an unknown one; a cipher
    // kind without identifier when writing
    KC_BAD_ENC_METHOD = 82,
    // an EncryptionMethod after the first package naming another cipher
    // than the one before
    KC_ENC_METHOD_CHANGED = KC_BAD_ENC_METHOD,
    // key properties (a tokenxml spec) without id when writing
    KC_NO_PROPERTIES_ID = 83,
    // an algorithm kind without identifier when writing (in the RFC 6030
    // form every kind but hotp and totp)
    KC_NO_ALGORITHM_ID = 84,
    // a challenge or response format that cannot be written
    KC_BAD_FORMAT = 85,
    // no records to write (generators)
    KC_NO_RECORDS = 86,
    // no output list (import)
    KC_NO_OUTPUT_LIST = KC_NO_RECORDS,
    // the record filter stopped the import
    KC_FILTER_STOPPED = 96,
};

// A short English text of what code means (all of its meanings), for
// messages; "unknown result code" for a number that is none.
const char *kc_result_text(int code);

// Answers of the per-package callbacks of the PSKC readers and of the
// per-token callback of the tokenxml reader.
enum package_answer {
    // keep the device or token and go on, as any answer but the two below
    PACKAGE_KEEP = 0,
    // stop the read (KC_CALLBACK_STOPPED); the reason stays in the
    // callback's own context
    PACKAGE_STOP = -1,
    // the reader releases the device or token and goes on
    PACKAGE_DROP = -2,
};

#endif
