#!/usr/bin/python3
"""Makes a key pair for signing client updates.

Usage: keygen.py OUT_DIR

Writes OUT_DIR/private.pem (PKCS#8, unencrypted: keep it off any shared
machine) and OUT_DIR/public.hex, the 64-byte public point X||Y as 128 hex
digits, which is what the build takes as QE_UPDATE_PUBLIC_KEY. Refuses to
overwrite an existing private key.
"""
import os
import sys

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec


def public_hex(private_key):
    numbers = private_key.public_key().public_numbers()
    return numbers.x.to_bytes(32, "big").hex() + numbers.y.to_bytes(32, "big").hex()


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: keygen.py OUT_DIR\n")
        return 2
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    private_path = os.path.join(out_dir, "private.pem")
    if os.path.exists(private_path):
        sys.stderr.write(f"keygen.py: {private_path} exists; not replacing a key\n")
        return 1
    key = ec.generate_private_key(ec.SECP256R1())
    pem = key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                            serialization.NoEncryption())
    fd = os.open(private_path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(pem)
    with open(os.path.join(out_dir, "public.hex"), "w", encoding="ascii") as f:
        f.write(public_hex(key) + "\n")
    print(f"private key: {private_path}")
    print(f"public key (QE_UPDATE_PUBLIC_KEY): {public_hex(key)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
