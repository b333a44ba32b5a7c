#!/usr/bin/env python3
"""Cipher texts and value MACs for the PSKC value table (pskc_values_test).

AES-128-CBC under the RFC 6030 Figure 6 pre-shared key with a fixed IV,
PKCS#7 padding done here by hand, HMAC-SHA1 value MACs: over IV and cipher
text under the Figure 6 MAC key, or over the plain bytes under the container
key (the form without a MAC key). Run it and paste the output.
"""
import base64
import hashlib
import hmac

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

KEY = bytes.fromhex("12345678901234567890123456789012")
MAC_KEY = bytes.fromhex("1122334455667788990011223344556677889900")
IV = bytes(range(16))


def cbc(plain_padded):
    enc = Cipher(algorithms.AES(KEY), modes.CBC(IV)).encryptor()
    return IV + enc.update(plain_padded) + enc.finalize()


def pad(b):
    p = 16 - len(b) % 16
    return b + bytes([p]) * p


def b64(b):
    return base64.b64encode(b).decode()


def mac(key, data):
    return b64(hmac.new(key, data, hashlib.sha1).digest())


rows = [
    ("counter_1000", pad((1000).to_bytes(8, "big"))),
    ("counter_4_bytes", pad((1000).to_bytes(4, "big"))),
    ("time_300", pad(bytes.fromhex("0000012C"))),
    ("time_minus_1", pad(bytes.fromhex("FFFFFFFF"))),
    ("time_8_bytes", pad(bytes(8))),
    ("row_start_b", pad(b"B")),
    ("row_start_2_bytes", pad(b"BC")),
    ("secret_rfc4226", pad(b"12345678901234567890")),
    ("mode_token_1", pad(b"token-1")),
    ("bad_pad_final_0", bytes(15) + b"\x00"),
    ("bad_pad_inner", b"A" * 12 + b"\x03\x04\x04\x04"),
]
for name, padded in rows:
    ct = cbc(padded)
    plain = padded[: len(padded) - padded[-1]] if 1 <= padded[-1] <= 16 else padded
    print(f'// {name}')
    print(f'"{b64(ct)}",')
    print(f'"{mac(MAC_KEY, ct)}",  // MAC over IV and cipher text')
    print(f'"{mac(KEY, plain)}",  // MAC over the plain bytes')
print("// IV only")
print(f'"{b64(IV)}", "{mac(MAC_KEY, IV)}"')
