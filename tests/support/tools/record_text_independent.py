#!/usr/bin/env python3
"""Independent model of the token record's text form.

Written from the stored format's byte table alone, without looking at the
library's codec or at record_text_vectors.py, so that its texts can serve as
expected values for the library's encoder and decoder.

    record_text_independent.py vectors      print the named sample texts
    record_text_independent.py diff HARNESS [N]
        drive a harness program (see tests/support/tools/record_text_harness.c)
        with N random records and texts and compare every answer

Records are dicts of field name -> int / bytes.  Texts are bytes (no NUL).
"""
import base64
import random
import subprocess
import sys

# Field list of the current layout: (name, kind, width or maximum length).
# kind: 'u' unsigned big-endian int, 'i' two's complement, 't' text,
# 'k' enciphered key (length from <name>_len), 'c' 2 check bytes,
# 'l' lifetime in units of 30 s, 'v' version.
CURRENT = [
    ("version", "v", 2),
    ("sn", "t", 32),
    ("key", "k", 64),
    ("key_chk", "c", 2),
    ("uid", "t", 32),
    ("pin", "t", 32),
    ("type", "u", 1),
    ("otp_len", "u", 1),
    ("algid", "u", 1),
    ("t0", "u", 4),
    ("x", "u", 2),
    ("auth_wnd", "u", 2),
    ("medium_wnd", "u", 2),
    ("sync_wnd", "u", 2),
    ("adj_period", "u", 4),
    ("birth", "u", 4),
    ("death", "u", 4),
    ("max_repeat", "u", 2),
    ("lock_interval", "u", 4),
    ("st1", "u", 1),
    ("st2", "u", 1),
    ("st3", "u", 1),
    ("drift", "i", 4),
    ("lock_time", "u", 4),
    ("login_err", "u", 2),
    ("auth_base", "u", 8),
    ("last_succ", "u", 4),
    ("drft_time", "u", 4),
    ("cr_auth_wnd", "u", 2),
    ("cr_tmbase", "u", 8),
    ("cr_base", "u", 8),
    ("upresp_len", "u", 1),
    ("st_new", "u", 1),
    ("k2", "k", 64),
    ("k2_chk", "c", 2),
    ("puk_itv", "u", 2),
    ("puk2_itv", "u", 2),
    ("cr_suite", "t", 64),
    ("sig_suite", "t", 64),
    ("ha_suite", "t", 64),
    ("otp_lifecycle", "l", 1),
    ("set_otp", "u", 4),
    ("otp", "t", 10),
    ("chp_lifecycle", "l", 1),
    ("set_chp", "u", 4),
    ("chp", "t", 10),
    ("chlg", "t", 64),
]

# Integers the encoder refuses (answer 1, text untouched) rather than cut:
# the low bits alone would name another type, algorithm, state or step.
# The other narrow integers keep their low bits.
WHOLE = {"type", "otp_len", "algid", "x", "st1", "st2", "st3",
         "upresp_len", "st_new"}

# Fields 7 to 28 (type .. drft_time), shared by the older layout.
FIXED_7_28 = CURRENT[6:28]
assert FIXED_7_28[0][0] == "type" and FIXED_7_28[-1][0] == "drft_time"

# Width of every field in the record itself (for the random generator).
RECORD_INT_BITS = {name: 32 for name, kind, _ in CURRENT if kind in "uil"}
for n in ("auth_base", "cr_tmbase", "cr_base"):
    RECORD_INT_BITS[n] = 64
# Capacity of the text fields in the record (bytes including the NUL).
RECORD_TEXT_CAP = {"sn": 33, "uid": 33, "pin": 33, "cr_suite": 65,
                   "sig_suite": 65, "ha_suite": 65, "otp": 12, "chp": 15,
                   "chlg": 65}


def crc16(data, crc=0):
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else (crc << 1)
            crc &= 0xFFFF
    return crc


assert crc16(b"123456789") == 0x31C3


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for b in data:
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) & 0xFF])
    return bytes(out)


# RFC 6229, key 0102030405, first keystream bytes.
assert rc4(bytes([1, 2, 3, 4, 5]), bytes(4)) == bytes.fromhex("b2396305")


