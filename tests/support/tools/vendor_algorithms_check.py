#!/usr/bin/env python3
"""Independent recomputation of the token maker's own algorithms.

Written from the algorithm descriptions alone, without the library's code.
SM3 comes from hashlib (OpenSSL); everything built on it is redone here.
Prints one line per value: "<name> <inputs> = <value>".
"""
import hashlib
import struct

# ---------------------------------------------------------------- hashes


def sm3(data):
    return hashlib.new('sm3', data).digest()


def words(d):
    return list(struct.unpack('>%dI' % (len(d) // 4), d))


def sm3_20(data):
    v = words(sm3(data))
    out = [v[0] ^ v[1] ^ v[4], v[1] ^ v[2] ^ v[5], v[2] ^ v[6], v[3] ^ v[7],
           v[3] ^ v[6]]
    return struct.pack('>5I', *out)


def sm3_24(data):
    v = words(sm3(data))
    out = [v[0] ^ v[1] ^ v[4], v[1] ^ v[5], v[2] ^ v[6], v[3] ^ v[7],
           v[2] ^ v[5], v[3] ^ v[6]]
    return struct.pack('>6I', *out)


def sha1(d):
    return hashlib.sha1(d).digest()


def sha256(d):
    return hashlib.sha256(d).digest()


def sha512(d):
    return hashlib.sha512(d).digest()


HASHES = {0: (sha1, 64), 1: (sha256, 64), 2: (sha512, 128),
          64: (sm3_20, 64), 65: (sm3_24, 64), 66: (sm3, 64)}


def hash_select(hid):
    return HASHES.get(hid, HASHES[0])


def hmac_by_id(key, msg, hid):
    h, block = hash_select(hid)
    if not key or len(key) > 4096 or not msg or len(msg) > 4096:
        return None
    k0 = h(key) if len(key) > block else key
    k0 = k0 + b'\0' * (block - len(k0))
    inner = h(bytes(b ^ 0x36 for b in k0) + msg)
    return h(bytes(b ^ 0x5c for b in k0) + inner)


MODULUS = [1000000, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
           100000000, 1000000000, 4294967295]
WIDTH = [6, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]


def d_index(digits):
    return digits if digits <= 10 else 0


def fmt(code, digits):
    return '%0*u' % (WIDTH[d_index(digits)], code)


def code_of(value, digits):
    c = value % MODULUS[d_index(digits)]
    return c, fmt(c, digits)


def truncate(dig):
    off = dig[-1] & 0x0F
    if off + 3 >= len(dig):
        off = len(dig) - 4
    return ((dig[off] & 0x7F) << 24) | (dig[off + 1] << 16) | \
        (dig[off + 2] << 8) | dig[off + 3], off


def hotp_value(key, msg, hid, digits):
    dig = hmac_by_id(key, msg, hid)
    v, _ = truncate(dig)
    return code_of(v, digits)[1]


def hotp(key, counter, hid, digits):
    return hotp_value(key, struct.pack('>Q', counter), hid, digits)


def alnum_code(key, counter, hid, length, mode):
    dig = hmac_by_id(key, struct.pack('>Q', counter), hid)
    _, off = truncate(dig)
    pos = off + 4
    full = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'
    if mode == 1:
        cs, m = full, 10
    elif mode == 2:
        cs, m = full, 36
    else:
        cs, m = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 26
    out = ''
    for _ in range(length):
        if pos >= len(dig):
            pos -= len(dig)
        out += cs[dig[pos] % m]
        pos += 1
    return out


def in_range(base, count, counter):
    return base <= counter < base + count

# ------------------------------------------------------ vendor time OTP


def vx_time_otp(key, t, hid, digits):
    key = key[:128]
    if hid == 66:
        w = t & 7
        dig = sm3(key + struct.pack('>Q', t - w))
    else:
        w = t & 3
        dig = sha1(key + struct.pack('>Q', t - w))
    v = struct.unpack('>I', dig[4 * w:4 * w + 4])[0] & 0x7FFFFFFF
    return code_of(v, digits)[1]


def sm3_totp(key, now, t0, step, digits):
    step = step or 60
    t = ((now - t0) % (1 << 64)) // step
    dig = sm3(key[:128] + struct.pack('>Q', t))
    off = dig[31] & 0x0F
    v = struct.unpack('>I', dig[off:off + 4])[0] & 0x7FFFFFFF
    return code_of(v, digits)[1]


def sm3_otp(key, t, c, q, digits):
    m = b''
    if t is not None:
        m += struct.pack('>Q', t)
    if c is not None:
        m += struct.pack('>I', c & 0xFFFFFFFF)
    if q:
        m += q
    if len(m) < 16:
        m += b'\0' * (16 - len(m))
    s = sum(words(sm3(key + m))) & 0xFFFFFFFF
    return code_of(s, digits)[1]

# ------------------------------------------------------ Luhn, matrix


def luhn_value(ch):
    if '1' <= ch <= '9':
        return ord(ch) - 48
    if 'A' <= ch <= 'Z':
        return ord(ch) - 55
    if 'a' <= ch <= 'z':
        return ord(ch) - 87
    return 0


def luhn_sum(text, double_next):
    s = 0
    for ch in reversed(text):
        v = luhn_value(ch)
        ds = [v] if v < 10 else [v % 10, v // 10]
        for d in ds:
            if double_next:
                d *= 2
                if d > 9:
                    d -= 9
            s += d
            double_next = not double_next
    return s, double_next


def luhn_check_digit(text):
    return (10 - luhn_sum(text, True)[0] % 10) % 10


def luhn_check(text):
    if len(text) < 2:
        return -1
    return 0 if luhn_sum(text, False)[0] % 10 == 0 else -1


def luhn_chunks(chunks):
    s, dn = 0, True
    for ch in chunks:
        x, dn = luhn_sum(ch, dn)
        s += x
    return (10 - s % 10) % 10


def matrix_cell(key, coord, cols=0, rows=0, digits=0, base=0, hid=0,
                first_col='\0', first_row='\0'):
    cols = 10 if cols == 0 or cols > 10 else cols
    rows = 8 if rows == 0 or rows > 10 else rows
    digits = 3 if digits == 0 or digits > 8 else digits
    fc = 'A' if first_col == '\0' else first_col
    fr = '1' if first_row == '\0' else first_row
    ci = ord(coord[0]) - ord(fc)
    ri = ord(coord[1]) - ord(fr)
    if not (0 <= ci < cols and 0 <= ri < rows):
        return None
    return hotp(key, base + ci * rows + ri, hid, digits)

# ------------------------------------------------------ OCRA engines


def split(text):
    import re
    return [t for t in re.split('[-:]+', text)]


def parse_suite(suite):
    t = split(suite)
    s = {'hash': 0, 'digits': 0, 'c': False, 'qf': None, 'p': None,
         's': 0, 't': 0}
    h = t[3].upper()
    s['hash'] = 0 if h == 'SHA1' else (1 if h[3] == '2' else 2)
    s['digits'] = int(t[4])
    rest = t[5:]
    if rest and rest[0].upper() == 'C':
        s['c'] = True
        rest = rest[1:]
    if rest and rest[0][0].upper() == 'Q':
        s['qf'] = rest[0][1].upper()
        rest = rest[1:]
    for tok in rest:
        k = tok[0].upper()
        if k == 'P':
            s['p'] = 0 if tok.upper() == 'PSHA1' else (
                1 if tok[4] == '2' else 2)
        elif k == 'S':
            s['s'] = int(tok[1:])
        elif k == 'T':
            step, num = 0, ''
            for ch in tok[1:].upper():
                if ch.isdigit():
                    num += ch
                else:
                    step += int(num or '0') * {'S': 1, 'M': 60,
                                               'H': 3600}[ch]
                    num = ''
            s['t'] = step
    return s


def convert_q(q, qf):
    """Q field bytes of the final engine (dots removed from N and H)."""
    if qf == 'A':
        return q
    q = q.replace(b'.', b'')
    v = int(q.decode(), 10 if qf == 'N' else 16) if q else 0
    if v == 0:
        return b''
    b = v.to_bytes((v.bit_length() + 7) // 8, 'big')
    if b[0] < 0x10:
        b = ((int.from_bytes(b, 'big') << 4)).to_bytes(len(b), 'big')
    return b


PIN_HASH = {0: sha1, 1: sha256, 2: sha512}


def data_input(suite, key, q, c=0, t_seconds=0, pin=None, session=b'',
               draft=False):
    s = parse_suite(suite)
    di = suite.encode() + b'\0'
    if s['c']:
        di += struct.pack('>Q', c)
    qb = q if draft else convert_q(q, s['qf'])
    di += qb + b'\0' * (128 - len(qb))
    if s['p'] is not None:
        h = PIN_HASH[s['p']]
        di += h(pin.encode()) if pin is not None else b'\0' * len(h(b''))
    if s['s']:
        di += session[:s['s']] + b'\0' * (s['s'] - len(session[:s['s']]))
    if s['t']:
        di += struct.pack('>Q', t_seconds // s['t'])
    return s, di


QCHARS = {'N': set(b'0123456789.'),
          'A': set(b'0123456789.abcdefghijklmnopqrstuvwxyz'
                   b'ABCDEFGHIJKLMNOPQRSTUVWXYZ'),
          'H': set(b'0123456789.abcdefABCDEF')}


def question_ok(q, qf):
    return 4 <= len(q) <= 64 and all(ch in QCHARS[qf] for ch in q)


def ocra(suite, key, q, draft=False, **kw):
    if not question_ok(q, parse_suite(suite)['qf']):
        return 'QREFUSED'
    s, di = data_input(suite, key, q, draft=draft, **kw)
    return hotp_value(key, di, s['hash'], s['digits'])


def sm3_suite(suite, key, q, c=0, t_seconds=0):
    t = split(suite)
    digits = int(t[2])
    rest = t[3:]
    has_c = bool(rest) and rest[0].upper() == 'C'
    if has_c:
        rest = rest[1:]
    if rest and rest[0][0].upper() == 'Q':
        rest = rest[1:]
    tv = None
    for tok in rest:
        step, num = 0, ''
        for ch in tok[1:].upper():
            if ch.isdigit():
                num += ch
            else:
                step += int(num or '0') * {'S': 1, 'M': 60, 'H': 3600}[ch]
                num = ''
        tv = t_seconds // step
    return sm3_otp(key, tv, (c & 0xFFFFFFFF) if has_c else None, q, digits)

# ------------------------------------------------------ output


K20 = b'12345678901234567890'
K32 = b'12345678901234567890123456789012'
K64 = K20 * 3 + b'1234'
K129 = bytes(range(129))
K128 = K129[:128]
K200 = bytes((i * 7 + 3) & 0xFF for i in range(200))


def line(name, args, value):
    print('%s %s = %s' % (name, args, value))


def main():
    msgs = [b'', b'abc', b'message digest', b'a' * 55, b'a' * 56,
            b'a' * 63, b'a' * 64, b'a' * 119]
    for m in msgs:
        line('sm3_20', 'len%d' % len(m), sm3_20(m).hex())
        line('sm3_24', 'len%d' % len(m), sm3_24(m).hex())
    jefe = b'what do ya want for nothing?'
    for hid in (64, 65, 66):
        for key, kn in ((b'Jefe', 'Jefe'), (b'\xaa' * 64, 'aa*64'),
                        (b'\xaa' * 65, 'aa*65'), (K200, 'k200')):
            line('hmac', 'hid%d key=%s jefe' % (hid, kn),
                 hmac_by_id(key, jefe, hid).hex())
    for hid in (0, 1, 2, 64, 65, 66, 3, 67):
        for d in (0, 1, 4, 6, 8, 10, 11):
            for c in (0, 1, 7, 0x100000005):
                line('hotp', 'hid%d d%d c%d' % (hid, d, c),
                     hotp(K20, c, hid, d))
    for hid in (0, 64, 65, 66):
        for length, mode in ((0, 1), (8, 1), (8, 2), (8, 7), (25, 2),
                             (40, 0), (64, 2)):
            for c in (0, 1, 9):
                line('alnum', 'hid%d len%d mode%d c%d' %
                     (hid, length, mode, c),
                     alnum_code(K20, c, hid, length, mode))
    for base, count in ((100, 5), (0, 0), (2**64 - 3, 2)):
        for c in (0, 99, 100, 104, 105, 2**64 - 3, 2**64 - 2, 2**64 - 1):
            line('range', 'base%d count%d c%d' % (base, count, c),
                 'valid' if in_range(base, count, c) else 'invalid')
    for hid in (66, 0):
        for d in (6, 8, 10, 0, 11, 4):
            for t in list(range(0, 10)) + [16, 23, 24, 31, 0xFFFFFFFFFF]:
                line('vx', 'hid%d d%d T%d' % (hid, d, t),
                     vx_time_otp(K20, t, hid, d))
    for hid in (1, 2, 64, 65, 67):
        for t in (5, 16, 23):
            line('vx', 'hid%d d6 T%d' % (hid, t), vx_time_otp(K20, t, hid, 6))
    for hid in (66, 0):
        for kn, k in (('k128', K128), ('k129', K129), ('k200', K200)):
            for t in (5, 13):
                line('vx', 'hid%d d6 T%d key=%s' % (hid, t, kn),
                     vx_time_otp(k, t, hid, 6))
    for now, t0, step in ((0, 0, 30), (59, 0, 30), (1111111109, 0, 30),
                          (1234567890, 0, 0), (100, 200, 60)):
        for d in (6, 8):
            line('sm3_totp', 'now%d t0%d step%d d%d' % (now, t0, step, d),
                 sm3_totp(K20, now, t0, step, d))
    line('sm3_totp', 'key=k129 now60 step60 d6',
         sm3_totp(K129, 60, 0, 60, 6))
    line('sm3_totp', 'key=k128 now60 step60 d6',
         sm3_totp(K128, 60, 0, 60, 6))
    cases = [(None, None, None), (0, None, None), (1, None, None),
             (None, 0, None), (None, 2, None), (1, 2, None),
             (1, 2, b'1234'), (1, 2, b'12345678'), (None, None, b'1234'),
             (None, 7, b'12345678901234567890'),
             (0xFFFFFFFFFFFF, 0xFFFFFFFF, b'ab'),
             (None, None, b'x' * 16), (None, None, b'x' * 15)]
    for t, c, q in cases:
        for d in (6, 8, 10, 0, 4):
            line('sm3_otp', 'T%s C%s Q%s d%d' % (t, c, q.decode() if q
                                                  else None, d),
                 sm3_otp(K20, t, c, q, d))
    for kn, k in (('k129', K129), ('k200', K200)):
        line('sm3_otp', 'key=%s T3 d6' % kn, sm3_otp(k, 3, None, None, 6))
    for ctr in (5, 0x100000005):
        line('sm3_otp_c', 'counter%d d6' % ctr,
             sm3_otp(K20, None, ctr & 0xFFFFFFFF, None, 6))
    for text in ('7992739871', 'A', 'Z', 'a', 'z', '0', 'AB12', 'ab12',
                 'Hello', 'X9Y8Z7', '0000000000', '9', '19', '1234567890',
                 'JQ', 'a-b c', 'AZaz09'):
        line('luhn_check_digit', text, luhn_check_digit(text))
    line('luhn_check_digit', '(empty)', -1)
    for text in ('79927398713', '79927398710', 'A9', 'A0', 'Z6', 'AB121',
                 'ab121', 'AB122', '00', '0', '5', '', 'X9Y8Z7' +
                 str(luhn_check_digit('X9Y8Z7'))):
        line('luhn_check', text or '(empty)', luhn_check(text))
    for chunks in (['AB', 'CD'], ['ABCD'], ['12', '34', '5'], ['9'], []):
        line('luhn_chunks', '+'.join(chunks) or '(none)',
             luhn_chunks(chunks))
    for base in (0, 1000):
        for coord in ('A1', 'A2', 'A8', 'B1', 'B2', 'J1', 'J8', 'K1', 'A9',
                      'A0', '@1'):
            line('matrix', 'base%d %s' % (base, coord),
                 matrix_cell(K20, coord, base=base))
    for coord in ('a0', 'c4', 'c5', 'd0', 'a5'):
        line('matrix', 'cols3 rows5 d6 fc=a fr=0 hid66 %s' % coord,
             matrix_cell(K20, coord, cols=3, rows=5, digits=6, hid=66,
                         first_col='a', first_row='0'))
    for coord in ('A1', 'A9'):
        line('matrix', 'cols11 rows11 d9 %s' % coord,
             matrix_cell(K20, coord, cols=11, rows=11, digits=9))
    # OCRA: RFC suites and the edge cases of the conversion.
    ocra_cases = [
        ('OCRA-1:HOTP-SHA1-6:QN08', K20, b'12345678', {}),
        ('OCRA-1:HOTP-SHA1-6:QN08', K20, b'00000000', {}),
        ('OCRA-1:HOTP-SHA1-6:QN08', K20, b'1234.5678', {}),
        ('OCRA-1:HOTP-SHA1-6:QN08', K20, b'0000', {}),
        ('OCRA-1:HOTP-SHA1-6:QN08', K20, b'256', {}),
        ('OCRA-1:HOTP-SHA1-6:QN08', K20, b'00000256', {}),
        ('OCRA-1:HOTP-SHA1-6:QN08', K20, b'99999999', {}),
        ('OCRA-1:HOTP-SHA1-6:QN64', K20, b'9' * 64, {}),
        ('OCRA-1:HOTP-SHA1-6:QH08', K20, b'0DEF', {}),
        ('OCRA-1:HOTP-SHA1-6:QH08', K20, b'DEF', {}),
        ('OCRA-1:HOTP-SHA1-6:QH08', K20, b'00DEF', {}),
        ('OCRA-1:HOTP-SHA1-6:QH08', K20, b'0deg', {}),
        ('OCRA-1:HOTP-SHA1-6:QN08', K20, b'12a4', {}),
        ('OCRA-1:HOTP-SHA1-6:QN08', K20, b'....', {}),
        ('OCRA-1:HOTP-SHA1-6:QN08', K20, b'1' * 65, {}),
        ('OCRA-1:HOTP-SHA1-6:QH08', K20, b'0def', {}),
        ('OCRA-1:HOTP-SHA1-6:QH08', K20, b'00DEF0', {}),
        ('OCRA-1:HOTP-SHA1-6:QH08', K20, b'0D.EF', {}),
        ('OCRA-1:HOTP-SHA1-6:QH08', K20, b'000F', {}),
        ('OCRA-1:HOTP-SHA1-6:QH08', K20, b'0000', {}),
        ('OCRA-1:HOTP-SHA1-6:QH08', K20, b'abcdef12', {}),
        ('OCRA-1:HOTP-SHA1-6:QH64', K20, b'f' * 64, {}),
        ('OCRA-1:HOTP-SHA1-6:QA08', K20, b'ab.cd', {}),
        ('OCRA-1:HOTP-SHA1-10:QN08', K20, b'12345678', {}),
        ('OCRA-1:HOTP-SHA256-8:C-QN08-PSHA1', K32, b'12345678',
         {'c': 1, 'pin': '1234'}),
        ('OCRA-1:HOTP-SHA512-8:QN08-T1M', K64, b'00000000',
         {'t_seconds': 1206446760}),
        ('OCRA-1:HOTP-SHA256-8:QH10-PSHA256-S064-T30S', K32, b'0abc.def',
         {'pin': '1234', 'session': b'session-info',
          't_seconds': 1206446760}),
        ('OCRA-1:HOTP-SHA512-6:C-QA10-PSHA512-S128-T1H30M', K64,
         b'SIG.100000', {'c': 9, 'pin': '0000', 'session': b'\x01' * 200,
                         't_seconds': 1206446760}),
        ('ocra-1-hotp-sha1-6--qn08', K20, b'12345678', {}),
    ]
    for suite, key, q, kw in ocra_cases:
        extra = ' '.join('%s=%s' % (k, v if not isinstance(v, bytes) else
                                    v.hex()) for k, v in sorted(kw.items()))
        line('ocra', '%s Q=%s %s' % (suite, q.decode(), extra),
             ocra(suite, key, q, **kw))
        line('ocradft', '%s Q=%s %s' % (suite, q.decode(), extra),
             ocra(suite, key, q, draft=True, **kw))
    for q in (b'12345678', b'1234.5678', b'0256', b'0DEF', b'0000'):
        qf = 'H' if q == b'0DEF' else 'N'
        line('ocra_q', '%s %s' % (qf, q.decode()), convert_q(q, qf).hex())
    sm3_cases = [
        ('OTP-SM3-6:C-QN08-T1M', b'1234', 2, 60),
        ('OTP-SM3-6:C-QN08-T1M', b'12345678', 2, 60),
        ('OTP-SM3-8:QA10', b'abcd', 0, 0),
        ('OTP-SM3-8:QA10', b'abcdefghij', 0, 0),
        ('OTP-SM3-6:C-QN64', b'1234.5678', 0x100000002, 0),
        ('OTP-SM3-10:QH08-T30S', b'0DEF', 0, 1206446760),
        ('otp-sm3-6:qn08', b'0000', 0, 0),
        ('OTP-SM3-6:C', b'', 5, 0),
        ('OTP-SM3-4:C-QN08-T1H30M', b'9' * 8, 77, 1206446760),
    ]
    for suite, q, c, ts in sm3_cases:
        line('sm3ocra', '%s Q=%s c=%d t=%d' % (suite, q.decode(), c, ts),
             sm3_suite(suite, K20, q, c, ts))

    extras()


def t_sequence(t0, window):
    seq = [t0]
    for j in range(1, window // 2 + 1):
        seq += [t0 - j, t0 + j]
    return seq


def search(has_c, c0, cw, has_t, t0, tw, match, sm3_engine):
    """Candidates in order; the C and T left after the search."""
    cs = [c0 + i for i in range(cw + 1)] if has_c else [c0]
    ts = t_sequence(t0, tw) if has_t else [t0]
    c, t = c0, t0
    for c in cs:
        for t in ts:
            if match(c, t):
                return 0, c, t
    if has_c:
        c = c0 + cw + 1 if sm3_engine else c0 + cw
    return -1, c, t


def extras():
    # Appended questions: n = min(len, 128 - q_len, q_max) characters.
    for suite, first, piece in (('OCRA-1:HOTP-SHA1-6:QN08', b'1234',
                                 b'5678.9'),
                                ('OCRA-1:HOTP-SHA1-6:QA04', b'abcdefgh',
                                 b'ijklmn'),
                                ('OCRA-1:HOTP-SHA1-6:QH08', b'0def',
                                 b'0123456789')):
        q_max = int(suite[-2:])
        q = first + piece[:min(len(piece), 128 - len(first), q_max)]
        args = '%s %s+%s' % (suite, first.decode(), piece.decode())
        line('ocra_append', args, ocra(suite, K20, q))
        line('ocradft_append', args, ocra(suite, K20, q, draft=True))
        ssuite = 'OTP-SM3-6:' + suite.split(':')[-1]
        line('sm3ocra_append', args, sm3_suite(ssuite, K20, q))
    # Block variants and the variants that take now, t0 and step.
    for hid, t in ((66, 21), (0, 6)):
        n = 8 if hid == 66 else 4
        ta = t - (t & (n - 1))
        line('vx_block', 'hid%d T%d' % (hid, t),
             ' '.join(vx_time_otp(K20, ta + i, hid, 6) for i in range(n)))
    for now, t0, step in ((125, 5, 0), (1206446760, 0, 30), (3, 5, 60)):
        tt = ((now - t0) % (1 << 64)) // (step or 60)
        args = 'now%d t0%d step%d' % (now, t0, step)
        line('vx_sm3_at', args, vx_time_otp(K20, tt, 66, 8))
        line('vx_sha1_at', args, vx_time_otp(K20, tt, 0, 8))
        line('sm3_otp_at', args, sm3_otp(K20, tt, None, None, 8))
    for c in (0, 3, 0xFFFFFFFF):
        line('sm3_otp_counter', 'C%d' % c, sm3_otp(K20, None, c, None, 7))
    # Matrix responses: pairs, a lone trailing character, a cell outside.
    for coords in ('A1B2', 'A1B', 'A1Z9', 'J8A1', 'A1A2A3A4A5A6A7A8B1',
                   'A', ''):
        out = ''
        pairs = [coords[i:i + 2] for i in range(0, len(coords) - 1, 2)][:8]
        for pr in pairs:
            code = matrix_cell(K20, pr)
            if code is None:
                out = None
                break
            out += code
        if coords == '':
            out = None
        line('matrix_response', coords or '(empty)', out)
    # Verification searches: where the match is found, what is left after.
    key = K20
    suite = 'OCRA-1:HOTP-SHA1-6:C-QN08-T1M'
    q = b'12345678'
    c0, ts = 10, 1206446760
    t0 = ts // 60
    for cw, tw, dc, dt in ((3, 4, 2, 2), (3, 4, 2, -2), (0, 1, 0, 0),
                           (3, 3, 1, 2), (2, 0, 3, 0)):
        target = ocra(suite, key, q, c=c0 + dc, t_seconds=(t0 + dt) * 60)
        r = search(True, c0, cw, True, t0, tw,
                   lambda c, t: ocra(suite, key, q, c=c, t_seconds=t * 60)
                   == target, False)
        line('ocra_verify', 'cw%d tw%d at C0%+d T0%+d' % (cw, tw, dc, dt),
             '%d C0%+d T0%+d' % (r[0], r[1] - c0, r[2] - t0))
    ssuite = 'OTP-SM3-6:C-QN08-T1M'
    for cw, tw, dc, dt in ((3, 4, 2, 2), (3, 4, 2, -2), (0, 1, 0, 0),
                           (3, 3, 1, 2), (2, 0, 3, 0)):
        target = sm3_suite(ssuite, key, q, c0 + dc, (t0 + dt) * 60)
        r = search(True, c0, cw, True, t0, tw,
                   lambda c, t: sm3_suite(ssuite, key, q, c, t * 60)
                   == target, True)
        line('sm3ocra_verify', 'cw%d tw%d at C0%+d T0%+d' % (cw, tw, dc, dt),
             '%d C0%+d T0%+d' % (r[0], r[1] - c0, r[2] - t0))


if __name__ == '__main__':
    main()
