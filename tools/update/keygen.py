#!/usr/bin/python3
"""Makes a key pair for signing client updates.

Usage: keygen.py [--passphrase-file FILE] OUT_DIR

Writes OUT_DIR/private.pem (PKCS#8, encrypted with a passphrase: asked for
twice at the terminal, or the first line of FILE) and OUT_DIR/public.hex,
the 64-byte public point X||Y as 128 hex digits, which is what the build
takes as QE_UPDATE_PUBLIC_KEY or QE_UPDATE_BACKUP_KEY. Prints the key's id
(the first 8 bytes of SHA-256 over X||Y, as manifests name it). Refuses to
overwrite an existing private key and an empty passphrase.
"""
import argparse
import getpass
import hashlib
import os
import sys

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec


def public_bytes(key):
    numbers = key.public_numbers() if hasattr(key, 'public_numbers') else key.public_key().public_numbers()
    return numbers.x.to_bytes(32, "big") + numbers.y.to_bytes(32, "big")


def public_hex(private_key):
    return public_bytes(private_key.public_key()).hex()


def key_id(public_xy):
    """The id manifests name a key by: 16 hex digits."""
    return hashlib.sha256(public_xy).hexdigest()[:16]


def read_passphrase(path, confirm):
    """The first line of `path`, or asked at the terminal (twice when confirming)."""
    if path:
        with open(path, encoding="utf-8") as f:
            phrase = f.readline().rstrip("\r\n")
    else:
        phrase = getpass.getpass("Passphrase of the private key: ")
        if confirm and getpass.getpass("The same again: ") != phrase:
            raise ValueError("the two passphrases differ")
    if not phrase:
        raise ValueError("an empty passphrase protects nothing")
    return phrase.encode("utf-8")


def main(argv):
    parser = argparse.ArgumentParser(description="Make a key pair for signing client updates.")
    parser.add_argument("--passphrase-file", help="read the passphrase from the first line of this file")
    parser.add_argument("out_dir")
    args = parser.parse_args(argv[1:])
    private_path = os.path.join(args.out_dir, "private.pem")
    if os.path.exists(private_path):
        sys.stderr.write(f"keygen.py: {private_path} exists; not replacing a key\n")
        return 1
    try:
        phrase = read_passphrase(args.passphrase_file, confirm=True)
    except (OSError, ValueError) as error:
        sys.stderr.write(f"keygen.py: {error}\n")
        return 1
    os.makedirs(args.out_dir, exist_ok=True)
    key = ec.generate_private_key(ec.SECP256R1())
    pem = key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                            serialization.BestAvailableEncryption(phrase))
    fd = os.open(private_path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(pem)
    with open(os.path.join(args.out_dir, "public.hex"), "w", encoding="ascii") as f:
        f.write(public_hex(key) + "\n")
    print(f"private key: {private_path} (encrypted)")
    print(f"public key: {public_hex(key)}")
    print(f"key id: {key_id(public_bytes(key.public_key()))}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