def check_value(cipher_key, key):
    c = crc16(bytes(cipher_key) + bytes(key))
    return bytes([c >> 8, c & 0xFF])


def empty_record():
    r = {}
    for name, kind, _ in CURRENT:
        if kind in "uil":
            r[name] = 0
        elif kind in "tk":
            r[name] = b""
        elif kind == "c":
            r[name] = b"\0\0"
    return r


def cstr(v):
    """The string a record's text field holds: bytes up to the first NUL."""
    return bytes(v).split(b"\0", 1)[0]


def kept_key(rec, name):
    """The key bytes a text keeps: a declared <name>_len above the field's
    64 bytes is cut to them (the record's bytes past the key are zero)."""
    k = bytes(rec[name])
    n = rec.get(name + "_len", len(k))
    return (k + bytes(64))[:min(n, 64)]


def encode_answer(rec, cipher_key):
    """What the encoder answers before it writes: 14 for a key whose check
    value does not cover its kept bytes, 1 for a value a whole field cannot
    keep, else 0."""
    for name, kind, w in CURRENT:
        if kind == "c":
            k = kept_key(rec, name[:-4])
            if k and check_value(cipher_key, k) != bytes(rec[name]):
                return 14
    for name, kind, w in CURRENT:
        if name in WHOLE and rec[name] >> (8 * w):
            return 1
    return 0


