#!/usr/bin/python3
"""Publishes a client build as a signed update, and keeps what is published fresh.

Usage:
  publish.py --key PRIVATE_KEY --version V [options] QE_EXE SITE_DIR
  publish.py resign --key PRIVATE_KEY [options] SITE_DIR

Options of both:
  --passphrase-file FILE  the private key's passphrase (its first line); asked for otherwise
  --expires-days N        the manifest expires N days from now (default 30)
  --rollout N             the share of installs, 0..100, that take the release
                          (publishing: default 100; resign: default what it was)
  --next-key PUBLIC_HEX   endorse the key in this public.hex: clients take it from then on
  --retire KEY_ID         clients no longer take this key (repeatable, at most 4)
Publishing only:
  --require-signature     refuse a binary that carries no signature

Publishing writes into SITE_DIR, which any web server may serve as it is:
  qe-V.exe      a copy of QE_EXE, under a name of its own version
  manifest      version, size, sha256, url=qe-V.exe, serial, expires, rollout,
                key (the signing key's id), next-key and retire when given
  manifest.sig  the ECDSA P-256 signature (SHA-256) over the manifest's bytes, raw r||s
The binary is written first under its own name, so a reader meanwhile
still finds the previous manifest's binary beside the previous manifest;
the binary before that goes. V must be the version in QE_EXE's version block.

`resign` renews serial and expires (and, when given, rollout, next key and
retirements) of the manifest in SITE_DIR without touching the binary. Run
it on a schedule well within the expiry (e.g. weekly with the default 30
days): a client refuses an expired manifest, so a site left alone stops
updating every client, visibly, instead of serving an old release for ever.

The serial is the previous one plus one, and at least the current Unix
time, so a site rebuilt from nothing still publishes above what clients
have seen. QE_EXE is the file as shipped: a release signed by the build
(QE_SIGN_COMMAND) is published signed.
"""
import argparse
import getpass
import hashlib
import os
import re
import shutil
import struct
import sys
import time

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, utils

MAX_BYTES = 32 << 20  # what the client accepts
ORDER = ["version", "size", "sha256", "url", "serial", "expires", "rollout", "key", "next-key", "retire"]


def parse_version(text):
    if not re.fullmatch(r"[0-9]+(\.[0-9]+){3}", text) or any(int(p) > 65535 for p in text.split(".")):
        raise ValueError(f"version {text!r} is not four dot-separated numbers 0..65535")
    return ".".join(str(int(p)) for p in text.split("."))


def public_bytes(public_key):
    numbers = public_key.public_numbers()
    return numbers.x.to_bytes(32, "big") + numbers.y.to_bytes(32, "big")


def key_id(public_xy):
    return hashlib.sha256(public_xy).hexdigest()[:16]


def binary_name(version):
    return f"qe-{version}.exe"


def format_manifest(fields):
    """Lines in a fixed order; other keys after them."""
    keys = [k for k in ORDER if k in fields] + [k for k in fields if k not in ORDER]
    return "".join(f"{k}={fields[k]}\n" for k in keys).encode("utf-8")


def parse_manifest(data):
    fields = {}
    for line in data.decode("utf-8").split("\n"):
        if line:
            key, _, value = line.partition("=")
            fields[key] = value
    return fields


def utc_text(seconds):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(seconds))


def sign(private_key, message):
    """Raw r||s, 32 bytes each, big-endian."""
    der = private_key.sign(message, ec.ECDSA(hashes.SHA256()))
    r, s = utils.decode_dss_signature(der)
    return r.to_bytes(32, "big") + s.to_bytes(32, "big")


def read_passphrase_file(path):
    with open(path, encoding="utf-8") as f:
        return f.readline().rstrip("\r\n").encode("utf-8")


def load_key(path, passphrase=None):
    """The private key; an encrypted one with `passphrase`, asked for when None."""
    with open(path, "rb") as f:
        pem = f.read()
    try:
        key = serialization.load_pem_private_key(pem, password=None)
        sys.stderr.write(f"publish.py: warning: {path} is not encrypted; make keys with keygen.py\n")
    except TypeError:  # encrypted
        if passphrase is None:
            passphrase = getpass.getpass(f"Passphrase of {path}: ").encode("utf-8")
        key = serialization.load_pem_private_key(pem, password=passphrase)
    if not isinstance(key, ec.EllipticCurvePrivateKey) or key.curve.name != "secp256r1":
        raise ValueError(f"{path} is not a P-256 private key")
    return key


