#!/usr/bin/python3
"""tools/update/keygen.py and publish.py as an operator runs them: a key
pair whose public half checks what publish.py signs; refusals that leave
nothing behind."""
import hashlib
import os
import subprocess
import sys
import tempfile

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ec, utils

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'update')


def run(*args):
    return subprocess.run([sys.executable, *args], capture_output=True, text=True)


def public_key(hex_text):
    raw = bytes.fromhex(hex_text.strip())
    return ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256R1(), b'\x04' + raw)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        keys = os.path.join(root, 'keys')
        if run(os.path.join(TOOLS, 'keygen.py'), keys).returncode != 0:
            failures.append('keygen.py failed')
            return report(failures)
        with open(os.path.join(keys, 'public.hex')) as f:
            key = public_key(f.read())
        with open(os.path.join(keys, 'private.pem'), 'rb') as f:
            first_private = f.read()
        if run(os.path.join(TOOLS, 'keygen.py'), keys).returncode == 0:
            failures.append('keygen.py replaced an existing key')
        with open(os.path.join(keys, 'private.pem'), 'rb') as f:
            if f.read() != first_private:
                failures.append('keygen.py changed an existing private key')

        exe = os.path.join(root, 'qe.exe')
        with open(exe, 'wb') as f:
            f.write(b'MZ' + bytes(range(256)) * 100)
        site = os.path.join(root, 'site')
        publish = os.path.join(TOOLS, 'publish.py')
        if run(publish, '--key', os.path.join(keys, 'private.pem'), '--version', '01.2.3.65535', exe,
               site).returncode != 0:
            failures.append('publish.py failed')
            return report(failures)
        with open(os.path.join(site, 'manifest'), 'rb') as f:
            manifest = f.read()
        with open(os.path.join(site, 'manifest.sig'), 'rb') as f:
            signature = f.read()
        with open(exe, 'rb') as f:
            binary = f.read()
        expected = ('version=1.2.3.65535\nsize=%d\nsha256=%s\nurl=qe.exe\n'
                    % (len(binary), hashlib.sha256(binary).hexdigest())).encode()
        if manifest != expected:
            failures.append(f'manifest reads {manifest!r}')
        if len(signature) != 64:
            failures.append(f'signature of {len(signature)} bytes, not raw r||s')
        else:
            der = utils.encode_dss_signature(int.from_bytes(signature[:32], 'big'),
                                             int.from_bytes(signature[32:], 'big'))
            try:
                key.verify(der, manifest, ec.ECDSA(hashes.SHA256()))
            except InvalidSignature:
                failures.append('the signature does not check against public.hex')
        with open(os.path.join(site, 'qe.exe'), 'rb') as f:
            if f.read() != binary:
                failures.append('qe.exe in the site differs from the build')
        if sorted(os.listdir(site)) != ['manifest', 'manifest.sig', 'qe.exe']:
            failures.append(f'site holds {sorted(os.listdir(site))}')

        empty = os.path.join(root, 'empty.exe')
        open(empty, 'wb').close()
        big = os.path.join(root, 'big.exe')
        with open(big, 'wb') as f:
            f.truncate((32 << 20) + 1)
        refusals = [
            ('a version part over 65535', ['--version', '1.2.3.65536', exe]),
            ('three version parts', ['--version', '1.2.3', exe]),
            ('a missing build', ['--version', '1.2.3.4', os.path.join(root, 'none.exe')]),
            ('an empty build', ['--version', '1.2.3.4', empty]),
            ('a build past 32 MiB', ['--version', '1.2.3.4', big]),
            ('a key that is not a private key', ['--version', '1.2.3.4', exe]),
            ('an unsigned build where a signature is required', ['--version', '1.2.3.4', '--require-signature', exe]),
        ]
        for what, args in refusals:
            target = os.path.join(root, 'refused')
            key_path = os.path.join(keys, 'public.hex' if 'not a private key' in what else 'private.pem')
            result = run(publish, '--key', key_path, *args, target)
            if result.returncode == 0 or os.path.exists(os.path.join(target, 'manifest')):
                failures.append(f'{what}: published (exit {result.returncode})')
    return report(failures)


def report(failures):
    for failure in failures:
        print('FAIL', failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