def encode_bytes(rec, cipher_key):
    out = bytearray()
    for name, kind, w in CURRENT:
        if kind == "v":
            out += b"\x81\x00"
        elif kind == "t":
            s = cstr(rec[name])[:w]
            out.append(len(s))
            out += s
        elif kind == "k":
            k = kept_key(rec, name)
            out.append(len(k))
            out += rc4(cipher_key, k) if k else b""
        elif kind == "c":
            out += bytes(rec[name])[:2]
        elif kind == "u":
            out += (rec[name] & ((1 << (8 * w)) - 1)).to_bytes(w, "big")
        elif kind == "i":
            out += (rec[name] & 0xFFFFFFFF).to_bytes(4, "big")
        elif kind == "l":
            out.append((rec[name] // 30) & 0xFF)
    c = crc16(out)
    out += bytes([c >> 8, c & 0xFF])
    return bytes(out)


def encode(rec, cipher_key):
    return base64.b64encode(encode_bytes(rec, cipher_key))


def encode_old_bytes(rec, cipher_key, skipped=bytes(range(20))):
    """The older layout as an earlier writer would have left it."""
    out = bytearray()
    s = cstr(rec["sn"])
    out.append(len(s))
    out += s
    k = bytes(rec["key"])
    out.append(len(k))
    out += rc4(cipher_key, k)
    out += skipped
    for name in ("uid", "pin"):
        s = cstr(rec[name])
        out.append(len(s))
        out += s
    for name, kind, w in FIXED_7_28:
        v = rec[name] & ((1 << (8 * w)) - 1)
        out += v.to_bytes(w, "big")
    return bytes(out)


def b64decode_loose(text):
    """The library's non-validating decoder: no character is skipped."""
    alpha = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    out = bytearray()
    pad = 3
    acc = 0
    n = 0
    for ch in text:
        if ch == ord("="):
            v = 0
            pad -= 1
        elif ch in alpha:
            v = alpha.index(ch)
        else:
            v = 63
        acc = (acc << 6) | v
        n += 1
        if n == 4:
            if pad > 0:
                out.append((acc >> 16) & 0xFF)
            if pad > 1:
                out.append((acc >> 8) & 0xFF)
            if pad > 2:
                out.append(acc & 0xFF)
            acc = 0
            n = 0
    return bytes(out)


class Short(Exception):
    pass


def decode(text, cipher_key):
    """Returns (code, record or None)."""
    if not text:
        return 1, None
    if len(text) > 1024:
        return 1, None
    data = b64decode_loose(text)
    if not data:
        return 1, None
    rec = empty_record()
    if data[0] >= 0x80:
        n = len(data)
        if n < 3:
            return 1, None
        if crc16(data[:n - 2]) != (data[n - 2] << 8 | data[n - 1]):
            return 1, None
        if data[:2] != b"\x81\x00":
            return 1, None
        body = data[:n - 2]
        pos = 0

        def take(k):
            nonlocal pos
            if pos + k > len(body):
                raise Short()
            v = body[pos:pos + k]
            pos += k
            return v
        try:
            for name, kind, w in CURRENT:
                if kind == "v":
                    take(2)
                elif kind in "tk":
                    L = take(1)[0]
                    if L > w:
                        return 1, rec
                    rec[name] = take(L)
                elif kind == "c":
                    rec[name] = take(2)
                    k = rec[name[:-4]]
                    if k:
                        k = rc4(cipher_key, k)
                        rec[name[:-4]] = k
                        if check_value(cipher_key, k) != rec[name]:
                            return 14, rec
                elif kind == "u":
                    rec[name] = int.from_bytes(take(w), "big")
                elif kind == "i":
                    v = int.from_bytes(take(4), "big")
                    rec[name] = v - (1 << 32) if v & 0x80000000 else v
                elif kind == "l":
                    rec[name] = take(1)[0] * 30
        except Short:
            return 1, rec
        return 0, rec
    # older layout
    pos = 0

    def take_old(k):
        nonlocal pos
        if pos + k > len(data):
            raise Short()
        v = data[pos:pos + k]
        pos += k
        return v
    try:
        L = take_old(1)[0]
        if L > 32:
            return 1, rec
        rec["sn"] = take_old(L)
        L = take_old(1)[0]
        if L == 0:
            return 14, rec
        if L > 64:
            return 1, rec
        k = take_old(L)
        take_old(20)
        k = rc4(cipher_key, k)
        rec["key"] = k
        rec["key_chk"] = check_value(cipher_key, k)
        for name in ("uid", "pin"):
            L = take_old(1)[0]
            if L > 32:
                return 1, rec
            rec[name] = take_old(L)
        for name, kind, w in FIXED_7_28:
            v = int.from_bytes(take_old(w), "big")
            if kind == "i" and v & 0x80000000:
                v -= 1 << 32
            rec[name] = v
    except Short:
        return 1, rec
    return 0, rec


# ---------------------------------------------------------------- samples

CIPHER_KEY = bytes(range(0x10, 0x20))
OTHER_KEY = bytes([0xA5] * 16)


def sample_full():
    r = empty_record()
    r.update({
        "sn": b"SN-0001", "key": bytes(range(1, 21)), "uid": b"alice",
        "pin": b"1234", "type": 12, "otp_len": 8, "algid": 64,
        "t0": 0x01020304, "x": 60, "auth_wnd": 3, "medium_wnd": 5,
        "sync_wnd": 41, "adj_period": 1209600, "birth": 1300000000,
        "death": 1900000000, "max_repeat": 10, "lock_interval": 0xFFFFFFFF,
        "st1": 1, "st2": 4, "st3": 1, "drift": -7, "lock_time": 1400000001,
        "login_err": 2, "auth_base": 0x0102030405060708,
        "last_succ": 1400000002, "drft_time": 1400000003, "cr_auth_wnd": 40,
        "cr_tmbase": 23333333, "cr_base": 0xFEDCBA9876543210,
        "upresp_len": 6, "st_new": 0x21, "k2": bytes(range(0x80, 0x90)),
        "puk_itv": 0x1234, "puk2_itv": 0xBEEF,
        "cr_suite": b"OCRA-1:HOTP-SHA1-6:QN08",
        "sig_suite": b"OCRA-1:HOTP-SHA256-8:C-QA64",
        "ha_suite": b"OCRA-1:HOTP-SHA512-8:QH40-T1M",
        "otp_lifecycle": 7200, "set_otp": 1400000004, "otp": b"12345678",
        "chp_lifecycle": 90, "set_chp": 1400000005, "chp": b"87654321",
        "chlg": b"00112233",
    })
    r["key_chk"] = check_value(CIPHER_KEY, r["key"])
    r["k2_chk"] = check_value(CIPHER_KEY, r["k2"])
    return r


def sample_empty_keys():
    r = empty_record()
    r.update({"sn": b"EMPTY", "type": 1, "otp_len": 6, "x": 30,
              "max_repeat": 10, "lock_interval": 0xFFFFFFFF})
    return r


def sample_max():
    r = empty_record()
    r.update({
        "sn": b"S" * 32, "key": bytes((i * 7 + 3) & 0xFF for i in range(64)),
        "uid": b"U" * 32, "pin": b"9" * 32, "type": 22, "otp_len": 10,
        "algid": 66, "t0": 0xFFFFFFFF, "x": 0xFFFF, "auth_wnd": 0xFFFF,
        "medium_wnd": 0xFFFF, "sync_wnd": 0xFFFF, "adj_period": 0xFFFFFFFF,
        "birth": 0xFFFFFFFF, "death": 0xFFFFFFFF, "max_repeat": 0xFFFF,
        "lock_interval": 0xFFFFFFFF, "st1": 0xFF, "st2": 0xFF, "st3": 0xFF,
        "drift": -0x80000000, "lock_time": 0xFFFFFFFF, "login_err": 0xFFFF,
        "auth_base": 0xFFFFFFFFFFFFFFFF, "last_succ": 0xFFFFFFFF,
        "drft_time": 0xFFFFFFFF, "cr_auth_wnd": 0xFFFF,
        "cr_tmbase": 0xFFFFFFFFFFFFFFFF, "cr_base": 0xFFFFFFFFFFFFFFFF,
        "upresp_len": 0xFF, "st_new": 0xFF,
        "k2": bytes((0xFF - i) & 0xFF for i in range(64)),
        "puk_itv": 0xFFFF, "puk2_itv": 0xFFFF, "cr_suite": b"C" * 64,
        "sig_suite": b"G" * 64, "ha_suite": b"H" * 64,
        "otp_lifecycle": 255 * 30, "set_otp": 0xFFFFFFFF, "otp": b"0" * 10,
        "chp_lifecycle": 255 * 30, "set_chp": 0xFFFFFFFF, "chp": b"1" * 10,
        "chlg": b"2" * 64,
    })
    r["key_chk"] = check_value(CIPHER_KEY, r["key"])
    r["k2_chk"] = check_value(CIPHER_KEY, r["k2"])
    return r


def sample_narrow():
    """Values wider than their stored width where only the low bits are
    kept; the whole fields at values they keep."""
    r = sample_empty_keys()
    r.update({"type": 0x12, "otp_len": 0x06, "algid": 0x40,
              "x": 0xFFFF, "auth_wnd": 0x12345, "medium_wnd": 0x10064,
              "sync_wnd": 0xABCD00C8, "max_repeat": 0x1000A,
              "st1": 0x01, "st2": 0x02, "st3": 0x01, "login_err": 0x20003,
              "cr_auth_wnd": 0x30028, "upresp_len": 0xFF, "st_new": 0x21,
              "puk_itv": 0x55551234, "puk2_itv": 0x10001,
              "otp_lifecycle": 59, "chp_lifecycle": 257 * 30 + 29})
    return r


def sample_widest():
    """Every whole field at the largest value it keeps."""
    r = sample_empty_keys()
    for name, kind, w in CURRENT:
        if name in WHOLE:
            r[name] = (1 << (8 * w)) - 1
    return r


def sample_lifetimes():
    r = sample_empty_keys()
    r.update({"otp_lifecycle": 7199, "chp_lifecycle": 29,
              "otp": b"1234567890", "chp": b"424242"})
    return r


def sample_old():
    r = empty_record()
    r.update({"sn": b"OLD-7", "key": bytes(range(0xA0, 0xB4)), "uid": b"bob",
              "pin": b"", "type": 1, "otp_len": 6, "algid": 0, "t0": 0,
              "x": 60, "auth_wnd": 2, "medium_wnd": 4, "sync_wnd": 40,
              "adj_period": 1209600, "birth": 1200000000, "death": 0,
              "max_repeat": 10, "lock_interval": 0xFFFFFFFF, "st1": 1,
              "st2": 1, "st3": 0, "drift": -3, "lock_time": 1200000100,
              "login_err": 1, "auth_base": 21000000,
              "last_succ": 1260000000, "drft_time": 1250000000})
    return r


def hexs(b):
    return bytes(b).hex()


def vectors():
    rows = [("full", sample_full()), ("empty_keys", sample_empty_keys()),
            ("max", sample_max()), ("narrow", sample_narrow()),
            ("lifetimes", sample_lifetimes()), ("widest", sample_widest())]
    print("cipher key:", CIPHER_KEY.hex())
    for name, r in rows:
        assert encode_answer(r, CIPHER_KEY) == 0, name
        t = encode(r, CIPHER_KEY)
        code, back = decode(t, CIPHER_KEY)
        assert code == 0 and encode(back, CIPHER_KEY) == t, name
        print(f"{name}: {len(encode_bytes(r, CIPHER_KEY))} bytes")
        print(t.decode())
        if name in ("full", "max"):
            print("  key_chk", hexs(r["key_chk"]), "k2_chk", hexs(r["k2_chk"]))
    old = encode_old_bytes(sample_old(), CIPHER_KEY)
    print("old:", len(old), "bytes")
    print(base64.b64encode(old).decode())
    code, rec = decode(base64.b64encode(old), CIPHER_KEY)
    print("  decodes", code, "key_chk", hexs(rec["key_chk"]))
    print("  re-encoded:", encode(rec, CIPHER_KEY).decode())
    print("empty_keys under other key:",
          encode(sample_empty_keys(), OTHER_KEY).decode())


# ------------------------------------------------------ differential check

def rand_record(rng, cipher_key):
    r = empty_record()
    for name, kind, w in CURRENT:
        if kind in "ul":
            bits = RECORD_INT_BITS[name]
            choice = rng.random()
            if choice < 0.3:
                r[name] = rng.getrandbits(bits)
            elif choice < 0.6:
                r[name] = rng.getrandbits(8 * w) if kind == "u" else \
                    rng.randrange(0, 256 * 30)
            else:
                r[name] = rng.choice([0, 1, 29, 30, 255, 256, 0xFFFF,
                                      0x10000, (1 << bits) - 1])
            # Mostly values a whole field keeps, so that most records are
            # written.
            if name in WHOLE and rng.random() < 0.95:
                r[name] &= (1 << (8 * w)) - 1
        elif kind == "i":
            r[name] = rng.getrandbits(32)
            if r[name] & 0x80000000:
                r[name] -= 1 << 32
        elif kind == "t":
            cap = RECORD_TEXT_CAP[name]
            n = rng.choice([0, 1, w, min(w + 1, cap - 1), cap - 1,
                            rng.randrange(0, cap)])
            r[name] = bytes(rng.randrange(1, 256) for _ in range(n))
        elif kind == "k":
            n = rng.choice([0, 1, 20, 32, 64, rng.randrange(0, 65)])
            r[name] = bytes(rng.getrandbits(8) for _ in range(n))
            if rng.random() < 0.1:
                r[name + "_len"] = rng.choice([65, 100, 0xFFFFFFFF])
        elif kind == "c":
            k = kept_key(r, name[:-4])
            if rng.random() < 0.8:
                r[name] = check_value(cipher_key, k)
            else:
                r[name] = bytes([rng.getrandbits(8), rng.getrandbits(8)])
    return r


def rec_to_line(r):
    parts = []
    for name, kind, _ in CURRENT:
        if kind == "v":
            continue
        if kind == "t":
            parts.append(f"{name}={hexs(cstr(r[name]))}")
        elif kind in "kc":
            parts.append(f"{name}={hexs(r[name])}")
        else:
            parts.append(f"{name}={r[name] & 0xFFFFFFFFFFFFFFFF:x}")
    # A declared key length after the key bytes, which set it first.
    for name in ("key_len", "k2_len"):
        if name in r:
            parts.append(f"{name}={r[name]:x}")
    return " ".join(parts)


def stored(r):
    """What a decoder gives back for an encoded record."""
    o = dict(r)
    o.pop("key_len", None)
    o.pop("k2_len", None)
    for name, kind, w in CURRENT:
        if kind == "t":
            o[name] = cstr(r[name])[:w]
        elif kind == "k":
            o[name] = kept_key(r, name)
        elif kind == "u":
            o[name] = r[name] & ((1 << (8 * w)) - 1)
        elif kind == "l":
            o[name] = ((r[name] // 30) & 0xFF) * 30
    return o


def mutate(rng, text):
    t = bytearray(text)
    what = rng.random()
    if what < 0.3 and t:
        t[rng.randrange(len(t))] = rng.choice(
            b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=.!")
    elif what < 0.5 and t:
        del t[rng.randrange(len(t)):]
    elif what < 0.7:
        raw = bytearray(b64decode_loose(bytes(t)))
        if raw:
            raw[rng.randrange(len(raw))] ^= 1 << rng.randrange(8)
        if raw and raw[0] >= 0x80 and len(raw) > 2 and rng.random() < 0.7:
            c = crc16(raw[:-2])
            raw[-2:] = bytes([c >> 8, c & 0xFF])
        t = bytearray(base64.b64encode(bytes(raw)))
    else:
        raw = bytearray(rng.getrandbits(8) for _ in range(rng.randrange(0, 120)))
        if raw:
            raw[0] &= 0x7F
        t = bytearray(base64.b64encode(bytes(raw)))
    return bytes(t)


def diff(harness, count):
    rng = random.Random(20240611)
    proc = subprocess.Popen([harness], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE)
    bad = 0

    def ask(line):
        proc.stdin.write(line.encode() + b"\n")
        proc.stdin.flush()
        return proc.stdout.readline().decode().rstrip("\n")

    ask("setkey " + CIPHER_KEY.hex())
    texts = []
    refused = 0
    for i in range(count):
        r = rand_record(rng, CIPHER_KEY)
        answer = encode_answer(r, CIPHER_KEY)
        want = encode(r, CIPHER_KEY).decode() if answer == 0 else ""
        got = ask("encode " + rec_to_line(r))
        # A refused record leaves the harness's empty text area as it was.
        if got.rstrip() != f"{answer} {want}".rstrip():
            bad += 1
            print("encode differs:", rec_to_line(r), "\n want", answer, want,
                  "\n got ", got)
        if answer != 0:
            refused += 1
            continue
        texts.append(want)
        code, dec = decode(want.encode(), CIPHER_KEY)
        got = ask("decode " + want)
        exp = f"{code} " + (rec_to_line(dec) if code == 0 else "")
        if got.rstrip() != exp.rstrip():
            bad += 1
            print("decode differs:", want, "\n want", exp, "\n got ", got)
        if code == 0 and rec_to_line(dec) != rec_to_line(stored(r)):
            bad += 1
            print("model round trip differs:", rec_to_line(r))
    # damaged, truncated and older-layout texts: only the answer codes, and
    # the fields where the answer is 0
    for i in range(count * 3):
        base = rng.choice(texts) if texts else b""
        t = mutate(rng, base.encode() if isinstance(base, str) else base)
        code, dec = decode(t, CIPHER_KEY)
        got = ask("decode " + t.decode())
        exp = f"{code} " + (rec_to_line(dec) if code == 0 else "")
        if got.rstrip() != exp.rstrip():
            bad += 1
            print("decode differs:", t, "\n want", exp, "\n got ", got)
    for i in range(count):
        r = rand_record(rng, CIPHER_KEY)
        r["key"] = r["key"] or b"\x01"
        r["sn"] = cstr(r["sn"])[:32]
        r["uid"] = cstr(r["uid"])[:32]
        r["pin"] = cstr(r["pin"])[:32]
        t = base64.b64encode(encode_old_bytes(
            r, CIPHER_KEY, bytes(rng.getrandbits(8) for _ in range(20))))
        code, dec = decode(t, CIPHER_KEY)
        got = ask("decode " + t.decode())
        exp = f"{code} " + (rec_to_line(dec) if code == 0 else "")
        if got.rstrip() != exp.rstrip():
            bad += 1
            print("old decode differs:", t, "\n want", exp, "\n got ", got)
    proc.stdin.close()
    proc.wait()
    print("records refused by the encoder:", refused, "of", count)
    print("differences:", bad)
    return 1 if bad else 0


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "vectors":
        vectors()
    elif len(sys.argv) >= 3 and sys.argv[1] == "diff":
        sys.exit(diff(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 300))
    else:
        print(__doc__)
        sys.exit(2)
