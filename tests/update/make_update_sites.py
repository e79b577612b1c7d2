#!/usr/bin/python3
"""Writes the update sites the update tests fetch from the local portal, one
subfolder of OUT_DIR per case, each as tools/update/publish.py writes it and
then spoiled the way the case needs. The worker's tests run as version
1.1.5.1; the installed client fetches the sites' root.

    make_update_sites.py OUT_DIR
"""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, '..', '..', 'tools', 'update')
sys.path.insert(0, TOOLS)
import publish  # noqa: E402
from cryptography.hazmat.primitives.asymmetric import ec  # noqa: E402

TEST_KEY = os.path.join(TOOLS, 'test-key', 'private.pem')
# Stands in for a new client: any bytes do, the client only checks them.
BINARY = bytes((i * 7 + i // 256) & 0xFF for i in range(300 * 1024))


def site(out, name, version='1.1.6.0', binary=BINARY):
    folder = os.path.join(out, name)
    exe = os.path.join(out, 'binary.tmp')
    with open(exe, 'wb') as f:
        f.write(binary)
    publish.publish(TEST_KEY, version, exe, folder)
    os.remove(exe)
    return folder


def rewrite(folder, name, change):
    path = os.path.join(folder, name)
    with open(path, 'rb') as f:
        data = f.read()
    with open(path, 'wb') as f:
        f.write(change(data))


def signed(folder, manifest, key):
    with open(os.path.join(folder, 'manifest'), 'wb') as f:
        f.write(manifest)
    with open(os.path.join(folder, 'manifest.sig'), 'wb') as f:
        f.write(publish.sign(key, manifest))


def main(argv):
    out = argv[1]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    # The good site goes through the publishing command as an operator runs it.
    good_exe = os.path.join(out, 'good.exe.tmp')
    with open(good_exe, 'wb') as f:
        f.write(BINARY)
    subprocess.run([sys.executable, os.path.join(TOOLS, 'publish.py'), '--key', TEST_KEY, '--version', '1.1.6.0',
                    good_exe, os.path.join(out, 'good')], check=True, stdout=subprocess.DEVNULL)
    os.remove(good_exe)

    rewrite(site(out, 'badsig'), 'manifest.sig', lambda sig: sig[:40] + bytes([sig[40] ^ 1]) + sig[41:])
    folder = site(out, 'otherkey')
    with open(os.path.join(folder, 'manifest'), 'rb') as f:
        signed(folder, f.read(), ec.generate_private_key(ec.SECP256R1()))
    rewrite(site(out, 'edited'), 'manifest', lambda m: m.replace(b'version=1.1.6.0', b'version=1.1.7.0'))
    # Same size, other bytes.
    rewrite(site(out, 'hash'), 'qe.exe', lambda b: bytes([b[0] ^ 0xFF]) + b[1:])
    # Signed, but announcing more than the client takes.
    folder = site(out, 'sizeover')
    key = publish.load_key(TEST_KEY)
    with open(os.path.join(folder, 'manifest'), 'rb') as f:
        manifest = f.read()
    signed(folder, manifest.replace(b'size=%d' % len(BINARY), b'size=%d' % ((32 << 20) + 1)), key)
    # The binary served is longer than the manifest says.
    rewrite(site(out, 'longer'), 'qe.exe', lambda b: b + b'x' * 4096)
    # For the installed client, whatever its own version: copied to the
    # sites' root, the client's default address, by the scenario test.
    site(out, 'client', version='9.0.0.0')
    site(out, 'lower', version='1.1.5.0')
    site(out, 'equal', version='1.1.5.1')
    # The binary named by a path on the manifest's origin rather than beside it.
    folder = site(out, 'elsewhere')
    with open(os.path.join(folder, 'manifest'), 'rb') as f:
        manifest = f.read()
    signed(folder, manifest.replace(b'url=qe.exe', b'url=/update/good/qe.exe'), key)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
