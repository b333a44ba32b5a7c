#!/bin/sh
# Makes the key and certificate fixtures of the key-protection tests. The
# keys are for tests only; run again to replace them all (the tests read
# whatever these commands produce, nothing in them is fixed).
set -eu
cd "$(dirname "$0")"
pass=fixture-pass
subj=/CN=varnok-test

# The container's RSA key and its self-signed certificate, PEM and DER.
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa-key.pem
openssl req -new -x509 -key rsa-key.pem -subj "$subj" -days 36500 -sha256 -out rsa-cert.pem
openssl x509 -in rsa-cert.pem -outform DER -out rsa-cert.der

# The same key under a pass phrase, in PEM and in PKCS#12 (with the
# certificate).
openssl pkey -in rsa-key.pem -aes-256-cbc -passout pass:$pass -out rsa-key-encrypted.pem
openssl pkcs12 -export -inkey rsa-key.pem -in rsa-cert.pem -passout pass:$pass -out rsa-key.p12

# One file holding the certificate and then the key.
cat rsa-cert.pem rsa-key.pem > rsa-cert-and-key.pem

# Another RSA key, which does not belong to the certificate.
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out other-rsa-key.pem

# An EC key and certificate: not RSA.
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec-key.pem
openssl req -new -x509 -key ec-key.pem -subj "$subj" -days 36500 -sha256 -out ec-cert.pem
