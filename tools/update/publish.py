#!/usr/bin/python3
"""Publishes a client build as a signed update.

Usage: publish.py --key PRIVATE_KEY --version V [--require-signature] QE_EXE SITE_DIR

Writes into SITE_DIR, which any web server may serve as it is:
  qe.exe        a copy of QE_EXE
  manifest      version=V, size and sha256 of qe.exe, url=qe.exe (next to the manifest)
  manifest.sig  the ECDSA P-256 signature (SHA-256) over the manifest's bytes, raw r||s
Each file is written under a temporary name and renamed, the binary first:
a client reading the folder meanwhile finds at worst a signature that does
not match its manifest, and stages nothing until it next looks. V must be four parts, each 0..65535,
and should be the version in QE_EXE's version block: the client compares it
with its own and, after the next start, with the one the new binary reports.

QE_EXE is the file as shipped: a release signed by the build (QE_SIGN_COMMAND)
is published signed, and its size and hash are those of the signed file.
--require-signature refuses a binary that carries no signature.
"""
import argparse
import hashlib
import os
import re
import shutil
import struct
import sys

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, utils

MAX_BYTES = 32 << 20  # what the client accepts


def parse_version(text):
    if not re.fullmatch(r"[0-9]+(\.[0-9]+){3}", text) or any(int(p) > 65535 for p in text.split(".")):
        raise ValueError(f"version {text!r} is not four dot-separated numbers 0..65535")
    return ".".join(str(int(p)) for p in text.split("."))


def manifest_bytes(version, size, sha256_hex, url="qe.exe"):
    return f"version={version}\nsize={size}\nsha256={sha256_hex}\nurl={url}\n".encode("utf-8")


def sign(private_key, message):
    """Raw r||s, 32 bytes each, big-endian."""
    der = private_key.sign(message, ec.ECDSA(hashes.SHA256()))
    r, s = utils.decode_dss_signature(der)
    return r.to_bytes(32, "big") + s.to_bytes(32, "big")


def load_key(path):
    with open(path, "rb") as f:
        key = serialization.load_pem_private_key(f.read(), password=None)
    if not isinstance(key, ec.EllipticCurvePrivateKey) or key.curve.name != "secp256r1":
        raise ValueError(f"{path} is not a P-256 private key")
    return key


def write_atomically(path, data):
    temp = path + ".tmp"
    with open(temp, "wb") as f:
        f.write(data)
    os.replace(temp, path)


def has_signature(binary):
    """Whether the PE file's certificate table (data directory 4) is filled."""
    if len(binary) < 0x40 or binary[:2] != b"MZ":
        return False
    pe = struct.unpack_from("<I", binary, 0x3C)[0]
    if pe + 24 > len(binary) or binary[pe:pe + 4] != b"PE\0\0":
        return False
    optional = pe + 24
    magic = struct.unpack_from("<H", binary, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    at = directories + 8 * 4
    if at + 8 > len(binary):
        return False
    offset, size = struct.unpack_from("<II", binary, at)
    return size > 8 and offset + size <= len(binary)


def publish(key_path, version, exe_path, site_dir, require_signature=False):
    key = load_key(key_path)
    version = parse_version(version)
    with open(exe_path, "rb") as f:
        binary = f.read()
    if not binary or len(binary) > MAX_BYTES:
        raise ValueError(f"{exe_path} holds {len(binary)} bytes; the client takes 1..{MAX_BYTES}")
    if require_signature and not has_signature(binary):
        raise ValueError(f"{exe_path} carries no signature; build with QE_SIGN_COMMAND")
    os.makedirs(site_dir, exist_ok=True)
    temp = os.path.join(site_dir, "qe.exe.tmp")
    shutil.copyfile(exe_path, temp)
    os.replace(temp, os.path.join(site_dir, "qe.exe"))
    manifest = manifest_bytes(version, len(binary), hashlib.sha256(binary).hexdigest())
    write_atomically(os.path.join(site_dir, "manifest"), manifest)
    write_atomically(os.path.join(site_dir, "manifest.sig"), sign(key, manifest))
    return manifest


def main(argv):
    parser = argparse.ArgumentParser(description="Publish a client build as a signed update.")
    parser.add_argument("--key", required=True, help="private key (PEM) made by keygen.py")
    parser.add_argument("--version", required=True, help="the new client's version, e.g. 1.1.5.2")
    parser.add_argument("--require-signature", action="store_true",
                        help="refuse a binary without a signature")
    parser.add_argument("qe_exe")
    parser.add_argument("site_dir")
    args = parser.parse_args(argv[1:])
    try:
        manifest = publish(args.key, args.version, args.qe_exe, args.site_dir, args.require_signature)
    except (OSError, ValueError) as error:
        sys.stderr.write(f"publish.py: {error}\n")
        return 1
    sys.stdout.write(manifest.decode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