def read_public_hex(path):
    with open(path, encoding="ascii") as f:
        text = f.read().strip().lower()
    if not re.fullmatch(r"[0-9a-f]{128}", text):
        raise ValueError(f"{path} does not hold a public key of 128 hex digits")
    ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256R1(), b"\x04" + bytes.fromhex(text))  # on the curve
    return text


def check_retire(ids):
    if len(ids) > 4 or any(not re.fullmatch(r"[0-9a-f]{16}", i) for i in ids):
        raise ValueError("--retire takes at most 4 key ids of 16 lower-case hex digits")
    return ids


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


def version_block(binary):
    """The file version of the PE file's version resource, "a.b.c.d"; None without one."""
    try:
        pe = struct.unpack_from("<I", binary, 0x3C)[0]
        if binary[:2] != b"MZ" or binary[pe:pe + 4] != b"PE\0\0":
            return None
        sections, optional_size = struct.unpack_from("<H12xH", binary, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", binary, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        resource_rva, _ = struct.unpack_from("<II", binary, directories + 8 * 2)
        table = optional + optional_size

        def offset_of(rva):
            for i in range(sections):
                _, virtual_size, address, raw_size, raw = struct.unpack_from("<8sIIII", binary, table + 40 * i)
                if address <= rva < address + max(virtual_size, raw_size):
                    return raw + rva - address
            raise ValueError("address outside the sections")

        root = offset_of(resource_rva)

        def entries(directory):
            named, ids = struct.unpack_from("<HH", binary, directory + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", binary, directory + 16 + 8 * i)
                yield name, target

        def first_leaf(target):
            while target & 0x80000000:
                target = next(entries(root + (target & 0x7FFFFFFF)))[1]
            return root + target

        for name, target in entries(root):
            if name == 16:  # RT_VERSION
                data_rva, size = struct.unpack_from("<II", binary, first_leaf(target))
                block = binary[offset_of(data_rva):offset_of(data_rva) + size]
                # wLength, wValueLength, wType, the key with its terminator, padding to 4 bytes.
                if block[6:38] != "VS_VERSION_INFO\0".encode("utf-16-le"):
                    return None
                signature, _, ms, ls = struct.unpack_from("<IIII", block, 40)
                if signature != 0xFEEF04BD:
                    return None
                return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    except (struct.error, ValueError, StopIteration, IndexError):
        return None
    return None


def next_serial(site_dir):
    previous = 0
    try:
        with open(os.path.join(site_dir, "manifest"), "rb") as f:
            previous = int(parse_manifest(f.read()).get("serial", "0") or 0)
    except (OSError, ValueError, UnicodeDecodeError):
        pass
    return max(previous + 1, int(time.time()))


def sign_manifest(key, site_dir, fields, expires_days, serial=None, expires=None):
    """Fills serial, expires and key, then writes manifest and manifest.sig."""
    fields["serial"] = str(serial if serial is not None else next_serial(site_dir))
    fields["expires"] = utc_text(expires if expires is not None else time.time() + expires_days * 86400)
    fields["key"] = key_id(public_bytes(key.public_key()))
    manifest = format_manifest(fields)
    write_atomically(os.path.join(site_dir, "manifest"), manifest)
    write_atomically(os.path.join(site_dir, "manifest.sig"), sign(key, manifest))
    return manifest


def channel_fields(fields, rollout, next_key, retire):
    if rollout is not None:
        if not 0 <= rollout <= 100:
            raise ValueError(f"rollout {rollout} is not 0..100")
        fields["rollout"] = str(rollout)
    if next_key:
        fields["next-key"] = next_key
    if retire:
        fields["retire"] = ",".join(check_retire(list(retire)))


def write_release(key, site_dir, version, binary, expires_days=30, rollout=100, next_key=None, retire=(),
                  serial=None, expires=None):
    """The site's files for `binary` as `version`: what publish() and the tests' sites share."""
    os.makedirs(site_dir, exist_ok=True)
    name = binary_name(version)
    previous = None
    try:
        with open(os.path.join(site_dir, "manifest"), "rb") as f:
            previous = parse_manifest(f.read()).get("url")
    except (OSError, UnicodeDecodeError):
        pass
    write_atomically(os.path.join(site_dir, name), binary)
    fields = {"version": version, "size": str(len(binary)), "sha256": hashlib.sha256(binary).hexdigest(),
              "url": name}
    channel_fields(fields, rollout, next_key, retire)
    manifest = sign_manifest(key, site_dir, fields, expires_days, serial, expires)
    # Binaries of releases before the previous one: no manifest names them now.
    for old in os.listdir(site_dir):
        if re.fullmatch(r"qe(-[0-9.]+)?\.exe", old) and old not in (name, previous):
            os.remove(os.path.join(site_dir, old))
    return manifest


def publish(key_path, version, exe_path, site_dir, require_signature=False, expires_days=30, rollout=100,
            next_key=None, retire=(), passphrase=None):
    version = parse_version(version)
    channel_fields({}, rollout, next_key, retire)  # refused before anything is written
    with open(exe_path, "rb") as f:
        binary = f.read()
    if not binary or len(binary) > MAX_BYTES:
        raise ValueError(f"{exe_path} holds {len(binary)} bytes; the client takes 1..{MAX_BYTES}")
    if require_signature and not has_signature(binary):
        raise ValueError(f"{exe_path} carries no signature; build with QE_SIGN_COMMAND")
    own = version_block(binary)
    if own != version:
        raise ValueError(f"{exe_path} is version {own or '(no version block)'}, not {version}")
    key = load_key(key_path, passphrase)
    return write_release(key, site_dir, version, binary, expires_days, rollout, next_key, retire)


def resign(key_path, site_dir, expires_days=30, rollout=None, next_key=None, retire=(), passphrase=None):
    with open(os.path.join(site_dir, "manifest"), "rb") as f:
        fields = parse_manifest(f.read())
    for needed in ("version", "size", "sha256", "url"):
        if needed not in fields:
            raise ValueError(f"the manifest in {site_dir} has no {needed}")
    binary_path = os.path.join(site_dir, fields["url"])
    if "/" not in fields["url"] and os.path.exists(binary_path):
        with open(binary_path, "rb") as f:
            if hashlib.sha256(f.read()).hexdigest() != fields["sha256"]:
                raise ValueError(f"{binary_path} is not the binary the manifest names")
    channel_fields(fields, rollout, next_key, retire)
    key = load_key(key_path, passphrase)
    return sign_manifest(key, site_dir, fields, expires_days)


def main(argv):
    args_in = argv[1:]
    resigning = bool(args_in) and args_in[0] == "resign"
    parser = argparse.ArgumentParser(prog="publish.py" + (" resign" if resigning else ""),
                                     description="Publish a client build as a signed update, or re-sign it.")
    parser.add_argument("--key", required=True, help="private key (PEM) made by keygen.py")
    parser.add_argument("--passphrase-file", help="the key's passphrase, first line of this file")
    parser.add_argument("--expires-days", type=float, default=30, help="days until the manifest expires (30)")
    parser.add_argument("--rollout", type=int, help="share of installs 0..100 that take the release")
    parser.add_argument("--next-key", help="public.hex of a key to endorse")
    parser.add_argument("--retire", action="append", default=[], help="id of a key clients no longer take")
    if resigning:
        args_in = args_in[1:]
    else:
        parser.add_argument("--version", required=True, help="the new client's version, e.g. 1.1.5.2")
        parser.add_argument("--require-signature", action="store_true", help="refuse a binary without a signature")
        parser.add_argument("qe_exe")
    parser.add_argument("site_dir")
    args = parser.parse_args(args_in)
    try:
        if args.expires_days <= 0:
            raise ValueError("--expires-days must be above 0")
        passphrase = read_passphrase_file(args.passphrase_file) if args.passphrase_file else None
        next_key = read_public_hex(args.next_key) if args.next_key else None
        if resigning:
            manifest = resign(args.key, args.site_dir, args.expires_days, args.rollout, next_key, args.retire,
                              passphrase)
        else:
            manifest = publish(args.key, args.version, args.qe_exe, args.site_dir, args.require_signature,
                               args.expires_days, 100 if args.rollout is None else args.rollout, next_key,
                               args.retire, passphrase)
    except (OSError, ValueError, TypeError) as error:
        sys.stderr.write(f"publish.py: {error}\n")
        return 1
    sys.stdout.write(manifest.decode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
