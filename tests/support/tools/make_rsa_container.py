#!/usr/bin/env python3
"""Writes tests/data/import/rsa-hotp.pskcxml: an RFC 6030 container under
public-key protection (as in its Figure 8) to the test certificate
tests/data/keys/rsa-cert.der, holding the RFC 4226 test key. Run it again
whenever make-keys.sh replaces the keys."""
import base64
import os

from cryptography import x509
from cryptography.hazmat.primitives.asymmetric import padding

data = os.path.join(os.path.dirname(__file__), "..", "..", "data")
der = open(os.path.join(data, "keys", "rsa-cert.der"), "rb").read()
cert = x509.load_der_x509_certificate(der)
cipher = cert.public_key().encrypt(b"12345678901234567890", padding.PKCS1v15())


def lines(b):
    t = base64.b64encode(b).decode()
    return "\n".join(t[i:i + 64] for i in range(0, len(t), 64))


doc = f'''<?xml version="1.0" encoding="UTF-8"?>
<!-- RFC 6030 public-key protection (as in its Figure 8) to the test
     certificate keys/rsa-cert.der; the secret is the RFC 4226 test key
     "12345678901234567890". Made by tests/support/tools/make_rsa_container.py. -->
<KeyContainer xmlns="urn:ietf:params:xml:ns:keyprov:pskc"
    xmlns:ds="http://www.w3.org/2000/09/xmldsig#"
    xmlns:xenc="http://www.w3.org/2001/04/xmlenc#" Version="1.0">
    <EncryptionKey>
        <ds:X509Data>
            <ds:X509Certificate>
{lines(der)}
            </ds:X509Certificate>
        </ds:X509Data>
    </EncryptionKey>
    <KeyPackage>
        <Key Id="rsa-hotp-1" Algorithm="urn:ietf:params:xml:ns:keyprov:pskc:hotp">
            <AlgorithmParameters>
                <ResponseFormat Length="6" Encoding="DECIMAL"/>
            </AlgorithmParameters>
            <Data>
                <Secret>
                    <EncryptedValue>
                        <xenc:EncryptionMethod Algorithm="http://www.w3.org/2001/04/xmlenc#rsa_1_5"/>
                        <xenc:CipherData>
                            <xenc:CipherValue>
{lines(cipher)}
                            </xenc:CipherValue>
                        </xenc:CipherData>
                    </EncryptedValue>
                </Secret>
                <Counter>
                    <PlainValue>0</PlainValue>
                </Counter>
            </Data>
        </Key>
    </KeyPackage>
</KeyContainer>
'''
open(os.path.join(data, "import", "rsa-hotp.pskcxml"), "w").write(doc)
