#!/usr/bin/python3
"""Writes the update sites the update tests fetch from the local portal, one
subfolder of OUT_DIR per case, each as tools/update/publish.py writes it and
then spoiled the way the case needs. The worker's tests run as version
1.1.5.1; the installed client fetches the sites' root. OUT_DIR/next-key
holds the key that the "endorse" site endorses and "bynext" is signed with.

    make_update_sites.py OUT_DIR
"""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, '..', '..', 'tools', 'update')
sys.path.insert(0, TOOLS)
sys.path.insert(0, HERE)
import publish  # noqa: E402
from cryptography.hazmat.primitives.asymmetric import ec  # noqa: E402
from version_stub import pe_with_version  # noqa: E402

TEST_KEY = os.path.join(TOOLS, 'test-key', 'private.pem')
BACKUP_KEY = os.path.join(TOOLS, 'test-key-backup', 'private.pem')
PASSPHRASE = os.path.join(TOOLS, 'test-key', 'passphrase')
# Stands in for a new client: a version block, then any bytes.
FILLER = bytes((i * 7 + i // 256) & 0xFF for i in range(300 * 1024))


def binary(version):
    return pe_with_version(version, FILLER)


def load(path):
    return publish.load_key(path, publish.read_passphrase_file(PASSPHRASE))


def site(out, name, version='1.1.6.0', key=None, **channel):
    folder = os.path.join(out, name)
    publish.write_release(key or load(TEST_KEY), folder, version, binary(version), **channel)
    return folder


def rewrite(folder, name, change):
    path = os.path.join(folder, name)
    with open(path, 'rb') as f:
        data = f.read()
    with open(path, 'wb') as f:
        f.write(change(data))


def read(folder, name):
    with open(os.path.join(folder, name), 'rb') as f:
        return f.read()


def signed(folder, manifest, key):
    with open(os.path.join(folder, 'manifest'), 'wb') as f:
        f.write(manifest)
    with open(os.path.join(folder, 'manifest.sig'), 'wb') as f:
        f.write(publish.sign(key, manifest))


def main(argv):
    out = argv[1]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    key = load(TEST_KEY)
    backup = load(BACKUP_KEY)
    # The good site goes through the publishing command as an operator runs it.
    good_exe = os.path.join(out, 'good.exe.tmp')
    with open(good_exe, 'wb') as f:
        f.write(binary('1.1.6.0'))
    subprocess.run([sys.executable, os.path.join(TOOLS, 'publish.py'), '--key', TEST_KEY, '--passphrase-file',
                    PASSPHRASE, '--version', '1.1.6.0', good_exe, os.path.join(out, 'good')], check=True,
                   stdout=subprocess.DEVNULL)
    os.remove(good_exe)

    rewrite(site(out, 'badsig'), 'manifest.sig', lambda sig: sig[:40] + bytes([sig[40] ^ 1]) + sig[41:])
    folder = site(out, 'otherkey')
    signed(folder, read(folder, 'manifest'), ec.generate_private_key(ec.SECP256R1()))
    rewrite(site(out, 'edited'), 'manifest', lambda m: m.replace(b'version=1.1.6.0', b'version=1.1.7.0'))
    # Same size, other bytes.
    rewrite(site(out, 'hash'), 'qe-1.1.6.0.exe', lambda b: b[:-1] + bytes([b[-1] ^ 0xFF]))
    # Signed, but announcing more than the client takes.
    folder = site(out, 'sizeover')
    size = len(binary('1.1.6.0'))
    signed(folder, read(folder, 'manifest').replace(b'size=%d' % size, b'size=%d' % ((32 << 20) + 1)), key)
    # The binary served is longer than the manifest says.
    rewrite(site(out, 'longer'), 'qe-1.1.6.0.exe', lambda b: b + b'x' * 4096)
    # For the installed client, whatever its own version: copied to the
    # sites' root, the client's default address, by the scenario test.
    site(out, 'client', version='9.0.0.0')
    site(out, 'lower', version='1.1.5.0')
    site(out, 'equal', version='1.1.5.1')
    # The binary named by a path on the manifest's origin rather than beside it.
    folder = site(out, 'elsewhere')
    signed(folder, read(folder, 'manifest').replace(b'url=qe-1.1.6.0.exe', b'url=/update/good/qe-1.1.6.0.exe'), key)

    # Freshness: expired two days ago; a manifest without serial or without expiry.
    site(out, 'expired', expires=time.time() - 2 * 86400)
    for name, line in (('noserial', b'serial='), ('noexpires', b'expires=')):
        folder = site(out, name)
        manifest = b''.join(l + b'\n' for l in read(folder, 'manifest').split(b'\n') if l and not l.startswith(line))
        signed(folder, manifest, key)
    # A key the client has never heard of, named as the signer.
    folder = site(out, 'unknownkey')
    stranger = ec.generate_private_key(ec.SECP256R1())
    stranger_id = publish.key_id(publish.public_bytes(stranger.public_key()))
    manifest = read(folder, 'manifest')
    own_id = publish.key_id(publish.public_bytes(key.public_key()))
    signed(folder, manifest.replace(b'key=' + own_id.encode(), b'key=' + stranger_id.encode()), stranger)

    # Keys: the backup key signs; the current key endorses a next key, which
    # signs the site after; the backup retires the current key.
    site(out, 'backup', key=backup)
    next_dir = os.path.join(out, 'next-key')
    subprocess.run([sys.executable, os.path.join(TOOLS, 'keygen.py'), '--passphrase-file', PASSPHRASE, next_dir],
                   check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(next_dir, 'public.hex')) as f:
        next_hex = f.read().strip()
    site(out, 'endorse', next_key=next_hex, serial=1000)
    site(out, 'bynext', version='1.1.7.0', key=load(os.path.join(next_dir, 'private.pem')), serial=1001)
    site(out, 'retirecurrent', key=backup, retire=[own_id], serial=1000)

    # Rollouts of one release, widened and then halted.
    site(out, 'rollout50', rollout=50, serial=2000)
    site(out, 'rollout80', rollout=80, serial=2001)
    site(out, 'rollout0', rollout=0, serial=2002)

    # Order: a staged 1.1.7.0 of serial 500; an older serial offering a
    # newer version; a newer serial pulling it for an older one.
    site(out, 'serialbase', version='1.1.7.0', serial=500)
    site(out, 'seriallower', version='1.1.8.0', serial=400)
    site(out, 'serialhigher', version='1.1.6.0', serial=600)

    # In the middle of a publish of 1.1.7.0 over 1.1.6.0: the new binary is
    # in, the manifest not yet; then the manifest is, its signature not yet.
    folder = site(out, 'midbinary', serial=700)
    with open(os.path.join(folder, 'qe-1.1.7.0.exe'), 'wb') as f:
        f.write(binary('1.1.7.0'))
    folder = site(out, 'midmanifest', serial=700)
    old_signature = read(folder, 'manifest.sig')
    publish.write_release(key, folder, '1.1.7.0', binary('1.1.7.0'), serial=701)
    with open(os.path.join(folder, 'manifest.sig'), 'wb') as f:
        f.write(old_signature)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
